/*
 * Performs one blocking GET over a plain or TLS socket and reports the result, or why there is
 * none, in an HttpResponse. An Exchange does the work in a fixed order: parse the URL, connect,
 * shake hands if the scheme is https, send, read the head, read the body; the first step that
 * fails ends it. The socket is non-blocking, and every wait on it goes through WaitFor, which
 * watches one deadline and the caller's cancel flag. Received bytes collect in buf_, from which
 * the head and then the body are cut.
 */
#include "engine/services/HttpGet.h"

#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace eng::services {
namespace {

using Clock = std::chrono::steady_clock;
// The longest a wait goes without looking at the cancel flag.
constexpr auto kSlice = std::chrono::milliseconds(20);

struct Url {
  bool tls = false;
  std::string host, port, path, hostHeader;
};

// Fills u and returns true, or puts a reason for the log in why and returns false. u may be half
// filled after a failure.
bool ParseUrl(const std::string& url, Url& u, std::string& why) {
  const auto scheme = url.find("://");
  const std::string s = scheme == std::string::npos ? "" : url.substr(0, scheme);
  if (s != "http" && s != "https") {
    why = "the URL is not an http(s) URL";
    return false;
  }
  u.tls = s == "https";
  const size_t from = scheme + 3;
  const size_t slash = url.find_first_of("/?#", from);
  std::string authority = url.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
  u.path = slash == std::string::npos ? "/" : url.substr(slash);
  if (u.path[0] != '/') u.path = "/" + u.path;
  // The fragment belongs to the client and is not sent.
  if (const size_t hash = u.path.find('#'); hash != std::string::npos) u.path.resize(hash);
  // User names and passwords in the URL are not supported, so an '@' in the authority is refused
  // rather than taken as part of the host.
  if (authority.find('@') != std::string::npos || authority.empty()) {
    why = "the URL has no usable host";
    return false;
  }
  u.hostHeader = authority;
  if (authority[0] == '[') {  // [v6]:port
    const size_t close = authority.find(']');
    if (close == std::string::npos) {
      why = "the URL's host is malformed";
      return false;
    }
    u.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':') u.port = authority.substr(close + 2);
  } else if (const size_t colon = authority.rfind(':'); colon != std::string::npos) {
    u.host = authority.substr(0, colon);
    u.port = authority.substr(colon + 1);
  } else {
    u.host = authority;
  }
  // "host:" with nothing after the colon also gets the scheme's default port.
  if (u.port.empty()) u.port = u.tls ? "443" : "80";
  if (u.host.empty() || !std::all_of(u.port.begin(), u.port.end(), [](unsigned char c) { return std::isdigit(c); })) {
    why = "the URL's host or port is malformed";
    return false;
  }
  // The path and the host go into the request text as they are. A space would break the request
  // line, and a CR or LF would start a header of its own.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) {
      why = "the URL holds spaces or control characters";
      return false;
    }
  return true;
}

// Shown in a log line: at most 60 characters, control bytes as '?'.
std::string Printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s.substr(0, 60)) out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  return out;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 0x7f can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Also drops a '\r' at the end, so callers can cut lines at '\n' and leave the CR to this.
std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

// The name look-up blocks in the C library; it runs on a thread of its own that may outlive the
// exchange (then it frees its own answer), so neither the deadline nor a cancel waits on it.
struct Lookup {
  // Guards the three fields below, which the look-up thread writes and Connect reads. Once done is
  // true the thread writes no more, so Connect may walk result without the lock.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  int rc = 0;
  addrinfo* result = nullptr;
  ~Lookup() {
    if (result) freeaddrinfo(result);
  }
};

// One request from start to end, used once. It owns the socket and the OpenSSL objects, and its
// destructor releases them whichever step ended the exchange.
class Exchange {
 public:
  explicit Exchange(const HttpRequest& r) : req_(r), start_(Clock::now()), deadline_(start_ + r.timeout) {}
  // The TLS session uses the socket, so it goes first and the descriptor last. SSL_set_fd leaves
  // closing the descriptor to us.
  ~Exchange() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // Ok means that a whole answer came, not that the server was content: a 404 ends as Ok with
  // status 404, and a redirect is returned, not followed. After a failure, status and headers may
  // already be set, but body is still empty.
  HttpResponse Run() {
    Url u;
    std::string why;
    if (!ParseUrl(req_.url, u, why)) return Failed(why);
    if (!Connect(u)) return res_;
    if (u.tls && !Handshake(u)) return res_;
    if (!SendRequest(u)) return res_;
    if (!ReadHead()) return res_;
    if (!ReadBody()) return res_;
    res_.outcome = HttpResponse::Ok;
    res_.reason.clear();
    return res_;
  }

 private:
  // How a wait or transfer ended: Late is the deadline, Stop the cancel flag. Closed is kept apart
  // from Error because a body without a stated length ends with the close.
  enum class Io { Ok, Closed, Late, Stop, Error };

  // Returns the response so that Run can return it directly; the bool steps discard it and return
  // false.
  HttpResponse& Failed(std::string why, HttpResponse::Outcome o = HttpResponse::Failed) {
    res_.outcome = o;
    res_.reason = std::move(why);
    return res_;
  }
  // Records a time-out or a cancel and returns false, so a step can write "return Stopped(io)".
  // Other values leave the response unchanged. A limit of 5000 ms reads "5 s", one of 1500 ms
  // reads "1500 ms", and stage_ completes the sentence.
  bool Stopped(Io io) {
    if (io == Io::Late) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(req_.timeout).count();
      std::string limit = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
      Failed("time-out after " + limit + " " + stage_, HttpResponse::TimedOut);
    } else if (io == Io::Stop) {
      Failed("cancelled " + stage_, HttpResponse::Cancelled);
    }
    return false;
  }

  bool Cancelled() const { return req_.cancel && req_.cancel->load(); }

  // Waits for events on the socket in slices, watching the deadline and the cancel flag.
  Io WaitFor(short events) {
    for (;;) {
      if (Cancelled()) return Io::Stop;
      const auto left = deadline_ - Clock::now();
      if (left <= Clock::duration::zero()) return Io::Late;
      const auto slice = std::min<Clock::duration>(left, kSlice);
      pollfd p{fd_, events, 0};
      // The cast rounds down, so with 0.4 ms left it gives 0 and poll would return at once,
      // spinning until the deadline. The added 1 makes it a real wait, of at most 21 ms.
      const int n = ::poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(slice).count()) + 1);
      // An error or hang-up on the socket also counts as an event; the caller's next call on the
      // socket then reports it.
      if (n > 0) return Io::Ok;
      if (n < 0 && errno != EINTR) return Io::Error;
    }
  }

  bool Connect(const Url& u) {
    stage_ = "looking up " + u.host;
    auto look = std::make_shared<Lookup>();
    // The thread gets its own copies of host and port and a share of the Lookup, and no pointer to
    // this Exchange, which may be gone when getaddrinfo returns.
    std::thread([look, host = u.host, port = u.port] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* result = nullptr;
      const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &result);
      std::lock_guard lock(look->m);
      look->rc = rc;
      look->result = result;
      look->done = true;
      look->cv.notify_all();
    }).detach();
    {
      std::unique_lock lock(look->m);
      while (!look->done) {
        if (Cancelled()) return Stopped(Io::Stop);
        if (Clock::now() >= deadline_) return Stopped(Io::Late);
        // A slice at most, so the loop sees a cancel or the deadline even if the thread does not
        // answer.
        look->cv.wait_for(lock, kSlice);
      }
      if (look->rc != 0) return Failed("cannot look up " + u.host + ": " + gai_strerror(look->rc)), false;
    }
    stage_ = "connecting to " + u.host;
    std::string last = "no address";
    // Tries the addresses in the order given until one connects, for example IPv4 after a refused
    // IPv6. They share the one deadline, so a time-out ends the whole step instead of moving on.
    for (addrinfo* a = look->result; a; a = a->ai_next) {
      fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd_ < 0) {
        last = std::strerror(errno);
        continue;
      }
      if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0) return true;
      if (errno == EINPROGRESS) {
        Io io = WaitFor(POLLOUT);
        if (io == Io::Late || io == Io::Stop) return Stopped(io);
        int err = 0;
        socklen_t len = sizeof err;
        // Being writable says only that the attempt is over; SO_ERROR tells whether it succeeded.
        if (io == Io::Ok && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return true;
        last = std::strerror(err ? err : errno);
      } else {
        last = std::strerror(errno);
      }
      ::close(fd_);
      // Marks the descriptor as closed, so the destructor does not close the same number again.
      fd_ = -1;
    }
    return Failed("cannot connect to " + u.host + ":" + u.port + ": " + last), false;
  }

  // Prefers the certificate check's result, which says why a certificate was refused, to the
  // general text of the error queue. The queue is emptied so that nothing stale is left for later
  // calls on this thread.
  std::string TlsError() {
    std::string s;
    if (ssl_) {
      const long v = SSL_get_verify_result(ssl_);
      if (v != X509_V_OK) s = X509_verify_cert_error_string(v);
    }
    if (const unsigned long e = ERR_get_error(); e && s.empty()) {
      char buf[256];
      ERR_error_string_n(e, buf, sizeof buf);
      s = buf;
    }
    ERR_clear_error();
    return s.empty() ? "the connection ended" : s;
  }

  // Runs an OpenSSL call to its end, waiting as it asks; Io::Ok with its positive result in n.
  template <class F> Io TlsStep(F call, int& n) {
    for (;;) {
      // SSL_get_error also looks at the thread's error queue, so an old entry there would make a
      // plain "want read" look like a failure.
      ERR_clear_error();
      // The call comes before the wait: OpenSSL may already hold decrypted bytes, and polling the
      // socket first could wait for data that has arrived. A write may also need to read, so the
      // direction comes from the error, not from the kind of call.
      n = call();
      if (n > 0) return Io::Ok;
      const int e = SSL_get_error(ssl_, n);
      Io io;
      if (e == SSL_ERROR_WANT_READ) io = WaitFor(POLLIN);
      else if (e == SSL_ERROR_WANT_WRITE) io = WaitFor(POLLOUT);
      else if (e == SSL_ERROR_ZERO_RETURN) return Io::Closed;
      else if (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) return Io::Closed;  // closed without close_notify
      else return Io::Error;
      if (io != Io::Ok) return io;
    }
  }

  bool Handshake(const Url& u) {
    stage_ = "in the TLS handshake";
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) return Failed("TLS: " + TlsError()), false;
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx_);
    // Makes the handshake fail when the certificate chain does not verify. These settings must
    // precede SSL_new, which copies them from the context.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(ctx_);
    if (!ssl_) return Failed("TLS: " + TlsError()), false;
    SSL_set_fd(ssl_, fd_);
    // Sends the host name with the handshake, so that a server with several names can choose the
    // matching certificate.
    SSL_set_tlsext_host_name(ssl_, u.host.c_str());
    SSL_set1_host(ssl_, u.host.c_str());  // the certificate must name the host
    int n = 0;
    Io io = TlsStep([&] { return SSL_connect(ssl_); }, n);
    if (io == Io::Ok) return true;
    if (io == Io::Late || io == Io::Stop) return Stopped(io);
    return Failed("TLS handshake with " + u.host + " failed: " + TlsError()), false;
  }

  // Sends the whole text, going on from sent after a partial write. While a TLS write is being
  // retried, sent does not change, so OpenSSL sees the same pointer and length again, as it
  // requires.
  Io WriteAll(const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      if (ssl_) {
        int n = 0;
        Io io = TlsStep([&] { return SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent)); }, n);
        if (io != Io::Ok) return io;
        sent += static_cast<size_t>(n);
        continue;
      }
      // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and
      // could end the process; with it, send returns an error.
      const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (Io io = WaitFor(POLLOUT); io != Io::Ok) return io;
      } else {
        return Io::Error;
      }
    }
    return Io::Ok;
  }

  // Appends what arrives next to buf_.
  Io ReadMore() {
    char chunk[16384];
    if (ssl_) {
      int n = 0;
      Io io = TlsStep([&] { return SSL_read(ssl_, chunk, sizeof chunk); }, n);
      if (io == Io::Ok) buf_.append(chunk, static_cast<size_t>(n));
      return io;
    }
    for (;;) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n > 0) {
        buf_.append(chunk, static_cast<size_t>(n));
        return Io::Ok;
      }
      if (n == 0) return Io::Closed;
      if (errno != EAGAIN && errno != EINTR) return Io::Error;
      if (Io io = WaitFor(POLLIN); io != Io::Ok) return io;
    }
  }

  bool SendRequest(const Url& u) {
    stage_ = "sending the request";
    // "Connection: close" makes the server end the connection after the answer, which is how
    // ReadBody finds the end of a body that has no stated length.
    std::string rq = "GET " + u.path + " HTTP/1.1\r\nHost: " + u.hostHeader + "\r\nConnection: close\r\n";
    for (const auto& [k, v] : req_.headers) rq += k + ": " + v + "\r\n";
    rq += "\r\n";
    Io io = WriteAll(rq);
    if (io == Io::Ok) return true;
    if (io == Io::Late || io == Io::Stop) return Stopped(io);
    return Failed("the connection failed while sending the request: " + std::string(std::strerror(errno))), false;
  }

  // The status code sits at positions 9 to 11, and the text after it may be missing: "HTTP/1.1
  // 200" is just the 12 characters required. "HTTP/1.1 2000" is refused because position 12 is not
  // a space.
  bool CheckStatusLine(std::string_view line) {
    // "HTTP/1.1 200 OK"
    if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[8] != ' ' || !std::isdigit(static_cast<unsigned char>(line[9])) ||
        !std::isdigit(static_cast<unsigned char>(line[10])) || !std::isdigit(static_cast<unsigned char>(line[11])) ||
        (line.size() > 12 && line[12] != ' ')) {
      Failed("bad status line \"" + Printable(line) + "\"");
      return false;
    }
    res_.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return true;
  }

  // Checks the status line as soon as it is complete, then gathers bytes up to the blank line and
  // splits the headers into res_.headers.
  bool ReadHead() {
    stage_ = "waiting for the status line";
    size_t end = std::string::npos;
    bool statusChecked = false;
    for (;;) {
      if (!statusChecked) {
        if (const size_t nl = buf_.find('\n'); nl != std::string::npos) {
          if (!CheckStatusLine(Trim(std::string_view(buf_).substr(0, nl)))) return false;
          statusChecked = true;
          stage_ = "reading the headers";
        } else if (!buf_.empty() && buf_.compare(0, std::min<size_t>(buf_.size(), 5), std::string("HTTP/").substr(0, std::min<size_t>(buf_.size(), 5))) != 0) {
          // A wrong start is refused before a line end arrives: "SS" already differs from "HT",
          // while "HT" alone may still become "HTTP/" and waits for more.
          Failed("bad status line \"" + Printable(buf_) + "\"");
          return false;
        }
      }
      end = buf_.find("\r\n\r\n");
      if (end != std::string::npos && statusChecked) break;
      // Tested only while the end of the head is missing, so body bytes that arrived with a
      // complete head do not count against the limit.
      if (buf_.size() > req_.maxHeaderBytes) {
        Failed((statusChecked ? "header section" : "status line") + std::string(" over ") +
               std::to_string(req_.maxHeaderBytes) + " bytes");
        return false;
      }
      Io io = ReadMore();
      if (io == Io::Ok) continue;
      if (io == Io::Late || io == Io::Stop) return Stopped(io);
      if (io == Io::Closed)
        Failed(buf_.empty() ? "the server closed the connection without an answer"
                            : "the server closed the connection " + stage_);
      else
        Failed("the connection failed " + stage_);
      return false;
    }
    std::string_view head(buf_.data(), end);
    size_t at = head.find('\n') + 1;
    while (at < head.size()) {
      size_t nl = head.find('\n', at);
      if (nl == std::string_view::npos) nl = head.size();
      const std::string_view line = head.substr(at, nl - at);
      at = nl + 1;
      const size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) {
        Failed("bad header line \"" + Printable(line) + "\"");
        return false;
      }
      // Lower-case names let ReadBody find a header however the server spelled it. If a name comes
      // twice, the later value replaces the earlier.
      res_.headers[Lower(std::string(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    }
    // What stays in buf_ is the start of the body, which often arrives in the same read as the
    // head.
    buf_.erase(0, end + 4);
    return true;
  }

  // A body of exactly maxBodyBytes passes. Callers with a stated size ask before reading, so an
  // oversized answer is refused without being fetched.
  bool TooBig(size_t n) {
    if (n <= req_.maxBodyBytes) return false;
    Failed("answer over " + std::to_string(req_.maxBodyBytes) + " bytes");
    return true;
  }

  // Reads until buf_ holds at least n bytes. False (with the reason) when it cannot.
  bool Need(size_t n, const std::string& closedWhy) {
    while (buf_.size() < n) {
      Io io = ReadMore();
      if (io == Io::Ok) continue;
      if (io == Io::Late || io == Io::Stop) return Stopped(io);
      Failed(io == Io::Closed ? closedWhy : "the connection failed " + stage_);
      return false;
    }
    return true;
  }

  bool ReadBody() {
    stage_ = "reading the body";
    // Answers with these statuses carry no body, so waiting for one would be pointless.
    if (res_.status == 204 || res_.status == 304 || res_.status < 200) return true;
    const auto te = res_.headers.find("transfer-encoding");
    // Comes before Content-Length because chunked coding overrides it when a server sends both.
    if (te != res_.headers.end() && Lower(te->second).find("chunked") != std::string::npos) return ReadChunked();
    const auto cl = res_.headers.find("content-length");
    if (cl != res_.headers.end()) {
      const std::string& v = cl->second;
      // At most 12 digits, so std::stoull can neither overflow nor throw.
      if (v.empty() || v.size() > 12 || !std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); })) {
        Failed("bad Content-Length \"" + Printable(v) + "\"");
        return false;
      }
      const size_t want = std::stoull(v);
      if (TooBig(want)) return false;
      // This text is built before Need reads, so its count is out of date by the time the
      // connection closes; ClosedAfter writes it again.
      if (!Need(want, "the server closed the connection after " + std::to_string(std::min(buf_.size(), want)) + " of " +
                          v + " body bytes"))
        return ClosedAfter(want);
      res_.body = buf_.substr(0, want);
      return true;
    }
    for (;;) {  // to the end of the connection
      // Checked after every read, so the buffer passes the limit by one read at most and an
      // accepted body is within it.
      if (TooBig(buf_.size())) return false;
      Io io = ReadMore();
      if (io == Io::Closed) break;
      if (io == Io::Ok) continue;
      if (io == Io::Late || io == Io::Stop) return Stopped(io);
      Failed("the connection failed " + stage_);
      return false;
    }
    res_.body = std::move(buf_);
    return true;
  }

  // The reason of a Need() that ended on a close names how much had come.
  bool ClosedAfter(size_t want) {
    // Changes only the reason of a close; time-outs, cancels and connection errors keep theirs. If
    // 100 of 1000 bytes were there at first and 300 at the close, the log says 300.
    if (res_.outcome == HttpResponse::Failed && res_.reason.rfind("the server closed", 0) == 0)
      res_.reason = "the server closed the connection after " + std::to_string(buf_.size()) + " of " +
                    std::to_string(want) + " body bytes";
    return false;
  }

  // Joins the chunks into one body. For the size line "1a;x=y" the hex part is "1a", so 26 bytes
  // are taken and 28 removed, the last two being the line end after the data.
  bool ReadChunked() {
    std::string body;
    for (;;) {
      size_t nl;
      while ((nl = buf_.find('\n')) == std::string::npos) {
        if (buf_.size() > 1024) {
          Failed("bad chunk size line");
          return false;
        }
        // One byte more than now means "whatever comes next", since the length of the size line is
        // not known.
        if (!Need(buf_.size() + 1, "the server closed the connection inside a chunked body")) return false;
      }
      const std::string line = Trim(std::string_view(buf_).substr(0, nl));
      const std::string hex = line.substr(0, line.find(';'));
      // Up to 8 hex digits fit in 32 bits, so std::stoul cannot throw for range.
      if (hex.empty() || hex.size() > 8 || !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); })) {
        Failed("bad chunk size line \"" + Printable(line) + "\"");
        return false;
      }
      const size_t size = std::stoul(hex, nullptr, 16);
      buf_.erase(0, nl + 1);
      if (size == 0) break;  // trailers, if any, are not needed
      // Counts the chunks so far plus this one, before its data is read, so many small chunks
      // cannot pass the limit together.
      if (TooBig(body.size() + size)) return false;
      if (!Need(size + 2, "the server closed the connection inside a chunk")) return false;
      body.append(buf_, 0, size);
      buf_.erase(0, size + 2);
    }
    res_.body = std::move(body);
    return true;
  }

  // A reference, not a copy: the request and its cancel flag must live until Run returns.
  const HttpRequest& req_;
  // start_ must stay declared before deadline_, which is computed from it; members are initialized
  // in this order.
  const Clock::time_point start_, deadline_;
  HttpResponse res_;
  // What is going on now, worded to end a log sentence. Set it before a step that can wait, or a
  // time-out names the previous step.
  std::string stage_;
  // Bytes received but not yet used, handed on from ReadHead to the body readers.
  std::string buf_;
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
};

}  // namespace

HttpResponse HttpGet(const HttpRequest& request) { return Exchange(request).Run(); }

// done runs before the handle is returned, so it must not rely on the variable the caller assigns
// the handle to.
HttpFetch HttpGetAsync(const HttpRequest& request, std::function<void(HttpResponse)> done) {
  done(HttpGet(request));
  return HttpFetch();
}

// Nothing outlives HttpGetAsync here: the exchange ended before the handle existed.
void HttpFetch::Abandon() { id_ = 0; }

}  // namespace eng::services
