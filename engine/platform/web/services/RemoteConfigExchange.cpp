// The browser build's remote-config exchange: the page's fetch (Emscripten's fetch API) instead of
// sockets, with the desktop's rules: one GET with "Accept: application/json", a time-out for the
// whole exchange, no more than maxBytes of body (a larger Content-Length or body aborts it), 429
// with Retry-After throttles. The callbacks come on the main thread, between frames.
#include "engine/services/DesktopRemoteConfig.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <string>

namespace eng::services {

namespace {

struct Pending {
  std::function<void(DesktopRemoteConfig::Answer)> done;
  size_t maxBytes = 0;
  float defaultThrottleSeconds = 0;
  bool tooBig = false;
};

std::string Header(emscripten_fetch_t* f, const char* name) {
  const size_t n = emscripten_fetch_get_response_headers_length(f);
  if (n == 0) return {};
  std::string all(n + 1, '\0');
  emscripten_fetch_get_response_headers(f, all.data(), all.size());
  all.resize(n);
  // "name: value\r\n" lines; names compare without case.
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon != std::strlen(name) ||
        strncasecmp(line.c_str(), name, colon) != 0)
      continue;
    std::string v = line.substr(colon + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(v.begin());
    while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
    return v;
  }
  return {};
}

void Finish(emscripten_fetch_t* f, bool transportOk) {
  std::unique_ptr<Pending> p(static_cast<Pending*>(f->userData));
  DesktopRemoteConfig::Answer a;
  const unsigned short status = f->status;
  if (status == 429) {
    a.kind = DesktopRemoteConfig::Answer::Throttled;
    a.retryAfter = DesktopRemoteConfig::ParseRetryAfter(Header(f, "Retry-After"));
    if (a.retryAfter.count() == 0)
      a.retryAfter = std::chrono::seconds(static_cast<long>(p->defaultThrottleSeconds));
    a.reason = "HTTP 429";
  } else if (p->tooBig || f->numBytes > p->maxBytes) {
    a.reason = "answer over " + std::to_string(p->maxBytes) + " bytes";
  } else if (!transportOk && status == 0) {
    // The fetch API reports a time-out and a refused connection alike, as status 0.
    a.reason = std::string("time-out or no answer (") + f->statusText + ")";
  } else if (status != 200) {
    a.reason = "HTTP " + std::to_string(status);
  } else if (DesktopRemoteConfig::ParseDocument(std::string(f->data, static_cast<size_t>(f->numBytes)),
                                                a.values, a.reason)) {
    a.kind = DesktopRemoteConfig::Answer::Ok;
  }
  emscripten_fetch_close(f);
  p->done(std::move(a));
}

void OnSuccess(emscripten_fetch_t* f) { Finish(f, true); }
void OnError(emscripten_fetch_t* f) { Finish(f, false); }

// The whole body is held until the end; stop as soon as it is known to be too large.
void OnProgress(emscripten_fetch_t* f) {
  auto* p = static_cast<Pending*>(f->userData);
  if (p->tooBig) return;
  if (f->totalBytes > p->maxBytes || f->dataOffset + f->numBytes > p->maxBytes) {
    p->tooBig = true;
    // Closing an unfinished fetch aborts it; the error callback still reports (status 0).
    emscripten_fetch_close(f);
  }
}

}  // namespace

void DesktopRemoteConfig::StartExchange(std::function<void(Answer)> done) {
  const std::string& url = settings_.url;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    Answer a;
    a.reason = "the remote config URL is not an http(s) URL";
    done(std::move(a));
    return;
  }
  auto p = std::make_unique<Pending>();
  p->done = std::move(done);
  p->maxBytes = settings_.maxBytes;
  p->defaultThrottleSeconds = settings_.defaultThrottleSeconds;

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(settings_.timeoutSeconds * 1000.f);
  static const char* kHeaders[] = {"Accept", "application/json", nullptr};
  attr.requestHeaders = kHeaders;
  attr.onsuccess = OnSuccess;
  attr.onerror = OnError;
  attr.onprogress = OnProgress;
  attr.userData = p.release();
  emscripten_fetch(&attr, url.c_str());
}

}  // namespace eng::services
