/*
 * Performs one blocking HTTP GET on the worker thread and turns each outcome into an Answer:
 * parsed values, a throttle with its waiting time, or a failure reason. The body is streamed so
 * that size and time limits can stop it midway. Afterwards the outcomes are tested in a fixed
 * order and the first match decides the answer.
 */
#include "engine/services/DesktopRemoteConfig.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>

namespace eng::services {
namespace {

using Clock = std::chrono::steady_clock;

// "http://host:port/path" -> ("http://host:port", "/path"); false for other schemes.
bool SplitUrl(const std::string& url, std::string& base, std::string& path) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const std::string s = url.substr(0, scheme);
  if (s != "http" && s != "https") return false;
  const auto slash = url.find('/', scheme + 3);
  base = url.substr(0, slash);
  path = slash == std::string::npos ? "/" : url.substr(slash);
  return base.size() > scheme + 3;
}

}  // namespace

// One GET on the worker thread; `done` runs there too.
void DesktopRemoteConfig::StartExchange(std::function<void(Answer)> done) {
  worker_.Post([this, done = std::move(done)]() mutable { done(Exchange()); });
}

DesktopRemoteConfig::Answer DesktopRemoteConfig::Exchange() const {
  Answer a;
  std::string base, path;
  if (!SplitUrl(settings_.url, base, path)) {
    a.reason = "the remote config URL is not an http(s) URL";
    return a;
  }
  // Microseconds keep fractions of a second: a time-out of 0.05 becomes 50000.
  const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::duration<float>(settings_.timeoutSeconds));
  const auto deadline = Clock::now() + limit;

  httplib::Client cli(base);
  cli.set_connection_timeout(limit);
  cli.set_read_timeout(limit);
  cli.set_write_timeout(limit);
  // A redirect is not followed; its status is reported as a failure like other non-200 answers.
  cli.set_follow_location(false);
  cli.set_keep_alive(false);

  // Kept outside the result because a handler that returns false cancels the request, and the
  // result then holds an error instead of the response.
  int status = 0;
  std::string retryAfter, body;
  bool tooBig = false, late = false;
  const size_t maxBytes = settings_.maxBytes;
  auto res = cli.Get(
      path, httplib::Headers{{"Accept", "application/json"}},
      [&](const httplib::Response& r) {
        status = r.status;
        retryAfter = r.get_header_value("Retry-After");
        if (r.has_header("Content-Length")) {
          const std::string cl = r.get_header_value("Content-Length");
          // Refuses an announced oversize before any body is read. More than 12 characters counts
          // as too big without being parsed.
          if (cl.size() > 12 || std::strtoull(cl.c_str(), nullptr, 10) > maxBytes) {
            tooBig = true;
            return false;
          }
        }
        return true;
      },
      [&](const char* data, size_t len) {
        // The read time-out is per read; this bounds the whole body, so a server that drips
        // bytes cannot keep the fetch open.
        if (Clock::now() > deadline) {
          late = true;
          return false;
        }
        // Needed besides the header check because an answer may carry no Content-Length. The test
        // precedes the append, so body never grows beyond maxBytes.
        if (body.size() + len > maxBytes) {
          tooBig = true;
          return false;
        }
        body.append(data, len);
        return true;
      });

  // Tested first, so a throttle is respected even when its body was too big or late. A parsed wait
  // of zero is replaced by the default.
  if (status == 429) {
    a.kind = Answer::Throttled;
    a.retryAfter = ParseRetryAfter(retryAfter);
    if (a.retryAfter.count() == 0)
      a.retryAfter = std::chrono::seconds(static_cast<long>(settings_.defaultThrottleSeconds));
    a.reason = "HTTP 429";
    return a;
  }
  if (tooBig) {
    a.reason = "answer over " + std::to_string(maxBytes) + " bytes";
    return a;
  }
  if (late || Clock::now() > deadline) {
    a.reason = "time-out";
    return a;
  }
  // Comes after the size and time tests, since a request cancelled by those handlers also ends
  // without a result and would be reported as "no answer".
  if (!res) {
    const auto err = res.error();
    a.reason = (err == httplib::Error::Read || err == httplib::Error::ConnectionTimeout)
                   ? "time-out" : "no answer (" + httplib::to_string(err) + ")";
    return a;
  }
  if (status != 200) {
    a.reason = "HTTP " + std::to_string(status);
    return a;
  }
  // ParseDocument supplies the reason on failure; kind becomes Ok only once the values have been
  // read.
  if (!ParseDocument(body, a.values, a.reason)) return a;
  a.kind = Answer::Ok;
  return a;
}

}  // namespace eng::services
