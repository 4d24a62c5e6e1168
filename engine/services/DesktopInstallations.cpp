/*
 * Produces an installation id that survives restarts and short-lived tokens derived from it. Both
 * requests post a job to one worker and return a task at once; the job gets the id through
 * IdOnWorker, which tries memory, then the file, then makes a new one. The mutex guards the cached
 * id, token and expiry, and is not held during file access.
 */
#include "engine/services/DesktopInstallations.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/Log.h"
#include "engine/res/Resources.h"
#include "engine/services/ServiceSettings.h"

namespace eng::services {
namespace {
std::unique_ptr<Installations>& Slot() {
  static std::unique_ptr<Installations> s;
  return s;
}
// Matches what RandomHex(16) yields: 16 bytes, two digits each, 32 lower-case characters.
// Upper-case digits are refused.
bool IsIdForm(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
}  // namespace

std::string RandomHex(size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device rd;
  std::string out;
  out.reserve(bytes * 2);
  for (size_t i = 0; i < bytes; ++i) {
    // Keeps the low 8 bits of each draw, then writes the high nibble first: 0xa7 becomes "a7".
    const unsigned b = rd() & 0xffu;
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

Installations& Installations::DefaultInstance() {
  auto& s = Slot();
  if (!s) {
    std::string path = ServiceSettings::Get().installations.idPath;
    // An empty setting falls back to a file beside the preferences, so the default client does
    // persist its id unless that path is empty too.
    if (path.empty()) path = PathNextToPrefs("installation_id");
    s = std::make_unique<DesktopInstallations>(std::move(path));
  }
  return *s;
}

void Installations::SetDefaultInstance(std::unique_ptr<Installations> client) { Slot() = std::move(client); }

DesktopInstallations::DesktopInstallations(std::string idPath) : idPath_(std::move(idPath)) {}
DesktopInstallations::~DesktopInstallations() = default;

std::string DesktopInstallations::IdOnWorker() {
  {
    std::lock_guard lock(m_);
    if (!id_.empty()) return id_;
  }
  std::string id;
  std::string why;
  if (!idPath_.empty() && std::filesystem::exists(idPath_) && !Resources::CheckDataFile(idPath_, why))
    Debug::LogWarning("installations: ", why, "; a new id is made");
  else if (!idPath_.empty()) {
    // One short line; a bounded read, whatever the file holds.
    char line[128] = {};
    std::ifstream in(idPath_);
    // Stores at most 127 characters. A missing file leaves the line empty, and an overlong one
    // fails the form check, so both lead to a new id.
    in.getline(line, sizeof line);
    id = line;
    if (!id.empty() && !IsIdForm(id)) id.clear();  // damaged file: a new installation
  }
  if (id.empty()) {
    id = RandomHex(16);
    if (!idPath_.empty()) {
      // Directory errors land in ec instead of throwing; the id is still cached below and serves
      // this run even when the file could not be written.
      std::error_code ec;
      const std::filesystem::path p(idPath_);
      if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
      std::ofstream out(idPath_, std::ios::trunc);
      out << id << '\n';
    }
  }
  std::lock_guard lock(m_);
  // The lock was released during the file work, so an id cached in between wins and every caller
  // gets the same one.
  if (id_.empty()) id_ = id;
  return id_;
}

Task<std::string> DesktopInstallations::GetIdAsync() {
  TaskSource<std::string> src;
  worker_.Post([this, src]() mutable { src.SetResult(IdOnWorker()); });
  return src.task();
}

Task<std::string> DesktopInstallations::GetTokenAsync(bool forceRefresh) {
  TaskSource<std::string> src;
  worker_.Post([this, src, forceRefresh]() mutable {
    const std::string id = IdOnWorker();
    std::string token;
    {
      std::lock_guard lock(m_);
      const auto now = std::chrono::steady_clock::now();
      // A token is reused until it expires, 60 minutes after it was made, unless the caller forces
      // a refresh. The steady clock keeps that span independent of changes to the system time.
      if (forceRefresh || token_.empty() || now >= tokenExpires_) {
        // The id's first half ties the token to this installation; the rest is fresh randomness.
        token_ = id.substr(0, 16) + "." + RandomHex(32);
        tokenExpires_ = now + kTokenLifetime;
      }
      token = token_;
    }
    // Completed from a copy after the lock is released, so nothing that follows the result runs
    // while m_ is held.
    src.SetResult(std::move(token));
  });
  return src.task();
}

}  // namespace eng::services
