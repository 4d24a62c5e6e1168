/*
 * Asks the player for a star rating, keeping state between runs in two preference keys. Init
 * compares the open count with the stored threshold and, when an ask is due, builds the windows;
 * their buttons lead back into Rate, Later and CloseThanks. Rate and Later write their key first
 * and then hide the star window. Both panels are built together, once, and afterwards only
 * switched on or off. Init has to run before Later, which counts from the open number Init stored.
 */
#include "engine/services/Rating.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/OverlayWidgets.h"
#include "engine/services/StoreLinks.h"
#include "engine/ui/UI.h"

namespace eng {
namespace {

using services::AddText;
using services::MakeRect;

constexpr int kWindowOrder = 25000;  // above the game's canvases, below the ads overlay

GameObject* MakeButton(const char* name, GameObject* parent, Scene* scene, Vec2 size, Vec2 pos,
                       const std::string& label, int fontSize, Color fill, Color ink) {
  GameObject* b = MakeRect(name, parent, scene, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos);
  b->AddComponent<Image>()->color = fill;
  b->AddComponent<Button>();
  AddText(b, scene, label, fontSize, ink);
  return b;
}

}  // namespace

void RatingPrompt::Init(int openCount) {
  openCount_ = openCount;
  PrefStore& store = PlayerPrefs::Store();
  const bool rated = store.HasKey(rating_keys::Rated);
  // Without a stored "Later" the first ask comes at reminderThreshold. The test is >= rather than
  // ==, so an open count that has jumped past the threshold still asks: with 5 stored, open 7
  // shows the window.
  const int next = store.GetInt(rating_keys::Next, reminderThreshold);
  const bool ask = !rated && openCount >= next;
  // Nothing is built on a start that does not ask. The Show calls below then get null panels,
  // which Show ignores.
  if (ask) {
    Build();
    Debug::Log("rating window shown at open ", openCount);
  }
  Show(stars_.get(), ask);
  Show(thanks_.get(), false);
}

// Rate is also registered as an operation, so the number may come from elsewhere than the five
// buttons; 0 becomes 1 and 9 becomes 5. The rating is stored before the store page is tried, so it
// counts whether or not the page opens.
void RatingPrompt::Rate(int stars) {
  stars = std::clamp(stars, 1, 5);
  PlayerPrefs::Store().SetInt(rating_keys::Rated, stars);
  Debug::Log("rating stars ", stars);
  Show(stars_.get(), false);
  if (stars >= storeStars) {
    services::StoreLinks::Open(services::StoreApp::ThisGame);
  } else {
    // Does nothing when the star window came from Init. It matters when Rate is called without
    // one, because thanks_ would still be null.
    Build();
    Show(thanks_.get(), true);
  }
}

void RatingPrompt::Later() {
  // At least one open is added, so a laterOpens of 0 or less cannot ask again at the same open
  // count. With the defaults, "Later" at open 5 stores 8.
  const int next = openCount_ + std::max(1, laterOpens);
  PlayerPrefs::Store().SetInt(rating_keys::Next, next);
  Debug::Log("rating later until ", next);
  Show(stars_.get(), false);
}

void RatingPrompt::CloseThanks() { Show(thanks_.get(), false); }

bool RatingPrompt::starsShown() const { return stars_ && stars_->activeInHierarchy(); }
bool RatingPrompt::thanksShown() const { return thanks_ && thanks_->activeInHierarchy(); }

// The window is created without a parent, so it is not part of this component's own object and has
// to be destroyed explicitly.
void RatingPrompt::OnDestroy() {
  if (GameObject* r = root_.get()) Destroy(r);
}

// Accepts a null panel, which is the normal case before Build, and skips SetActive when the
// panel's own flag already matches.
void RatingPrompt::Show(GameObject* panel, bool on) {
  if (panel && panel->activeSelf() != on) panel->SetActive(on);
}

void RatingPrompt::Build() {
  // Makes repeated calls harmless, so Init and Rate can both call Build without creating a second
  // window or subscribing twice.
  if (root_) return;
  Scene* scene = gameObject()->scene();
  // Built with activation held back, then activated as one hierarchy, so every rect transform is
  // in place before a control goes live.
  Engine::Get().SuspendActivation();
  GameObject* r = GameObject::Create("RatingWindow", scene);
  r->AddComponent<RectTransform>();
  r->AddComponent<Canvas>()->sortingOrder = kWindowOrder;
  r->AddComponent<CanvasScaler>();
  root_ = r;

  const Color card(0.97f, 0.96f, 0.92f, 1.f), ink(0.12f, 0.12f, 0.14f, 1.f);
  const Color gold(0.98f, 0.76f, 0.15f, 1.f), grey(0.78f, 0.78f, 0.78f, 1.f);

  // The star window: a dimmed screen that takes every pointer event, a card with the question,
  // five stars and "Later".
  GameObject* s = MakeRect("Stars", r, scene, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  s->AddComponent<Image>()->color = Color(0.f, 0.f, 0.f, 0.55f);
  GameObject* sc = MakeRect("Card", s, scene, {0.5f, 0.5f}, {0.5f, 0.5f}, {560.f, 300.f}, {0.f, 0.f});
  sc->AddComponent<Image>()->color = card;
  GameObject* q = MakeRect("Question", sc, scene, {0.5f, 0.5f}, {0.5f, 0.5f}, {520.f, 80.f}, {0.f, 90.f});
  AddText(q, scene, "Enjoying the game? Rate it!", 28, ink);
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "Star" + std::to_string(i);
    // Star centres sit 96 apart around the third: -192, -96, 0, 96, 192. At 84 wide that leaves
    // gaps of 12 and a row of 468 inside the 560 card.
    GameObject* b = MakeButton(name.c_str(), sc, scene, {84.f, 84.f}, {float(i - 3) * 96.f, 0.f},
                               std::to_string(i) + "\xE2\x98\x85", 30, gold, ink);
    Ref<RatingPrompt> self(this);
    // The handler looks the component up through the Ref at click time and does nothing if it is
    // gone. The star number is captured by value because the loop variable changes.
    b->GetComponent<Button>()->onClick.listeners.Subscribe([self, i](const Value&) {
      if (RatingPrompt* p = self.get()) p->Rate(i);
    });
  }
  GameObject* later = MakeButton("Later", sc, scene, {200.f, 56.f}, {0.f, -100.f}, "Later", 24, grey, ink);
  later->GetComponent<Button>()->onClick.listeners.Subscribe([self = Ref<RatingPrompt>(this)](const Value&) {
    if (RatingPrompt* p = self.get()) p->Later();
  });
  // Both panels are off before the hierarchy is activated, so building shows neither; Init or Rate
  // then turns on the one it wants.
  s->SetActive(false);
  stars_ = s;

  // The thank-you window after a low rating.
  GameObject* t = MakeRect("Thanks", r, scene, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  t->AddComponent<Image>()->color = Color(0.f, 0.f, 0.f, 0.55f);
  GameObject* tc = MakeRect("Card", t, scene, {0.5f, 0.5f}, {0.5f, 0.5f}, {560.f, 240.f}, {0.f, 0.f});
  tc->AddComponent<Image>()->color = card;
  GameObject* msg = MakeRect("Message", tc, scene, {0.5f, 0.5f}, {0.5f, 0.5f}, {520.f, 110.f}, {0.f, 40.f});
  AddText(msg, scene, "Thank you! Every rating helps us make the game better.", 24, ink);
  GameObject* close = MakeButton("Close", tc, scene, {200.f, 56.f}, {0.f, -70.f}, "Close", 24, grey, ink);
  close->GetComponent<Button>()->onClick.listeners.Subscribe([self = Ref<RatingPrompt>(this)](const Value&) {
    if (RatingPrompt* p = self.get()) p->CloseThanks();
  });
  t->SetActive(false);
  thanks_ = t;

  // Pairs with SuspendActivation at the top of Build. An early return added between the two would
  // leave activation suspended.
  Engine::Get().ResumeActivation();
  Engine::Get().ActivateHierarchy(r);
}

ENG_REGISTER(RatingPrompt) {
  r.field("reminderThreshold", &RatingPrompt::reminderThreshold)
      .field("laterOpens", &RatingPrompt::laterOpens)
      .field("storeStars", &RatingPrompt::storeStars)
      .op("Init", &RatingPrompt::Init)
      .op("Rate", &RatingPrompt::Rate)
      .op("Later", &RatingPrompt::Later)
      .op("CloseThanks", &RatingPrompt::CloseThanks);
}

}  // namespace eng
