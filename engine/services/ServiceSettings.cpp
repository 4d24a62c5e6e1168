/*
 * Builds the service settings in layers: struct defaults, then services.json, then environment
 * variables, and last a range check over the numbers. Get does this once under a mutex and caches
 * the result; Set replaces the cached object and Reload drops it, so the next Get reads everything
 * again. PathNextToPrefs derives default file locations from the preference store's path.
 */
#include "engine/services/ServiceSettings.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/res/Resources.h"

namespace eng::services {
namespace {

using nlohmann::json;

// Reads one key and leaves out untouched when it is missing, null or of the wrong type, so the
// default already in the struct survives. The exception is caught per key, which lets the
// remaining keys still be read.
template <class T> void Read(const json& obj, const char* key, T& out, const char* section) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  try {
    out = it->get<T>();
  } catch (const json::exception&) {
    Debug::LogWarning("services.json: ", section, ".", key, " has the wrong type; default kept");
  }
}

// An empty variable counts as unset, so the environment can replace a value from the file but
// cannot blank it.
void ReadEnv(const ServiceSettings::GetEnv& getenv, const char* name, std::string& out) {
  if (const char* v = getenv(name); v && *v) out = v;
}

// Being local to functions, the mutex and the slot are created on first use and do not depend on
// the initialization order of other statics.
std::mutex& SettingsMutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<ServiceSettings>& Current() {
  static std::unique_ptr<ServiceSettings> s;
  return s;
}

}  // namespace

ServiceSettings ServiceSettings::Parse(const std::string& text, const GetEnv& getenvIn) {
  GetEnv getenv = getenvIn ? getenvIn : GetEnv([](const char* n) { return std::getenv(n); });
  ServiceSettings s;
  if (!text.empty()) {
    // With exceptions switched off, a syntax error yields a discarded value, which is tested next.
    // The environment and the range checks below still apply then.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      Debug::LogWarning("services.json: not a JSON object; service defaults used");
    } else {
      // A section that is missing or not an object is skipped, and the other sections are still
      // read.
      if (auto a = j.find("ads"); a != j.end() && a->is_object()) {
        // The SDK key is deliberately not read from the file: it belongs in the environment.
        if (a->contains("sdk_key"))
          Debug::LogWarning("services.json: ads.sdk_key is ignored; set TRUCK_ADS_SDK_KEY");
        Read(*a, "banner_id", s.ads.bannerId, "ads");
        Read(*a, "interstitial_id", s.ads.interstitialId, "ads");
        Read(*a, "fill_rate", s.ads.fillRate, "ads");
        Read(*a, "load_latency_seconds", s.ads.loadLatencySeconds, "ads");
        Read(*a, "fail_first_loads", s.ads.failFirstLoads, "ads");
        Read(*a, "init_latency_seconds", s.ads.initLatencySeconds, "ads");
        Read(*a, "auto_close_seconds", s.ads.autoCloseSeconds, "ads");
        Read(*a, "tablet", s.ads.tablet, "ads");
      }
      if (auto b = j.find("bidder"); b != j.end() && b->is_object()) {
        Read(*b, "app_id", s.bidder.appId, "bidder");
        Read(*b, "banner_slot", s.bidder.bannerSlot, "bidder");
        Read(*b, "interstitial_slot", s.bidder.interstitialSlot, "bidder");
        Read(*b, "latency_seconds", s.bidder.latencySeconds, "bidder");
        Read(*b, "fail", s.bidder.fail, "bidder");
        Read(*b, "price", s.bidder.price, "bidder");
      }
      if (auto r = j.find("remote_config"); r != j.end() && r->is_object()) {
        Read(*r, "url", s.remoteConfig.url, "remote_config");
        Read(*r, "timeout_seconds", s.remoteConfig.timeoutSeconds, "remote_config");
        Read(*r, "max_bytes", s.remoteConfig.maxBytes, "remote_config");
        Read(*r, "default_throttle_seconds", s.remoteConfig.defaultThrottleSeconds, "remote_config");
        Read(*r, "store_path", s.remoteConfig.storePath, "remote_config");
      }
      if (auto i = j.find("installations"); i != j.end() && i->is_object())
        Read(*i, "id_path", s.installations.idPath, "installations");
    }
  }
  // Has to follow the file section, since the later write wins.
  ReadEnv(getenv, "TRUCK_ADS_SDK_KEY", s.ads.sdkKey);
  ReadEnv(getenv, "TRUCK_ADS_BANNER_ID", s.ads.bannerId);
  ReadEnv(getenv, "TRUCK_ADS_INTERSTITIAL_ID", s.ads.interstitialId);
  ReadEnv(getenv, "TRUCK_BIDDER_APP_ID", s.bidder.appId);
  ReadEnv(getenv, "TRUCK_BIDDER_BANNER_SLOT", s.bidder.bannerSlot);
  ReadEnv(getenv, "TRUCK_BIDDER_INTERSTITIAL_SLOT", s.bidder.interstitialSlot);
  ReadEnv(getenv, "TRUCK_REMOTE_CONFIG_URL", s.remoteConfig.url);

  // Keep the stand-in's knobs in their ranges whatever the file says.
  auto clampf = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
  // A fill_rate of 1.5 becomes 1 and -2 becomes 0. The lower bounds of the time-out and throttle
  // below are above zero, so neither can be switched off from the file.
  s.ads.fillRate = clampf(s.ads.fillRate, 0.f, 1.f);
  s.ads.loadLatencySeconds = clampf(s.ads.loadLatencySeconds, 0.f, 600.f);
  s.ads.initLatencySeconds = clampf(s.ads.initLatencySeconds, 0.f, 60.f);
  s.ads.autoCloseSeconds = clampf(s.ads.autoCloseSeconds, 0.f, 3600.f);
  if (s.ads.failFirstLoads < 0) s.ads.failFirstLoads = 0;
  s.bidder.latencySeconds = clampf(s.bidder.latencySeconds, 0.f, 60.f);
  s.remoteConfig.timeoutSeconds = clampf(s.remoteConfig.timeoutSeconds, 0.05f, 60.f);
  s.remoteConfig.defaultThrottleSeconds = clampf(s.remoteConfig.defaultThrottleSeconds, 1.f, 86400.f);
  // An unusable size returns to the default instead of the nearest bound: 2000000 exceeds 1048576
  // and becomes 16384. A negative number wraps to a huge size_t and ends up here too.
  if (s.remoteConfig.maxBytes == 0 || s.remoteConfig.maxBytes > (1u << 20)) s.remoteConfig.maxBytes = 16 * 1024;
  return s;
}

const ServiceSettings& ServiceSettings::Get() {
  // Held while the file is read and parsed, so simultaneous first callers load it once. The mutex
  // is not recursive: Parse must not call Get, Set or Reload.
  std::lock_guard lock(SettingsMutex());
  auto& cur = Current();
  if (!cur) {
    auto text = Resources::ReadText("services.json", /*quiet=*/true);
    // Without file text Parse gets an empty string and works from defaults and environment.
    cur = std::make_unique<ServiceSettings>(Parse(text.value_or("")));
  }
  return *cur;
}

// Replaces the cached object, so references returned earlier by Get become invalid; the same goes
// for Reload.
void ServiceSettings::Set(ServiceSettings s) {
  std::lock_guard lock(SettingsMutex());
  Current() = std::make_unique<ServiceSettings>(std::move(s));
}

void ServiceSettings::Reload() {
  std::lock_guard lock(SettingsMutex());
  Current().reset();
}

std::string PathNextToPrefs(const std::string& fileName) {
  const std::string& prefs = PlayerPrefs::Store().path();
  // "save/prefs.db" with "remote_config.json" gives "save/remote_config.json". A bare "prefs.db"
  // has no parent folder, so the result is the file name alone.
  if (prefs.empty() || prefs == ":memory:") return {};
  std::filesystem::path p(prefs);
  return (p.parent_path() / fileName).string();
}

}  // namespace eng::services
