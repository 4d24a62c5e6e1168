#pragma once
// A small HTTP server on 127.0.0.1 for tests: a free port, one route, bounded in time. Handlers
// that wait (to force a client time-out) are released when the server goes away, so a test never
// waits on them for long.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class LocalServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&, LocalServer&)>;

  explicit LocalServer(Handler h) : handler_(std::move(h)) {
    server_.set_read_timeout(std::chrono::seconds(2));
    server_.set_write_timeout(std::chrono::seconds(2));
    server_.Get("/flags.json", [this](const httplib::Request& rq, httplib::Response& rs) {
      ++hits;
      handler_(rq, rs, *this);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 200 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~LocalServer() {
    {
      std::lock_guard lock(m_);
      released_ = true;
    }
    cv_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/flags.json"; }
  int port() const { return port_; }

  // For a handler: waits until the server is torn down, at most `limit`.
  void Stall(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, limit, [this] { return released_; });
  }

  std::atomic<int> hits{0};

 private:
  Handler handler_;
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  bool released_ = false;
};

}  // namespace testing_support
