#include "game/flow/MainMenu.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Window.h"
#include "engine/services/RemoteConfig.h"
#include "engine/ui/Focus.h"
#include "game/ads/CallAndShowInterstitial.h"
#include "game/ads/MaxAdsInitializer.h"
#include "game/common/ControlBindings.h"
#include "game/common/Tags.h"
#include "game/common/StoreKeys.h"
#include "game/options/ConfirmPanel.h"
#include "game/options/ControlsPage.h"
#include "game/options/Options.h"

namespace PlayerPrefs = eng::PlayerPrefs;
namespace keys = game::keys;

ENG_REGISTER(MainMenu) {
  r.field("Stages", &MainMenu::Stages)
      .field("Options", &MainMenu::Options)
      .field("StageMain", &MainMenu::StageMain)
      .field("currentStage", &MainMenu::currentStage)
      .field("devamBut", &MainMenu::devamBut)
      .field("QuitAsk", &MainMenu::QuitAsk)
      .field("adNativePanel", &MainMenu::adNativePanel)
      .op("NewGame", &MainMenu::NewGame)
      .op("ResumeGame", &MainMenu::ResumeGame)
      .op("NexStage", &MainMenu::NexStage)
      .op("CloseStages", &MainMenu::CloseStages)
      .op("ChangeStage", &MainMenu::ChangeStage)
      .op("OptionsToggle", &MainMenu::OptionsToggle)
      .op("QuitGame", &MainMenu::QuitGame)
      .op("AskQuit", &MainMenu::AskQuit);
}

int MainMenu::QualityForDevice(int memoryMB, int processors) {
  const int m = memoryMB;
  if (m >= 5001) return 3;
  if (m >= 4001) return 2;
  if (m >= 3001) return 1;
  if (m >= 1001 && processors >= 3) return 1;
  return 0;
}

void MainMenu::OnEnable() {
  if (auto* ads = MaxAdsInitializer::Instance()) ads->ShowBanner();
}

void MainMenu::OnDisable() {
  if (auto* ads = MaxAdsInitializer::Instance()) ads->HideBanner();
}

void MainMenu::Start() {
  controls::Reload();
  // The keys and the pad walk the menu's buttons; the stage choice and the options each alone
  // while they are open.
  if (!GetComponent<eng::FocusScope>()) gameObject()->AddComponent<eng::FocusScope>();
  for (eng::GameObject* panel : {StageMain.get(), Options.get()})
    if (panel && !panel->GetComponent<eng::FocusScope>()) panel->AddComponent<eng::FocusScope>()->modal = true;
  eng::Time::timeScale = 1.f;
  if (!QuitAsk) {
    // Last child of the menu's canvas, so it draws over every panel.
    QuitAsk = ConfirmPanel::Make(transform(), "QuitAsk", "txtQuitAsk", "Quit the game?");
    eng::Ref<MainMenu> self(this);
    if (QuitAsk) QuitAsk->onYes.listeners.Subscribe([self](const eng::Value&) {
      if (MainMenu* m = self.get()) m->QuitGame();
    });
  }

  if (!PlayerPrefs::HasKey(keys::Level1)) {
    // First run: level 1 stage 0 opens and every setting gets a value. One batch: "Level1" marks
    // the first run as done, so a kill between it and the settings would leave them unwritten for
    // good (vibration off, sensitivity 0, quality 0 instead of the device's).
    eng::PrefBatch batch(PlayerPrefs::Store());
    PlayerPrefs::SetInt(keys::Level1, 0);
    PlayerPrefs::SetInt(keys::Vbr, 1);
    PlayerPrefs::SetInt(keys::Vlm, 0);
    PlayerPrefs::SetInt(keys::Steer, 0);
    PlayerPrefs::SetFloat(keys::Sens, 0.5f);
    if (!PlayerPrefs::HasKey(keys::Qlty)) {
      const int memory = eng::SystemInfo::systemMemorySize() + eng::SystemInfo::graphicsMemorySize();
      const int level = QualityForDevice(memory, eng::SystemInfo::processorCount());
      PlayerPrefs::SetInt(keys::Qlty, level);
      eng::QualitySettings::SetQualityLevel(level);
    }
    if (!batch.Commit()) eng::Debug::LogError("MainMenu: the first-run settings were not stored");
  } else {
    // Not a first run, even when "Qlty" is missing: the absent level reads as 0 and is applied.
    eng::QualitySettings::SetQualityLevel(PlayerPrefs::GetInt(keys::Qlty));
    eng::AudioListener::pause = PlayerPrefs::GetInt(keys::Vlm) == 1;
    eng::AudioListener::volume = Options::StoredSoundLevel();
  }

  if (!PlayerPrefs::HasKey(keys::PlayedLastlevel) && devamBut) devamBut->SetActive(false);
  // A stage started from the command line (--level, --stage) is the last one played even while
  // it is still locked: Resume must not lead past the stage buttons into it.
  if (devamBut && PlayerPrefs::HasKey(keys::PlayedLastlevel)) {
    const int level = PlayerPrefs::GetInt(keys::PlayedLastlevel) - 1;
    const std::string open = keys::LevelKey(level);
    if (level < 1 || !PlayerPrefs::HasKey(open) || PlayerPrefs::GetInt(open) < PlayerPrefs::GetInt(keys::Stage))
      devamBut->SetActive(false);
  }

  if (auto* gate = GetComponent<CallAndShowInterstitial>()) gate->loadAds();
}

void MainMenu::Update() {
  // Developer shortcut (with --dev): wipe every stored preference (the next menu start is a first
  // run).
  if (controls::developerKeys() && eng::Input::GetKeyDown(eng::Key::X)) {
    PlayerPrefs::DeleteAll();
    controls::Reload();
  }
  // Escape / Start steps back: an open question (answered No), the controls page, the options,
  // the stage choice; with nothing open it asks whether to quit.
  if (controls::Pressed(controls::Action::Pause)) {
    if (ConfirmPanel* open = ConfirmPanel::TopOpen()) open->No();
    else if (Options && Options->activeInHierarchy()) {
      if (!ControlsPage::StepBack()) OptionsToggle();
    } else if (StageMain && StageMain->activeInHierarchy()) CloseStages();
    else AskQuit();
  }
}

void MainMenu::NewOrResumeAd() {
  if (adNativePanel) adNativePanel->SetActive(false);
  const bool flag =
      eng::services::RemoteConfig::DefaultInstance().GetValue("ad_new_resume_game").BooleanValue();
  eng::Debug::Log("remoteconfig ad_new_resume_game ", flag);
  if (flag) {
    if (auto* gate = GetComponent<CallAndShowInterstitial>()) gate->RequestReklam(3);
  }
}

void MainMenu::NewGame() {
  NewOrResumeAd();
  if (currentStage >= 0 && currentStage < static_cast<int>(Stages.size()) && Stages[currentStage])
    Stages[currentStage]->SetActive(true);
  if (StageMain) StageMain->SetActive(true);
}

void MainMenu::ResumeGame() {
  NewOrResumeAd();
  // "Stage" is left alone: the player resumes the stage last played.
  PlayerPrefs::SetInt(keys::LoadLevel, PlayerPrefs::GetInt(keys::PlayedLastlevel));
  eng::Engine::Get().LoadScene(game::names::Loading);
}

void MainMenu::OpenStage(int stage, int level) {
  eng::Debug::Log("Stage: ", stage, ", Level: ", level);
  PlayerPrefs::SetInt(keys::LoadLevel, level + 1);  // build index of level L is L + 1
  eng::Debug::Log(level + 1);
  PlayerPrefs::SetInt(keys::Stage, stage);
  eng::Engine::Get().LoadScene(game::names::Loading);
}

void MainMenu::ShowPage(int index) {
  for (size_t p = 0; p < Stages.size(); ++p)
    if (Stages[p]) Stages[p]->SetActive(static_cast<int>(p) == index);
}

void MainMenu::NexStage(int i) {
  // Wraps to the other end only when stepping past it (a step of +2 from the next-to-last page
  // lands on page 0, not page 1).
  const int last = static_cast<int>(Stages.size()) - 1;
  currentStage += i;
  if (currentStage > last) currentStage = 0;
  if (currentStage < 0) currentStage = last;
  ShowPage(currentStage);
}

void MainMenu::CloseStages() {
  ShowPage(-1);
  if (StageMain) StageMain->SetActive(false);
}

void MainMenu::ChangeStage() {
  if (!StageMain || StageMain->transform()->childCount() < 2) {
    eng::Debug::LogWarning("MainMenu.ChangeStage: StageMain needs two sub-panels as its first children");
    return;
  }
  eng::GameObject* first = StageMain->transform()->GetChild(0)->gameObject();
  eng::GameObject* second = StageMain->transform()->GetChild(1)->gameObject();
  const bool firstShown = first->activeInHierarchy();
  first->SetActive(!firstShown);
  second->SetActive(firstShown);
}

void MainMenu::OptionsToggle() {
  if (Options) Options->SetActive(!Options->activeSelf());
}

void MainMenu::AskQuit() {
  if (QuitAsk) QuitAsk->Open();
  else QuitGame();  // no question panel in this scene: the button still works
}

void MainMenu::QuitGame() {
  eng::Debug::Log("QuitGame");
  // The game's loop ends at its next frame (the answer to the question, so nothing asks again).
  eng::Window::RequestQuit();
}
