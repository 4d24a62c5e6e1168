/*
 * Prepares the files, log and engine state that the fuzz targets share. DataFolderOnce does the
 * whole set-up on its first call: it makes the scratch folder, lets the caller's fill put links
 * into it, then points the engine's resources there. Later calls ignore their fill and return the
 * same path.
 */
#include "fuzz/targets/FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/res/Resources.h"

#ifndef TRUCK_SOURCE_DIR
#error "TRUCK_SOURCE_DIR must name the checkout"
#endif

namespace fuzz {
namespace fs = std::filesystem;

std::string GameDataDir() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("TRUCK_DATA"); env && *env) return env;
  return std::string(TRUCK_SOURCE_DIR) + "/data";
}

std::string YardDataDir() { return std::string(TRUCK_SOURCE_DIR) + "/fuzz/data"; }

const std::string& ScratchDir() {
  static const std::string dir = [] {
    fs::path p = fs::temp_directory_path() / ("truck-fuzz-" + std::to_string(getpid()));
    fs::create_directories(p);
    // Removed at exit so repeated runs do not pile up folders.
    static struct Cleanup {
      // Keeps its own copy of the path: this object is constructed before dir is, so at exit dir
      // is destroyed first.
      fs::path p;
      ~Cleanup() {
        std::error_code ec;
        fs::remove_all(p, ec);
      }
    } cleanup{p};
    return p.string();
  }();
  return dir;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

void QuietLog() {
  eng::SetLogEcho(false);
  eng::TakeLogLines();
}

const std::string& DataFolderOnce(const FillDataFolder& fill) {
  static const std::string dir = [&] {
    QuietLog();
    eng::Engine::Reset();
    const std::string& d = ScratchDir();
    // The game path is made absolute because a relative symlink target would be resolved from the
    // scratch folder, not the working directory.
    fill(fs::absolute(GameDataDir()), fs::path(d));
    eng::Resources::SetDataDir(d);
    return d;
  }();
  return dir;
}

void LinkEntries(const fs::path& game, const fs::path& scratch, std::initializer_list<const char*> entries) {
  for (const char* entry : entries) {
    std::error_code ec;
    if (fs::exists(game / entry)) fs::create_symlink(game / entry, scratch / entry, ec);
  }
}

}  // namespace fuzz
