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

// Parses text as json; on failure gives "file: line L, column C: reason". Text nesting arrays and
// objects deeper than kMaxJsonNesting is refused before it is parsed.
inline constexpr int kMaxJsonNesting = 1000;
std::optional<json> ParseJson(const std::string& text, const std::string& file, std::string& error);

}  // namespace eng::Resources
