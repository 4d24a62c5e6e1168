/*
 * Fetches remote flags at start and activates them when the fetch succeeded. Start hides the panel
 * and calls FetchDataAsync, whose continuation brings the finished task to FetchComplete on the
 * main thread. There the task's outcome is logged first, and then the client's own fetch status,
 * not the task, decides what follows. Only a Success status leads to activation.
 */
#include "game/ads/InitializeAds.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/services/Installations.h"
#include "engine/services/RemoteConfig.h"

using eng::services::FetchFailureReason;
using eng::services::FetchStatus;
using eng::services::RemoteConfig;

ENG_REGISTER(InıtializeAds) {
  r.field("adNativePanel", &InıtializeAds::adNativePanel)
      .field("stages", &InıtializeAds::stages)
      .op("FetchDataAsync", &InıtializeAds::FetchDataAsync)
      .op("DebugLog", &InıtializeAds::DebugLog);
}

void InıtializeAds::Start() {
  if (adNativePanel) adNativePanel->SetActive(false);
  FetchDataAsync();
  eng::Debug::Log("stages ", stages ? stages->activeSelf() : false);
}

void InıtializeAds::FetchDataAsync() {
  DebugLog("Fetching data...");
  // Cache expiration 0: always ask the server, never the client's cache.
  auto task = RemoteConfig::DefaultInstance().FetchAsync(std::chrono::seconds(0));
  // The component may be destroyed before the answer comes, so the continuation holds a Ref and
  // tests it instead of using a bare this.
  eng::Ref<InıtializeAds> self(this);
  task.ContinueWithOnMainThread([self](eng::services::Task<bool> t) {
    if (self) self->FetchComplete(t);
  });
}

void InıtializeAds::FetchComplete(eng::services::Task<bool> task) {
  RemoteConfig& rc = RemoteConfig::DefaultInstance();
  // Canceled and faulted are ruled out first, so the success branch and its token request are
  // reached only by a task that is neither.
  if (task.IsCanceled()) {
    DebugLog("Fetch canceled.");
  } else if (task.IsFaulted()) {
    DebugLog("Fetch encountered an error.");
  } else if (task.IsCompleted()) {
    DebugLog("Fetch completed successfully!");
    // This read comes before ActivateAsync is called below, so it does not wait for the flags of
    // this fetch to be activated.
    eng::Debug::Log("remoteconfig native_ad ", rc.GetValue("native_ad").BooleanValue());
    // Runs on a worker thread; it only notes that a token came. The token itself is a
    // credential and never goes to the log.
    eng::services::Installations::DefaultInstance().GetTokenAsync(true).ContinueWith(
        [](eng::services::Task<std::string> t) {
          if (!t.IsCanceled() && !t.IsFaulted()) eng::Debug::Log("remoteconfig Installations token: ");
        });
  }

  const eng::services::ConfigInfo info = rc.Info();
  switch (info.LastFetchStatus) {
    case FetchStatus::Success:
      // The continuation captures nothing of this component and asks the client afresh, so it
      // still works after the component is gone.
      rc.ActivateAsync().ContinueWithOnMainThread([](eng::services::Task<bool>) {
        const auto fetched = RemoteConfig::DefaultInstance().Info().FetchTime;
        eng::Debug::Log("Remote data loaded and ready (last fetch time ", eng::services::FormatDateTime(fetched), ").");
      });
      break;
    case FetchStatus::Failure:
      switch (info.LastFetchFailureReason) {
        case FetchFailureReason::Throttled:
          DebugLog("Fetch throttled until " + eng::services::FormatDateTime(info.ThrottledEndTime));
          break;
        case FetchFailureReason::Error:
          DebugLog("Fetch failed for unknown reason");
          break;
        // Other failure reasons add no line of their own.
        default:
          break;
      }
      break;
    case FetchStatus::Pending:
      DebugLog("Latest Fetch call still pending.");
      break;
  }
}

void InıtializeAds::DebugLog(std::string text) { eng::Debug::Log(text); }
