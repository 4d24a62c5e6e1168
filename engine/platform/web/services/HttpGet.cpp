// The browser build's HttpGet: the desktop's blocks on a socket, which a page cannot do between
// frames, and the answer would have to come back asynchronously through the page's fetch. Until
// the remote-config client takes its answer that way, a GET in the browser fails at once with a
// reason the client logs; the flags stay as last activated (or their defaults).
#include "engine/services/HttpGet.h"

namespace eng::services {

HttpResponse HttpGet(const HttpRequest&) {
  HttpResponse r;
  r.outcome = HttpResponse::Failed;
  r.reason = "no blocking HTTP in the browser build";
  return r;
}

}  // namespace eng::services
