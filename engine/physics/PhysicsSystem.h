#pragma once
// The physics system: the Bullet world, stepped once per fixed step after every component's
// FixedUpdate; trigger and collision callbacks of the step follow it. Install() hooks it into the
// engine (idempotent; call again after Engine::Reset, which drops systems). Components that need
// physics install it themselves when they are enabled.
#include "engine/core/Engine.h"

namespace eng {

class PhysicsSystem : public System {
 public:
  static PhysicsSystem& Install();
  static PhysicsSystem& Get() { return Install(); }

  int order() const override { return 100; }
  void FixedStep(float dt) override;
  void AnimatorPass() override;  // interpolated poses for drawing
  void SceneLoaded(Scene& scene) override;

  // Steps the world by dt without the engine's loop (benchmarks, tools).
  void Step(float dt) { FixedStep(dt); }
  // Number of bodies, static colliders and wheels known (tests).
  size_t bodyCount() const;
  size_t wheelCount() const;

 private:
  PhysicsSystem() = default;
};

}  // namespace eng
