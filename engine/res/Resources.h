#pragma once
// Named resources under the data folder: text files, designer assets (registered structs stored
// as JSON, loaded once and cached by resource path) and the build-index table.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace eng::Resources {

// The data folder. Default: $TRUCK_DATA, else ../../data next to the executable, else ./data.
void SetDataDir(std::string dir);
const std::string& DataDir();
// Full path of a file inside the data folder.
std::string PathOf(std::string_view relPath);
// Reads data/<relPath>; nullopt (and a log line unless quiet) when it cannot be read. A file that
// is there but refused by CheckDataFile is always logged, quiet or not.
std::optional<std::string> ReadText(std::string_view relPath, bool quiet = false);
// Every data file the game reads is a regular file of at most this size: a device (/dev/zero), a
// pipe or a runaway file named in the data would otherwise be read until memory runs out.
inline constexpr uintmax_t kMaxDataFileBytes = 64u << 20;
// True when the file at fullPath may be read; otherwise false with why ("path: is not a regular
// file", "path: is 70000000 bytes, over the 67108864 a data file may have"). A missing file gives
// false with why "path: no such file".
bool CheckDataFile(const std::string& fullPath, std::string& why);
// Forgets cached assets (tests, a changed data folder).
void ClearCache();
// Bumped by SetDataDir and ClearCache: caches of data files (the build table) reload when it moves.
unsigned DataGeneration();

// Loads the asset at resource path `path` (data/<path>.json) as type T, once; later calls get the
// same instance. Null, with a log line naming the file and the fault, when it cannot be read.
std::shared_ptr<void> LoadAsset(std::string_view path, const TypeInfo& type);
template <class T> std::shared_ptr<T> Load(std::string_view path) {
  return std::static_pointer_cast<T>(LoadAsset(path, TypeRegistry::Get<T>()));
}

// The resource path an asset was loaded from ("TRKAssets/TRK_Settings"), or "" for an object
// that is not a cached asset (one made in code).
std::string AssetPathOf(const void* asset);

// The codec of a designer-asset reference: files and typed access name a loaded asset by its
// resource path; an asset made in code (the defaults a component falls back to when the file is
// missing) is written as its fields, and reading such an object makes a fresh asset of them. A
// type opts in next to its class:
//   template <> struct eng::Codec<std::shared_ptr<TRK_Settings>> : eng::Resources::AssetCodec<TRK_Settings> {};
template <class T> struct AssetCodec {
  static json Save(const std::shared_ptr<T>& v, SaveContext& ctx) {
    if (!v) return nullptr;
    std::string path = AssetPathOf(v.get());
    if (!path.empty()) return path;
    return SaveStruct(TypeRegistry::Get<T>(), v.get(), ctx);
  }
  static void Load(std::shared_ptr<T>& v, const json& j, LoadContext& ctx) {
    v.reset();
    if (j.is_null()) return;
    if (j.is_string()) {
      const std::string path = j.get<std::string>();
      v = Resources::Load<T>(path);
      if (!v) ctx.Error("no " + Name() + " asset at \"" + path + "\" (data/" + path + ".json)");
      return;
    }
    if (j.is_object()) {
      auto fresh = std::make_shared<T>();
      LoadStruct(TypeRegistry::Get<T>(), fresh.get(), j, ctx);
      v = std::move(fresh);
      return;
    }
    ctx.Error("expected the resource path of a " + Name() + " asset, got " + JsonKind(j));
  }
  static std::string Name() { return TypeRegistry::Get<T>().name; }
};

// Parses text as json; on failure gives "file: line L, column C: reason". Text nesting arrays and
// objects deeper than kMaxJsonNesting is refused before it is parsed.
inline constexpr int kMaxJsonNesting = 1000;
std::optional<json> ParseJson(const std::string& text, const std::string& file, std::string& error);

}  // namespace eng::Resources
