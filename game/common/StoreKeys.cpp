/*
 * Recognises names that have the form of the game's store keys, and raises stored level progress
 * without lowering it.
 */
#include "game/common/StoreKeys.h"

#include <algorithm>
#include <array>

#include "engine/prefs/PrefStore.h"

namespace game::keys {

namespace {

// A decimal index as the game writes it: digits only, no sign, no leading zero except "0" itself.
bool IsDecimalIndex(std::string_view s) {
  if (s.empty()) return false;
  if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return s.size() == 1 || s[0] != '0';
}

}  // namespace

bool IsStoreKeyName(std::string_view name) {
  static constexpr std::array<const char*, 20> kPlain = {
      Stage, LoadLevel, PlayedLastlevel, Money, CheckPoint, PPX,  PPY,       PPZ,
      PRX,   PRY,       PRZ,             Vlm,   Vbr,        Qlty, Steer,     Sens,
      InAd,  Rater,     neverrate,       gameOpenCounter};
  for (const char* k : kPlain)
    if (name == k) return true;
  static constexpr std::array<const char*, 7> kPrefixed = {Level, TPX, TPY, TPZ, TRX, TRY, TRZ};
  // "Level12" matches as prefix "Level" plus index 12; "Level" alone, "Level012" and "Level-1" do
  // not.
  for (std::string_view p : kPrefixed)
    if (name.size() > p.size() && name.substr(0, p.size()) == p && IsDecimalIndex(name.substr(p.size())))
      return true;
  return false;
}

void OpenProgress(int level, int stage) {
  const std::string key = LevelKey(level);
  // With 3 stored, stage 1 changes nothing and stage 5 is written. The HasKey test gets even stage
  // 0 written when the key is absent.
  if (!eng::PlayerPrefs::HasKey(key) || eng::PlayerPrefs::GetInt(key) < stage) eng::PlayerPrefs::SetInt(key, stage);
}

}  // namespace game::keys
