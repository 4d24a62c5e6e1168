#include "game/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Terrain.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UISystem.h"
#include "game/autopilot/AutopilotWinch.h"
#include "game/autopilot/NamedObject.h"
#include "game/common/Tags.h"
#include "game/flow/GameEngine.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/vehicle/TRK_MobileButtons.h"
#include "game/vehicle/TRK_UIController.h"
#include "game/vehicle/TRK_UISteeringWheelController.h"

using namespace eng;

namespace autopilot {
namespace {

// Tuning, in the truck's terms: km/h for speeds, metres for distances, game seconds for times.
constexpr float kCruise = 30.f;         // on straight, firm ground
constexpr float kBend = 13.f;           // through a right-angle bend
constexpr float kMud = 14.f;            // in mud
constexpr float kWheelbase = 4.35f;     // front axle to the middle of the two rear axles
constexpr float kStuckSpeed = 2.f;      // below this with the gas down counts as not moving...
constexpr float kStuckTime = 3.5f;      // ...for this long
constexpr float kBackOutTime = 2.5f;    // reversing out of a stuck spot
constexpr float kHotHeat = 430.f;       // park and cool above this heat...
constexpr float kCoolHeat = 120.f;      // ...until it is back under this
constexpr int kLeverPark = 0, kLeverReverse = 1, kLeverDrive = 3;

enum class Mode { Drive, BackOut, Cool };

// Points along a polyline by distance from its start.
struct Course {
  std::vector<Vec3> p;
  std::vector<float> s;  // distance of each point from the first
  float length() const { return s.empty() ? 0.f : s.back(); }
  void Set(const std::vector<Vec3>& pts) {
    p = pts;
    s.assign(p.size(), 0.f);
    for (size_t i = 1; i < p.size(); ++i) s[i] = s[i - 1] + Vec3::Distance(p[i - 1], p[i]);
  }
  // Past the ends the first and last segments go on straight.
  Vec3 At(float d) const {
    if (p.size() < 2) return p.empty() ? Vec3{} : p[0];
    size_t i = 1;
    while (i + 1 < p.size() && s[i] < d) ++i;
    float segLen = std::max(1e-3f, s[i] - s[i - 1]);
    float t = (d - s[i - 1]) / segLen;
    return p[i - 1] + (p[i] - p[i - 1]) * t;
  }
  Vec3 DirAt(float d) const {
    Vec3 a = At(d - 1.f), b = At(d + 1.f);
    Vec3 v{b.x - a.x, 0, b.z - a.z};
    return v.normalized();
  }
  // Distance along the course of the point nearest to pos, searching segments from `from` on.
  float Project(Vec3 pos, float near, float window) const {
    float best = near, bestD = 1e30f;
    for (size_t i = 1; i < p.size(); ++i) {
      if (s[i] < near - window || s[i - 1] > near + window) continue;
      Vec3 a = p[i - 1], b = p[i];
      Vec3 ab{b.x - a.x, 0, b.z - a.z}, ap{pos.x - a.x, 0, pos.z - a.z};
      float L2 = Vec3::Dot(ab, ab);
      float t = L2 > 0 ? Mathf::Clamp01(Vec3::Dot(ap, ab) / L2) : 0.f;
      Vec3 q{a.x + ab.x * t, 0, a.z + ab.z * t};
      float d = (Vec3{pos.x, 0, pos.z} - q).magnitude();
      if (d < bestD) {
        bestD = d;
        best = s[i - 1] + (s[i] - s[i - 1]) * t;
      }
    }
    return best;
  }
};

// Signed angle in degrees from a to b about +Y, both flat (positive: b is to the right of a).
float YawBetween(Vec3 a, Vec3 b) {
  float ang = std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z);
  return -ang * Mathf::Rad2Deg;
}

class AutopilotSystem : public System {
 public:
  int order() const override { return -10; }  // before the input system eases the axes

  void BeginFrame() override {
    if (!enabled) return;
    TRK_CarControllerV3* car = FindCar();
    Course* course = car ? FindCourse() : nullptr;
    if (!car || !course || Time::timeScale <= 0.f) {
      Release();
      status = car ? (Time::timeScale <= 0.f ? "paused" : "no course") : "no truck";
      driveLine.reset();
      return;
    }
    Drive(*car, *course);
  }

  void SceneLoaded(Scene&) override {
    stageKey = -1;
    winch.Reset();
    Release();
  }

  void Disable() {
    winch.Reset();
    Release();
    // Switched on again later, it starts the course afresh (the engine may have been reset and
    // the same stage loaded again, which SceneLoaded would not see while off).
    stageKey = -1;
    enabled = false;
    status.clear();
    driveLine.reset();
  }

  // What the autopilot is doing, in words (Status).
  std::string Describe() const {
    if (!driveLine) return status;
    const DriveLine& d = *driveLine;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s %.0f/%.0f m, %.1f km/h (want %.0f), steer %.2f, gas %.2f, brake %.2f", d.mode,
                  d.progress, d.length, d.speed, d.want, d.steer, d.gas, d.brake);
    return buf;
  }

  bool enabled = false;
  std::string status;
  // The last driving frame's figures: they are put in words only when asked, not every frame.
  struct DriveLine {
    const char* mode;
    float progress, length, speed, want, steer, gas, brake;
  };
  std::optional<DriveLine> driveLine;

 private:
  // What the autopilot looks at every frame, found once per level.
  NamedObject player_{game::tags::Player, NamedObject::By::Tag};
  NamedObject canvas_{game::names::Canvas};
  NamedObject lever_{"GearLever"};
  NamedObject selector_{"TorqShift"};
  NamedObject driveTutorial_{"tutotorqanlat"};

  TRK_CarControllerV3* FindCar() {
    GameObject* p = player_.Get();
    return p ? p->GetComponent<TRK_CarControllerV3>() : nullptr;
  }

  Course* FindCourse() {
    GameObject* canvas = canvas_.Get();
    GameEngine* ge = canvas ? canvas->GetComponent<GameEngine>() : nullptr;
    if (!ge || ge->Stage < 0 || ge->Stage >= int(ge->Stages.size()) || !ge->Stages[size_t(ge->Stage)]) return nullptr;
    GameObject* stage = ge->Stages[size_t(ge->Stage)].get();
    Transform* c = stage->transform()->Find("Course");
    LineRenderer* line = c ? c->gameObject()->GetComponent<LineRenderer>() : nullptr;
    if (!line || line->positions.size() < 2) return nullptr;
    int key = ge->Stage + 1000 * Engine::Get().activeScene().buildIndex();
    if (key != stageKey) {
      stageKey = key;
      std::vector<Vec3> pts = line->positions;
      if (!line->useWorldSpace)
        for (Vec3& v : pts) v = line->transform()->TransformPoint(v);
      course.Set(pts);
      // Nothing of the last course carries over: awdUntil is a distance along the old course,
      // and a run started again from the menu must drive exactly as the first one did.
      progress = 0.f;
      mode = Mode::Drive;
      modeTime = stuckTime = backSteer = awdUntil = 0.f;
      stuckCount = 0;
      winchForStuck = false;
      awdForTutorial = false;
      winch.Reset();
      Debug::Log("autopilot: stage ", ge->Stage, ", course of ", int(pts.size()), " points, ",
                 int(course.length()), " m");
    }
    return &course;
  }

  GameObject* LeverObject() {
    GameObject* g = lever_.Get();
    return g && g->GetComponent<Slider>() ? g : nullptr;
  }

  // The lever as the player moves it: a slide on the on-screen control.
  void MoveLever(int pos) {
    GameObject* lever = LeverObject();
    if (!lever) return;
    Slider* s = lever->GetComponent<Slider>();
    if (int(std::floor(float(s->value))) == pos) return;
    if (ui::Slide(lever, float(pos))) Debug::Log("autopilot: lever to ", pos);
  }

  int DriveNow() {
    GameObject* sel = selector_.Get();
    Slider* s = sel ? sel->GetComponent<Slider>() : nullptr;
    return s ? int(std::floor(float(s->value))) : 0;
  }

  void SelectDrive(int v) {
    GameObject* sel = selector_.Get();
    Slider* s = sel ? sel->GetComponent<Slider>() : nullptr;
    if (!s || int(std::floor(float(s->value))) == v) return;
    if (ui::Slide(sel, float(v))) Debug::Log("autopilot: drive selector to ", v == 1 ? "all wheels" : "rear wheels");
  }

  // A tutorial explains the drive selector and waits for the player to pick a drive.
  bool DriveSelectorAsked() {
    GameObject* e = driveTutorial_.Get();
    return e && e->activeInHierarchy();
  }

  bool InMud(Vec3 pos) const {
    Terrain* t = Terrain::activeTerrain();
    if (!t) return false;
    for (size_t i = 0; i < t->layers.size(); ++i)
      if (t->layers[i].name == "mud" && t->GetTextureWeight(pos, i) > 0.5f) return true;
    return false;
  }

  void Drive(TRK_CarControllerV3& car, const Course& c) {
    const float dt = Time::deltaTime;
    Transform* tr = car.transform();
    Vec3 pos = tr->position();
    Vec3 fwd = tr->forward();
    fwd.y = 0;
    fwd = fwd.normalized();
    const float v = car.speed;

    progress = c.Project(pos, progress, 25.f);
    const float lookahead = Mathf::Clamp(6.f + v * 0.25f, 7.f, 14.f);
    Vec3 target = c.At(progress + lookahead);

    // Pure pursuit: the arc through the target point, as a wheel angle.
    Vec3 d = target - pos;
    float lx = Vec3::Dot(d, tr->right()), lz = Vec3::Dot(d, fwd);
    float steerDeg;
    if (lz < 0.5f) {
      steerDeg = lx >= 0 ? 90.f : -90.f;  // target beside or behind: full lock toward it
    } else {
      float k = 2.f * lx / (lx * lx + lz * lz);
      steerDeg = std::atan(k * kWheelbase) * Mathf::Rad2Deg;
    }
    float maxSteer = std::max(1.f, car.steerAngle);
    float steer = Mathf::Clamp(steerDeg / maxSteer, -1.f, 1.f);

    // Speed: slower before bends (the turn of the course over the next 25 m) and in mud.
    float bend = std::fabs(YawBetween(c.DirAt(progress + 2.f), c.DirAt(progress + 25.f)));
    bool mud = InMud(pos) || InMud(c.At(progress + 10.f));
    float want = Mathf::Lerp(kCruise, kBend, bend / 90.f);
    if (mud) want = std::min(want, kMud);
    float offLine = (Vec3{pos.x, 0, pos.z} - Vec3{c.At(progress).x, 0, c.At(progress).z}).magnitude();
    if (offLine > 3.f) want = std::min(want, 12.f);

    float gas = 0.f, brake = 0.f;
    // Where a point lies against the course, for picking a tree to winch from.
    const CourseFrame frame = [&c, this](Vec3 p) {
      const float s = c.Project(p, progress, 40.f);
      const Vec3 q = c.At(s);
      return Vec2{s - progress, (Vec3{p.x, 0, p.z} - Vec3{q.x, 0, q.z}).magnitude()};
    };
    if (mode == Mode::Drive && !winch.Active() && WinchUse::Asked() && winch.Ready(progress) &&
        WinchUse::TreeInReach(frame))
      winch.Begin("the winch button asks", progress);
    if (winch.Active()) {
      MoveLever(kLeverDrive);
      bool steerFree = false;
      if (winch.Step(car, progress, frame, gas, brake, steerFree)) {
        if (!steerFree) steer = 0.f;
        status = winch.status();
        driveLine.reset();
        Apply(car, gas, brake, steer);
        return;
      }
      stuckTime = 0.f;
      if (winchForStuck && !winch.pulled()) {
        // No pull came of it: back out instead.
        mode = Mode::BackOut;
        modeTime = 0.f;
        backSteer = -steer;
      } else {
        stuckCount = 0;
      }
      winchForStuck = false;
      gas = brake = 0.f;
    }
    switch (mode) {
      case Mode::Drive: {
        MoveLever(kLeverDrive);
        if (car.EngineHeat > kHotHeat) {
          mode = Mode::Cool;
          Debug::Log("autopilot: engine hot (", int(car.EngineHeat), "), parking to cool");
          break;
        }
        if (v < want - 2.f) gas = Mathf::Clamp01((want - v) / 6.f + 0.35f);
        else if (v > want + 4.f) brake = Mathf::Clamp01((v - want - 4.f) / 10.f + 0.1f);
        else gas = 0.25f;
        // Bogged down: all wheels first, then back out and try again.
        if (gas > 0.3f && v < kStuckSpeed && car.engineRunning && !car.changingGear) stuckTime += dt;
        else stuckTime = std::max(0.f, stuckTime - dt);
        if (stuckTime > kStuckTime) {
          stuckTime = 0.f;
          ++stuckCount;
          SelectDrive(1);
          awdUntil = progress + 40.f;
          if (stuckCount >= 2 && WinchUse::Available() && winch.Ready(progress) && WinchUse::TreeInReach(frame)) {
            winch.Begin("stuck", progress);
            winchForStuck = true;
          } else if (stuckCount >= 2) {
            mode = Mode::BackOut;
            modeTime = 0.f;
            backSteer = -steer;
            Debug::Log("autopilot: stuck at ", int(progress), " m, backing out");
          } else {
            Debug::Log("autopilot: stuck at ", int(progress), " m, all wheels");
          }
        }
        if (DriveSelectorAsked()) {
          // As the tutorial asks: try all wheels for a stretch, then back to the rear ones.
          SelectDrive(DriveNow() == 1 ? 0 : 1);
          awdUntil = std::max(awdUntil, progress + 25.f);
          awdForTutorial = true;
        }
        if (mud) {
          SelectDrive(1);
          awdUntil = std::max(awdUntil, progress + 15.f);
        } else if (progress > awdUntil && (car.EngineHeat > 250.f || awdForTutorial)) {
          SelectDrive(0);  // all-wheel drive heats four times faster: off again on firm ground
          awdForTutorial = false;
        }
        break;
      }
      case Mode::BackOut:
        modeTime += dt;
        MoveLever(kLeverReverse);
        if (car.reversele && !car.changingGear && modeTime > 0.5f) gas = 0.8f;
        steer = backSteer;
        if (modeTime > kBackOutTime + 0.5f) {
          mode = Mode::Drive;
          stuckCount = 0;
          brake = 1.f;
        }
        break;
      case Mode::Cool:
        if (v > 1.f) brake = 1.f;
        else MoveLever(kLeverPark);
        steer = 0.f;
        if (car.EngineHeat < kCoolHeat) {
          mode = Mode::Drive;
          Debug::Log("autopilot: engine cool again");
        }
        break;
    }

    driveLine = DriveLine{mode == Mode::Drive ? "driving" : mode == Mode::BackOut ? "backing out" : "cooling",
                          progress, c.length(), v, want, steer, gas, brake};
    Apply(car, gas, brake, steer);
  }

  // The pedals and the steering, through whichever controls the truck listens to.
  void Apply(TRK_CarControllerV3& car, float gas, float brake, float steer) {
    if (car.Settings().controllerType != ControllerType::Mobile) {
      Input::InjectAxis("Vertical", gas > 0.f ? gas : -brake);
      Input::InjectAxis("Horizontal", steer);
      return;
    }
    TRK_MobileButtons* mb = FindObjectOfType<TRK_MobileButtons>();
    if (!mb) return;
    // Pedals ramp while held, so holding one for part of the time gives part of its force.
    Hold(mb->gasButton.get(), gas > 0.5f || (gas > 0.05f && Time::frameCount % 2 == 0), 1, gasHeld);
    Hold(mb->brakeButton.get(), brake > 0.3f, 2, brakeHeld);
    if (car.Settings().useSteeringWheelForSteering && mb->steeringWheel) {
      TurnWheel(mb->steeringWheel.get(), steer);
    } else {
      Hold(mb->leftButton.get(), steer < -0.15f, 3, leftHeld);
      Hold(mb->rightButton.get(), steer > 0.15f, 4, rightHeld);
    }
  }

  static void Hold(TRK_UIController* b, bool down, int finger, bool& held) {
    if (!b) return;
    if (down && !held) held = ui::PointerDown(b->gameObject(), {}, finger);
    else if (!down && held) {
      ui::PointerUp(b->gameObject(), finger);
      held = false;
    }
  }

  // Half the on-screen width of a UI element, in pixels (0 when it is not on screen).
  static float ScreenRadius(GameObject* go) {
    auto* rt = eng::detail::ComponentAs<RectTransform>(go->transform());
    if (!rt) return 0.f;
    Vec3 c[4];
    rt->GetWorldCorners(c);
    Vec2 a, b;
    if (!UISystem::WorldToScreen(rt->canvas(), c[0], a) || !UISystem::WorldToScreen(rt->canvas(), c[2], b))
      return 0.f;
    return 0.5f * std::fabs(b.x - a.x);
  }

  // A finger on the rim of the on-screen wheel, moved round to the wanted turn. The wheel turns by
  // the change of the finger's angle from straight up, so one grab reaches up to half a turn.
  void TurnWheel(TRK_UISteeringWheelController* w, float steer) {
    // 90 px from the centre, or within the rim where the wheel is drawn smaller than that (a small
    // window: a finger past the rim would land on the camera's drag area instead).
    const float R = std::min(90.f, 0.75f * ScreenRadius(w->gameObject()));
    float wantDeg = Mathf::Clamp(steer, -0.62f, 0.62f) * w->steeringWheelMaximumsteerAngle;
    if (!wheelHeld) {
      if (std::fabs(steer) < 0.03f) return;
      if (!ui::PointerDown(w->gameObject(), {0, R}, 5)) return;
      wheelHeld = true;
      fingerDeg = 0.f;
      wheelStart = w->steeringWheelAngle;
    }
    float targetFinger = Mathf::Clamp(wantDeg - wheelStart, -170.f, 170.f);
    float step = Mathf::Clamp(targetFinger - fingerDeg, -12.f, 12.f);
    if (std::fabs(step) > 0.01f) {
      float a0 = fingerDeg * Mathf::Deg2Rad, a1 = (fingerDeg + step) * Mathf::Deg2Rad;
      Vec2 delta{R * (std::sin(a1) - std::sin(a0)), R * (std::cos(a1) - std::cos(a0))};
      ui::Drag(w->gameObject(), delta, 5);
      fingerDeg += step;
    }
    // Let go near the centre so the wheel springs back by itself.
    if (std::fabs(steer) < 0.03f && std::fabs(w->steeringWheelAngle) < 20.f) {
      ui::PointerUp(w->gameObject(), 5);
      wheelHeld = false;
    }
  }

  void Release() {
    Input::InjectAxis("Vertical", 0.f);
    Input::InjectAxis("Horizontal", 0.f);
    if (gasHeld || brakeHeld || leftHeld || rightHeld || wheelHeld) {
      if (TRK_MobileButtons* mb = FindObjectOfType<TRK_MobileButtons>()) {
        if (gasHeld && mb->gasButton) ui::PointerUp(mb->gasButton->gameObject(), 1);
        if (brakeHeld && mb->brakeButton) ui::PointerUp(mb->brakeButton->gameObject(), 2);
        if (leftHeld && mb->leftButton) ui::PointerUp(mb->leftButton->gameObject(), 3);
        if (rightHeld && mb->rightButton) ui::PointerUp(mb->rightButton->gameObject(), 4);
        if (wheelHeld && mb->steeringWheel) ui::PointerUp(mb->steeringWheel->gameObject(), 5);
      }
    }
    gasHeld = brakeHeld = leftHeld = rightHeld = wheelHeld = false;
  }

  Course course;
  int stageKey = -1;
  float progress = 0.f;
  Mode mode = Mode::Drive;
  float modeTime = 0.f, stuckTime = 0.f, backSteer = 0.f, awdUntil = 0.f;
  int stuckCount = 0;
  WinchUse winch;
  bool winchForStuck = false;  // the winch attempt stands in for backing out
  bool awdForTutorial = false; // all wheels picked because a tutorial asked, not for mud or heat
  bool gasHeld = false, brakeHeld = false, leftHeld = false, rightHeld = false, wheelHeld = false;
  float fingerDeg = 0.f, wheelStart = 0.f;
};

AutopilotSystem& Sys() {
  static AutopilotSystem s;
  return s;
}

}  // namespace

void SetEnabled(bool on) {
  AutopilotSystem& s = Sys();
  if (on) {
    Engine::Get().AddSystem(&s);
    if (!s.enabled) Debug::Log("autopilot: on");
    s.enabled = true;
  } else if (s.enabled) {
    s.Disable();
    Debug::Log("autopilot: off");
  }
}

bool Enabled() { return Sys().enabled; }

std::string Status() { return Sys().Describe(); }

}  // namespace autopilot
