#include "game/flow/GameEngine.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/res/SceneFile.h"
#include "engine/services/RemoteConfig.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Text.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/ads/CallAndShowInterstitial.h"
#include "game/ads/MaxAdsInitializer.h"
#include "game/common/ControlBindings.h"
#include "game/common/Tags.h"
#include "game/common/StoreKeys.h"
#include "game/options/ConfirmPanel.h"
#include "game/options/ControlsPage.h"
#include "game/options/Options.h"
#include "game/story/ImlecKaydirici.h"
#include "game/story/TranslateME.h"
#include "game/vehicle/TRK_CarControllerV3.h"

namespace PlayerPrefs = eng::PlayerPrefs;
namespace keys = game::keys;

ENG_REGISTER(GameEngine) {
  r.field("Handlegear", &GameEngine::Handlegear)
      .field("GearStartPos", &GameEngine::GearStartPos)
      .field("GearEndPos", &GameEngine::GearEndPos)
      .field("ManuelStage", &GameEngine::ManuelStage)
      .field("Stages", &GameEngine::Stages)
      .field("Menu", &GameEngine::Menu)
      .field("NextLevel", &GameEngine::NextLevel)
      .field("ResumeLevel", &GameEngine::ResumeLevel)
      .field("Options", &GameEngine::Options)
      .field("QuitAsk", &GameEngine::QuitAsk)
      .field("FailedObj", &GameEngine::FailedObj)
      .field("PassedObj", &GameEngine::PassedObj)
      .field("Nativepanel", &GameEngine::Nativepanel)
      .field("MaxStage", &GameEngine::MaxStage)
      .field("Stage", &GameEngine::Stage)
      .field("LevelNo", &GameEngine::LevelNo)
      .field("cantclose", &GameEngine::cantclose)
      .field("prices", &GameEngine::prices)
      .field("dmgpen", &GameEngine::dmgpen)
      .field("timepen", &GameEngine::timepen)
      .field("pricet", &GameEngine::pricet)
      .field("dmgt", &GameEngine::dmgt)
      .field("timet", &GameEngine::timet)
      .field("totalt", &GameEngine::totalt)
      .field("FanTexture", &GameEngine::FanTexture)
      .field("reloadObj", &GameEngine::reloadObj)
      .field("TempTexture", &GameEngine::TempTexture)
      .field("ad_win_instead_next", &GameEngine::ad_win_instead_next)
      .field("ad_win_and_next", &GameEngine::ad_win_and_next)
      .op("MenuToggle", &GameEngine::MenuToggle)
      .op("OptionsTogge", &GameEngine::OptionsTogge)
      .op("Restart", &GameEngine::Restart)
      .op("ReturnToMenu", &GameEngine::ReturnToMenu)
      .op("LoadNextLevel", &GameEngine::LoadNextLevel)
      .op("QuitGame", &GameEngine::QuitGame)
      .op("FinishStage", &GameEngine::FinishStage)
      .op("LevelFailed", &GameEngine::LevelFailed)
      .op("ReloadCheckpoint", &GameEngine::ReloadCheckpoint)
      .op("MakeItDouble", &GameEngine::MakeItDouble)
      .op("finwaitersingle", &GameEngine::finwaitersingle)
      .op("finwaiter", &GameEngine::finwaiter)
      .op("failTimer", &GameEngine::failTimer)
      .op("RecoverTruck", &GameEngine::RecoverTruck);
}

namespace {

bool Shown(const eng::Ref<eng::GameObject>& go) { return go && go->activeInHierarchy(); }
void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
void LoadLoadingScene() { eng::Engine::Get().LoadScene(game::names::Loading); }

}  // namespace

int GameEngine::SceneIndex() const { return gameObject()->scene()->buildIndex(); }

void GameEngine::OnEnable() {
  if (auto* ads = MaxAdsInitializer::Instance()) ads->ShowBanner();
  eng::Ref<GameEngine> self(this);
  closeHandler_ = eng::Window::SetCloseHandler([self] {
    GameEngine* g = self.get();
    return g && g->AskQuit();
  });
}

void GameEngine::OnDisable() {
  if (auto* ads = MaxAdsInitializer::Instance()) ads->HideBanner();
  eng::Window::ClearCloseHandler(closeHandler_);
}

bool GameEngine::AskQuit() {
  // A second close while the question is open is the answer.
  if (!QuitAsk || QuitAsk->isOpen()) return false;
  eng::Debug::Log("GameEngine: the window is closing during the stage; asking first");
  if (!Shown(Menu)) MenuToggle();  // the stage waits behind the pause menu
  QuitAsk->Open();
  return true;
}

void GameEngine::QuitGame() {
  eng::Debug::Log("QuitGame");
  eng::Window::RequestQuit();
}

namespace {
// The keys and the pad walk the controls of these panels while they are open (the options alone
// while it is open over the menu).
void AddFocusScope(const eng::Ref<eng::GameObject>& panel, bool modal) {
  if (!panel || panel->GetComponent<eng::FocusScope>()) return;
  panel->AddComponent<eng::FocusScope>()->modal = modal;
}
}  // namespace

void GameEngine::Start() {
  controls::Reload();
  AddFocusScope(Menu, false);
  AddFocusScope(PassedObj, false);
  AddFocusScope(FailedObj, false);
  AddFocusScope(Options, true);
  if (!QuitAsk) {
    QuitAsk = ConfirmPanel::Make(transform(), "QuitAsk", "txtQuitAsk", "Quit the game?");
    eng::Ref<GameEngine> self(this);
    if (QuitAsk) QuitAsk->onYes.listeners.Subscribe([self](const eng::Value&) {
      if (GameEngine* g = self.get()) g->QuitGame();
    });
  }
  if (auto* gate = GetComponent<CallAndShowInterstitial>()) gate->loadAds();

  auto& rc = eng::services::RemoteConfig::DefaultInstance();
  ad_win_instead_next = rc.GetValue("ad_win_instead_next").BooleanValue();
  ad_win_and_next = rc.GetValue("ad_win_and_next").BooleanValue();
  eng::Debug::Log("remoteconfig ad_win_instead_next ", ad_win_instead_next);
  eng::Debug::Log("remoteconfig ad_win_and_next ", ad_win_and_next);

  Stage = PlayerPrefs::GetInt(keys::Stage);
  PlayerPrefs::SetInt(keys::PlayedLastlevel, SceneIndex());
  eng::Time::timeScale = 1.f;

  // A stored stage beyond the list shows no stage at all.
  if (!ManuelStage)
    for (size_t i = 0; i < Stages.size(); ++i) Show(Stages[i], static_cast<int>(i) == Stage);

  MakeGearHint();
  MeasureRecoverHeight();

  eng::AudioListener::pause = PlayerPrefs::GetInt(keys::Vlm) == 1;

  eng::AudioListener::volume = Options::StoredSoundLevel();
}

void GameEngine::MakeGearHint() {
  if (!Handlegear || !GearStartPos || !GearEndPos) {
    eng::Debug::LogWarning("GameEngine: Handlegear, GearStartPos and GearEndPos are needed for the gear-lever hint");
    return;
  }
  // The user interface is laid out on demand: before its first layout every control still sits at
  // the origin, and the hint would start from there instead of from GearStartPos.
  if (auto* ui = eng::UISystem::Get()) ui->LayoutAll();
  eng::GameObject* hint = eng::Instantiate(Handlegear.get(), eng::Vec3::zero(), eng::Quat::Identity());
  if (!hint) return;
  if (auto* slide = hint->GetComponent<ImlecKaydirici>()) {
    slide->StartPoint = GearStartPos;
    slide->TargetPoint = GearEndPos;
  }
  hint->transform()->SetParent(GearEndPos->parent(), true);
  hint->transform()->SetLocalScale({6.860817f, 0.7632764f, 3.03127f});
  // A fresh copy keeps its template's anchored position until it is laid out once; laid out in its
  // new parent now, the position written next is the one the layout keeps.
  if (auto* rt = dynamic_cast<eng::RectTransform*>(hint->transform())) rt->SyncLayout(false);
  hint->transform()->SetPosition(GearStartPos->position());
  eng::GameObject* truck = eng::GameObject::FindWithTag(game::tags::Player);
  auto* car = truck ? truck->GetComponent<TRK_CarControllerV3>() : nullptr;
  if (car) car->DikkatHandle = hint;
  else eng::Debug::LogWarning("GameEngine: no vehicle controller on the object tagged \"Player\" for the gear-lever hint");
  hint->SetActive(false);
}

void GameEngine::Update() {
  // Developer shortcut: finish the stage (with --dev; otherwise N is only the neutral key).
  if (controls::developerKeys() && eng::Input::GetKeyDown(eng::Key::N)) FinishStage();
  // Escape / Start: an open options panel closes first, else the pause menu opens or closes
  // (after a finish or failure it stays).
  if (controls::Pressed(controls::Action::Pause)) {
    if (ConfirmPanel* open = ConfirmPanel::TopOpen()) open->No();
    else if (Shown(Options)) {
      if (!ControlsPage::StepBack()) OptionsTogge();
    } else MenuToggle();
  }
  if (controls::Pressed(controls::Action::Recover)) StartCoroutine(RecoverTruck());
}

void GameEngine::MenuToggle() {
  if (Shown(Menu)) {
    if (cantclose) return;
    Show(Menu, false);
    Show(Options, false);
    Show(Nativepanel, false);
    eng::Time::timeScale = 1.f;
    ShowDrivingControls(true);
  } else {
    Show(Menu, true);
    Show(Nativepanel, false);
    eng::Time::timeScale = 0.f;
    Show(reloadObj, PlayerPrefs::HasKey(keys::PPX));
    ShowDrivingControls(false);
  }
}

void GameEngine::OptionsTogge() {
  if (Options) Options->SetActive(!Options->activeSelf());
}

void GameEngine::Restart() {
  // "LoadLevel" still names this level and "Stage" this stage.
  LoadLoadingScene();
}

void GameEngine::ReturnToMenu() {
  PlayerPrefs::SetInt(keys::LoadLevel, 1);
  LoadLoadingScene();
}

void GameEngine::LoadNextLevel() {
  eng::Debug::Log(Stage);
  if (Stage + 1 < MaxStage) {
    PlayerPrefs::SetInt(keys::Stage, Stage + 1);
    PlayerPrefs::SetInt(keys::LoadLevel, SceneIndex());
  } else if (eng::res::FindBuildEntry(SceneIndex() + 1)) {
    PlayerPrefs::SetInt(keys::Stage, 0);
    PlayerPrefs::SetInt(keys::LoadLevel, SceneIndex() + 1);
  } else {
    // The last stage of the last level: there is no next level scene to load (the loading screen
    // would wait for it for ever), so the road goes back to the menu.
    PlayerPrefs::SetInt(keys::Stage, 0);
    PlayerPrefs::SetInt(keys::LoadLevel, 1);
  }
  LoadLoadingScene();
}

// ---- finish, failure, rewards --------------------------------------------------------------------

void GameEngine::FinishStage() {
  eng::Debug::Log("FinishStage HERE!");
  if (ad_win_and_next || ad_win_instead_next) {
    if (auto* gate = GetComponent<CallAndShowInterstitial>()) gate->RequestReklam(3);
  }
  if (Shown(FailedObj)) return;  // a failed stage cannot be finished

  cantclose = true;
  MenuToggle();  // opens and pauses, unless the menu is already open
  Show(ResumeLevel, false);
  Show(reloadObj, false);

  LevelNo = SceneIndex() - 1;
  // Never lowers: replaying an earlier stage keeps the stages already opened.
  if (Stage + 1 < MaxStage) game::keys::OpenProgress(LevelNo, Stage + 1);
  else game::keys::OpenProgress(LevelNo + 1, 0);
  ShowRewardFigures();
  TitleMenuAfter(PassedObj.get());
  StartCoroutine(finwaitersingle());
}

void GameEngine::ShowRewardFigures() {
  int price = 0, reward = 0;
  if (!Reward(price, reward)) return;
  eng::Text* lines[4] = {pricet.get(), dmgt.get(), timet.get(), totalt.get()};
  if (!labelsKept_) {
    for (int i = 0; i < 4; ++i) labels_[i] = lines[i] ? lines[i]->text : std::string();
    labelsKept_ = true;
  }
  if (lines[0]) lines[0]->text = "+ " + std::to_string(price) + " " + labels_[0];
  if (lines[1]) lines[1]->text = "- " + std::to_string(dmgpen) + " " + labels_[1];
  if (lines[2]) lines[2]->text = "- " + std::to_string(timepen) + " " + labels_[2];
  if (lines[3]) lines[3]->text = labels_[3] + " : " + std::to_string(reward);
}

void GameEngine::TitleMenuAfter(eng::GameObject* panel) {
  if (!panel || !Menu) return;
  // A panel's title is its first label.
  auto firstLabel = [](eng::GameObject* go) -> eng::Text* {
    for (int i = 0; i < go->transform()->childCount(); ++i)
      if (auto* t = go->transform()->GetChild(i)->GetComponent<eng::Text>()) return t;
    return nullptr;
  };
  eng::Text* from = firstLabel(panel);
  eng::Text* to = firstLabel(Menu.get());
  if (!from || !to) return;
  to->text = from->text;
  // A translated title asks for the panel title's key under its own name.
  if (to->GetComponent<TranslateME>() && from->GetComponent<TranslateME>()) {
    to->gameObject()->name = from->gameObject()->name;
    to->GetComponent<TranslateME>()->StartCoroutine("Translate");
  }
}

void GameEngine::ShowDrivingControls(bool shown) {
  if (GearEndPos && GearEndPos->parent()) GearEndPos->parent()->gameObject()->SetActive(shown);
  // The drive selector and the read-outs would show through the panels too.
  for (const char* name : {"TorqShift", "Hud"})
    if (eng::Transform* t = transform()->Find(name)) t->gameObject()->SetActive(shown);
}

eng::Routine GameEngine::finwaitersingle() {
  Show(PassedObj, true);
  co_await eng::WaitForSecondsRealtime{0.5f};  // the game is paused by now
  Show(NextLevel, true);
}

void GameEngine::LevelFailed() {
  if (!Shown(PassedObj)) StartCoroutine(failTimer());
}

eng::Routine GameEngine::failTimer() {
  co_await eng::WaitForSeconds{2.f};  // scaled: stands still while paused
  cantclose = true;
  Show(FailedObj, true);
  Show(ResumeLevel, false);
  MenuToggle();  // a later failure finds the menu open and not closable: nothing visible changes
  TitleMenuAfter(FailedObj.get());
}

void GameEngine::ReloadCheckpoint() {
  PlayerPrefs::SetInt(keys::CheckPoint, 1);
  if (auto* gate = GetComponent<CallAndShowInterstitial>()) {
    gate->RequestReklam(0);  // shows an ad when one is ready, then restarts
  } else {
    eng::Debug::LogWarning("GameEngine: no CallAndShowInterstitial on \"Canvas\"; restarting directly");
    Restart();
  }
}

bool GameEngine::Reward(int& price, int& reward) const {
  if (Stage < 0 || Stage >= static_cast<int>(prices.size())) {
    eng::Debug::LogWarning("GameEngine: no price for stage ", Stage, " (", prices.size(), " prices)");
    return false;
  }
  price = prices[Stage];
  reward = price - dmgpen - timepen;
  return true;
}

void GameEngine::MakeItDouble() {
  // Every call adds the reward again; nothing limits it to one per finish.
  int price = 0, reward = 0;
  if (!Reward(price, reward)) return;
  PlayerPrefs::SetInt(keys::Money, PlayerPrefs::GetInt(keys::Money) + reward);
}

eng::Routine GameEngine::finwaiter() {
  // One collect per finish: a second tap would pay the reward again and extend the labels again.
  if (collected_) co_return;
  int price = 0, reward = 0;
  if (!Reward(price, reward)) co_return;
  collected_ = true;
  PlayerPrefs::SetInt(keys::Money, PlayerPrefs::GetInt(keys::Money) + reward);
  co_await eng::WaitForSecondsRealtime{0.5f};
  // Each line extends its scene label; once the figures were shown at the finish, that label is
  // the one kept then, so the lines do not grow twice.
  auto label = [&](int i, const eng::Ref<eng::Text>& t) { return labelsKept_ ? labels_[i] : t->text; };
  if (pricet) pricet->text = "+ " + std::to_string(price) + " " + label(0, pricet);
  co_await eng::WaitForSecondsRealtime{0.1f};
  if (dmgt) dmgt->text = "- " + std::to_string(dmgpen) + " " + label(1, dmgt);
  co_await eng::WaitForSecondsRealtime{0.1f};
  if (timet) timet->text = "- " + std::to_string(timepen) + " " + label(2, timet);
  co_await eng::WaitForSecondsRealtime{0.1f};
  if (totalt) totalt->text = label(3, totalt) + " : " + std::to_string(reward);
  co_await eng::WaitForSecondsRealtime{0.1f};
}
