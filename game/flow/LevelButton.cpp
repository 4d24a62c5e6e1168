/*
 * Start reads two numbers from object names, compares the stage with the level's stored progress
 * and, if it is reached, adds a Button at run time whose click runs OpenLevel. OpenLevel looks up
 * the MainMenu at the moment of the click and hands it both numbers. Both names must be in place
 * before Start runs, since they are not read again.
 */
#include "game/flow/LevelButton.h"

#include <charconv>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Graphic.h"
#include "game/common/Tags.h"
#include "game/flow/MainMenu.h"
#include "game/common/StoreKeys.h"

ENG_REGISTER(LevelButton) {
  r.field("Level", &LevelButton::Level).field("Stage", &LevelButton::Stage).op("OpenLevel", &LevelButton::OpenLevel);
}

namespace {

// The whole name as a decimal int ("3", "-1"); nothing for "Stage3", "3a", "" or out of range.
std::optional<int> ParseDecimal(const std::string& s) {
  int v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // from_chars stops at the first character it cannot use: "3a" gives v = 3 without an error but
  // leaves p at the "a", so only the test against end rejects it.
  if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

void LevelButton::Start() {
  eng::Transform* parent = transform()->parent();
  const auto level = parent ? ParseDecimal(parent->gameObject()->name) : std::nullopt;
  const auto stage = ParseDecimal(gameObject()->name);
  if (!level || !stage) {
    // Left as the scene made it, without a click action.
    eng::Debug::LogWarning("LevelButton on \"", gameObject()->name, "\" (parent \"",
                           parent ? parent->gameObject()->name : std::string(),
                           "\"): names must be the stage index and, on the parent, the level number");
    return;
  }
  Level = *level;
  Stage = *stage;
  eng::Debug::Log("Level: ", Level, " Stage: ", Stage);

  auto* image = GetComponent<eng::Image>();
  if (image) image->color = eng::Color{0.5f, 0.5f, 0.5f, 1.f};

  const std::string key = game::keys::LevelKey(Level);
  // The stored number is the highest open stage index: with 2 stored, stages 0 to 2 are live and 3
  // stays grey. Without the key even stage 0 stays grey.
  if (eng::PlayerPrefs::HasKey(key) && eng::PlayerPrefs::GetInt(key) >= Stage) {
    if (image) image->color = eng::Color{1.f, 1.f, 1.f, 1.f};
    auto* button = gameObject()->AddComponent<eng::Button>();
    // The listener tests a Ref instead of using a bare this, so a click after this component is
    // destroyed does nothing.
    eng::Ref<LevelButton> self(this);
    button->onClick.listeners.Subscribe([self](const eng::Value&) {
      if (self) self->OpenLevel();
    });
  }
}

void LevelButton::OpenLevel() {
  eng::GameObject* canvas = eng::GameObject::Find(game::names::Canvas);
  MainMenu* menu = canvas ? canvas->GetComponent<MainMenu>() : nullptr;
  if (!menu) {
    eng::Debug::LogWarning("LevelButton: no MainMenu on an object named \"Canvas\"");
    return;
  }
  menu->OpenStage(Stage, Level);
}
