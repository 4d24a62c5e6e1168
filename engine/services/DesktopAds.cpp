/*
 * Simulates an ad service on the desktop: requests become delayed main-thread tasks that change
 * per-unit state, and Refresh then makes the drawn overlay match that state. DesktopAds works on a
 * shared State, which queued tasks and button handlers reach through weak pointers. Loads start
 * only once InitializeSdk has ended with a key set; earlier requests are remembered until then. An
 * interstitial moves from Loading to Ready to Showing and back to Idle, and one at most is on
 * screen, while all banner units share a single drawn strip.
 */
#include "engine/services/DesktopAds.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/services/MainThread.h"
#include "engine/services/OverlayWidgets.h"
#include "engine/ui/UI.h"

namespace eng::services {
namespace {

std::unique_ptr<AdMediation>& Slot() {
  static std::unique_ptr<AdMediation> s;
  return s;
}

constexpr const char* kNetwork = "desktop";
constexpr int kOverlayOrder = 30000;  // above every game canvas

}  // namespace

AdMediation& AdMediation::Get() {
  // The desktop service is made on demand, so after SetInstance(null) the next call here builds a
  // new one from the settings of that moment.
  auto& s = Slot();
  if (!s) s = std::make_unique<DesktopAds>(ServiceSettings::Get().ads);
  return *s;
}

static int& GenerationCounter() {
  static int g = 0;
  return g;
}

// The counter goes up before the old service is destroyed, so code running during that destruction
// already sees the new generation. References from an earlier Get must not be used after this.
void AdMediation::SetInstance(std::unique_ptr<AdMediation> ads) {
  ++GenerationCounter();
  Slot() = std::move(ads);
}

int AdMediation::Generation() { return GenerationCounter(); }

// Held by shared_ptr so that a deferred task can find out through its weak_ptr whether the service
// still exists. The signals belong to the service, so tasks raise them through owner.
struct DesktopAds::State {
  DesktopAds* owner = nullptr;
  AdSettings settings;
  bool keySet = false;
  bool initializing = false;
  bool initialized = false;
  bool consent = false, ageRestricted = false, doNotSell = false;
  std::map<std::string, BannerState> banners;
  std::map<std::string, InterstitialState> interstitials;
  std::vector<std::string> pendingLoads;  // asked for before initialisation ended
  int loads = 0;                          // interstitial load attempts answered so far
  // Counts each LoadInterstitial call with a non-empty id, repeats and queued ones included,
  // whereas loads counts only answered attempts.
  int requests = 0;
  std::string showing;                    // ad unit of the interstitial on screen
  int showSerial = 0;                     // tells a stale auto-close from the current ad

  // The overlay objects (rebuilt when a scene reset took them).
  Ref<GameObject> root, bannerObj, interstitialObj;

  // Does load number n (0-based) fill? The first failFirstLoads fail; then fills are spread
  // evenly: the count of fills after k loads is floor(k * fillRate).
  bool Fills(int n) const {
    if (n < settings.failFirstLoads) return false;
    const int k = n - settings.failFirstLoads;
    // With fillRate 0.5, k = 0 compares floor(0.5) = 0 with 0 and fails, and k = 1 compares
    // floor(1.0) = 1 with 0 and fills, so every second load fills. With failFirstLoads = 2 that
    // first fill is load n = 3.
    return std::floor((k + 1) * double(settings.fillRate)) > std::floor(k * double(settings.fillRate));
  }

  // Both panels are left inactive here; Refresh switches them on when the state calls for it.
  void EnsureOverlay() {
    if (root) return;
    // Built with activation held back, then activated as one hierarchy, as scene files are:
    // the rect transforms replace the plain ones before any component goes live.
    Engine::Get().SuspendActivation();
    GameObject* r = GameObject::Create("AdsOverlay", &Engine::Get().persistentScene());
    r->AddComponent<RectTransform>();
    auto* canvas = r->AddComponent<Canvas>();
    canvas->sortingOrder = kOverlayOrder;
    root = r;

    // Banner: 320 x 50 canvas units, anchored at the bottom centre.
    GameObject* b = GameObject::Create("Banner", &Engine::Get().persistentScene());
    b->transform()->SetParent(r->transform(), false);
    auto* brt = b->AddComponent<RectTransform>();
    brt->anchorMin = {0.5f, 0.f};
    brt->anchorMax = {0.5f, 0.f};
    brt->pivot = {0.5f, 0.f};
    brt->sizeDelta = {320.f, 50.f};
    brt->SetAnchoredPosition({0.f, 0.f});
    auto* bimg = b->AddComponent<Image>();
    bimg->color = Color(0.95f, 0.8f, 0.2f, 1.f);
    auto* bbtn = b->AddComponent<Button>();
    std::weak_ptr<State> weak = owner->s_;
    // The strip stands for every visible and loaded unit, so one click is reported once for each
    // of them.
    bbtn->onClick.listeners.Subscribe([weak](const Value&) {
      if (auto s = weak.lock())
        for (auto& [id, st] : s->banners)
          if (st.visible && st.loaded) s->owner->OnBannerClicked(id, s->Info(id));
    });
    AddLabel(b, "AD  banner", 20, kInk);
    b->SetActive(false);
    bannerObj = b;

    // Interstitial: the whole screen, with a close control at the top right.
    GameObject* i = GameObject::Create("Interstitial", &Engine::Get().persistentScene());
    i->transform()->SetParent(r->transform(), false);
    auto* irt = i->AddComponent<RectTransform>();
    // Anchors in opposite corners with a zero sizeDelta make the panel take its parent's size.
    irt->anchorMin = {0.f, 0.f};
    irt->anchorMax = {1.f, 1.f};
    irt->sizeDelta = {0.f, 0.f};
    auto* iimg = i->AddComponent<Image>();
    iimg->color = Color(0.08f, 0.1f, 0.16f, 0.97f);  // takes every pointer event under it
    AddLabel(i, "AD  interstitial", 48, Color(0.92f, 0.92f, 0.95f, 1.f));  // light on the dark panel

    GameObject* c = GameObject::Create("Close", &Engine::Get().persistentScene());
    c->transform()->SetParent(i->transform(), false);
    auto* crt = c->AddComponent<RectTransform>();
    crt->anchorMin = {1.f, 1.f};
    crt->anchorMax = {1.f, 1.f};
    crt->pivot = {1.f, 1.f};
    crt->sizeDelta = {72.f, 72.f};
    // Anchor and pivot are both the top right corner, so the 72-unit square keeps a 16-unit gap to
    // the top and right edges.
    crt->SetAnchoredPosition({-16.f, -16.f});
    auto* cimg = c->AddComponent<Image>();
    cimg->color = Color(0.85f, 0.85f, 0.85f, 1.f);
    auto* cbtn = c->AddComponent<Button>();
    cbtn->onClick.listeners.Subscribe([weak](const Value&) {
      if (auto s = weak.lock()) s->owner->CloseInterstitial();
    });
    AddLabel(c, "X", 40, kInk);
    i->SetActive(false);
    interstitialObj = i;
    Engine::Get().ResumeActivation();
    Engine::Get().ActivateHierarchy(r);
  }

  static constexpr Color kInk{0.1f, 0.1f, 0.1f, 1.f};  // dark text on the light banner and close control

  static void AddLabel(GameObject* parent, const char* text, int size, Color color) {
    AddText(parent, &Engine::Get().persistentScene(), text, size, color);
  }

  // Brings the drawn objects in line with the state.
  void Refresh() {
    bool bannerUp = false;
    float width = 320.f;
    for (auto& [id, b] : banners)
      if (b.created && b.visible && b.loaded) {
        bannerUp = true;
        // With several units up, the greatest id decides the width, because the map is walked in
        // id order.
        width = b.width;
      }
    if (!root && !bannerUp && showing.empty()) return;  // nothing to draw: make nothing
    // Past this point the panels may also need hiding, which is why an existing overlay is
    // processed even with nothing to draw.
    EnsureOverlay();
    if (GameObject* b = bannerObj) {
      if (auto* rt = dynamic_cast<RectTransform*>(b->transform())) rt->sizeDelta = {width, 50.f};
      if (b->activeSelf() != bannerUp) b->SetActive(bannerUp);
    }
    if (GameObject* i = interstitialObj) {
      const bool up = !showing.empty();
      if (i->activeSelf() != up) i->SetActive(up);
    }
  }

  // Placement and revenue keep their defaults; callers that need them fill them in on the returned
  // copy.
  AdInfo Info(const std::string& id) const {
    AdInfo a;
    a.adUnitId = id;
    a.networkName = kNetwork;
    return a;
  }

  void StartBannerLoad(const std::string& id) {
    std::weak_ptr<State> weak = owner->s_;
    PostToMainThreadAfter(settings.loadLatencySeconds, [weak, id] {
      auto s = weak.lock();
      if (!s) return;
      // The unit is looked up again by id when the task runs, so the task holds no reference
      // across the delay.
      auto it = s->banners.find(id);
      if (it == s->banners.end() || !it->second.created) return;
      // Any rate above zero fills a banner; the Fills pattern and its counter apply to
      // interstitials only.
      if (s->settings.fillRate > 0.f) {
        it->second.loaded = true;
        s->Refresh();
        s->owner->OnBannerLoaded(id, s->Info(id));
        // Visibility is read after OnBannerLoaded has been raised. A unit shown by then gets one
        // revenue event for this load, a hidden one gets none.
        if (it->second.visible) {
          AdInfo paid = s->Info(id);
          paid.revenue = 0.0005;
          s->owner->OnBannerRevenuePaid(id, paid);
        }
      } else {
        s->owner->OnBannerLoadFailed(id, ErrorInfo{204, "no fill"});
        s->StartBannerLoad(id);  // banners keep trying, as a refreshing banner does
      }
    });
  }

  // Starts a load that is answered after the latency. A unit already Loading or Ready ignores the
  // call, so a repeat neither starts a second timer nor uses up a number in the Fills sequence.
  void StartInterstitialLoad(const std::string& id) {
    InterstitialState& st = interstitials[id];
    if (st.phase == InterstitialState::Loading || st.phase == InterstitialState::Ready) return;
    st.phase = InterstitialState::Loading;
    std::weak_ptr<State> weak = owner->s_;
    PostToMainThreadAfter(settings.loadLatencySeconds, [weak, id] {
      auto s = weak.lock();
      if (!s) return;
      InterstitialState& st = s->interstitials[id];
      if (st.phase != InterstitialState::Loading) return;
      // The number is shared by all ad units and rises for misses as well as fills, so
      // failFirstLoads counts across units.
      const bool fills = s->Fills(s->loads++);
      if (fills) {
        // The phase changes before the signal is raised, so a handler finds IsInterstitialReady
        // true and can show the ad at once. On a miss, Idle likewise lets a handler ask for the
        // next load.
        st.phase = InterstitialState::Ready;
        s->owner->OnInterstitialLoaded(id, s->Info(id));
      } else {
        st.phase = InterstitialState::Idle;
        s->owner->OnInterstitialLoadFailed(id, ErrorInfo{204, "no fill"});
      }
    });
  }
};

DesktopAds::DesktopAds(AdSettings settings) : s_(std::make_shared<State>()) {
  s_->owner = this;
  s_->settings = std::move(settings);
}

// The overlay stays with the persistent scene (it may already be gone at exit); its controls hold
// only a weak link to this state and do nothing once it is gone.
DesktopAds::~DesktopAds() = default;

// Only the presence of a key is kept. It is read when initialisation ends, so a key set during the
// latency still counts.
void DesktopAds::SetSdkKey(const std::string& key) { s_->keySet = !key.empty(); }

// Ignored while running or after success. An end without a key leaves both flags false, so it can
// be called again once a key is set.
void DesktopAds::InitializeSdk() {
  if (s_->initialized || s_->initializing) return;
  EnsureMainThreadPump();
  s_->initializing = true;
  std::weak_ptr<State> weak = s_;
  PostToMainThreadAfter(s_->settings.initLatencySeconds, [weak] {
    auto s = weak.lock();
    if (!s) return;
    s->initializing = false;
    s->initialized = s->keySet;
    SdkConfiguration cfg;
    cfg.isSuccessfullyInitialized = s->initialized;
    cfg.countryCode = "ZZ";
    if (!s->initialized) Debug::LogWarning("ads: initialised without an SDK key; no ads will load");
    s->owner->OnSdkInitialized(cfg);
    // Without a key the queued loads stay in pendingLoads for a later, successful initialisation.
    if (s->initialized) {
      auto pending = std::move(s->pendingLoads);
      // An id that an OnSdkInitialized handler has already loaded is in Loading by now, and
      // StartInterstitialLoad skips it.
      for (const auto& id : pending) s->StartInterstitialLoad(id);
      for (auto& [id, b] : s->banners)
        if (b.created && !b.loaded) s->StartBannerLoad(id);
    }
  });
}

bool DesktopAds::IsInitialized() const { return s_->initialized; }
// The three privacy flags are stored for the accessors below and have no influence on which loads
// fill.
void DesktopAds::SetHasUserConsent(bool v) { s_->consent = v; }
void DesktopAds::SetIsAgeRestrictedUser(bool v) { s_->ageRestricted = v; }
void DesktopAds::SetDoNotSell(bool v) { s_->doNotSell = v; }

void DesktopAds::CreateBanner(const std::string& id, BannerPosition position) {
  if (id.empty()) return;
  EnsureMainThreadPump();
  BannerState& b = s_->banners[id];
  // Tests created rather than the presence of an entry, because the width and parameter setters
  // can add the entry first. A repeated create changes the position but starts no second load;
  // before initialisation ends, the load is left to InitializeSdk's task.
  const bool fresh = !b.created;
  b.created = true;
  b.position = position;
  if (fresh && s_->initialized) s_->StartBannerLoad(id);
}

void DesktopAds::SetBannerWidth(const std::string& id, float width) {
  // Written as a negated comparison so that NaN is rejected along with zero and negative widths.
  if (id.empty() || !(width > 0.f)) return;
  s_->banners[id].width = width;
  s_->Refresh();
}

void DesktopAds::SetBannerExtraParameter(const std::string& id, const std::string& key, const std::string& value) {
  if (!id.empty()) s_->banners[id].extras[key] = value;
}

void DesktopAds::SetBannerLocalExtraParameter(const std::string& id, const std::string& key, const Value& value) {
  if (!id.empty()) s_->banners[id].localExtras[key] = value;
}

void DesktopAds::ShowBanner(const std::string& id) {
  auto it = s_->banners.find(id);
  if (it == s_->banners.end() || !it->second.created) return;  // show before create: nothing
  // A unit shown before its load has landed is remembered as visible, and the load's own Refresh
  // then brings up the strip.
  it->second.visible = true;
  s_->Refresh();
}

void DesktopAds::HideBanner(const std::string& id) {
  auto it = s_->banners.find(id);
  if (it == s_->banners.end()) return;
  // The unit stays loaded, so a later ShowBanner draws it without a new load.
  it->second.visible = false;
  s_->Refresh();
}

void DesktopAds::LoadInterstitial(const std::string& id) {
  if (id.empty()) return;
  EnsureMainThreadPump();
  ++s_->requests;
  if (!s_->initialized) {
    // Asked before initialisation ended: remember it once; it starts when the SDK is up.
    auto& p = s_->pendingLoads;
    if (std::find(p.begin(), p.end(), id) == p.end()) p.push_back(id);
    // Adds the entry so that interstitial() finds the unit while its load is still queued.
    s_->interstitials[id];
    return;
  }
  s_->StartInterstitialLoad(id);
}

bool DesktopAds::IsInterstitialReady(const std::string& id) const {
  auto it = s_->interstitials.find(id);
  return it != s_->interstitials.end() && it->second.phase == InterstitialState::Ready;
}

void DesktopAds::ShowInterstitial(const std::string& id, const std::string& placement, const std::string&) {
  auto it = s_->interstitials.find(id);
  AdInfo info = s_->Info(id);
  info.placement = placement;
  // An ad already on screen blocks any other, even a Ready one; the refused unit keeps its phase
  // and can be shown later.
  if (it == s_->interstitials.end() || it->second.phase != InterstitialState::Ready || !s_->showing.empty()) {
    std::weak_ptr<State> weak = s_;
    PostToMainThread([weak, id, info] {
      if (auto s = weak.lock())
        s->owner->OnInterstitialDisplayFailed(id, ErrorInfo{-23, "no ad ready to show"}, info);
    });
    return;
  }
  it->second.phase = InterstitialState::Showing;
  s_->showing = id;
  // The first ad gets serial 1, closing it makes the counter 2, and the next ad gets 3. The first
  // ad's timer still holds 1, so it cannot close the later ad.
  const int serial = ++s_->showSerial;
  s_->Refresh();
  std::weak_ptr<State> weak = s_;
  PostToMainThread([weak, id, info] {
    if (auto s = weak.lock()) s->owner->OnInterstitialDisplayed(id, info);
  });
  // With zero or less no timer is started, and the ad stays until CloseInterstitial is called.
  if (s_->settings.autoCloseSeconds > 0.f)
    PostToMainThreadAfter(s_->settings.autoCloseSeconds, [weak, serial] {
      if (auto s = weak.lock())
        if (s->showSerial == serial) s->owner->CloseInterstitial();
    });
}

void DesktopAds::SetInterstitialLocalExtraParameter(const std::string& id, const std::string& key, const Value& value) {
  if (!id.empty()) s_->interstitials[id].localExtras[key] = value;
}

bool DesktopAds::IsTablet() const { return s_->settings.tablet; }

// Shared by the close control and the auto-close timer; with nothing showing it returns, so
// OnInterstitialHidden is raised once per close. The state is reset before that signal, so a
// handler can already load or show the next ad.
void DesktopAds::CloseInterstitial() {
  if (s_->showing.empty()) return;
  // A copy is needed because the id is used after showing is cleared.
  const std::string id = s_->showing;
  s_->showing.clear();
  ++s_->showSerial;
  s_->interstitials[id].phase = InterstitialState::Idle;
  s_->Refresh();
  OnInterstitialHidden(id, s_->Info(id));
}

// The pointer leads into the map itself. Adding other units does not move a std::map entry, and no
// entry is erased here, so it holds for as long as the service's state does.
const DesktopAds::BannerState* DesktopAds::banner(const std::string& id) const {
  auto it = s_->banners.find(id);
  return it == s_->banners.end() ? nullptr : &it->second;
}
const DesktopAds::InterstitialState* DesktopAds::interstitial(const std::string& id) const {
  auto it = s_->interstitials.find(id);
  return it == s_->interstitials.end() ? nullptr : &it->second;
}
int DesktopAds::loadRequests() const { return s_->requests; }
bool DesktopAds::hasUserConsent() const { return s_->consent; }
bool DesktopAds::ageRestricted() const { return s_->ageRestricted; }
bool DesktopAds::doNotSell() const { return s_->doNotSell; }
bool DesktopAds::interstitialOnScreen() const { return !s_->showing.empty(); }
// Answers from the state, not from the drawn objects, so it works before any overlay exists. The
// condition must stay the same as the one in Refresh.
bool DesktopAds::bannerOnScreen() const {
  for (auto& [id, b] : s_->banners)
    if (b.created && b.visible && b.loaded) return true;
  return false;
}

}  // namespace eng::services
