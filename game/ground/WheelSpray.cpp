#include "game/ground/WheelSpray.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/WaterWakes.h"
#include "engine/res/SceneFile.h"
#include "game/common/Tags.h"

using namespace eng;

namespace {
ParticleSystem* MakeEmitter(const std::string& prefab, Transform* wheel) {
  if (prefab.empty()) return nullptr;
  GameObject* go = res::InstantiatePrefab(prefab, wheel);
  if (!go) return nullptr;
  go->transform()->SetLocalPosition(Vec3::zero());
  ParticleSystem* ps = go->GetComponent<ParticleSystem>();
  if (ps) ps->emission.enabled = false;
  return ps;
}
}  // namespace

float WheelSpray::RateFor(float speed, float full, float rate) {
  if (speed < kStill) return 0.f;
  return rate * Mathf::Clamp01((speed - kStill) / Mathf::Max(full - kStill, 0.01f));
}

float WheelSpray::BowStrength(float speed, float full) {
  if (!(speed > kWakeStill)) return 0.f;
  return Mathf::Clamp01((speed - kWakeStill) / Mathf::Max(full - kWakeStill, 0.01f));
}

void WheelSpray::Start() {
  wheel_ = GetComponent<WheelCollider>();
  dust = MakeEmitter(dustPrefab, transform());
  splash = MakeEmitter(splashPrefab, transform());
  // Both start at the tyre's bottom, where it meets the ground or the water.
  const float r = wheel_ ? wheel_->radius : 0.5f;
  if (dust) dust->transform()->SetLocalPosition({0, -r * 0.8f, -r * 0.6f});
  if (splash) splash->transform()->SetLocalPosition({0, -r * 0.6f, 0});
}

bool WheelSpray::OnDryDirt() const {
  if (RenderSettings::rain > 0.05f || RenderSettings::snow > 0.05f) return false;
  WheelHit hit;
  if (!wheel_ || !wheel_->GetGroundHit(hit) || !hit.collider) return false;
  const auto& mat = hit.collider->sharedMaterial;
  if (mat && (mat->name == "Ground" || mat->name == "Dirt")) return true;
  if (auto* terrain = hit.collider->gameObject()->GetComponent<Terrain>()) {
    for (size_t l = 0; l < terrain->layers.size(); ++l)
      if (terrain->layers[l].name.find("dirt") != std::string::npos && terrain->GetTextureWeight(hit.point, l) > 0.5f)
        return true;
  }
  return false;
}

void WheelSpray::Update() {
  const float dt = Time::deltaTime;
  const Vec3 pos = transform()->position();
  const float speed = havePos_ && dt > 0 ? Vec3::Distance(pos, lastPos_) / dt : 0.f;
  // The bow wave goes by the wheel's own velocity where it has a body: frames without a physics
  // step do not move the wheel, and the wave would flicker with them.
  const Rigidbody* body = wheel_ ? wheel_->attachedRigidbody() : nullptr;
  Vec3 velocity = body ? body->GetPointVelocity(pos) : (havePos_ && dt > 0 ? (pos - lastPos_) / dt : Vec3::zero());
  lastPos_ = pos;
  havePos_ = true;
  const float bottom = pos.y - (wheel_ ? wheel_->radius : 0.5f);
  const bool wasUnder = underWater_;
  underWater_ = waterVolumes_ > 0 && bottom < waterLevel_;
  if (splash) {
    // Thrown up from the surface, where it shows, not from the tyre's bottom under the water.
    if (underWater_) splash->transform()->SetPosition({pos.x, waterLevel_ + 0.05f, pos.z});
    // Dropping in throws a burst, the harder the faster; rolling on throws a steady spray.
    if (underWater_ && !wasUnder && speed >= kStill)
      splash->Emit(static_cast<int>(static_cast<float>(entryBurst) * Mathf::Clamp01(speed / sprayFullSpeed) + 0.5f));
    const float rate = underWater_ ? RateFor(speed, sprayFullSpeed, sprayRate) : 0.f;
    splash->emission.rateOverTime = rate;
    splash->emission.enabled = rate > 0;
  }
  // Over the water only its run over the surface pushes the wave.
  velocity.y = 0;
  const float wave = underWater_ ? BowStrength(velocity.magnitude(), bowFullSpeed) : 0.f;
  if (!underWater_) bowShown_ = 0.f;  // out of the water at once: nothing is left to push
  else if (dt > 0) bowShown_ += (wave - bowShown_) * Mathf::Clamp01(dt * 3.f);
  if (bowShown_ < 0.02f && wave == 0.f) bowShown_ = 0.f;
  if (bowShown_ > 0.f) {
    // Where the tyre cuts the surface: the chord of its circle at the water's height.
    const float r = wheel_ ? wheel_->radius : 0.5f;
    const float under = Mathf::Clamp(waterLevel_ - pos.y, -r, r);
    const float chord = std::sqrt(Mathf::Max(r * r - under * under, 0.f));
    WaterWake w;
    w.point = {pos.x, waterLevel_, pos.z};
    w.direction = velocity.sqrMagnitude() > 1e-6f ? Vec2{velocity.x, velocity.z} : Vec2{transform()->forward().x, transform()->forward().z};
    w.radius = Mathf::Clamp(chord, 0.3f, Mathf::Max(r, 0.3f));
    w.strength = bowShown_;
    WaterWakes::Add(w);
  }
  if (dust) {
    const float rate = !underWater_ && OnDryDirt() ? RateFor(speed, dustFullSpeed, dustRate) : 0.f;
    dust->emission.rateOverTime = rate;
    dust->emission.enabled = rate > 0;
  }
}

void WheelSpray::OnTriggerEnter(Collider* other) {
  if (!other || !other->gameObject()->CompareTag(game::tags::Water)) return;
  ++waterVolumes_;
  waterLevel_ = other->transform()->position().y;
}

void WheelSpray::OnTriggerExit(Collider* other) {
  if (!other || !other->gameObject()->CompareTag(game::tags::Water)) return;
  if (waterVolumes_ > 0) --waterVolumes_;
}

ENG_REGISTER(WheelSpray) {
  r.field("dustPrefab", &WheelSpray::dustPrefab)
      .field("splashPrefab", &WheelSpray::splashPrefab)
      .field("dustRate", &WheelSpray::dustRate)
      .field("dustFullSpeed", &WheelSpray::dustFullSpeed)
      .field("sprayRate", &WheelSpray::sprayRate)
      .field("sprayFullSpeed", &WheelSpray::sprayFullSpeed)
      .field("entryBurst", &WheelSpray::entryBurst)
      .field("bowFullSpeed", &WheelSpray::bowFullSpeed)
      .state("dust", &WheelSpray::dust)
      .state("splash", &WheelSpray::splash);
}
