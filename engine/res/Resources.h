#pragma once
// Named resources under the data folder: text files, designer assets (registered structs stored
// as JSON, loaded once and cached by resource path) and the build-index table.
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
// Reads data/<relPath>; nullopt (and a log line unless quiet) when it cannot be read.
std::optional<std::string> ReadText(std::string_view relPath, bool quiet = false);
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

// Parses text as json; on failure gives "file: line L, column C: reason".
std::optional<json> ParseJson(const std::string& text, const std::string& file, std::string& error);

}  // namespace eng::Resources
