/*
 * Fetches a flat set of flags, holds it back until activation, and keeps the activated set on
 * disk. FetchAsync decides under the lock whether a request is needed and hands it to the worker;
 * the response passes through Interpret to Finish, which stores it in fetched_ and completes the
 * task. ActivateAsync copies that set to active_, the only one GetValue reads, so a fetch alone
 * never changes what callers see. m_ guards the values and status shared between threads, while
 * saving_ covers just the file write.
 */
#include "engine/services/DesktopRemoteConfig.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/services/HttpGet.h"
#include "engine/res/Resources.h"

namespace eng::services {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Both limits apply to the server's answer and to the stored file, since ParseDocument reads each
// of them.
constexpr size_t kMaxKeys = 256;
constexpr size_t kMaxKeyLength = 128;
constexpr std::chrono::seconds kMaxThrottle{24 * 3600};

// Retry-After is either delta-seconds or an HTTP date (RFC 9110). Zero when unusable.
std::chrono::seconds ParseRetryAfter(const std::string& v) {
  if (v.empty()) return std::chrono::seconds(0);
  if (std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); })) {
    // Nine digits fit a 32-bit long, so the conversion below cannot overflow; anything longer is
    // past the cap anyway. "120" gives 120 s and "999999" is cut to 86400 s.
    if (v.size() > 9) return kMaxThrottle;
    return std::min(std::chrono::seconds(std::atol(v.c_str())), kMaxThrottle);
  }
  std::tm tm{};
  std::istringstream in(v);
  // The classic locale makes the English day and month names parse whatever the global locale is.
  in.imbue(std::locale::classic());
  in >> std::get_time(&tm, "%a, %d %b %Y %H:%M:%S");
  if (in.fail()) return std::chrono::seconds(0);
  // The date is in GMT; timegm reads it so, where mktime would shift it by the local time zone.
  const auto at = std::chrono::system_clock::from_time_t(timegm(&tm));
  const auto delta = std::chrono::duration_cast<std::chrono::seconds>(at - std::chrono::system_clock::now());
  // A date already past gives zero, which Interpret treats like a missing header.
  return std::clamp(delta, std::chrono::seconds(0), kMaxThrottle);
}

}  // namespace

DesktopRemoteConfig::DesktopRemoteConfig(RemoteConfigSettings settings) : settings_(std::move(settings)) {
  LoadStore();
}

// Quitting never waits on the network: the exchange in flight sees the flag within a few tens of
// milliseconds, so the worker's join that follows is short.
DesktopRemoteConfig::~DesktopRemoteConfig() { cancel_.store(true); }

// Flattens every value to text: true becomes "true", 5 becomes "5", and a string stays as it is.
// The result is built aside and moved to `out` only at the end, so a failure leaves the caller's
// map untouched.
bool DesktopRemoteConfig::ParseDocument(const std::string& body, std::map<std::string, std::string>& out,
                                        std::string& reason) {
  // With exceptions turned off, bad input comes back as a discarded value that is tested next.
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) {
    reason = "answer is not JSON";
    return false;
  }
  if (!j.is_object()) {
    reason = "answer is not a JSON object";
    return false;
  }
  if (j.size() > kMaxKeys) {
    reason = "answer has too many keys";
    return false;
  }
  std::map<std::string, std::string> values;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key().empty() || it.key().size() > kMaxKeyLength) {
      reason = "answer has a bad key";
      return false;
    }
    const json& v = it.value();
    if (v.is_boolean()) values[it.key()] = v.get<bool>() ? "true" : "false";
    else if (v.is_number()) values[it.key()] = v.dump();
    else if (v.is_string()) values[it.key()] = v.get<std::string>();
    else {
      reason = "answer has a value that is not a boolean, number or string";
      return false;
    }
  }
  out = std::move(values);
  return true;
}

HttpRequest DesktopRemoteConfig::Request() const {
  HttpRequest rq;
  rq.url = settings_.url;
  // Rounded to whole milliseconds, 2.5 s becoming 2500; a negative setting counts as 0.
  rq.timeout = std::chrono::milliseconds(static_cast<long>(std::lround(std::max(0.f, settings_.timeoutSeconds) * 1000.f)));
  rq.maxBodyBytes = settings_.maxBytes;
  rq.headers = {{"Accept", "application/json"}};
  // The request points at a member of this object, so the client has to outlive the exchange. The
  // destructor sets the flag and the worker is joined before the flag is destroyed.
  rq.cancel = &cancel_;
  return rq;
}

// The answer starts as Failed, so the early returns only need to fill in a reason. Reads settings
// but no guarded state, and therefore takes no lock.
DesktopRemoteConfig::Answer DesktopRemoteConfig::Interpret(const HttpResponse& r) const {
  Answer a;
  if (r.outcome != HttpResponse::Ok) {
    a.reason = r.reason;
    return a;
  }
  if (r.status == 429) {
    a.kind = Answer::Throttled;
    const auto ra = r.headers.find("retry-after");
    a.retryAfter = ParseRetryAfter(ra == r.headers.end() ? std::string() : ra->second);
    // Zero covers a missing or unreadable header, a past date and a literal "0"; each gets the
    // default throttle from the settings.
    if (a.retryAfter.count() == 0)
      a.retryAfter = std::chrono::seconds(static_cast<long>(settings_.defaultThrottleSeconds));
    a.reason = "HTTP 429";
    return a;
  }
  if (r.status != 200) {
    a.reason = "HTTP " + std::to_string(r.status);
    return a;
  }
  if (!ParseDocument(r.body, a.values, a.reason)) return a;
  a.kind = Answer::Ok;
  return a;
}

// The checks run in a fixed order: join a running exchange, accept a recent result, refuse without
// a URL, refuse while throttled. Only a call that passes them all sends a request. A refusal is
// recorded in info_ but leaves fetched and active values alone.
Task<bool> DesktopRemoteConfig::FetchAsync(std::chrono::seconds cacheExpiration) {
  EnsureMainThreadPump();
  const auto now = std::chrono::system_clock::now();
  TaskSource<bool> src;
  {
    std::lock_guard lock(m_);
    if (inFlight_) return current_;  // one exchange at a time; callers share it
    // Young enough: the last fetched values stand, no request.
    if (cacheExpiration.count() > 0 && lastSuccess_ != SystemTime{} && now - lastSuccess_ < cacheExpiration) {
      src.SetResult(true);
      return src.task();
    }
    auto fail = [&](FetchFailureReason why) {
      info_.LastFetchStatus = FetchStatus::Failure;
      info_.LastFetchFailureReason = why;
      info_.FetchTime = now;
    };
    if (settings_.url.empty()) {
      fail(FetchFailureReason::Error);
      src.SetError("no remote config URL set");
      return src.task();
    }
    if (info_.ThrottledEndTime != SystemTime{} && now < info_.ThrottledEndTime) {
      fail(FetchFailureReason::Throttled);
      src.SetError("throttled");
      return src.task();
    }
    // Flag and shared task change under one lock, so a second caller that sees inFlight_ also
    // finds the matching task.
    inFlight_ = true;
    info_.LastFetchStatus = FetchStatus::Pending;
    current_ = src.task();
  }
  // Posted after the lock is released, because Finish takes m_ itself.
  worker_.Post([this, src] {
    fetch_ = HttpGetAsync(Request(), [this, src](HttpResponse r) { Finish(Interpret(r), src); });
  });
  return src.task();
}

void DesktopRemoteConfig::Finish(Answer a, TaskSource<bool> src) {
  const auto end = std::chrono::system_clock::now();
  // Saving waits until the block below ends: SaveStore locks m_ too, and locking a std::mutex
  // twice on one thread would deadlock.
  bool throttleToSave = false;
  {
    std::lock_guard lock(m_);
    // The state is brought up to date before the task completes, so code resumed by it sees the
    // new status and may fetch again.
    inFlight_ = false;
    info_.FetchTime = end;
    if (a.kind == Answer::Ok) {
      // Replaces any earlier set that was never activated. A failed fetch skips this, so values
      // still waiting for activation survive it.
      fetched_ = std::move(a.values);
      hasFetched_ = true;
      lastSuccess_ = end;
      info_.LastFetchStatus = FetchStatus::Success;
    } else {
      info_.LastFetchStatus = FetchStatus::Failure;
      if (a.kind == Answer::Throttled) {
        info_.LastFetchFailureReason = FetchFailureReason::Throttled;
        info_.ThrottledEndTime = end + a.retryAfter;
        throttleToSave = true;
      } else {
        info_.LastFetchFailureReason = FetchFailureReason::Error;
      }
    }
  }
  // The server's "not before" holds across starts too.
  if (throttleToSave) SaveStore();
  if (a.kind == Answer::Ok) {
    src.SetResult(true);
  } else {
    // The reason goes to the log from the main thread; the URL is not logged (it may carry a
    // project key in its query).
    PostToMainThread([reason = a.reason] { Debug::LogWarning("remote config: fetch failed: ", reason); });
    src.SetError(a.reason);
  }
}

// Gives true only if the active values really changed. With nothing fetched, or a set equal to the
// active one, the result is false and the file is not rewritten.
Task<bool> DesktopRemoteConfig::ActivateAsync() {
  EnsureMainThreadPump();
  TaskSource<bool> src;
  bool changed = false;
  {
    std::lock_guard lock(m_);
    if (hasFetched_) {
      // Compared before the assignment, which would make the two sets equal.
      changed = fetched_ != active_;
      active_ = fetched_;
      hasFetched_ = false;
    }
  }
  if (changed) SaveStore();
  src.SetResult(changed);
  return src.task();
}

ConfigValue DesktopRemoteConfig::GetValue(std::string_view key) const {
  std::lock_guard lock(m_);
  auto it = active_.find(std::string(key));
  // An unknown key gives an empty value marked Static, which lets callers tell it from a remote
  // value that is itself empty.
  if (it == active_.end()) return ConfigValue({}, ValueSource::Static);
  return ConfigValue(it->second, ValueSource::Remote);
}

ConfigInfo DesktopRemoteConfig::Info() const {
  std::lock_guard lock(m_);
  return info_;
}

// Called from the constructor, before any fetch can start. A file that is missing or refused
// leaves the active set empty, and the client starts without stored values.
void DesktopRemoteConfig::LoadStore() {
  if (settings_.storePath.empty()) return;
  std::error_code ec;
  if (!std::filesystem::exists(settings_.storePath, ec)) return;  // first run
  std::string why;
  if (!Resources::CheckDataFile(settings_.storePath, why)) {
    Debug::LogWarning("remote config: stored values: ", why, "; ignored");
    return;
  }
  std::ifstream in(settings_.storePath, std::ios::binary);
  if (!in) return;
  // One byte more than the limit, so an oversized file shows up without being read whole: for
  // maxBytes 16384 the buffer is 32769 bytes and anything above 32768 is refused.
  std::string text(settings_.maxBytes * 2 + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > settings_.maxBytes * 2) {
    Debug::LogWarning("remote config: stored values in ", settings_.storePath, " are too large; ignored");
    return;
  }
  std::map<std::string, std::string> values;
  std::string reason;
  json j = json::parse(text, nullptr, false);
  // The order matters: text that failed to parse is not an object, so the member lookups are never
  // reached for it. Dumping "values" and parsing it again puts stored data under the same key and
  // type rules as a server answer.
  if (!j.is_object() || !j.contains("values") || !ParseDocument(j["values"].dump(), values, reason)) {
    Debug::LogWarning("remote config: stored values in ", settings_.storePath, " are unreadable; ignored");
    return;
  }
  std::lock_guard lock(m_);
  active_ = std::move(values);
  // A throttle end a server set in an earlier run, if it is still ahead (and not absurdly far).
  if (j.contains("throttled_until") && j["throttled_until"].is_number_integer()) {
    const auto now = std::chrono::system_clock::now();
    const auto until = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(j["throttled_until"].get<int64_t>()));
    // An end already past is dropped. One further ahead is cut to 24 hours from now, so a damaged
    // file or a changed clock cannot block fetching for longer.
    if (until > now) info_.ThrottledEndTime = std::min(until, std::chrono::time_point_cast<std::chrono::system_clock::duration>(now + kMaxThrottle));
  }
}

void DesktopRemoteConfig::SaveStore() const {
  if (settings_.storePath.empty()) return;
  json j;
  {
    std::lock_guard lock(m_);
    // Created even when no value is active, because LoadStore rejects a file without "values".
    j["values"] = json::object();
    for (const auto& [k, v] : active_) j["values"][k] = v;
    if (info_.ThrottledEndTime != SystemTime{})
      j["throttled_until"] = static_cast<int64_t>(std::chrono::system_clock::to_time_t(info_.ThrottledEndTime));
  }
  // Taken once m_ is free again: the two locks are never held together, and readers do not wait
  // for the disk.
  std::lock_guard one(saving_);
  // Write aside, then rename: a crash mid-write leaves the old file, never half of a new one.
  namespace fs = std::filesystem;
  const fs::path target(settings_.storePath);
  // Kept in the target's own directory, so the rename stays within one file system.
  const fs::path tmp = target.string() + ".tmp";
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << '\n';
    // Flushing here exposes a write error while the old file is still in place; returning leaves
    // it untouched. The stream closes at the end of this block, before the rename.
    if (!out.flush()) {
      Debug::LogWarning("remote config: cannot write ", tmp.string());
      return;
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) Debug::LogWarning("remote config: cannot replace ", target.string(), ": ", ec.message());
}

}  // namespace eng::services
