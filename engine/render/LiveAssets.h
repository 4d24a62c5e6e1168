#pragma once
// Assets made in code have no name a file could use. When a component holding one is copied
// (Instantiate saves fields to json and loads them back) the asset is written as {"live": n} and
// found again here, so the copy keeps the very same shared_ptr. Entries hold weak pointers: a
// live id of an asset that is gone resolves to null.
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace eng::detail {

template <class T> class LiveAssets {
 public:
  static uint64_t IdOf(const std::shared_ptr<T>& p) {
    auto& s = state();
    auto it = s.byPtr.find(p.get());
    if (it != s.byPtr.end()) {
      auto found = s.byId.find(it->second);
      // Same address but a different (newer) object: give it a new id.
      if (found != s.byId.end() && found->second.lock() == p) return it->second;
    }
    uint64_t id = ++s.next;
    s.byPtr[p.get()] = id;
    s.byId[id] = p;
    return id;
  }
  static std::shared_ptr<T> Find(uint64_t id) {
    auto& s = state();
    auto it = s.byId.find(id);
    return it == s.byId.end() ? nullptr : it->second.lock();
  }

 private:
  struct State {
    std::unordered_map<const T*, uint64_t> byPtr;
    std::unordered_map<uint64_t, std::weak_ptr<T>> byId;
    uint64_t next = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
};

}  // namespace eng::detail
