#pragma once
// One HTTP/1.1 GET (http, or https through OpenSSL with the system's certificates and a host
// check), bounded as a whole: one deadline covers the name look-up, connect, TLS, request, headers
// and body, and a cancel flag ends it within a few tens of milliseconds. A small client of our own
// because the remote flags need exactly that: the library client's time-outs were per read, so a
// server dripping its headers held the fetch (and the game's exit) for ever.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace eng::services {

struct HttpRequest {
  std::string url;  // http://host[:port]/path or https://...
  std::chrono::milliseconds timeout{5000};
  size_t maxBodyBytes = 16384;
  size_t maxHeaderBytes = 16384;  // status line and headers together
  std::map<std::string, std::string> headers;  // sent as given (Host and Connection are ours)
  const std::atomic<bool>* cancel = nullptr;   // set: give up now
};

struct HttpResponse {
  enum Outcome { Ok, TimedOut, Cancelled, Failed } outcome = Failed;
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string reason;  // for the log when not Ok: "time-out after 5 s reading the headers", ...
};

// Blocks until the exchange ends (desktop only: a page cannot wait between its frames).
HttpResponse HttpGet(const HttpRequest& request);

// A GET started by HttpGetAsync. Destroying it, or assigning another over it, abandons the
// request: its `done` is not called after that (in the browser the fetch is aborted too).
class HttpFetch {
 public:
  HttpFetch() = default;
  explicit HttpFetch(int id) : id_(id) {}
  HttpFetch(HttpFetch&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  HttpFetch& operator=(HttpFetch&& o) noexcept {
    if (this != &o) {
      Abandon();
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  HttpFetch(const HttpFetch&) = delete;
  HttpFetch& operator=(const HttpFetch&) = delete;
  ~HttpFetch() { Abandon(); }

 private:
  void Abandon();
  int id_ = 0;  // 0: nothing in flight
};

// Starts one GET with the same deadline and size rules as HttpGet and hands the response to
// `done`. On the desktop that is HttpGet on the calling thread (a worker's), `done` included,
// before this returns. In the browser it is the page's fetch: this returns at once and `done` runs
// later on the main thread, from the page's event loop; there the returned handle, not
// request.cancel, is what stops it.
HttpFetch HttpGetAsync(const HttpRequest& request, std::function<void(HttpResponse)> done);

}  // namespace eng::services
