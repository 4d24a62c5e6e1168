#include "engine/res/Resources.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace eng::Resources {
namespace fs = std::filesystem;

namespace {
struct State {
  std::string dataDir;
  unsigned generation = 0;
  std::map<std::string, std::shared_ptr<void>, std::less<>> assets;
};
State& S() {
  static State s;
  return s;
}
std::string DefaultDataDir() {
  if (const char* env = std::getenv("TRUCK_DATA"); env && *env) return env;
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = 0;
    fs::path exe(buf);
    for (fs::path p : {exe.parent_path() / "../../data", exe.parent_path() / "../../../data"})
      if (fs::exists(p / "build.json")) return fs::weakly_canonical(p).string();
  }
  return "data";
}
}  // namespace

void SetDataDir(std::string dir) {
  S().dataDir = std::move(dir);
  ClearCache();
}
const std::string& DataDir() {
  if (S().dataDir.empty()) S().dataDir = DefaultDataDir();
  return S().dataDir;
}
std::string PathOf(std::string_view rel) { return (fs::path(DataDir()) / std::string(rel)).string(); }

std::optional<std::string> ReadText(std::string_view rel, bool quiet) {
  std::ifstream in(PathOf(rel), std::ios::binary);
  if (!in) {
    if (!quiet) Debug::LogError("Cannot read ", PathOf(rel));
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void ClearCache() {
  S().assets.clear();
  ++S().generation;
}
unsigned DataGeneration() { return S().generation; }

std::optional<json> ParseJson(const std::string& text, const std::string& file, std::string& error) {
  auto place = [&](size_t pos) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < pos && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    return file + ": line " + std::to_string(line) + ", column " + std::to_string(col) + ": ";
  };
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    size_t pos = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    std::string what = e.what();
    // Drop the library's own prefix: "[json.exception.parse_error.101] parse error at ...: "
    if (auto k = what.find(": "); k != std::string::npos) what = what.substr(k + 2);
    if (auto k = what.find(": "); k != std::string::npos && what.rfind("syntax error", 0) != 0) what = what.substr(k + 2);
    error = place(pos) + what;
    return std::nullopt;
  } catch (const json::exception& e) {
    // A number too large for a double (1e400) is not a parse error to the library but an
    // out-of-range one, without a position: the place is where the number first stands.
    std::string what = e.what();
    if (auto k = what.find("] "); k != std::string::npos) what = what.substr(k + 2);
    size_t pos = std::string::npos;
    if (auto a = what.find('\''), b = what.rfind('\''); a != std::string::npos && b > a)
      pos = text.find(what.substr(a + 1, b - a - 1));
    error = (pos == std::string::npos ? file + ": " : place(pos)) + what;
    return std::nullopt;
  }
}

std::shared_ptr<void> LoadAsset(std::string_view path, const TypeInfo& type) {
  auto& assets = S().assets;
  if (auto it = assets.find(path); it != assets.end()) return it->second;
  std::string rel = std::string(path) + ".json";
  auto text = ReadText(rel);
  if (!text) return nullptr;
  std::string err;
  auto doc = ParseJson(*text, rel, err);
  if (!doc) {
    Debug::LogError(err);
    return nullptr;
  }
  if (!type.createObject) {
    Debug::LogError(rel, ": ", type.name, " is not an asset type");
    return nullptr;
  }
  std::shared_ptr<void> obj = type.createObject();
  LoadContext ctx;
  ctx.file = rel;
  LoadStruct(type, obj.get(), *doc, ctx);
  ctx.RunDeferred();
  for (auto& e : ctx.errors) Debug::LogError(e);
  // Faulty fields keep their defaults; the asset is still usable.
  assets.emplace(std::string(path), obj);
  return obj;
}

}  // namespace eng::Resources
