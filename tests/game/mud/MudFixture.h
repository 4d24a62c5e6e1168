#pragma once
// Shared set-up for the mud, water and weather tests: a clean engine with physics, and small grid
// meshes made in code.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/res/Resources.h"
#include "game/ground/TRK_GroundMaterials.h"
#include "game/common/TRK_Settings.h"

namespace mudtest {

constexpr float kFrame = 1.f / 50.f;  // one physics step per frame

class MudFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Engine::Reset();
    eng::SetLogEcho(false);
    eng::TakeLogLines();
    eng::PhysicsSystem::Install();
    eng::InputSystem::Install();
    eng::Resources::ClearCache();
    TRK_Settings::ResetInstance();
    TRK_GroundMaterials::ResetInstance();
    eng::PlayerPrefs::DeleteAll();
    eng::PlayerPrefs::SetInt("Qlty", 2);
    eng::Input::Reset();
    eng::Random::InitState(7);
  }
  static void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) eng::Engine::Get().Frame(dt);
  }
  static void Seconds(float s, float dt = kFrame) { Frames(int(std::lround(s / dt)), dt); }
};

// A height-field grid on local X/Z, z rows of x columns, `step` apart, centred on the origin.
// With tileCols > 0 the grid is cut into tiles of that many cells along X, each tile with its own
// vertices, so the columns where tiles meet exist twice (seam copies far apart in index order).
inline std::shared_ptr<eng::Mesh> GridMesh(int cellsX, int cellsZ, float step, int tileCols = 0) {
  std::vector<eng::Vec3> v;
  std::vector<int> tris;
  const float x0 = -0.5f * cellsX * step, z0 = -0.5f * cellsZ * step;
  const int tile = tileCols > 0 ? tileCols : cellsX;
  for (int c0 = 0; c0 < cellsX; c0 += tile) {
    const int c1 = std::min(c0 + tile, cellsX);
    const int cols = c1 - c0 + 1, first = int(v.size());
    for (int z = 0; z <= cellsZ; ++z)
      for (int x = c0; x <= c1; ++x) v.push_back({x0 + float(x) * step, 0.f, z0 + float(z) * step});
    for (int z = 0; z < cellsZ; ++z)
      for (int x = 0; x + 1 < cols; ++x) {
        const int a = first + z * cols + x, b = a + 1, c = a + cols + 1, d = a + cols;
        tris.insert(tris.end(), {a, c, b, a, d, c});
      }
  }
  auto m = std::make_shared<eng::Mesh>();
  m->name = "Grid";
  m->SetVertices(std::move(v));
  m->SetTriangles(std::move(tris));
  return m;
}

// An object with a MeshFilter holding `mesh` (shared: the surface under test takes its own copy).
inline eng::GameObject* SurfaceObject(const char* name, const char* tag, std::shared_ptr<eng::Mesh> mesh) {
  eng::GameObject* go = eng::GameObject::Create(name);
  go->tag = tag;
  go->AddComponent<eng::MeshFilter>()->mesh = std::move(mesh);
  return go;
}

}  // namespace mudtest
