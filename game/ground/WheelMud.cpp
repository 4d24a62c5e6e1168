#include "game/ground/WheelMud.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "game/common/Tags.h"
#include "game/ground/MudDrag.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/ground/weather/WaterEffectEngine.h"

using namespace eng;

namespace {

constexpr const char* kTyreShader = "Blend 2 Textures";
constexpr const char* kBlend = "_Blend";

// Appends the renderer's tyre materials, each made the renderer's own so one wheel's mud does not
// show on every wheel sharing the asset, and each listed once.
void CollectTyreMaterials(TRK_WheelCollider& w, Renderer* r) {
  if (!r) return;
  for (size_t i = 0; i < r->materials.size(); ++i) {
    if (!r->materials[i] || !r->materials[i]->shader() || r->materials[i]->shader()->name() != kTyreShader) continue;
    std::shared_ptr<Material> m;
    if (i == 0) {
      m = r->material();
    } else {
      m = std::make_shared<Material>(*r->materials[i]);
      r->materials[i] = m;
    }
    if (std::find(w.myWheelMats.begin(), w.myWheelMats.end(), m) == w.myWheelMats.end()) w.myWheelMats.push_back(m);
  }
}

// Every tyre material's "_Blend" toward `target` by at most `step`, unless the first is there.
void BlendTyres(TRK_WheelCollider& w, float target, float step) {
  if (w.myWheelMats.empty() || !w.myWheelMats[0] || w.myWheelMats[0]->GetFloat(kBlend) == target) return;
  for (auto& m : w.myWheelMats)
    if (m) m->SetFloat(kBlend, Mathf::MoveTowards(m->GetFloat(kBlend), target, step));
}

}  // namespace

namespace WheelMud {

void SetUp(TRK_WheelCollider& w) {
  GameObject* canvas = GameObject::Find(game::names::Canvas);
  w.MudEffectEngine = canvas ? canvas->GetComponent<WaterEffectEngine>() : nullptr;
}

namespace {
// A wheel crawling through mud throws about two lumps a second and each lives 8 to 21 s, so a long
// crawl has up to some 25 out at once.
constexpr size_t kLumpsKept = 24;
}  // namespace

void PrewarmLumps(TRK_WheelCollider& w) {
  const size_t n = w.Camur.size();
  for (const auto& tmpl : w.Camur) w.lumpPool.Prewarm(tmpl.get(), (kLumpsKept + n - 1) / n);
}

void FinishSetUp(TRK_WheelCollider& w) {
  WheelCollider* wc = w.wheelCollider();
  w.startRadius = wc ? wc->radius : 0.f;
  w.MudRadius = w.startRadius / kSinkDivisor;
  w.StartCoroutine(w.waitAndSearch());
}

float DragShare(const TRK_WheelCollider& w) {
  const WheelDrive* c = w.carController.get();
  return c && c->ExtraRearWheelsCollider.size() > 2 ? 0.2f : 0.32f;
}

void Step(TRK_WheelCollider& w) {
  WheelCollider* wc = w.wheelCollider();
  if (!wc) return;
  const float dt = Time::fixedDeltaTime;
  const float rpm = wc->rpm();
  const float spin = std::fabs(rpm) / 80.f;  // per second of the step
  WaterEffectEngine* fx = w.MudEffectEngine.get();
  AudioSource* sound = w.audioSource.get();

  if (w.forwardFrictionCurve.stiffness < 1.f) {
    // Lumps.
    if (!w.Camur.empty()) w.Camurla();
    // Sink, as fast as the wheel turns, but no faster than kMaxSinkSpeed: a wheel entering at
    // speed would otherwise drop the truck into the mud within a tenth of a second.
    wc->radius = Mathf::MoveTowards(wc->radius, w.MudRadius, dt * std::min(spin, kMaxSinkSpeed));
    // Keep the splash alive.
    if (fx) fx->MudTimer = kSplashHold;
    // Entering mud.
    if (!w.inmud) {
      w.inmud = true;
      if (fx) fx->Mud = fx->Muddy = true;
      MudDrag::Add(w.rigid.get(), DragShare(w));  // builds up on the body as the wheels plough in
    }
    // Muddy tyre.
    BlendTyres(w, kMuddyBlend, dt * spin);
    // Ground sound with the wheel's speed.
    if (sound) {
      if (sound->clip != w.audioClip) sound->clip = w.audioClip;
      if (!sound->isPlaying()) sound->Play();
      sound->volume = std::fabs(rpm / 160.f);
      sound->pitch = Mathf::Lerp(1.f, 0.8f, Mathf::Clamp01(sound->volume));
    }
  } else {
    // The tyre cleans while it turns, 60 times slower than it got muddy.
    BlendTyres(w, kCleanBlend, (dt / 60.f) * spin);
    // Back up to size at one unit a second, turning or not (this also walks back a radius set
    // from outside).
    wc->radius = Mathf::MoveTowards(wc->radius, w.startRadius, dt);
    // Leaving mud.
    if (w.inmud) {
      w.inmud = false;
      MudDrag::Add(w.rigid.get(), -DragShare(w));
    }
    // Sound fades out.
    if (sound) {
      sound->volume = Mathf::Lerp(sound->volume, 0.f, Mathf::Clamp01(dt * 5.f));
      if (sound->volume <= 0.05f && sound->isPlaying()) sound->Stop();
    }
  }
}

}  // namespace WheelMud

Routine TRK_WheelCollider::waitAndSearch() {
  co_await WaitForSeconds{0.5f};
  if (!wheelModel) co_return;
  if (MeshRenderer* r = wheelModel->gameObject()->GetComponent<MeshRenderer>()) myWheelRenderer = r;
  CollectTyreMaterials(*this, myWheelRenderer.get());
  if (wheelModel->childCount() > 0)
    if (MeshRenderer* r = wheelModel->GetChild(0)->gameObject()->GetComponent<MeshRenderer>()) {
      myWheelRenderer = r;
      CollectTyreMaterials(*this, r);
    }
}

void TRK_WheelCollider::Camurla() {
  WheelCollider* wc = wheelCollider();
  if (!wc) return;
  Transform* t = transform();
  const float R = wc->radius;
  if (!CurrentCamur) {
    GameObject* tmpl = Camur[size_t(Random::Range(0, int(Camur.size())))].get();
    if (!tmpl) return;
    GameObject* lump = lumpPool.Take(tmpl, t->position() - Vec3::up() * R + t->forward() * 2.f * R, t->rotation());
    if (!lump) return;
    if (!lump->activeSelf()) lump->SetActive(true);  // templates are kept switched off in scenes
    lump->transform()->SetLocalScale(Vec3::zero());
    if (Random::Range(0, 2) == 1) {
      // Stays on the ground and grows while the wheel is near.
      yukselt = Random::Range(0.6f, 1.0f);
      CurrentCamur = lump;
    } else {
      // Sticks to the tyre and turns with it.
      yukselt = Random::Range(0.2f, 0.4f);
      lump->transform()->SetPosition(t->position() - Vec3::up() * 0.48f);
      lump->transform()->SetLocalScale(Vec3{yukselt, yukselt, yukselt});
      if (wheelModel) lump->transform()->SetParent(wheelModel.get(), true);
      CurrentCamur = nullptr;
    }
  } else {
    Transform* lt = CurrentCamur->transform();
    const float step = Time::fixedDeltaTime * (std::fabs(wc->rpm()) / 80.f) * 10.f;
    lt->SetLocalScale(Vec3::MoveTowards(lt->localScale(), Vec3{yukselt, yukselt, yukselt}, step));
    if (Vec3::Distance(lt->position(), t->position()) > 1.5f) CurrentCamur = nullptr;  // left behind
  }
}
