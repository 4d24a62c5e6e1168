#pragma once
// Simple particle systems: billboards emitted from a cone along the object's forward (+Z) axis,
// moving under gravity x gravityModifier and slowed by drag, growing by sizeOverLifetime and
// fading in quickly and out over their life. They draw as lit, soft-edged sprites.
// Simulation runs in Update, so it goes on headless and counts stay the same with or without a
// window. The quality level caps how many particles a system keeps.
#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace eng {

struct EmissionModule {
  bool enabled = true;
  float rateOverTime = 10.f;  // particles per second
};

struct ShapeModule {
  float angle = 25.f;   // cone half-angle, degrees; 0 = straight along +Z
  float radius = 0.1f;  // emitter disc radius, metres
};

class ParticleSystem : public Renderer {
 public:
  ParticleSystem() { kind_ = Kind::Particles; }
  EmissionModule emission;
  ShapeModule shape;
  bool playOnAwake = true;
  bool looping = true;
  float duration = 5.f;        // seconds per loop (non-looping systems stop after it)
  float startLifetime = 2.f;   // seconds
  float startSpeed = 3.f;      // metres per second
  float startSize = 0.5f;      // metres
  Color startColor = Color::white();
  float gravityModifier = 0.f;
  int maxParticles = 500;
  bool worldSpace = true;      // particles stay where they were emitted when the emitter moves
  float sizeOverLifetime = 1.f;  // size at the end of a particle's life over its start size
  float drag = 0.f;            // velocity lost per second, as a fraction (smoke slows, spray flies)
  float randomSize = 0.f;      // start sizes spread by up to this fraction either way

  void Play();
  void Stop();  // stops emitting; live particles finish their life
  void Clear();
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  void Awake() override;
  void Update() override;
  Bounds bounds() const override;

  struct Particle {
    Vec3 position;  // world (worldSpace) or local
    Vec3 velocity;
    float age = 0, lifetime = 1, size = 1;  // size at birth, metres
    Color color;
  };
  // Size (metres) and opacity factor of a particle now.
  float SizeOf(const Particle& p) const;
  static float FadeOf(const Particle& p);
  const std::vector<Particle>& particles() const { return particles_; }
  // Camera-facing quads into `mesh` (renderer internals; reuses the arrays).
  void BuildBillboards(Vec3 camRight, Vec3 camUp, Mesh& mesh) const;
  Mesh& billboards() { return billboards_; }
  // Effective cap after the quality level.
  int particleCap() const;

 private:
  void Spawn();
  float rand01();
  std::vector<Particle> particles_;
  Mesh billboards_;
  bool playing_ = false;
  float emitAccumulator_ = 0;
  float time_ = 0;
  uint64_t rng_ = 0;
};

}  // namespace eng
