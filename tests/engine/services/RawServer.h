#pragma once
// A loopback TCP server that answers each connection with a script of its own (trickle, cut,
// garble), for what a real HTTP server library will not send. Connections are served one after
// another on a thread; the destructor closes the listening socket and joins.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

class RawServer {
 public:
  // answer(fd, server) writes what it likes to the connection; it is closed after.
  using Answer = std::function<void(int fd, RawServer& s)>;
  explicit RawServer(Answer answer) : answer_(std::move(answer)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 8);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/flags"; }
  std::atomic<int> hits{0};
  bool stopping() const { return stop_; }

  // Sends bytes; false once the peer is gone or the server stops.
  bool Send(int fd, const std::string& bytes) {
    return !stop_ && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Sends one byte at a time with a pause before each, until done or the peer leaves.
  void Trickle(int fd, const std::string& bytes, std::chrono::milliseconds pause) {
    for (char c : bytes) {
      if (!Pause(pause) || !Send(fd, std::string(1, c))) return;
    }
  }
  // Sleeps, waking early when the server stops. False when stopping.
  bool Pause(std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end)
      if (stop_) return false;
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !stop_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++hits;
      // The request first (a real server reads it before it answers).
      char buf[4096];
      pollfd q{fd, POLLIN, 0};
      if (::poll(&q, 1, 2000) > 0) (void)::recv(fd, buf, sizeof buf, 0);
      answer_(fd, *this);
      ::close(fd);
    }
  }

  Answer answer_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testing_support
