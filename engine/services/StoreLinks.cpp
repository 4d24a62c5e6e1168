/*
 * Opens a store page for one of two application ids taken from the settings. Open picks the id,
 * PageUrl checks it through IsValidAppId and builds the address, and the address goes to the
 * installed opener or, without one, to SDL. A refused id gives an empty address, which stops Open
 * before an opener is called. The ids are cached on first use behind a mutex.
 */
#include "engine/services/StoreLinks.h"

#include <SDL2/SDL_misc.h>
#include <SDL2/SDL_error.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/res/Resources.h"

namespace eng::services {
namespace {

constexpr size_t kMaxIdLength = 150;

std::mutex& SettingsMutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<StoreSettings>& Current() {
  static std::unique_ptr<StoreSettings> s;
  return s;
}
// An empty function here means that Open uses SdlOpen.
StoreLinks::Opener& CurrentOpener() {
  static StoreLinks::Opener o;
  return o;
}

// The ranges are spelled out so that only ASCII letters pass, whatever the locale.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SdlOpen(const std::string& url) {
  // SDL_OpenURL returns 0 on success and a negative value on failure.
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  Debug::LogWarning("store link: the page could not be opened: ", SDL_GetError());
  return false;
}

}  // namespace

StoreSettings StoreSettings::Parse(const std::string& text, const GetEnv& getenvIn) {
  GetEnv getenv = getenvIn ? getenvIn : GetEnv([](const char* n) { return std::getenv(n); });
  StoreSettings s;
  if (!text.empty()) {
    // Text that does not parse gives a discarded value, which is not an object, so only the
    // environment can supply ids then.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_object()) {
      if (auto st = j.find("store"); st != j.end() && st->is_object()) {
        // A null counts as absent. A value that is not a string is reported and skipped, without
        // affecting the other id.
        auto read = [&](const char* key, std::string& out) {
          auto it = st->find(key);
          if (it == st->end() || it->is_null()) return;
          if (it->is_string()) out = it->get<std::string>();
          else Debug::LogWarning("services.json: store.", key, " is not a string; ignored");
        };
        read("game_id", s.gameId);
        read("sister_id", s.sisterId);
      }
    }
    // A file that does not parse is reported by the service settings; the ids stay empty here.
  }
  if (const char* v = getenv("TRUCK_STORE_GAME_ID"); v && *v) s.gameId = v;
  if (const char* v = getenv("TRUCK_STORE_SISTER_ID"); v && *v) s.sisterId = v;
  return s;
}

const StoreSettings& StoreSettings::Get() {
  std::lock_guard lock(SettingsMutex());
  auto& cur = Current();
  if (!cur) {
    auto text = Resources::ReadText("services.json", /*quiet=*/true);
    cur = std::make_unique<StoreSettings>(Parse(text.value_or("")));
  }
  return *cur;
}

void StoreSettings::Set(StoreSettings s) {
  std::lock_guard lock(SettingsMutex());
  Current() = std::make_unique<StoreSettings>(std::move(s));
}

// This cache is separate from the one in ServiceSettings, though both read services.json;
// reloading one does not refresh the other.
void StoreSettings::Reload() {
  std::lock_guard lock(SettingsMutex());
  Current().reset();
}

namespace StoreLinks {

// Walks the id from dot to dot. "com.example.game" splits at 3 and 11 into three parts and passes;
// "game" has one part, "com..game" an empty one and "com.1x" a leading digit, so those fail.
bool IsValidAppId(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdLength) return false;
  int parts = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = id.find('.', start);
    const std::string_view part = id.substr(start, dot == std::string_view::npos ? id.npos : dot - start);
    // Each part: a letter, then letters, digits or '_' (so no empty part, no leading digit).
    if (part.empty() || !IsLetter(part[0])) return false;
    for (char c : part)
      if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    // After a trailing dot, start equals the length; substr allows that and returns an empty part,
    // which is refused.
    start = dot + 1;
  }
  return parts >= 2;
}

// A valid id holds only letters, digits, '_' and '.', so it can be appended to the query without
// escaping.
std::string PageUrl(std::string_view id) {
  if (!IsValidAppId(id)) return {};
  return "https://play.google.com/store/apps/details?id=" + std::string(id);
}

void SetOpener(Opener opener) { CurrentOpener() = std::move(opener); }

bool Open(StoreApp app) {
  const StoreSettings& s = StoreSettings::Get();
  const bool own = app == StoreApp::ThisGame;
  const char* setting = own ? "store.game_id" : "store.sister_id";
  const std::string& id = own ? s.gameId : s.sisterId;
  // The id is a setting, but still checked: it ends up on a command line of the desktop.
  const std::string url = PageUrl(id);
  if (url.empty()) {
    // Distinguishes an unset id from a malformed one and names the setting, not the value.
    Debug::LogWarning("store link: ", setting, id.empty() ? " is not set" : " is not an application id",
                      "; nothing opened");
    return false;
  }
  const Opener& o = CurrentOpener();
  const bool opened = o ? o(url) : SdlOpen(url);
  if (opened) Debug::Log("store link ", setting);
  return opened;
}

}  // namespace StoreLinks
}  // namespace eng::services
