#pragma once
// One raindrop on the screen: a random size, fades in over about a second, stays for its 3 or 4 s
// of life, then fades out over a second and removes itself. `alpher` runs between 1 and 1.9
// while the drop lives; anything above 1 draws fully opaque, so where it stood when the life ran
// out adds up to 0.9 s of opaque hold before the fade.
#include "engine/core/GameObject.h"

namespace eng {
class Image;
}

class DropScript : public eng::Component {
 public:
  eng::Ref<eng::Image> iam;  // the drop's image
  float Timer = 0.f;         // seconds of full life left
  float alpher = 0.f;        // the drop's opacity

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  // Drops are reused (the rain keeps them in a pool, and a reused drop gets Start again but not
  // Awake): the opacity a new drop starts from, as its file gave it.
  float startAlpher_ = 0.f;
};
