/*
 * Runs the truck: it turns pedals, lever and wheel speeds into engine speed, gear tables, sounds,
 * crash effects and the roll-over failure. Awake collects the body and wheels and builds the
 * tables and sounds that the loops rely on; Start then links the truck to the scene and the stored
 * preferences. Update handles inputs, sounds and the roll-over check, while FixedUpdate handles
 * the engine, gearbox and limiter. The two loops meet in shared fields: fuelInput, changingGear
 * and cutGas gate the pedal, and other code reads it through _gasInput.
 */
#include "game/vehicle/TRK_CarControllerV3.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "game/common/Tags.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/vehicle/StageCalls.h"
#include "game/vehicle/TRK_Camera.h"
#include "game/vehicle/TRK_Chassis.h"
#include "game/common/TRK_CreateAudioSource.h"

using namespace eng;

// Shared by all trucks, with the truck itself as the argument. Both OnEnable and Start raise these
// signals, so a listener has to accept the same truck more than once.
Signal<TRK_CarControllerV3*> TRK_CarControllerV3::OnTRKPlayerSpawned;
Signal<TRK_CarControllerV3*> TRK_CarControllerV3::OnTRKAISpawned;

TRK_Settings& TRK_CarControllerV3::Settings() {
  // Looked up once and then kept in the member, so calling this every frame and every physics step
  // costs only a test.
  if (!TRKSettingsInstance) TRKSettingsInstance = TRK_Settings::Instance();
  return *TRKSettingsInstance;
}

// ---- effective inputs --------------------------------------------------------------------------

float TRK_CarControllerV3::_gasInput() const {
  // No gas with the engine stopped or starting, during a gear change or while the limiter cuts.
  // Reverse does not swap gas and brake: the gear knob sets `direction`.
  if (fuelInput <= 0.25f || changingGear || cutGas) return 0.f;
  // gasInput itself keeps the real pedal position. A stopped engine (fuelInput 0), a gear change
  // or a limiter cut reads as a released pedal here, and the true value is back as soon as the
  // gate opens.
  return Mathf::Clamp01(gasInput);
}

float TRK_CarControllerV3::_brakeInput() const {
  // Reads the stored reference directly, and it may still be null; then only the clamp below
  // applies.
  const TRK_Settings* s = TRKSettingsInstance.get();
  if (s && s->useAutomaticGear && !semiAutomaticGear && cutGas) return 0.f;
  return Mathf::Clamp01(brakeInput);
}

float TRK_CarControllerV3::_boostInput() const {
  // Boost needs more than 5 units in the bottle and at least half gas. Otherwise the result is 1,
  // the neutral factor, which is why NOS tests for a value above 1 to see whether boost is in use.
  if (useNOS && NoS > 5.f && _gasInput() >= 0.5f) return boostInput;
  return 1.f;
}

// ---- set-up ------------------------------------------------------------------------------------

void TRK_CarControllerV3::Awake() {
  // Settings come first because the physics step and the spin limit are taken from them. The
  // wheels, tables and sound sources have to exist before StartEngine may be called further down.
  TRK_Settings& s = Settings();
  // The physics step.
  if (s.overrideFixedTimeStep && s.fixedTimeStep > 0.f) Time::fixedDeltaTime = s.fixedTimeStep;
  // The body.
  rigid = GetComponent<Rigidbody>();
  if (rigid) rigid->maxAngularVelocity = s.maxAngularVelocity;
  else Debug::LogError(name(), " has no rigid body; the truck cannot drive");
  // Every wheel under the truck.
  allWheelColliders.clear();
  // The list was emptied just before, so running this again cannot enter a wheel twice.
  for (TRK_WheelCollider* w : GetComponentsInChildren<TRK_WheelCollider>(true)) allWheelColliders.emplace_back(w);
  // Each wheel gets its visible model.
  auto give = [](const Ref<TRK_WheelCollider>& w, const Ref<Transform>& model) {
    // An empty wheel slot is skipped, so a truck may leave some of the four main positions
    // unassigned.
    if (w) w->wheelModel = model;
  };
  give(FrontLeftWheelCollider, FrontLeftWheelTransform);
  give(FrontRightWheelCollider, FrontRightWheelTransform);
  give(RearLeftWheelCollider, RearLeftWheelTransform);
  give(RearRightWheelCollider, RearRightWheelTransform);
  // Wheels and models are paired by index. With three colliders and two models, the third collider
  // keeps whatever model it already had.
  for (size_t i = 0; i < ExtraRearWheelsCollider.size(); ++i)
    if (i < ExtraRearWheelsTransform.size()) give(ExtraRearWheelsCollider[i], ExtraRearWheelsTransform[i]);
  // The steering angle to come back to.
  orgSteerAngle = steerAngle;
  // Holder of the collision sparks of the (disabled) damage extra.
  GameObject* sparks = GameObject::Create("All Contact Particles", gameObject()->scene());
  // As children of the truck, the sparks move and disappear with it.
  sparks->transform()->SetParent(transform(), false);
  // Torque curves and the engine sounds.
  TorqueCurve();
  SoundSetup();
  if (useDamage) {
    // Stock damage set-up: remember the undamaged vertices of every deformable mesh.
    originalMeshData.clear();
    // An empty filter still adds an entry with no vertices, so entry i of originalMeshData keeps
    // belonging to filter i.
    for (auto& mf : deformableMeshFilters)
      originalMeshData.push_back({mf && mf->mesh ? mf->mesh->vertices() : std::vector<Vec3>{}});
  }
  // The engine starts at once when the settings say so or for a driver other than the player.
  if (s.runEngineAtAwake || AIController) StartEngine();
  // The visual chassis lean.
  if (chassis && !chassis->GetComponent<TRK_Chassis>()) chassis->AddComponent<TRK_Chassis>();
  // The driving behaviour preset.
  ApplyBehaviorPreset();
}

// Does the part of the set-up that depends on other objects and on stored preferences. It relies
// on Awake for the body. Each scene lookup may find nothing, in which case the reference keeps its
// earlier value and the truck still starts.
void TRK_CarControllerV3::Start() {
  // Tell whoever listens that a truck is there.
  if (AIController) OnTRKAISpawned(this);
  else OnTRKPlayerSpawned(this);
  // The driver figure's inverse-kinematics component.
  if (GameObject* d = GameObject::FindWithTag(game::tags::Driver)) Driver = d->GetComponentByTypeName("IKControl");
  // The stored steering method.
  SteerMethod(PlayerPrefs::GetInt("Steer"));
  // The passenger's low-detail model (only if it is active now).
  if (GameObject* k = GameObject::Find("Kivro_Decimated")) brn = k;
  // The stored quality level.
  Qualiter(PlayerPrefs::GetInt("Qlty"));
  // Centre of mass from the marker, in the truck's local space.
  if (rigid && COM) rigid->SetCenterOfMass(transform()->InverseTransformPoint(COM->position()));
  // Mesh damage never runs in the game.
  useDamage = false;
  // Parked cooling rate, heat units per second.
  coolercount = 40.f;
}

void TRK_CarControllerV3::OnEnable() {
  if (AIController) OnTRKAISpawned(this);
  else OnTRKPlayerSpawned(this);
  currentGear = 0;
  // A truck switched off in the middle of a gear change must not come back with this flag set:
  // _gasInput would return 0 for as long as it stayed true.
  changingGear = false;
}

void TRK_CarControllerV3::OnDisable() {
  // A truck that is not under control keeps the camera as its child.
  if (!canControl) return;
  // The package camera rides along as a child; leave it in the world when the truck goes.
  for (Transform* ch : transform()->children())
    if (TRK_Camera* cam = ch->gameObject()->GetComponent<TRK_Camera>()) {
      cam->transform()->SetParent(nullptr);
      // Detaching the camera changes the child list being walked, so the loop has to end here and
      // must not take another step.
      break;
    }
}

// ---- loops -------------------------------------------------------------------------------------

void TRK_CarControllerV3::Update() {
  // The order matters: the inputs are settled before the sounds, the steering and the launch
  // measure, so those steps work with this frame's pedals and not with the last frame's.
  const TRK_Settings& s = Settings();
  HeatWarning();                                               // 1
  if (!reversele && !s.useAutomaticGear && currentGear != 0)   // 2 held in first (all-wheel mode)
    currentGear = 0;
  // For an AI driver the input fields are left alone, so values written by its controller survive
  // this step.
  if (!AIController) {                                         // 3
    if (canControl) {
      Inputs();
    } else {
      // Without control the truck is held: no gas, no foot brake, handbrake fully on. boostInput
      // rests at 1 because it is a factor, and 0 would not be neutral.
      gasInput = 0.f;
      brakeInput = 0.f;
      handbrakeInput = 1.f;
      boostInput = 1.f;
    }
  }
  Sounds();                                                    // 4
  ResetCar();                                                  // 5
  // Mesh damage would repair/deform here; it is switched off at start.
  OtherVisuals();                                              // 7
  indicatorTimer += Time::deltaTime;                           // 8
  SteeringSmoothing();                                         // 9
  LaunchMeasure(Time::deltaTime);                              // 10
}

void TRK_CarControllerV3::LaunchMeasure(float dt) {
  // The measure rises with the pedal and falls by 1 per second once the pedal is under a tenth.
  // Full gas takes one second from 0 to 1, half gas takes two.
  if (_gasInput() >= 0.1f) launched += _gasInput() * dt;
  else launched -= dt;
  launched = Mathf::Clamp01(launched);
}

void TRK_CarControllerV3::FixedUpdate() {
  // TorqueCurve runs first because Engine reads the gear top speeds it fills in. RevLimiter comes
  // after Engine so that it judges this step's engineRPM; a cut it makes reaches Engine through
  // _gasInput in the next step.
  TorqueCurve();        // 1
  Engine();             // 2
  if (canControl) {     // 3
    GearBox();
    Clutch();
  }
  AntiRollBars();       // 4
  DriftVariables();
  RevLimiter();         // 5
  Turbo();              // 6 (stock extras, off)
  NOS();
  if (steeringHelper) SteerHelper();  // 7
  if (tractionHelper) TractionHelper();
  if (ESP) ESPCheck(0.f, 0.f);
  // Drift preset: a yaw push while the rear bites.
  if (Settings().behaviorType == BehaviorType::Drift && rigid && RearLeftWheelCollider &&
      RearLeftWheelCollider->wheelCollider() && RearLeftWheelCollider->wheelCollider()->isGrounded())
    rigid->AddRelativeTorque(Vec3{0.f, steerInput * _gasInput(), 0.f}, ForceMode::Acceleration);
}

// ---- engine ------------------------------------------------------------------------------------

void TRK_CarControllerV3::Engine() {
  // Works out heat, road speed, the steering limit and the engine speed, in that order.
  // rawEngineRPM is the simulated value, and engineRPM is the smoothed one that the limiter and
  // the sounds use.
  const float step = Time::fixedDeltaTime;
  HeatStep(step);  // 1

  // Body speed in km/h.
  Vec3 v = rigid ? rigid->velocity() : Vec3{};
  // The body's velocity is in metres per second: 10 m/s gives 36 km/h. Sideways and vertical
  // motion count too, as this is the length of the whole vector.
  speed = v.magnitude() * 3.6f;

  // The steering limit falls linearly from the designer angle to the high-speed angle.
  float f = highspeedsteerAngleAtspeed != 0.f ? Mathf::Clamp01(speed / highspeedsteerAngleAtspeed) : 1.f;
  // Starts from orgSteerAngle, saved in Awake, because steerAngle is overwritten here every step
  // and would otherwise shrink further each time. With 40 degrees by design and 10 at high speed,
  // half the reference speed gives 25. A reference speed of 0 gives the high-speed angle
  // throughout.
  steerAngle = orgSteerAngle + (highspeedsteerAngle - orgSteerAngle) * f;

  // At rest and untouched (engine units: m/s and rad/s).
  float angSpeed = rigid ? rigid->angularVelocity().magnitude() : 0.f;
  // All four conditions must hold, so a truck that stands still while its steering is being turned
  // does not count as sleeping.
  sleepingRigid = v.magnitude() < 0.01f && Mathf::Abs(steerInput) < 0.01f && Mathf::Abs(_gasInput()) < 0.01f &&
                  angSpeed < 0.01f;

  // Wheel part of the engine speed: the driven axle's speed measure against this gear's top.
  auto measure = [](const Ref<TRK_WheelCollider>& w) { return w ? w->wheelRPMToSpeed : 0.f; };
  // Front-wheel drive reads the front axle and any other type the rear one. This is the sum of two
  // wheels, and the factor 0.5 further down makes it an average. A missing wheel counts as 0.
  float W = _wheelTypeChoise == WheelType::FWD ? measure(FrontLeftWheelCollider) + measure(FrontRightWheelCollider)
                                               : measure(RearLeftWheelCollider) + measure(RearRightWheelCollider);
  float gearTop = 0.f;
  // The gear index is clamped to the table, so a gear beyond its end uses the last entry. An empty
  // table leaves gearTop at 0, which switches the wheel part off instead of dividing by zero.
  if (!maxSpeedForGear.empty())
    gearTop = maxSpeedForGear[size_t(std::clamp(currentGear, 0, int(maxSpeedForGear.size()) - 1))];
  // Example: both wheels at 22, a gear top of 44, direction 1 and a closed clutch (0) give 22 / 44
  // = 0.5. In reverse, direction -1 turns the negative wheel speed positive. Rolling against the
  // chosen direction goes below zero and is clamped to 0, and a fully open clutch (1) removes the
  // wheels' share.
  float K = gearTop > 0.f ? Mathf::Clamp01((1.f - clutchInput) * (W * float(direction) * 0.5f) / gearTop) : 0.f;

  // Closed clutch: the engine follows the wheels; open: the pedal; idleInput holds idle.
  float T = maxEngineRPM * 1.1f * Mathf::Clamp01(_gasInput() * clutchInput + idleInput + K);

  // Inertia-limited approach; a stopped engine drops to 0 at once.
  rawEngineRPM = Mathf::MoveTowards(rawEngineRPM, T, engineInertia * 100.f);
  // The ceiling of 110 % lies above the 105 % at which RevLimiter cuts; a ceiling below that mark
  // would keep the limiter from ever acting.
  rawEngineRPM = Mathf::Clamp(rawEngineRPM, 0.f, maxEngineRPM * 1.1f);
  // This is how a stopped engine reaches 0: KillEngine sets fuelInput to 0, while the 1 of a
  // running engine changes nothing.
  rawEngineRPM *= fuelInput;

  // Displayed speed: high revolutions are followed faster than low ones.
  float r = maxEngineRPM > 0.f ? Mathf::Clamp01(rawEngineRPM / maxEngineRPM) : 0.f;
  // The share of the gap closed per step grows from 5 to 50 times the step length. At a step of
  // 0.02 s that is 0.1 near standstill, 0.55 at half revolutions and 1 at the top.
  float s = 5.f * step + (50.f * step - 5.f * step) * r;
  // The clamp keeps a long physics step from carrying the displayed value past its target.
  engineRPM = engineRPM + (rawEngineRPM - engineRPM) * Mathf::Clamp01(s);
}

// Fills the speed tables on every call and rebuilds the torque curves only when their inputs
// changed. Engine depends on maxSpeedForGear from here, so this has to run before it, as both
// Awake and FixedUpdate arrange.
void TRK_CarControllerV3::TorqueCurve() {
  const int n = totalGears;
  // Speed tables sized to the gear count (allocates only when the count changed).
  if (n >= 1) {
    // Example with 4 gears, maxspeed 100 and a threshold of 0.8: the tops are 27.5, 55, 82.5 and
    // 110, and the up-shifts come at 20, 40 and 60. The last gear has nothing above it, so there
    // is one shift speed fewer, and a single gear has none.
    if (int(maxSpeedForGear.size()) != n) maxSpeedForGear.assign(size_t(n), 0.f);
    if (int(targetSpeedForGear.size()) != n - 1) targetSpeedForGear.assign(size_t(n - 1), 0.f);
    // Top speed of each gear.
    for (int j = 0; j < n; ++j) maxSpeedForGear[size_t(j)] = Mathf::Clamp01(float(j + 1) / n) * maxspeed * 1.1f;
    // Up-shift speeds.
    if (autoGenerateTargetSpeedsForChangingGear)
      for (int k = 0; k <= n - 2; ++k)
        targetSpeedForGear[size_t(k)] =
            Mathf::Clamp01(float(k + 1) / n) * maxspeed * Mathf::Clamp01(gearShiftingThreshold);
  }
  // Rebuild the curves only when the top speed or the threshold changed.
  if (!autoGenerateGearCurves) return;
  // Exact float comparison works because both stored values are plain copies taken during the last
  // rebuild; they differ only when someone has set a new value.
  if (maxspeed == orgMaxSpeed && gearShiftingThreshold == orgGearShiftingThreshold) return;
  // The count is corrected to 1 and the rebuild is left for the next call. The stored copies are
  // not updated here, so that call gets past the comparison above and builds the curve.
  if (n < 1) {
    Debug::LogError("You are trying to set your vehicle gear to 0 or below! Why you trying to do this???");
    totalGears = 1;
    return;
  }
  // Every curve begins with one key, because MoveKey(0, ...) below replaces an existing key and
  // needs one to be there.
  engineTorqueCurve.assign(size_t(n), AnimationCurve({Keyframe(0.f, 1.f)}));
  // First gear is a valid index whatever the new gear count is.
  currentGear = 0;
  for (int i = 0; i < n; ++i) {
    AnimationCurve& c = engineTorqueCurve[size_t(i)];
    if (i == 0) {
      // First gear: strong at low speed, nothing left at its top speed.
      float M = maxSpeedForGear[0];
      c.MoveKey(0, Keyframe(0.f, 2.f));
      // With a top speed of 27.5, the factor is 2 at rest, peaks at 2.5 at 5.5 km/h and reaches 0
      // at 27.5.
      c.AddKey(M / 5.f, 2.5f);
      c.AddKey(M, 0.f);
    } else {
      // Higher gears start weaker and fall to engine braking at twice their share of maxspeed.
      float a = Mathf::Clamp01(float(i) / n), b = Mathf::Clamp01(float(i + 1) / n);
      // Second gear of four with maxspeed 100 has a = 0.25 and b = 0.5. Its keys are 0.525 at
      // rest, 0.875 at 18.75 km/h, 0.05 at 62.5 and -3 at 100.
      c.MoveKey(0, Keyframe(0.f, 1.f - 0.95f * b));
      c.AddKey(a * maxspeed * 0.75f, 1.f - 0.5f * a);
      c.AddKey(b * maxspeed * 1.25f, 0.05f);
      c.AddKey(b * maxspeed * 2.f, -3.f);
    }
    // Recording the inputs is what keeps the next physics steps from rebuilding the curves and
    // putting the truck back into first gear.
    orgMaxSpeed = maxspeed;
    orgGearShiftingThreshold = gearShiftingThreshold;
  }
}

// Sets cutGas, which makes _gasInput return 0. With maxEngineRPM at 6000 it cuts from 6300 and
// releases below 6000; in between the last state holds, so the gas does not flicker on and off
// around a single limit.
void TRK_CarControllerV3::RevLimiter() {
  // Hysteresis: cut at 105 % of the top revolutions, release below 100 %.
  if (useRevLimiter && engineRPM >= maxEngineRPM * 1.05f) cutGas = true;
  else if (engineRPM < maxEngineRPM) cutGas = false;
}

// ---- engine start and stop ---------------------------------------------------------------------

void TRK_CarControllerV3::KillEngine() {
  // The flag drives the sounds and the start-stop toggle, while fuelInput does the actual
  // stopping: at 0 it blocks the gas and zeroes the raw engine speed in the next Engine step.
  engineRunning = false;
  fuelInput = 0.f;
}

// Returns before the engine runs. engineRunning turns true only after the first wait of the
// routine, so callers must not expect it right after this call.
void TRK_CarControllerV3::StartEngine() { StartCoroutine(StartEngineDelayed()); }

void TRK_CarControllerV3::KillOrStartEngine() {
  if (engineRunning) KillEngine();
  else StartEngine();
}

Routine TRK_CarControllerV3::StartEngineDelayed() {
  engineRunning = false;
  onceWork = false;  // re-arms the overheating failure
  engineStartSound = TRK_CreateAudioSource::NewAudioSource(gameObject(), "Engine Start AudioSource", 5, 10, 1,
                                                          engineStartClip, false, true, true);
  // Leaves a second for the start sound. Until it has passed, engineRunning is false and a stopped
  // engine still has no fuel, so the pedal does nothing.
  co_await WaitForSeconds{1.f};
  engineRunning = true;
  fuelInput = 1.f;
  co_await WaitForSeconds{1.f};
}

// ---- roll-over ---------------------------------------------------------------------------------

float TRK_CarControllerV3::RollAngle() const { return transform()->eulerAngles().z; }

void TRK_CarControllerV3::ResetCar() {
  // Only a nearly still truck is counted. At 5 km/h or more, with a missing or kinematic body, or
  // with autoReset off, nothing is added and the time gathered so far is kept.
  if (speed >= 5.f || !rigid || rigid->isKinematic || !Settings().autoReset) return;
  float roll = RollAngle();
  // The angle runs from 0 to 360, so upright lies near both ends: a lean of 70 degrees to the
  // other side reads as 290 and counts, while one of 50 reads as 310 and does not.
  if (roll > 60.f && roll < 300.f) {
    // Not cleared when the truck rights itself: short tilts add up.
    resetTime += Time::deltaTime;
    // Going back to zero after the call means a truck still on its roof reports again only after
    // another three seconds.
    if (resetTime > 3.f) {
      FailLevel();
      resetTime = 0.f;
    }
  }
}

// The operation is looked up by name at run time. The result is ignored, so in a level with no
// stage controller the truck simply carries on.
void TRK_CarControllerV3::FailLevel() { game::vehicle::CallStageController("LevelFailed"); }

// ---- collisions --------------------------------------------------------------------------------

void TRK_CarControllerV3::OnCollisionEnter(const Collision& collision) {
  // The empty test has to come first, because contacts[0] is read further down. Touches softer
  // than minimumCollisionForce have no effect here, camera shake included.
  if (collision.contacts.empty() || collision.relativeVelocity.magnitude() < minimumCollisionForce) return;
  const TRK_Settings& s = Settings();
  // Vibration, loose props and hit sounds all hang on this test, so an empty clip list turns them
  // off together. The camera shake below does not depend on it.
  if (!s.crashClips.empty()) {
    if (PlayerPrefs::GetInt("Vbr") == 1) Handheld::Vibrate();
    GameObject* other = collision.gameObject;
    // Loose props become movable when hit.
    if (other && other->CompareTag(game::tags::Rigider) && !other->GetComponent<Rigidbody>())
      other->AddComponent<Rigidbody>();
    const Collider* mine = collision.contacts[0].thisCollider;
    // A contact made by a collider on the truck's parent object stays silent; a contact without a
    // collider of its own is treated as the truck's.
    if (other && (!mine || mine->transform() != transform()->parent())) {
      const std::string& n = other->name;
      // Matches a part of the name and is case-sensitive: "old_tree_2" contains "tree", but "Tree"
      // does not. The wood words are tested first, so "stone_stack" gets the wood sound.
      auto has = [&n](const char* w) { return n.find(w) != std::string::npos; };
      GameObject* audier = GameObject::Find(game::names::Audier);
      if (has("tree") || has("trunk") || has("wood") || has("stack")) {
        if (audier) audier->SendMessage("PlaySound", Value(2));
      } else if (has("stone") || has("rock")) {
        if (audier) audier->SendMessage("PlaySound", Value(1));
      } else {
        const auto& clips = s.crashClips;
        std::shared_ptr<AudioClip> clip = clips.empty() ? nullptr : clips[size_t(Random::Range(0, int(clips.size())))];
        crashSound = TRK_CreateAudioSource::NewAudioSource(gameObject(), "Crash Sound AudioSource", 5, 20,
                                                          s.maxCrashSoundVolume, clip, false, true, true);
        // Plays the clip only if the new source is not already playing, so the sound does not
        // restart.
        if (crashSound && !crashSound->isPlaying()) crashSound->Play();
      }
    }
  }
  // Mesh damage and sparks: off in the game (useDamage is cleared at start).
  if (!AIController) {
    if (carCamera) {
      // A camera that follows another truck is not shaken by this one's crashes.
      if (carCamera->playerCar.get() == this) carCamera->Collision(collision);
    } else {
      // The scene is searched only while no camera is known. The hit that triggers the search is
      // not passed on; shaking starts with the next one.
      carCamera = FindObjectOfType<TRK_Camera>();
    }
  }
}

// ---- sounds ------------------------------------------------------------------------------------

void TRK_CarControllerV3::SoundSetup() {
  // Creates the sources once, from Awake, and keeps them for the loops to adjust. Volume and pitch
  // are then set in Sounds and ApplyEngineSound, so those two decide what is heard.
  TRK_Settings& s = Settings();
  GameObject* go = gameObject();
  engineSoundOn = TRK_CreateAudioSource::NewAudioSource(go, "Engine Sound On AudioSource", 5, 50, 0,
                                                       engineClipOn, true, true, false);
  engineSoundOff = TRK_CreateAudioSource::NewAudioSource(go, "Engine Sound Off AudioSource", 5, 25, 0,
                                                        engineClipOff, true, true, false);
  engineSoundIdle = TRK_CreateAudioSource::NewAudioSource(go, "Engine Sound Idle AudioSource", 5, 25, 0,
                                                         engineClipIdle, true, true, false);
  reversingSound = TRK_CreateAudioSource::NewAudioSource(go, "Reverse Sound AudioSource", 1, 10, 0,
                                                        s.reversingClip, true, false, false);
  // A spatial blend of 0 is plain 2D sound, equally loud at any distance from the listener.
  if (reversingSound) reversingSound->spatialBlend = 0.f;
  windSound = TRK_CreateAudioSource::NewAudioSource(go, "Wind Sound AudioSource", 1, 10, 0, s.windClip, true,
                                                   true, false);
  brakeSound = TRK_CreateAudioSource::NewAudioSource(go, "Brake Sound AudioSource", 1, 10, 0, s.brakeClip, true,
                                                    true, false);
  if (brakeSound) brakeSound->spatialBlend = 0.f;
  // These sources exist only when one of the two extras is on; otherwise the references get no
  // source here, and code using them has to check.
  if (useNOS || useTurbo) {
    NOSSound = TRK_CreateAudioSource::NewAudioSource(go, "Boost Sound AudioSource", 5, 50, 0.5f, nullptr, true,
                                                    false, false);
    turboSound = TRK_CreateAudioSource::NewAudioSource(go, "Turbo Sound AudioSource", 0.1f, 0.5f, 0, nullptr,
                                                      true, true, false);
    blowSound = TRK_CreateAudioSource::NewAudioSource(go, "Blow Sound AudioSource", 1, 10, 0, nullptr, false,
                                                     false, false);
  }
  soundsMade_ = true;
}

void TRK_CarControllerV3::ApplyEngineSound(float input) {
  // The three layers are blended against each other, so with one missing none is adjusted.
  if (!engineSoundOn || !engineSoundOff || !engineSoundIdle) return;
  // The smoothing share comes from the physics step: at 0.02 s it is 1 and the pitch jumps
  // straight to its target, at 0.01 s it covers half the gap per call.
  const float k = Mathf::Clamp01(Time::fixedDeltaTime * 50.f);
  AudioSource* on = engineSoundOn;
  AudioSource* off = engineSoundOff;
  AudioSource* idle = engineSoundIdle;
  if (engineRunning) {
    if (!on->isPlaying()) on->Play();
    if (!off->isPlaying()) off->Play();
    if (!idle->isPlaying()) idle->Play();
    float g = _gasInput();
    on->volume = Mathf::Clamp(g, minEngineSoundVolume, maxEngineSoundVolume);
    // idle->volume is still the value from the previous call, as it is updated on the next line.
    // The off layer fades as the gas or the idle layer gets louder.
    off->volume = Mathf::Clamp(1.f - g - idle->volume, minEngineSoundVolume, maxEngineSoundVolume);
    // Full at 0 rpm and silent from half of maxEngineRPM upwards: with 6000, the idle layer is at
    // half volume at 1500 rpm.
    idle->volume = maxEngineSoundVolume * (1.f - Mathf::Clamp01(engineRPM / (0.5f * maxEngineRPM)));
    // The pitch scale uses a fixed 7000 rpm, whatever maxEngineRPM says.
    float target = minEngineSoundPitch + (maxEngineSoundPitch - minEngineSoundPitch) * Mathf::Clamp01(engineRPM / 7000.f);
    // All three layers share one target, so they stay in step while their volumes cross over. At
    // 3500 rpm the target lies midway between the two pitch limits.
    for (AudioSource* a : {on, off, idle}) a->pitch = Mathf::Lerp(a->pitch, target, k);
  } else {
    // With the engine off, the pitch falls towards 0 and each layer stops once it is below 0.1. At
    // k = 1 that happens on the first call, at a smaller k the sound winds down over several.
    for (AudioSource* a : {on, off, idle}) {
      a->pitch = Mathf::Lerp(a->pitch, 0.f, k);
      if (a->pitch < 0.1f && a->isPlaying()) a->Stop();
    }
  }
}

void TRK_CarControllerV3::Sounds() {
  const TRK_Settings& s = Settings();
  if (windSound) {
    // Wind grows evenly with speed up to 300 km/h: at 150 it has half of maxWindSoundVolume.
    windSound->volume = Mathf::Clamp01(speed / 300.f) * s.maxWindSoundVolume;
    // A new random pitch every frame makes the steady loop flutter.
    windSound->pitch = Random::Range(0.9f, 1.f);
  }
  // The audio layer limits the volume to 1.
  if (brakeSound) brakeSound->volume = speed * brakeInput;
  // The engine sound follows the revolutions every frame. The wheels update it too, but only
  // when their motor torque changes: in neutral or park, or with the engine off, they leave it
  // frozen at its last pitch, still playing.
  ApplyEngineSound(0.f);
}

// ---- stock extras ------------------------------------------------------------------------------

void TRK_CarControllerV3::Turbo() {
  // The tenth powers below keep the pressure near zero until the pedal or the revolutions are
  // close to full: half gas adds 0.5^10 * 30, about 0.03, while full gas adds 30. The sum is
  // capped at 30.
  if (!useTurbo) return;
  // Turbo pressure follows the pedal and the revolutions; only its sound would use it.
  turboBoost = Mathf::Lerp(turboBoost, Mathf::Clamp(std::pow(_gasInput(), 10.f) * 30.f + std::pow(engineRPM / maxEngineRPM, 10.f) * 30.f, 0.f, 30.f),
                           Time::fixedDeltaTime * 10.f);
}

// Drains by NoSConsumption per second while boosting at 0.8 gas or more, and refills otherwise.
// With a consumption of 25 and a regenerate time of 10, it refills by about 16.7 units per second.
// The lower bound of 0.001 prevents a division by zero when the regenerate time is 0.
void TRK_CarControllerV3::NOS() {
  if (!useNOS) return;
  // The boost bottle empties while used and refills slowly.
  if (_boostInput() > 1.f && _gasInput() >= 0.8f && NoS > 5.f) NoS -= NoSConsumption * Time::fixedDeltaTime;
  else if (NoS < 100.f) NoS += (NoSConsumption / 1.5f) * Time::fixedDeltaTime * (1.f / std::max(NoSRegenerateTime, 0.001f)) * 10.f;
  // A step can overshoot either end, so the level is brought back to between 0 and 100.
  NoS = Mathf::Clamp(NoS, 0.f, 100.f);
}

ENG_REGISTER(TRK_CarControllerV3) {
  // Found at start (the body, the driver's IK, the passenger model, the heat warning), then the
  // driving aids' run-time state, read-only.
  r.field("rigid", &TRK_CarControllerV3::rigid).field("Driver", &TRK_CarControllerV3::Driver).field("brn", &TRK_CarControllerV3::brn).field("dangerText", &TRK_CarControllerV3::dangerText).state("sleepingRigid", &TRK_CarControllerV3::sleepingRigid).state("orgMaxSpeed", &TRK_CarControllerV3::orgMaxSpeed).state("NGear", &TRK_CarControllerV3::NGear).state("ABSAct", &TRK_CarControllerV3::ABSAct).state("overSteering", &TRK_CarControllerV3::overSteering).state("underSteering", &TRK_CarControllerV3::underSteering).state("driftAngle", &TRK_CarControllerV3::driftAngle).state("driftingNow", &TRK_CarControllerV3::driftingNow).state("frontSlip", &TRK_CarControllerV3::frontSlip).state("rearSlip", &TRK_CarControllerV3::rearSlip).state("velocityAngle", &TRK_CarControllerV3::velocityAngle);
  // The strings are lookup keys: StageCalls finds fields and operations by them at run time.
  // Renaming a member is harmless while its string stays, but a changed string breaks lookups
  // without a compile error.
  r.field("AIController", &TRK_CarControllerV3::AIController)
      .field("FrontLeftWheelTransform", &TRK_CarControllerV3::FrontLeftWheelTransform)
      .field("FrontRightWheelTransform", &TRK_CarControllerV3::FrontRightWheelTransform)
      .field("RearLeftWheelTransform", &TRK_CarControllerV3::RearLeftWheelTransform)
      .field("RearRightWheelTransform", &TRK_CarControllerV3::RearRightWheelTransform)
      .field("FrontLeftWheelCollider", &TRK_CarControllerV3::FrontLeftWheelCollider)
      .field("FrontRightWheelCollider", &TRK_CarControllerV3::FrontRightWheelCollider)
      .field("RearLeftWheelCollider", &TRK_CarControllerV3::RearLeftWheelCollider)
      .field("RearRightWheelCollider", &TRK_CarControllerV3::RearRightWheelCollider)
      .field("ExtraRearWheelsTransform", &TRK_CarControllerV3::ExtraRearWheelsTransform)
      .field("ExtraRearWheelsCollider", &TRK_CarControllerV3::ExtraRearWheelsCollider)
      .field("applyEngineTorqueToExtraRearWheelColliders", &TRK_CarControllerV3::applyEngineTorqueToExtraRearWheelColliders)
      .field("SteeringWheel", &TRK_CarControllerV3::SteeringWheel)
      .field("steeringWheelRotateAround", &TRK_CarControllerV3::steeringWheelRotateAround)
      .field("steeringWheelAngleMultiplier", &TRK_CarControllerV3::steeringWheelAngleMultiplier)
      .field("_wheelTypeChoise", &TRK_CarControllerV3::_wheelTypeChoise)
      .field("biasedWheelTorque", &TRK_CarControllerV3::biasedWheelTorque)
      .field("COM", &TRK_CarControllerV3::COM)
      .field("chassis", &TRK_CarControllerV3::chassis)
      .field("chassisVerticalLean", &TRK_CarControllerV3::chassisVerticalLean)
      .field("chassisHorizontalLean", &TRK_CarControllerV3::chassisHorizontalLean)
      .field("canControl", &TRK_CarControllerV3::canControl)
      .field("engineRunning", &TRK_CarControllerV3::engineRunning)
      .field("semiAutomaticGear", &TRK_CarControllerV3::semiAutomaticGear)
      .field("engineTorque", &TRK_CarControllerV3::engineTorque)
      .field("brakeTorque", &TRK_CarControllerV3::brakeTorque)
      .field("maxEngineRPM", &TRK_CarControllerV3::maxEngineRPM)
      .field("minEngineRPM", &TRK_CarControllerV3::minEngineRPM)
      .field("engineInertia", &TRK_CarControllerV3::engineInertia)
      .field("useRevLimiter", &TRK_CarControllerV3::useRevLimiter)
      .field("useExhaustFlame", &TRK_CarControllerV3::useExhaustFlame)
      .field("useClutchMarginAtFirstGear", &TRK_CarControllerV3::useClutchMarginAtFirstGear)
      .field("steerAngleSensitivityAdjuster", &TRK_CarControllerV3::steerAngleSensitivityAdjuster)
      .field("steerAngle", &TRK_CarControllerV3::steerAngle)
      .field("highspeedsteerAngle", &TRK_CarControllerV3::highspeedsteerAngle)
      .field("highspeedsteerAngleAtspeed", &TRK_CarControllerV3::highspeedsteerAngleAtspeed)
      .field("antiRollFrontHorizontal", &TRK_CarControllerV3::antiRollFrontHorizontal)
      .field("antiRollRearHorizontal", &TRK_CarControllerV3::antiRollRearHorizontal)
      .field("antiRollVertical", &TRK_CarControllerV3::antiRollVertical)
      .field("speed", &TRK_CarControllerV3::speed)
      .field("maxspeed", &TRK_CarControllerV3::maxspeed)
      .field("resetTime", &TRK_CarControllerV3::resetTime)
      .field("fuelInput", &TRK_CarControllerV3::fuelInput)
      .field("currentGear", &TRK_CarControllerV3::currentGear)
      .field("totalGears", &TRK_CarControllerV3::totalGears)
      .field("gearShiftingDelay", &TRK_CarControllerV3::gearShiftingDelay)
      .field("gearShiftingThreshold", &TRK_CarControllerV3::gearShiftingThreshold)
      .field("clutchInertia", &TRK_CarControllerV3::clutchInertia)
      .field("changingGear", &TRK_CarControllerV3::changingGear)
      .field("direction", &TRK_CarControllerV3::direction)
      .field("launched", &TRK_CarControllerV3::launched)
      .field("autoGenerateGearCurves", &TRK_CarControllerV3::autoGenerateGearCurves)
      .field("autoGenerateTargetSpeedsForChangingGear", &TRK_CarControllerV3::autoGenerateTargetSpeedsForChangingGear)
      .field("targetSpeedForGear", &TRK_CarControllerV3::targetSpeedForGear)
      .field("maxSpeedForGear", &TRK_CarControllerV3::maxSpeedForGear)
      .field("gasInput", &TRK_CarControllerV3::gasInput)
      .field("brakeInput", &TRK_CarControllerV3::brakeInput)
      .field("steerInput", &TRK_CarControllerV3::steerInput)
      .field("clutchInput", &TRK_CarControllerV3::clutchInput)
      .field("handbrakeInput", &TRK_CarControllerV3::handbrakeInput)
      .field("boostInput", &TRK_CarControllerV3::boostInput)
      .field("cutGas", &TRK_CarControllerV3::cutGas)
      .field("idleInput", &TRK_CarControllerV3::idleInput)
      .field("permanentGas", &TRK_CarControllerV3::permanentGas)
      .field("engineRPM", &TRK_CarControllerV3::engineRPM)
      .field("rawEngineRPM", &TRK_CarControllerV3::rawEngineRPM)
      .field("EngineHeat", &TRK_CarControllerV3::EngineHeat)
      .field("onceWork", &TRK_CarControllerV3::onceWork)
      .field("DikkatHandle", &TRK_CarControllerV3::DikkatHandle)
      .field("coolercount", &TRK_CarControllerV3::coolercount)
      .field("Heater", &TRK_CarControllerV3::Heater)
      .field("ParkPos", &TRK_CarControllerV3::ParkPos)
      .field("NullPos", &TRK_CarControllerV3::NullPos)
      .field("reversele", &TRK_CarControllerV3::reversele)
      .field("ABS", &TRK_CarControllerV3::ABS)
      .field("TCS", &TRK_CarControllerV3::TCS)
      .field("ESP", &TRK_CarControllerV3::ESP)
      .field("steeringHelper", &TRK_CarControllerV3::steeringHelper)
      .field("tractionHelper", &TRK_CarControllerV3::tractionHelper)
      .field("ABSThreshold", &TRK_CarControllerV3::ABSThreshold)
      .field("TCSThreshold", &TRK_CarControllerV3::TCSThreshold)
      .field("TCSStrength", &TRK_CarControllerV3::TCSStrength)
      .field("ESPThreshold", &TRK_CarControllerV3::ESPThreshold)
      .field("ESPStrength", &TRK_CarControllerV3::ESPStrength)
      .field("steerHelperLinearVelStrength", &TRK_CarControllerV3::steerHelperLinearVelStrength)
      .field("steerHelperAngularVelStrength", &TRK_CarControllerV3::steerHelperAngularVelStrength)
      .field("tractionHelperStrength", &TRK_CarControllerV3::tractionHelperStrength)
      .field("applyCounterSteering", &TRK_CarControllerV3::applyCounterSteering)
      .field("engineStartClip", &TRK_CarControllerV3::engineStartClip)
      .field("engineClipOn", &TRK_CarControllerV3::engineClipOn)
      .field("engineClipOff", &TRK_CarControllerV3::engineClipOff)
      .field("engineClipIdle", &TRK_CarControllerV3::engineClipIdle)
      .field("minEngineSoundPitch", &TRK_CarControllerV3::minEngineSoundPitch)
      .field("maxEngineSoundPitch", &TRK_CarControllerV3::maxEngineSoundPitch)
      .field("minEngineSoundVolume", &TRK_CarControllerV3::minEngineSoundVolume)
      .field("maxEngineSoundVolume", &TRK_CarControllerV3::maxEngineSoundVolume)
      .field("useDamage", &TRK_CarControllerV3::useDamage)
      .field("deformableMeshFilters", &TRK_CarControllerV3::deformableMeshFilters)
      .field("minimumCollisionForce", &TRK_CarControllerV3::minimumCollisionForce)
      .field("useNOS", &TRK_CarControllerV3::useNOS)
      .field("useTurbo", &TRK_CarControllerV3::useTurbo)
      .op("KillEngine", &TRK_CarControllerV3::KillEngine)
      .op("StartEngine", &TRK_CarControllerV3::StartEngine)
      .op("KillOrStartEngine", &TRK_CarControllerV3::KillOrStartEngine)
      .op("StartEngineDelayed", &TRK_CarControllerV3::StartEngineDelayed)
      .op("GearKnob", &TRK_CarControllerV3::GearKnob)
      .op("ChangingGear", &TRK_CarControllerV3::ChangingGear)
      .op("ChangeWheel", &TRK_CarControllerV3::ChangeWheel)
      .op("SteerMethod", &TRK_CarControllerV3::SteerMethod)
      .op("Qualiter", &TRK_CarControllerV3::Qualiter)
      .op("ApplyEngineSound", &TRK_CarControllerV3::ApplyEngineSound);
}
