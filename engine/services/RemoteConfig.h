#pragma once
// Remote configuration: a few values kept on a server, fetched now and then, and made visible to
// readers only when activated. Readers get a value's boolean reading, false for a key that has no
// value, so a missing or unreachable server simply means "every flag off".
//
//   auto& rc = eng::services::RemoteConfig::DefaultInstance();
//   rc.FetchAsync(std::chrono::seconds(0)).ContinueWithOnMainThread([](auto task) { ... });
//   rc.ActivateAsync();
//   bool on = rc.GetValue("ad_new_resume_game").BooleanValue();
//
// The desktop client (DesktopRemoteConfig.h) fetches a JSON document over HTTP.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "engine/services/Task.h"

namespace eng::services {

using SystemTime = std::chrono::system_clock::time_point;

enum class FetchStatus { Success, Failure, Pending };
// Why the last fetch failed (meaningful when the status is Failure).
enum class FetchFailureReason { Invalid, Throttled, Error };

struct ConfigInfo {
  FetchStatus LastFetchStatus = FetchStatus::Pending;
  FetchFailureReason LastFetchFailureReason = FetchFailureReason::Invalid;
  SystemTime FetchTime{};         // when the last fetch ended (success or failure)
  SystemTime ThrottledEndTime{};  // until when the server asked us to stay away
};

enum class ValueSource { Static, Default, Remote };

// One activated value. Text as the server sent it; the readings are lenient.
class ConfigValue {
 public:
  ConfigValue() = default;
  ConfigValue(std::string text, ValueSource source) : text_(std::move(text)), source_(source) {}
  // true for "true"/"1"/"yes"/"on" (any case); false for anything else and for absent keys.
  bool BooleanValue() const;
  long long LongValue() const;  // 0 when not a whole number
  double DoubleValue() const;   // 0 when not a number
  const std::string& StringValue() const { return text_; }
  ValueSource Source() const { return source_; }

 private:
  std::string text_;
  ValueSource source_ = ValueSource::Static;
};

class RemoteConfig {
 public:
  virtual ~RemoteConfig() = default;

  // The client the game uses: the desktop client configured from the service settings, unless a
  // replacement was installed (tests, tools).
  static RemoteConfig& DefaultInstance();
  static void SetDefaultInstance(std::unique_ptr<RemoteConfig> client);  // null: back to desktop

  // Fetches values from the server unless the last successful fetch is younger than
  // cacheExpiration. The task ends faulted when the fetch fails. Main thread.
  virtual Task<bool> FetchAsync(std::chrono::seconds cacheExpiration) = 0;
  // Makes the last fetched values visible to readers (and keeps them for the next run). The result
  // tells whether anything new was activated. Main thread.
  virtual Task<bool> ActivateAsync() = 0;
  virtual ConfigValue GetValue(std::string_view key) const = 0;
  virtual ConfigInfo Info() const = 0;
};

// The date-and-time text used in log lines: "YYYY-MM-DD HH:MM:SS" in local time.
std::string FormatDateTime(SystemTime t);

}  // namespace eng::services
