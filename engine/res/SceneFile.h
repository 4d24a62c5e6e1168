#pragma once
// Scene and prefab files (JSON under data/) and the build-index table data/build.json.
//
// Scene file:
//   { "name": "Menu", "settings": { "fog": {...}, "gravity": [0, -9.81, 0], ... },
//     "objects": [ <object>, ... ] }
// Object:
//   { "name": "Canvas", "tag": "Untagged", "layer": 5, "active": true, "id": 7,
//     "position": [x, y, z], "rotation": [ex, ey, ez] (Euler degrees) , "scale": [x, y, z],
//     "components": [ { "type": "GameEngine", "enabled": true, "<field>": <value>, ... } ],
//       (a field named "type" or "enabled" itself goes in a nested "fields": { "type": 3 })
//     "children": [ <object>, ... ],
//     "model": "models/Spruce" }  (optional: the model's node tree as children after the listed
//       ones, each node drawing its own mesh; see engine/res/ModelFile.h)
// Prefab instance (in place of an object):
//   { "prefab": "prefabs/Truck", "name": "Truck", "position": [...], "rotation": [...],
//     "set": [ { "path": "Body/Wheel1", "component": "WheelCollider", "field": "radius", "value": 0.6 } ] }
// A prefab file is a single object (the root of the prefab).
// References name an object by path ("Canvas/Menu/Resume": root name first), by a single name (the
// first object of that name in the file, depth first), or by local id ({"id": 7}); add
// "component": "Type" to point at a component other than the first of the field's type.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace eng {
class GameObject;
class Transform;
}

namespace eng::res {

struct BuildEntry {
  int index = -1;
  std::string name;
  std::string file;  // relative to the data folder
};
const std::vector<BuildEntry>& BuildTable();  // loaded from data/build.json when first asked
const BuildEntry* FindBuildEntry(std::string_view name);
const BuildEntry* FindBuildEntry(int index);
void ReloadBuildTable();

// Builds a scene in steps: read the file, parse it, then objects a few at a time. Components get
// their Awake/OnEnable only when the engine activates the scene.
class SceneBuilder {
 public:
  explicit SceneBuilder(const BuildEntry& entry);
  SceneBuilder(std::string file, std::string sceneName, int buildIndex);
  ~SceneBuilder();
  // Runs the next step, building at most maxObjects objects. True when finished (ok or failed).
  bool Step(size_t maxObjects);
  float progress() const;
  size_t objectTotal() const;
  bool failed() const;
  const std::vector<std::string>& errors() const;
  std::unique_ptr<Scene> TakeScene();

  struct Impl;
  // Skips reading: the text is given (BuildSceneFromText).
  void impl_for_text(const std::string& text);

 private:
  std::unique_ptr<Impl> impl_;
};

// Builds a scene from file text held in memory (tests, tools). `file` names it in messages.
std::unique_ptr<Scene> BuildSceneFromText(const std::string& text, const std::string& file,
                                          std::vector<std::string>& errors, int buildIndex = -1);
// Builds from text and makes it the active scene (Awake/OnEnable run). False, with errors, when
// refused; the current scene then stays.
bool LoadSceneFromText(const std::string& text, const std::string& file, std::vector<std::string>& errors);

// Synchronous build; null and errors when the file is refused.
std::unique_ptr<Scene> BuildSceneNow(const BuildEntry& entry, std::vector<std::string>& errors);

// Instantiates a prefab file (resource path, e.g. "prefabs/Truck") under parent (or at the root of
// the active scene). Null, with a log line, when the file is refused.
GameObject* InstantiatePrefab(std::string_view prefabPath, Transform* parent = nullptr);

// Writes an object tree in the file format; references inside the tree become local ids.
json SaveHierarchy(const GameObject* root);

// Checks one file under the data folder (scene or prefab, by its shape) against the registry
// without running anything. Empty when clean. Messages are "file: place: reason".
std::vector<std::string> CheckFile(const std::string& relPath);

}  // namespace eng::res
