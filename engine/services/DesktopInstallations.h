#pragma once
// The desktop installations client: a random id made on first use and kept in a small file, and
// tokens made from fresh random bytes. Requests run on a worker thread and end there.
#include <chrono>
#include <mutex>
#include <string>

#include "engine/services/Installations.h"
#include "engine/services/Worker.h"

namespace eng::services {

class DesktopInstallations : public Installations {
 public:
  // idPath empty: the id lives in memory for this run only.
  explicit DesktopInstallations(std::string idPath);
  ~DesktopInstallations() override;
  Task<std::string> GetIdAsync() override;
  Task<std::string> GetTokenAsync(bool forceRefresh) override;

  static constexpr std::chrono::minutes kTokenLifetime{60};

 private:
  std::string IdOnWorker();  // reads or creates the id file
  std::string idPath_;
  std::mutex m_;
  std::string id_;
  std::string token_;
  std::chrono::steady_clock::time_point tokenExpires_{};
  Worker worker_;  // last: joined first
};

// `bytes` random bytes from the system's random source, as lower-case hex.
std::string RandomHex(size_t bytes);

}  // namespace eng::services
