#pragma once
// A scene: its settings and the objects it owns, as a tree of roots in order.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

class GameObject;
class Transform;

// The one rule for finding an object by name or path, used by GameObject::Find, the references of
// scene and prefab files (and so scene-check) and the headless runner:
//  - "a/b/c" walks from the first root named a through children by name (the first child of each
//    name); a leading "/" is ignored;
//  - a single name finds the first object of that name anywhere, depth first in hierarchy order.
// Without includeInactive the walk does not enter inactive objects and never returns one.
// The walk keeps its own stack, so a deep hierarchy cannot overflow the call stack.
GameObject* FindInRoots(const std::vector<GameObject*>& roots, std::string_view nameOrPath, bool includeInactive);

class Scene {
 public:
  Scene(std::string name, int buildIndex);
  ~Scene();

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  // Scene settings as the file gave them ("fog", "ambient", "gravity", "quality", ...).
  // Subsystems read the parts they own.
  const nlohmann::json& settings() const { return settings_; }
  void SetSettings(nlohmann::json s) { settings_ = std::move(s); }

  const std::vector<GameObject*>& roots() const { return roots_; }
  size_t objectCount() const { return objects_.size(); }
  // Every object, in hierarchy order (depth first).
  void CollectAll(std::vector<GameObject*>& out, bool includeInactive) const;
  // FindInRoots over this scene's roots. Only active objects unless includeInactive (tools, the
  // runner).
  GameObject* Find(std::string_view nameOrPath, bool includeInactive = false) const {
    return FindInRoots(roots_, nameOrPath, includeInactive);
  }

 private:
  friend class GameObject;
  friend class Transform;
  friend class Engine;
  GameObject* Adopt(std::unique_ptr<GameObject> go);  // at the end of the roots
  std::unique_ptr<GameObject> Release(GameObject* go);
  void AddRoot(GameObject* go, int index = -1);
  void RemoveRoot(GameObject* go);

  std::string name_;
  int buildIndex_ = -1;
  nlohmann::json settings_ = nlohmann::json::object();
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
};

}  // namespace eng
