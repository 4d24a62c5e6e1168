#pragma once
// Surface material of colliders. Materials are compared by identity (the same shared_ptr), which
// is how ground types are told apart: every collider naming "Mud" in a file gets the one "Mud"
// instance of the registry.
//
// File: data/physics/<name>.json  {"dynamicFriction": 0.6, "staticFriction": 0.6, "bounciness": 0}
// Scene files name a material by that name: "sharedMaterial": "Mud" (null for none).
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/TypeRegistry.h"

namespace eng {

class PhysicMaterial {
 public:
  std::string name;
  float dynamicFriction = 0.6f;  // friction coefficient while sliding
  float staticFriction = 0.6f;   // friction coefficient at rest
  float bounciness = 0.f;        // 0 no bounce .. 1 elastic

  // The registry. Find loads data/physics/<name>.json the first time it is asked for; a name
  // without a file gets a default material of that name (logged once) so identity still holds.
  static std::shared_ptr<PhysicMaterial> Find(std::string_view name);
  // A material made in code, registered under its name (replaces nothing already registered:
  // returns the existing one when the name is taken).
  static std::shared_ptr<PhysicMaterial> Create(std::string_view name, float dynamicFriction = 0.6f,
                                                float staticFriction = 0.6f, float bounciness = 0.f);
  // Forgets every registered material (tests; a new data folder).
  static void ClearRegistry();
};

// Scene-file codec: a material is written as its name.
template <> struct Codec<std::shared_ptr<PhysicMaterial>> {
  static json Save(const std::shared_ptr<PhysicMaterial>& v, SaveContext&);
  static void Load(std::shared_ptr<PhysicMaterial>& v, const json& j, LoadContext& ctx);
  static std::string Name() { return "PhysicMaterial"; }
};

}  // namespace eng
