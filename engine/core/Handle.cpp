/*
 * Hands out table slots to objects and reuses freed ones, last freed first, with the generation
 * telling a slot's old handles from its new ones.
 */
#include "engine/core/Handle.h"

namespace eng {
namespace {
std::vector<uint32_t>& FreeList() {
  static std::vector<uint32_t> f;
  return f;
}
size_t g_live = 0;
}  // namespace

std::vector<HandleTable::Slot>& HandleTable::Slots() {
  // Never destroyed: objects still let go of their handles while the process exits.
  static auto* s = new std::vector<Slot>(1);  // slot 0 = null
  return *s;
}

Handle HandleTable::Register(Object* o) {
  auto& s = Slots();
  auto& f = FreeList();
  uint32_t idx;
  if (!f.empty()) {
    idx = f.back();
    f.pop_back();
  } else {
    idx = static_cast<uint32_t>(s.size());
    s.push_back({});
    // push_back may move the storage, so the pointer and count that Resolve reads are renewed
    // here; reusing a slot changes neither.
    table_ = s.data();
    count_ = static_cast<uint32_t>(s.size());
  }
  s[idx].ptr = o;
  ++g_live;
  return {idx, s[idx].gen};
}

void HandleTable::Unregister(Handle h) {
  auto& s = Slots();
  // Null, out-of-range and stale handles are ignored, so a repeated call cannot put a slot on the
  // free list twice.
  if (h.index == 0 || h.index >= s.size() || s[h.index].gen != h.gen) return;
  s[h.index].ptr = nullptr;
  ++s[h.index].gen;
  FreeList().push_back(h.index);
  --g_live;
}

size_t HandleTable::LiveCount() { return g_live; }

}  // namespace eng
