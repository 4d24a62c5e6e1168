// The browser build's HttpGet: the page's fetch, answered between frames. A page cannot block, so
// the blocking HttpGet fails at once and the remote flags go through HttpGetAsync, with the
// desktop's rules: one deadline for the whole exchange (the answer's head and its body; time the
// page spends inside the game's frames does not count, see below), the body
// refused as soon as it passes maxBodyBytes (by its Content-Length or by what has come), the head
// by maxHeaderBytes, redirects not followed, no cookies and no browser cache.
#include "engine/services/HttpGet.h"

#include <emscripten.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace eng::services {
namespace {

// The requests in flight by id: an answer for an id no longer here (abandoned) is dropped.
struct Pending {
  std::function<void(HttpResponse)> done;
  HttpResponse response;  // the page writes the headers and body here before the end
  std::string headerText; // "name: value\n" lines, names in lower case
};
std::map<int, Pending>& InFlight() {
  static std::map<int, Pending> m;
  return m;
}

// The time limit as the desktop's log lines name it: "5 s", or "250 ms".
std::string LimitText(std::chrono::milliseconds t) {
  const auto ms = t.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace
}  // namespace eng::services

extern "C" {

// Room for `size` bytes of the answer to request `id`: what 0 the body, 1 the header lines. Null
// when the request was abandoned meanwhile.
EMSCRIPTEN_KEEPALIVE char* truck_http_room(int id, int what, int size) {
  auto& m = eng::services::InFlight();
  auto it = m.find(id);
  if (it == m.end() || size < 0) return nullptr;
  std::string& s = what == 0 ? it->second.response.body : it->second.headerText;
  s.assign(static_cast<size_t>(size), '\0');
  return s.data();
}

// The end of request `id`: outcome as HttpResponse::Outcome, the status, and the reason (null
// when Ok). Runs `done` unless the request was abandoned.
EMSCRIPTEN_KEEPALIVE void truck_http_end(int id, int outcome, int status, const char* reason) {
  using namespace eng::services;
  auto& m = InFlight();
  auto it = m.find(id);
  if (it == m.end()) return;
  // The reason lies in the entry's own header text: copied before the entry goes.
  std::string why = reason ? reason : "";
  Pending p = std::move(it->second);
  m.erase(it);
  p.response.outcome = static_cast<HttpResponse::Outcome>(outcome);
  p.response.status = status;
  p.response.reason = std::move(why);
  size_t at = 0;
  while (at < p.headerText.size()) {
    size_t nl = p.headerText.find('\n', at);
    if (nl == std::string::npos) nl = p.headerText.size();
    const std::string line = p.headerText.substr(at, nl - at);
    at = nl + 1;
    const size_t colon = line.find(": ");
    if (colon != std::string::npos && colon > 0) p.response.headers[line.substr(0, colon)] = line.substr(colon + 2);
  }
  if (p.response.outcome != HttpResponse::Ok) {
    p.response.body.clear();
    p.response.headers.clear();
  }
  p.done(std::move(p.response));
}

}  // extern "C"

// The page's side: fetch with an abort for the deadline, the size limit and an abandon. Outcome
// numbers are HttpResponse's: 0 Ok, 1 TimedOut, 2 Cancelled, 3 Failed.
// clang-format off
EM_JS(void, truck_http_start, (int id, const char* urlPtr, const char* headersPtr, int timeoutMs,
                               int maxBody, int maxHead, const char* limitPtr), {
  var url = UTF8ToString(urlPtr);
  var headers = JSON.parse(UTF8ToString(headersPtr));
  var limit = UTF8ToString(limitPtr);
  var fetches = Module.truckFetches = Module.truckFetches || {};
  var ctl = new AbortController();
  var stage = 'waiting for the answer';
  var ended = false;
  function end(outcome, status, reason) {
    if (ended) return;
    ended = true;
    clearTimeout(timer);
    delete fetches[id];
    if (outcome !== 0) ctl.abort();
    var r = 0;
    if (reason !== null) {
      var n = lengthBytesUTF8(reason) + 1;
      r = _truck_http_room(id, 1, n);
      if (!r) return;
      stringToUTF8(reason, r, n);
    }
    _truck_http_end(id, outcome, status, r);
  }
  function put(what, bytes) {
    var p = _truck_http_room(id, what, bytes.length);
    if (p) HEAPU8.set(bytes, p);
    return p !== 0;
  }
  // The deadline counts the page's own waiting, not the game's frames: an answer that came while
  // a long frame (a scene loading) held the page is read before the time is up, as the desktop's
  // worker thread would have. A page that never waits still ends at three times the limit.
  var started = performance.now(), busyAtStart = Module.frameMsSum || 0, timer = 0;
  function waited() { return performance.now() - started - ((Module.frameMsSum || 0) - busyAtStart); }
  function arm(ms) {
    timer = setTimeout(function () {
      var left = timeoutMs - waited();
      if (left > 1 && performance.now() - started < 3 * timeoutMs) return arm(left);
      end(1, 0, 'time-out after ' + limit + ' ' + stage);
    }, ms);
  }
  arm(timeoutMs);
  fetches[id] = function () { ended = true; clearTimeout(timer); delete fetches[id]; ctl.abort(); };
  fetch(url, { method: 'GET', headers: headers, redirect: 'manual', credentials: 'omit',
               cache: 'no-store', signal: ctl.signal }).then(function (res) {
    if (ended) return;
    if (res.type === 'opaqueredirect') return end(3, 0, 'the server answered with a redirect');
    // Backslash escapes do not survive the trip into the page's script: the line end by number.
    var nl = String.fromCharCode(10);
    var lines = '', headBytes = ('HTTP/1.1 ' + res.status + ' ' + res.statusText).length + 2;
    res.headers.forEach(function (v, k) { lines += k + ': ' + v + nl; headBytes += k.length + v.length + 4; });
    if (headBytes > maxHead) return end(3, 0, 'head over ' + maxHead + ' bytes');
    var declared = res.headers.get('content-length');
    if (declared !== null && Number(declared) > maxBody) return end(3, 0, 'answer over ' + maxBody + ' bytes');
    stage = 'reading the body';
    var parts = [], total = 0;
    var reader = res.body && declared === null ? res.body.getReader() : null;
    function finish() {
      var body = new Uint8Array(total), at = 0;
      parts.forEach(function (p) { body.set(p, at); at += p.length; });
      if (!put(1, new TextEncoder().encode(lines)) || !put(0, body)) return;
      end(0, res.status, null);
    }
    // With a length (already checked against the limit) the body comes whole in one step; the
    // count while reading is for answers without one.
    if (declared !== null || !reader) {
      return res.arrayBuffer().then(function (buf) {
        if (ended) return;
        if (buf.byteLength > maxBody) return end(3, 0, 'answer over ' + maxBody + ' bytes');
        parts.push(new Uint8Array(buf));
        total = buf.byteLength;
        finish();
      });
    }
    function more() {
      return reader.read().then(function (step) {
        if (ended) return;
        if (step.done) return finish();
        total += step.value.length;
        if (total > maxBody) return end(3, 0, 'answer over ' + maxBody + ' bytes');
        parts.push(step.value);
        return more();
      });
    }
    return more();
  }).catch(function (err) {
    // A network failure, a refused connection or a blocked cross-origin answer all come as a
    // TypeError without detail; the abort after end() comes here too and is ignored.
    end(3, 0, 'cannot fetch while ' + stage + ': ' + (err && err.message ? err.message : String(err)));
  });
});

EM_JS(void, truck_http_abandon, (int id), {
  var f = Module.truckFetches && Module.truckFetches[id];
  if (f) f();
});
// clang-format on

namespace eng::services {

HttpResponse HttpGet(const HttpRequest&) {
  HttpResponse r;
  r.outcome = HttpResponse::Failed;
  r.reason = "no blocking HTTP in the browser build";
  return r;
}

HttpFetch HttpGetAsync(const HttpRequest& request, std::function<void(HttpResponse)> done) {
  if (request.cancel && request.cancel->load()) {
    HttpResponse r;
    r.outcome = HttpResponse::Cancelled;
    r.reason = "cancelled before the start";
    done(std::move(r));
    return HttpFetch();
  }
  // As on the desktop, only http(s) (the page's fetch would also take a path of its own site,
  // data: or blob: URLs).
  const std::string& url = request.url;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    HttpResponse r;
    r.reason = "the URL is not an http(s) URL";
    done(std::move(r));
    return HttpFetch();
  }
  static int next = 0;
  const int id = ++next;
  InFlight()[id].done = std::move(done);
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [k, v] : request.headers) headers[k] = v;
  const std::string headerJson = headers.dump();
  truck_http_start(id, url.c_str(), headerJson.c_str(), static_cast<int>(request.timeout.count()),
                   static_cast<int>(request.maxBodyBytes), static_cast<int>(request.maxHeaderBytes),
                   LimitText(request.timeout).c_str());
  return HttpFetch(id);
}

void HttpFetch::Abandon() {
  if (id_ == 0) return;
  InFlight().erase(id_);
  truck_http_abandon(id_);
  id_ = 0;
}

}  // namespace eng::services
