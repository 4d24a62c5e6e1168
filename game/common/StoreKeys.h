#pragma once
// Every key the game itself keeps in the preference store, in one place. Composite keys are a
// fixed prefix followed by a decimal int with no separator and no leading zeros: "Level" + 12 is
// "Level12", "TPX" + 0 is "TPX0". Values are ints unless marked float.
#include <string>
#include <string_view>

namespace game::keys {

// Progress.
inline constexpr const char* Level = "Level";  // + level number: highest open stage index
inline constexpr const char* Level1 = "Level1";  // also the first-run marker
inline constexpr const char* Stage = "Stage";
inline constexpr const char* LoadLevel = "LoadLevel";
inline constexpr const char* PlayedLastlevel = "PlayedLastlevel";
inline constexpr const char* Money = "Money";

// Checkpoint. Truck pose as floats (world position m, local Euler degrees); trailers as floats
// with the trailer index appended, and each trailer's object name as an int key holding its index.
inline constexpr const char* CheckPoint = "CheckPoint";  // one-shot restore request, presence only
inline constexpr const char* PPX = "PPX";  // presence: a checkpoint exists
inline constexpr const char* PPY = "PPY";
inline constexpr const char* PPZ = "PPZ";
inline constexpr const char* PRX = "PRX";
inline constexpr const char* PRY = "PRY";
inline constexpr const char* PRZ = "PRZ";
inline constexpr const char* TPX = "TPX";
inline constexpr const char* TPY = "TPY";
inline constexpr const char* TPZ = "TPZ";
inline constexpr const char* TRX = "TRX";
inline constexpr const char* TRY = "TRY";
inline constexpr const char* TRZ = "TRZ";

// Settings.
inline constexpr const char* Vlm = "Vlm";      // 1 = muted; anything else plays sound
inline constexpr const char* SoundLevel = "SoundLevel";  // float 0..1, the sound's loudness (absent: 1)
inline constexpr const char* Vbr = "Vbr";      // 1 = vibrate on hard hits; anything else does not
inline constexpr const char* Qlty = "Qlty";    // engine quality level 0..3
inline constexpr const char* Steer = "Steer";  // steering method 0..2
inline constexpr const char* Sens = "Sens";    // float, sensitivity slider position

// Menu extras.
inline constexpr const char* InAd = "InAd";
inline constexpr const char* Rater = "Rater";
inline constexpr const char* neverrate = "neverrate";
inline constexpr const char* gameOpenCounter = "gameOpenCounter";

// prefix + decimal n ("Level" + 2 -> "Level2").
inline std::string With(const char* prefix, int n) { return std::string(prefix) + std::to_string(n); }
inline std::string LevelKey(int level) { return With(Level, level); }

// True when `name` is, or has the form of, one of the game's own store keys above (composite keys
// with any index). The checkpoint stores each trailer under its object name, so a trailer named
// like this would overwrite or be overwritten by real progress or settings.
bool IsStoreKeyName(std::string_view name);

// Opens `stage` of `level` in the stored progress: writes "Level" + level = stage only when the
// key is absent or holds less. Progress is never lowered, so replaying an early stage or a
// tutorial keeps the stages already opened.
void OpenProgress(int level, int stage);

}  // namespace game::keys
