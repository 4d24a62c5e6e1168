#pragma once
// The desktop remote configuration client. The flags document is one small JSON object fetched
// with HTTP GET from the URL in the settings:
//   { "ad_win_instead_next": false, "ad_win_and_next": true, "native_ad": "false" }
// Members may be booleans, numbers or strings; anything else makes the whole answer invalid.
// The request runs on a worker thread (in the browser: the page's fetch, answered between frames)
// with one time-out for the whole exchange (look-up, connect, headers, body) and a size limit;
// destroying the client cancels it at once. 429 with Retry-After
// (seconds or an HTTP date) throttles further fetches until then, in this run and the next ones.
// Activated values and the throttle's end are written to a small JSON file and read back at the
// next run: { "values": {...}, "throttled_until": <unix seconds> }.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/services/HttpGet.h"
#include "engine/services/RemoteConfig.h"
#include "engine/services/ServiceSettings.h"
#include "engine/services/Worker.h"

namespace eng::services {

class DesktopRemoteConfig : public RemoteConfig {
 public:
  // storePath empty (after the prefs fallback): values live in memory only.
  explicit DesktopRemoteConfig(RemoteConfigSettings settings);
  ~DesktopRemoteConfig() override;

  Task<bool> FetchAsync(std::chrono::seconds cacheExpiration) override;
  Task<bool> ActivateAsync() override;
  ConfigValue GetValue(std::string_view key) const override;
  ConfigInfo Info() const override;

  const std::string& storePath() const { return settings_.storePath; }

  // The outcome of one HTTP exchange, as the worker hands it over.
  struct Answer {
    enum Kind { Ok, Throttled, Failed } kind = Failed;
    std::map<std::string, std::string> values;
    std::chrono::seconds retryAfter{0};
    std::string reason;  // for the log: "HTTP 500", "time-out", "body over 16384 bytes", ...
  };
  // Parses a flags document; false (with a reason) when it is not one.
  static bool ParseDocument(const std::string& body, std::map<std::string, std::string>& out,
                            std::string& reason);

 private:
  HttpRequest Request() const;
  Answer Interpret(const HttpResponse& r) const;
  void Finish(Answer a, TaskSource<bool> src);  // worker thread (browser: main thread)
  void LoadStore();
  void SaveStore() const;

  RemoteConfigSettings settings_;
  mutable std::mutex m_;
  mutable std::mutex saving_;  // one writer of the store file at a time (main thread and worker)
  std::map<std::string, std::string> active_;
  std::map<std::string, std::string> fetched_;
  bool hasFetched_ = false;   // fetched_ holds values not activated yet
  SystemTime lastSuccess_{};
  bool inFlight_ = false;
  Task<bool> current_;
  ConfigInfo info_;
  std::atomic<bool> cancel_{false};  // set on destruction: the exchange in flight gives up
  HttpFetch fetch_;  // the browser's fetch in flight; abandoned before the state above goes
  Worker worker_;  // last member: joined first, while the state above still exists
};

}  // namespace eng::services
