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
  // "a/b/c" from root a; a single name finds the first object of that name anywhere, in
  // hierarchy order. Only active objects unless includeInactive (tools, the runner).
  GameObject* Find(std::string_view nameOrPath, bool includeInactive = false) const;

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
