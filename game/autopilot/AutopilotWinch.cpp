#include "game/autopilot/AutopilotWinch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIControl.h"
#include "game/autopilot/NamedObject.h"
#include "game/common/Tags.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/vehicle/buttondikkat.h"
#include "game/winch/Hooker.h"
#include "game/winch/Targetter.h"
#include "game/winch/TreeHookFinder.h"

using namespace eng;

namespace autopilot {
namespace {

// Reach, in metres from the hook point and degrees off its forward axis. The search marks trees
// under 25 m and 75 degrees, but a marker goes again past 20 m; a tree closer than 5 m is let go
// at once (the cable holds only beyond 3 m), and one far to the side pulls the truck off the road.
constexpr float kMinReach = 5.f, kMaxReach = 19.f, kMaxAngle = 65.f;
constexpr float kMinAhead = 3.f;      // along the course, in front of the truck
constexpr float kMaxAside = 12.f;     // from the course line
constexpr float kLetGoDistance = 7.f; // the tree this close: let go before the truck reaches it
constexpr float kLetGoAhead = 4.f;    // the truck this close to level with the tree
constexpr float kPullGas = 0.45f;

Transform* HookPoint() {
  static NamedObject hookPoint{game::tags::HookPoint, NamedObject::By::Tag};
  GameObject* h = hookPoint.Get();
  return h ? h->transform() : nullptr;
}

GameObject* WinchButton() {
  static NamedObject button{"WinchSearch"};
  GameObject* b = button.Get();
  return b && b->activeInHierarchy() && b->GetComponent<Button>() ? b : nullptr;
}

NamedObject& Canvas() {
  static NamedObject canvas{game::names::Canvas};
  return canvas;
}

Hooker* Winch() {
  GameObject* c = Canvas().Get();
  return c ? c->GetComponent<Hooker>() : nullptr;
}

TreeHookFinder* Finder() {
  GameObject* c = Canvas().Get();
  return c ? c->GetComponent<TreeHookFinder>() : nullptr;
}

// How good an anchor a tree is, or a negative number when it is none: trees far ahead along the
// course and near its line make the longest useful pull.
float Score(Vec3 tree, Transform* hook, const CourseFrame& frame) {
  const Vec3 v = tree - hook->position();
  const float d = v.magnitude();
  if (d < kMinReach || d > kMaxReach || Vec3::Angle(hook->forward(), v) > kMaxAngle) return -1.f;
  const Vec2 f = frame(tree);
  if (f.x < kMinAhead || std::fabs(f.y) > kMaxAside) return -1.f;
  return std::max(0.01f, f.x - 1.5f * std::fabs(f.y) + 20.f);
}

}  // namespace

bool WinchUse::Available() {
  GameObject* b = WinchButton();
  return b && b->GetComponent<Button>()->interactable;
}

bool WinchUse::Asked() {
  GameObject* b = WinchButton();
  return b && b->GetComponent<buttondikkat>() && Available();
}

bool WinchUse::TreeInReach(const CourseFrame& frame) {
  Transform* hook = HookPoint();
  if (!hook) return false;
  for (GameObject* t : GameObject::FindGameObjectsWithTag(game::tags::Tree))
    if (t->activeInHierarchy() && Score(t->transform()->position(), hook, frame) > 0.f) return true;
  return false;
}

void WinchUse::Begin(const char* why, float progress) {
  Debug::Log("autopilot: winch (", why, ") at ", int(progress), " m");
  pulled_ = false;
  To(Phase::Stop);
}

void WinchUse::To(Phase p) {
  phase_ = p;
  phaseTime_ = 0.f;
}

bool WinchUse::Ready(float progress) const { return progress >= restUntil_ || Time::time >= restUntilTime_; }

void WinchUse::End(const char* how, float progress, float restMetres, float restSeconds) {
  Debug::Log("autopilot: winch ", how, " at ", int(progress), " m");
  restUntil_ = progress + restMetres;
  restUntilTime_ = Time::time + restSeconds;
  phase_ = Phase::Idle;
  status_.clear();
}

void WinchUse::Reset() {
  phase_ = Phase::Idle;
  restUntil_ = -1e9f;
  restUntilTime_ = 0.0;
  pulled_ = false;
  status_.clear();
}

bool WinchUse::Step(TRK_CarControllerV3& car, float progress, const CourseFrame& frame, float& gas, float& brake,
                    bool& steerFree) {
  phaseTime_ += Time::deltaTime;
  gas = 0.f;
  brake = 1.f;
  steerFree = false;
  Hooker* winch = Winch();
  TreeHookFinder* finder = Finder();
  Transform* hook = HookPoint();
  if (!winch || !finder || !hook) {
    End("is not in this scene", progress, 1e9f, 1e9f);
    return false;
  }
  switch (phase_) {
    case Phase::Idle:
      return false;

    case Phase::Stop:
      status_ = "winch: stopping";
      if (std::fabs(car.speed) > 1.5f && phaseTime_ < 4.f) return true;
      if (!Available() || !ui::Tap(WinchButton())) {
        End("button cannot be pressed", progress, 30.f, 20.f);
        return false;
      }
      To(Phase::Search);
      return true;

    case Phase::Search: {
      status_ = "winch: searching";
      // The markers take a frame to find their trees on screen, and the camera its search view.
      if (phaseTime_ < 0.5f) return true;
      if (!finder->Searching) {
        End("search did not open", progress, 30.f, 20.f);
        return false;
      }
      struct Pick {
        GameObject* marker;
        Vec3 tree;
        float score;
      };
      std::vector<Pick> picks;
      if (Transform* points = finder->TreePoints.get())
        for (int i = 0; i < points->childCount(); ++i) {
          GameObject* m = points->GetChild(i)->gameObject();
          Targetter* t = m->GetComponent<Targetter>();
          if (!m->activeInHierarchy() || !t || !t->WorldObject) continue;
          const Vec3 p = t->WorldObject->transform()->position();
          if (float s = Score(p, hook, frame); s > 0.f) picks.push_back({m, p, s});
        }
      std::sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) { return a.score > b.score; });
      for (const Pick& p : picks) {
        if (!ui::Tap(p.marker)) continue;  // off screen or under another control: the next one
        tree_ = p.tree;
        To(Phase::Hook);
        return true;
      }
      // Nothing to hook: close the search again.
      if (finder->Searching) ui::Tap(WinchButton());
      End("found no tree ahead to hook", progress, 25.f, 20.f);
      return false;
    }

    case Phase::Hook:
      status_ = "winch: hooking";
      if (winch->Connected) {
        To(Phase::Power);
        return true;
      }
      if (phaseTime_ > 2.f) {
        End("cable did not hold", progress, 25.f, 20.f);
        return false;
      }
      return true;

    case Phase::Power: {
      status_ = "winch: power";
      GameObject* power = winch->Power ? winch->Power->gameObject() : nullptr;
      // The power slider shows once the cable holds (the winch's next frame).
      if (power && power->activeInHierarchy() && ui::Slide(power, 1.f)) {
        pulled_ = true;
        pullStart_ = bestProgress_ = progress;
        sinceGain_ = 0.f;
        To(Phase::Pull);
        return true;
      }
      if (phaseTime_ > 1.5f) {
        if (winch->Connected) ui::Tap(WinchButton());
        End("power slider cannot be moved", progress, 30.f, 20.f);
        return false;
      }
      return true;
    }

    case Phase::Pull: {
      brake = 0.f;
      gas = kPullGas;
      steerFree = true;
      if (!winch->Connected) {
        End("cable let go by itself", progress, 4.f, 5.f);
        return false;
      }
      if (progress > bestProgress_ + 0.5f) {
        bestProgress_ = progress;
        sinceGain_ = 0.f;
      } else {
        sinceGain_ += Time::deltaTime;
      }
      const float dist = (tree_ - hook->position()).magnitude();
      const float ahead = frame(tree_).x;
      const char* why = dist < kLetGoDistance ? "tree close"
                        : ahead < kLetGoAhead ? "level with the tree"
                        : sinceGain_ > 3.f    ? "pull stopped gaining"
                        : phaseTime_ > 15.f   ? "pulled long enough"
                                              : nullptr;
      char buf[96];
      std::snprintf(buf, sizeof buf, "winch: pulling, tree %.0f m ahead, %.1f m pulled", ahead,
                    progress - pullStart_);
      status_ = buf;
      if (!why) return true;
      ui::Tap(WinchButton());  // hooked, the button only lets the cable go
      Debug::Log("autopilot: winch let go (", why, ") after ", int(progress - pullStart_), " m");
      if (progress - pullStart_ < 1.f) {
        // The tree pulls sideways more than ahead (too close or too far aside): no use again here.
        pulled_ = false;
        End("gained nothing", progress, 20.f, 20.f);
        return false;
      }
      // A short rest: stuck again a little further on, the truck winches again from the next tree.
      End("done", progress, 4.f, 5.f);
      return false;
    }
  }
  return false;
}

}  // namespace autopilot
