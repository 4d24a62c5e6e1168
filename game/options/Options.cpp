#include "game/options/Options.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/QualitySettings.h"
#include "engine/res/SceneFile.h"
#include "game/common/ControlBindings.h"
#include "game/common/Tags.h"
#include "game/common/StoreKeys.h"
#include "game/options/ConfirmPanel.h"
#include "game/vehicle/TRK_CarControllerV3.h"

namespace PlayerPrefs = eng::PlayerPrefs;
namespace keys = game::keys;

ENG_REGISTER(Options) {
  r.field("sens", &Options::sens)
      .field("quality", &Options::quality)
      .field("volume", &Options::volume)
      .field("vibration", &Options::vibration)
      .field("Methods", &Options::Methods)
      .field("extrasPrefab", &Options::extrasPrefab)
      .op("ChangeSens", &Options::ChangeSens)
      .op("ChangeQuality", &Options::ChangeQuality)
      .field("soundLevel", &Options::soundLevel)
      .op("ChangeVolume", &Options::ChangeVolume)
      .op("ChangeSoundLevel", &Options::ChangeSoundLevel)
      .op("ChangeVibration", &Options::ChangeVibration)
      .op("Methoder", &Options::Methoder)
      .op("WipeStore", &Options::WipeStore);
}

namespace {

TRK_CarControllerV3* Truck() {
  eng::GameObject* go = eng::GameObject::FindWithTag(game::tags::Player);
  return go ? go->GetComponent<TRK_CarControllerV3>() : nullptr;
}

void SetInteractable(const eng::Ref<eng::Dropdown>& d, bool on) {
  if (d) d->interactable = on;
}

// "Vlm" and "Vbr" act only on 1 (muted, vibrating); any other stored value (a 2 from an old or
// edited store, say) works as 0. Shown as what it does and written back, so the drop-down and the
// game agree and picking the other option is a change the drop-down reports.
int StoredSwitch(const char* key) {
  const int shown = PlayerPrefs::GetInt(key) == 1 ? 1 : 0;
  if (PlayerPrefs::HasKey(key) && PlayerPrefs::GetInt(key) != shown) {
    eng::Debug::LogWarning("Options: stored \"", key, "\" = ", PlayerPrefs::GetInt(key), " is not an option; kept as ", shown);
    PlayerPrefs::SetInt(key, shown);
  }
  return shown;
}

}  // namespace

void Options::Awake() {
  SetInteractable(quality, false);
  SetInteractable(volume, false);
  SetInteractable(vibration, false);

  // The slider's own handler writes the value back; the drop-downs' ignore it (not interactive);
  // switching on the stored method's toggle runs Methoder, which stores it again and tells the truck.
  if (sens) sens->value = PlayerPrefs::GetFloat(keys::Sens);
  if (quality) quality->value = eng::QualitySettings::GetQualityLevel();
  if (volume) volume->value = StoredSwitch(keys::Vlm);
  // Shown without its handler: opening the panel adds no key (and changes no loudness).
  if (soundLevel) soundLevel->SetValueWithoutNotify(StoredSoundLevel());
  if (vibration) vibration->value = StoredSwitch(keys::Vbr);
  const int steer = PlayerPrefs::GetInt(keys::Steer);
  if (steer >= 0 && steer < static_cast<int>(Methods.size()) && Methods[steer])
    Methods[steer]->isOn = true;
  else
    eng::Debug::LogWarning("Options: no steering toggle for the stored method ", steer);

  loaded_ = true;
  StartCoroutine(Unlock());
  AddExtras();
}

void Options::AddExtras() {
  if (extrasPrefab.empty() || transform()->Find("OptionsExtras")) return;
  eng::GameObject* extras = eng::res::InstantiatePrefab(extrasPrefab, transform());
  if (!extras) return;  // logged by the loader; the panel works without them
  extras->name = "OptionsExtras";
  eng::Transform* ask = extras->transform()->Find("WipeAsk");
  auto* wipe = ask ? ask->gameObject()->GetComponent<ConfirmPanel>() : nullptr;
  if (!wipe) {
    eng::Debug::LogWarning("Options: ", extrasPrefab, " has no WipeAsk question");
    return;
  }
  eng::Ref<Options> self(this);
  wipe->onYes.listeners.Subscribe([self](const eng::Value&) {
    if (Options* o = self.get()) o->WipeStore();
  });
}

void Options::OnEnable() {
  // The unlock wait belongs to this component and dies when the panel is hidden; a panel closed
  // within the wait would otherwise keep its drop-downs dead for the rest of the scene.
  if (loaded_ && !unlocked_) StartCoroutine(Unlock());
}

eng::Routine Options::Unlock() {
  co_await eng::WaitForSecondsRealtime{0.01f};
  SetInteractable(quality, true);
  SetInteractable(volume, true);
  SetInteractable(vibration, true);
  for (size_t i = 0; i < Methods.size() && i < 3; ++i)
    if (Methods[i]) Methods[i]->interactable = true;
  unlocked_ = true;
}

void Options::ChangeSens() {
  if (sens) PlayerPrefs::SetFloat(keys::Sens, sens->value);
}

void Options::ChangeQuality() {
  if (!quality || !quality->interactable) return;
  const int level = quality->value;
  eng::QualitySettings::SetQualityLevel(level);
  PlayerPrefs::SetInt(keys::Qlty, level);
  if (auto* car = Truck()) car->Qualiter(level);
}

void Options::ChangeVolume() {
  if (!volume || !volume->interactable) return;
  const int v = volume->value;
  PlayerPrefs::SetInt(keys::Vlm, v);
  eng::AudioListener::pause = v == 1;
}

float Options::StoredSoundLevel() {
  if (!PlayerPrefs::HasKey(keys::SoundLevel)) return 1.f;
  const float v = PlayerPrefs::GetFloat(keys::SoundLevel);
  return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 1.f;
}

void Options::ChangeSoundLevel() {
  if (!soundLevel) return;
  const float v = std::clamp(float(soundLevel->value), 0.f, 1.f);
  PlayerPrefs::SetFloat(keys::SoundLevel, v);
  eng::AudioListener::volume = v;
}

void Options::ChangeVibration() {
  if (!vibration || !vibration->interactable) return;
  PlayerPrefs::SetInt(keys::Vbr, vibration->value);
}

void Options::Methoder(int y) {
  if (y < 0 || y >= static_cast<int>(Methods.size()) || !Methods[y]) {
    eng::Debug::LogWarning("Options.Methoder: no steering toggle ", y);
    return;
  }
  if (!Methods[y]->isOn) return;  // the event of a toggle being switched off
  for (int i = 0; i < static_cast<int>(Methods.size()); ++i) {
    if (!Methods[i]) continue;
    if (i == y) {
      Methods[i]->isOn = true;
      PlayerPrefs::SetInt(keys::Steer, y);
      if (auto* car = Truck()) car->SteerMethod(PlayerPrefs::GetInt(keys::Steer));
    } else {
      Methods[i]->isOn = false;  // fires Methoder(i), which returns at once: it is off
    }
  }
}

void Options::WipeStore() {
  eng::Debug::Log("Options: the saved game is wiped");
  PlayerPrefs::DeleteAll();
  controls::Reload();
  // The menu's start then finds no progress and writes the first run's settings.
  eng::Engine::Get().LoadScene(game::names::Menu);
}
