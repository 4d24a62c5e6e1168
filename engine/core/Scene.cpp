#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace eng {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
  // Children before parents is not needed: components hold no owning links across objects.
  roots_.clear();
  objects_.clear();
}

GameObject* Scene::Adopt(std::unique_ptr<GameObject> go) {
  GameObject* raw = go.get();
  objects_.push_back(std::move(go));
  return raw;
}

std::unique_ptr<GameObject> Scene::Release(GameObject* go) {
  RemoveRoot(go);
  auto it = std::find_if(objects_.begin(), objects_.end(),
                         [go](const std::unique_ptr<GameObject>& p) { return p.get() == go; });
  if (it == objects_.end()) return nullptr;
  std::unique_ptr<GameObject> out = std::move(*it);
  // Swap-remove: owning order does not matter, the roots and children carry the order.
  *it = std::move(objects_.back());
  objects_.pop_back();
  return out;
}

void Scene::AddRoot(GameObject* go, int index) {
  if (go->transform() && go->transform()->parent()) return;
  if (std::find(roots_.begin(), roots_.end(), go) != roots_.end()) return;
  if (index < 0 || index >= static_cast<int>(roots_.size())) roots_.push_back(go);
  else roots_.insert(roots_.begin() + index, go);
}

void Scene::RemoveRoot(GameObject* go) { roots_.erase(std::remove(roots_.begin(), roots_.end(), go), roots_.end()); }

static void Collect(GameObject* g, std::vector<GameObject*>& out, bool includeInactive) {
  if (!includeInactive && !g->activeInHierarchy()) return;
  out.push_back(g);
  for (Transform* c : g->transform()->children()) Collect(c->gameObject(), out, includeInactive);
}

void Scene::CollectAll(std::vector<GameObject*>& out, bool includeInactive) const {
  for (GameObject* r : roots_) Collect(r, out, includeInactive);
}

GameObject* FindInRoots(const std::vector<GameObject*>& roots, std::string_view path, bool includeInactive) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  auto usable = [includeInactive](const GameObject* g) { return includeInactive || g->activeInHierarchy(); };
  const size_t slash = path.find('/');
  if (slash == std::string_view::npos) {
    // Depth first, in hierarchy order. The stack keeps its storage from call to call: scripts look
    // objects up by name every frame, and a fresh stack was a heap allocation each time.
    static thread_local std::vector<GameObject*> stack;
    stack.assign(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      if (!usable(g)) continue;
      if (g->name == path) {
        stack.clear();
        return g;
      }
      const auto& ch = g->transform()->children();
      for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    return nullptr;
  }
  const std::string_view rootName = path.substr(0, slash);
  for (GameObject* r : roots)
    if (r->name == rootName)
      if (Transform* t = r->transform()->Find(path.substr(slash + 1)); t && usable(t->gameObject()))
        return t->gameObject();
  return nullptr;
}

}  // namespace eng
