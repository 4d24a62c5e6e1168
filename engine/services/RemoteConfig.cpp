/*
 * Reads config text leniently, falling back to false or 0, and holds the one client the program
 * shares. That client lives in a static slot which DefaultInstance fills on demand and
 * SetDefaultInstance replaces or empties.
 */
#include "engine/services/RemoteConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

#include "engine/core/FloatChars.h"
#include "engine/services/DesktopRemoteConfig.h"

namespace eng::services {
namespace {
std::unique_ptr<RemoteConfig>& Slot() {
  static std::unique_ptr<RemoteConfig> s;
  return s;
}
std::string Lower(std::string s) {
  // tolower is undefined for negative values, hence the unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
}  // namespace

bool ConfigValue::BooleanValue() const {
  const std::string t = Lower(text_);
  return t == "true" || t == "1" || t == "yes" || t == "on" || t == "t" || t == "y";
}

// The whole text must be a number that fits: "12" gives 12, while "12px", " 12" and an overflowing
// number give 0.
long long ConfigValue::LongValue() const {
  long long v = 0;
  auto r = std::from_chars(text_.data(), text_.data() + text_.size(), v);
  return (r.ec == std::errc() && r.ptr == text_.data() + text_.size()) ? v : 0;
}

double ConfigValue::DoubleValue() const {
  double v = 0;
  return ParseDoubleExact(text_, v) ? v : 0;
}

RemoteConfig& RemoteConfig::DefaultInstance() {
  auto& s = Slot();
  if (!s) {
    RemoteConfigSettings rc = ServiceSettings::Get().remoteConfig;
    if (rc.storePath.empty()) rc.storePath = PathNextToPrefs("remote_config.json");
    s = std::make_unique<DesktopRemoteConfig>(std::move(rc));
  }
  return *s;
}

// Destroys the previous client, so references obtained earlier from DefaultInstance become
// invalid.
void RemoteConfig::SetDefaultInstance(std::unique_ptr<RemoteConfig> client) {
  Slot() = std::move(client);
}

std::string FormatDateTime(SystemTime t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace eng::services
