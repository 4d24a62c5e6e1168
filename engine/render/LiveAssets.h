#pragma once
// Assets made in code have no name a file could use. When a component holding one is copied
// (Instantiate saves fields to json and loads them back) the asset is written as {"live": n} and
// found again here, so the copy keeps the very same shared_ptr. Entries hold weak pointers: a
// live id of an asset that is gone resolves to null.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/core/TypeRegistry.h"
#include "engine/res/Resources.h"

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

// Reads data/<name>.json and builds the asset with T::FromJson; null with a log line on a fault.
template <class T> std::shared_ptr<T> LoadAssetFile(const std::string& name) {
  auto text = Resources::ReadText(name + ".json");
  if (!text) return nullptr;
  std::string err;
  auto doc = Resources::ParseJson(*text, name + ".json", err);
  if (!doc) {
    Debug::LogError(err);
    return nullptr;
  }
  std::shared_ptr<T> m = T::FromJson(*doc, err);
  if (!m) Debug::LogError(name, ".json: ", err);
  return m;
}

// The field codec of a named render asset (meshes, materials): a name from the cache, a live
// run-time object as {"live": n}, or an inline json description. `kind` names it in messages.
template <class T> struct NamedAssetCodec {
  using Cache = std::map<std::string, std::shared_ptr<T>, std::less<>>;
  static json Save(const std::shared_ptr<T>& v, const Cache& cache) {
    if (!v) return nullptr;
    for (auto& [name, m] : cache)
      if (m == v) return name;
    return {{"live", LiveAssets<T>::IdOf(v)}};
  }
  static void Load(std::shared_ptr<T>& v, const json& j, LoadContext& ctx, const char* kind) {
    v.reset();
    if (j.is_null()) return;
    if (j.is_string()) {
      v = T::Load(j.get<std::string>());
      if (!v) ctx.Error(std::string("no ") + kind + " \"" + j.get<std::string>() + "\"");
      return;
    }
    if (j.is_object() && j.contains("live")) {
      if (j["live"].is_number_unsigned()) v = LiveAssets<T>::Find(j["live"].get<uint64_t>());
      if (!v) ctx.Error(std::string(kind) + " " + j.dump() + " no longer exists");
      return;
    }
    std::string err;
    v = T::FromJson(j, err);
    if (!v) ctx.Error(err);
  }
};

}  // namespace eng::detail
