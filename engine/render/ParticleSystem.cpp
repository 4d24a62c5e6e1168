/*
 * Spawns, moves and retires billboard particles on the CPU and turns the live ones into a quad
 * mesh. Update feeds a fractional emission counter into Spawn, then ages and moves the particles;
 * Emit calls Spawn directly. RenderSystem then asks for bounds to cull the system and for
 * BuildBillboards to draw it. The worldSpace flag decides how stored positions are read in all of
 * these steps, so changing it while particles live reinterprets them. Awake must seed the
 * generator before the first Spawn.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/QualitySettings.h"

namespace eng {

ENG_REGISTER(EmissionModule) {
  r.field("enabled", &EmissionModule::enabled).field("rateOverTime", &EmissionModule::rateOverTime);
}
ENG_REGISTER(ShapeModule) { r.field("angle", &ShapeModule::angle).field("radius", &ShapeModule::radius); }

ENG_REGISTER(ParticleSystem) {
  r.base<Renderer>()
      .field("emission", &ParticleSystem::emission)
      .field("shape", &ParticleSystem::shape)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("looping", &ParticleSystem::looping)
      .field("duration", &ParticleSystem::duration)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("startColor", &ParticleSystem::startColor)
      .field("gravityModifier", &ParticleSystem::gravityModifier)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("worldSpace", &ParticleSystem::worldSpace)
      .field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
      .field("drag", &ParticleSystem::drag)
      .field("randomSize", &ParticleSystem::randomSize)
      .op("Play", &ParticleSystem::Play)
      .op("Stop", &ParticleSystem::Stop)
      .op("Clear", &ParticleSystem::Clear)
      .op("Emit", &ParticleSystem::Emit);
}

void ParticleSystem::Awake() {
  // Own generator: visual noise must not shift the game's seeded random sequence.
  rng_ = instanceId() * 0x9E3779B97F4A7C15ull + 1;
  if (playOnAwake) Play();
}

// The shift by 40 keeps the top 24 bits of the product, which a float holds exactly; divided by
// 2^24 they give 0 up to but not including 1. A state of zero would stay zero and return 0 on each
// call.
float ParticleSystem::rand01() {
  // xorshift64*
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  return static_cast<float>((rng_ * 2685821657736338717ull) >> 40) / 16777216.f;
}

// Rounds to the nearest whole particle but keeps at least one for a positive maxParticles: 500 at
// a fraction of 0.25 gives 125, while 1 at 0.25 rounds to 0 and is lifted to 1.
int ParticleSystem::particleCap() const {
  int cap = static_cast<int>(std::lround(maxParticles * QualitySettings::current().particleFraction));
  return maxParticles > 0 ? Mathf::Max(1, cap) : 0;
}

void ParticleSystem::Play() {
  // Calling Play on a running system does not restart its duration.
  if (!playing_) time_ = 0;
  playing_ = true;
  if (maxParticles > 0) particles_.reserve(static_cast<size_t>(maxParticles));
}

void ParticleSystem::Stop() { playing_ = false; emitAccumulator_ = 0; }

void ParticleSystem::Clear() { particles_.clear(); }

// Works while stopped or with emission disabled; whatever exceeds the cap is dropped.
void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Spawn() {
  if (static_cast<int>(particles_.size()) >= particleCap()) return;
  // Direction inside the cone around +Z; sqrt spreads them evenly over the cone's cross-section.
  float theta = Mathf::Clamp(shape.angle, 0.f, 90.f) * Mathf::Deg2Rad * std::sqrt(rand01());
  float phi = rand01() * 2.f * Mathf::PI;
  Vec3 dir{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
  // The square root spreads points evenly by area: a draw of 0.25 lands at half the radius, which
  // encloses a quarter of the disc.
  float rr = shape.radius * std::sqrt(rand01());
  float pa = rand01() * 2.f * Mathf::PI;
  Vec3 offset{rr * std::cos(pa), rr * std::sin(pa), 0};
  Particle p;
  if (worldSpace) {
    p.position = transform()->TransformPoint(offset);
    p.velocity = transform()->TransformDirection(dir) * startSpeed;
  } else {
    p.position = offset;
    p.velocity = dir * startSpeed;
  }
  // The floor keeps the age / lifetime divisions in SizeOf and FadeOf away from zero.
  p.lifetime = Mathf::Max(startLifetime, 1e-3f);
  p.size = startSize * (1.f + Mathf::Clamp(randomSize, 0.f, 1.f) * (rand01() * 2.f - 1.f));
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::Update() {
  float dt = Time::deltaTime;
  if (playing_) {
    time_ += dt;
    // Checked before emitting, so the frame that reaches the duration spawns nothing.
    if (!looping && time_ >= duration) playing_ = false;
    if (playing_ && emission.enabled && emission.rateOverTime > 0) {
      // Carries fractions between frames: at 10 per second and 0.016 s frames it gains 0.16 a
      // frame, spawns on the seventh and keeps 0.12.
      emitAccumulator_ += emission.rateOverTime * dt;
      // A long frame does not dump a burst bigger than the system can hold.
      if (emitAccumulator_ > static_cast<float>(maxParticles)) emitAccumulator_ = static_cast<float>(maxParticles);
      while (emitAccumulator_ >= 1.f) {
        emitAccumulator_ -= 1.f;
        Spawn();
      }
    }
  }
  Vec3 g = Vec3{0, -9.81f, 0} * gravityModifier;
  // Local particles need gravity in the emitter's axes, or a tilted emitter would tilt their fall.
  if (!worldSpace) g = transform()->InverseTransformDirection(g);
  // Exponential decay makes the slowing independent of frame rate: drag 0.5 leaves about 61 % of
  // the speed after one second however it is divided.
  const float keep = drag > 0 ? std::exp(-drag * dt) : 1.f;
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The index stays put, so the particle moved into this slot still gets its own update this
      // frame.
      p = particles_.back();  // order does not matter for alpha-faded smoke
      particles_.pop_back();
      continue;
    }
    p.velocity = (p.velocity + g * dt) * keep;
    p.position += p.velocity * dt;
    ++i;
  }
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = Mathf::Clamp01(p.age / p.lifetime);
  return p.size * (1.f + (sizeOverLifetime - 1.f) * t);
}

// Peaks at 0.9, a tenth into the life; at a twentieth it is 0.5 * 0.95 = 0.475.
float ParticleSystem::FadeOf(const Particle& p) {
  const float t = Mathf::Clamp01(p.age / p.lifetime);
  // In over the first tenth of the life (no pop at birth), out over the rest (none at the end).
  return Mathf::Min(1.f, t * 10.f) * (1.f - t);
}

Bounds ParticleSystem::bounds() const {
  Vec3 origin = transform()->position();
  if (particles_.empty()) return {origin, {}};
  Mat4 w = worldSpace ? Mat4::Identity() : transform()->localToWorldMatrix();
  Vec3 mn = w.MultiplyPoint3x4(particles_[0].position), mx = mn;
  float size = 0;
  for (const Particle& p : particles_) {
    Vec3 q = w.MultiplyPoint3x4(p.position);
    mn = Vec3::Min(mn, q);
    mx = Vec3::Max(mx, q);
    size = Mathf::Max(size, SizeOf(p));
  }
  Bounds b = Bounds::FromMinMax(mn, mx);
  b.Expand(size);
  return b;
}

// Vertices come out in world space, because RenderSystem draws these quads with an identity model
// matrix.
void ParticleSystem::BuildBillboards(Vec3 camRight, Vec3 camUp, Mesh& mesh) const {
  auto& v = mesh.EditVertices();
  auto& nn = mesh.EditNormals();
  auto& uv = mesh.EditUVs();
  auto& col = mesh.EditColors();
  auto& tri = mesh.EditTriangles();
  v.clear();
  nn.clear();
  uv.clear();
  col.clear();
  tri.clear();
  Mat4 w = worldSpace ? Mat4::Identity() : transform()->localToWorldMatrix();
  Vec3 facing = Vec3::Cross(camUp, camRight);  // towards the camera
  // Corner normals lean out from the middle, so the lighting rounds each sprite like a ball.
  const Vec3 corners[4] = {(facing - camRight - camUp).normalized(), (facing + camRight - camUp).normalized(),
                           (facing + camRight + camUp).normalized(), (facing - camRight + camUp).normalized()};
  for (const Particle& p : particles_) {
    Vec3 c = w.MultiplyPoint3x4(p.position);
    // Applied after the transform, so the emitter's scale spreads local particles apart without
    // enlarging their sprites.
    const float half = SizeOf(p) * 0.5f;
    Vec3 r = camRight * half, u = camUp * half;
    Color k = p.color;
    k.a *= FadeOf(p);
    int base = static_cast<int>(v.size());
    v.push_back(c - r - u);
    v.push_back(c + r - u);
    v.push_back(c + r + u);
    v.push_back(c - r + u);
    for (int i = 0; i < 4; ++i) {
      nn.push_back(corners[i]);
      col.push_back(k);
    }
    uv.push_back({0, 0});
    uv.push_back({1, 0});
    uv.push_back({1, 1});
    uv.push_back({0, 1});
    tri.insert(tri.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  mesh.RecalculateBounds();
  mesh.MarkModified();
}

}  // namespace eng
