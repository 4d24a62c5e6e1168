#pragma once
// Store links: opens the application store's page of this game or of the sister game. The pages
// are only ever built from the two application identifiers in the settings, never from anything
// the player, a scene or the network hands in:
//
//   TRUCK_STORE_GAME_ID     this game's application id     ("store.game_id" in data/services.json)
//   TRUCK_STORE_SISTER_ID   the sister game's application id ("store.sister_id")
//
// An application id has the form of an Android package name: two or more dot-separated parts,
// each a letter followed by letters, digits or '_', 150 characters at most. A missing or malformed
// id is refused with a log line naming the setting (the environment wins over the file).
// The page is https://play.google.com/store/apps/details?id=<id>, opened through SDL_OpenURL
// (the desktop's browser). Tests give an opener of their own with SetOpener, so nothing opens.
#include <functional>
#include <string>
#include <string_view>

namespace eng::services {

struct StoreSettings {
  std::string gameId;
  std::string sisterId;

  // The settings in force: data/services.json and the environment, read on first use.
  static const StoreSettings& Get();
  static void Set(StoreSettings s);  // tests, tools
  static void Reload();
  // File text (may be empty) plus the environment through getenv (nullptr: std::getenv).
  using GetEnv = std::function<const char*(const char*)>;
  static StoreSettings Parse(const std::string& fileText, const GetEnv& getenv = nullptr);
};

enum class StoreApp { ThisGame, SisterGame };

namespace StoreLinks {

// True when id has the form above.
bool IsValidAppId(std::string_view id);
// The store page of a well-formed id; empty for a malformed one.
std::string PageUrl(std::string_view id);

// Receives the URL to open; returns whether it was opened. The default calls SDL_OpenURL.
using Opener = std::function<bool(const std::string& url)>;
void SetOpener(Opener opener);  // null: back to SDL_OpenURL

// Opens the store page of `app` from the settings. False (with a log line) when its id is missing
// or malformed, or the opener fails. Logs "store link <setting name>" on success.
bool Open(StoreApp app);

}  // namespace StoreLinks
}  // namespace eng::services
