#pragma once
// Sees the one-shot sound sources a truck makes (a gear change's, a crash's): they live as
// children of the truck's "All Audio Sources" and go after their clip. Allocation figures leave
// out the frames in which one comes or goes, as those sources are made per event by design.
#include "engine/core/GameObject.h"

namespace bench {

struct SoundSources {
  eng::Ref<eng::GameObject> truck;
  int count = -1;
  const eng::Transform* last = nullptr;
  // True when the set of sources changed since the last call (one made or one gone). A new source
  // is the last child; a destroy shortens the list.
  bool Changed() {
    int n = -1;
    const eng::Transform* l = nullptr;
    if (truck)
      if (eng::Transform* h = truck->transform()->Find("All Audio Sources")) {
        n = h->childCount();
        l = n > 0 ? h->GetChild(n - 1) : nullptr;
      }
    bool changed = n != count || l != last;
    count = n;
    last = l;
    return changed;
  }
};

}  // namespace bench
