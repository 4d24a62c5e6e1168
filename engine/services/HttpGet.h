#pragma once
// One HTTP/1.1 GET (http, or https through OpenSSL with the system's certificates and a host
// check), bounded as a whole: one deadline covers the name look-up, connect, TLS, request, headers
// and body, and a cancel flag ends it within a few tens of milliseconds. A small client of our own
// because the remote flags need exactly that: the library client's time-outs were per read, so a
// server dripping its headers held the fetch (and the game's exit) for ever.
#include <atomic>
#include <chrono>
#include <map>
#include <string>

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

HttpResponse HttpGet(const HttpRequest& request);

}  // namespace eng::services
