#pragma once
// A look-up by name or tag that the autopilot makes every frame, kept between frames: a name
// look-up walks the whole scene, and the lever, the selector and the canvas stay the same objects
// for a whole level. The object is looked for again when the one found last is gone, switched off,
// renamed or retagged. A look-up that found nothing is tried again after a quarter of a second of
// game time (a level without a tutorial has no tutorial panel to find).
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace autopilot {

class NamedObject {
 public:
  enum class By { Name, Tag };
  explicit NamedObject(std::string key, By by = By::Name) : key_(std::move(key)), by_(by) {}

  eng::GameObject* Get() {
    if (eng::GameObject* g = found_.get(); g && g->activeInHierarchy() && Matches(*g)) return g;
    found_.reset();
    const double now = eng::Time::time;
    // The clock starts again from 0 when a test resets the engine: no wait then.
    if (now < retryAt_ && now > retryAt_ - kRetry) return nullptr;
    eng::GameObject* g = by_ == By::Name ? eng::GameObject::Find(key_) : eng::GameObject::FindWithTag(key_);
    found_ = g;
    retryAt_ = g ? 0.0 : now + kRetry;
    return g;
  }

 private:
  static constexpr double kRetry = 0.25;
  bool Matches(const eng::GameObject& g) const { return by_ == By::Name ? g.name == key_ : g.CompareTag(key_); }

  std::string key_;
  By by_;
  eng::Ref<eng::GameObject> found_;
  double retryAt_ = 0.0;
};

}  // namespace autopilot
