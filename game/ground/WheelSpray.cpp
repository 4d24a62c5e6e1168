#include "game/ground/WheelSpray.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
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
      .state("dust", &WheelSpray::dust)
      .state("splash", &WheelSpray::splash);
}
