#include "engine/res/Resources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool CheckDataFile(const std::string& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = path + ": " + (errno == ENOENT ? std::string("no such file") : std::strerror(errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = path + ": is not a regular file; refused";
    return false;
  }
  if (static_cast<uintmax_t>(st.st_size) > kMaxDataFileBytes) {
    why = path + ": is " + std::to_string(st.st_size) + " bytes, over the " + std::to_string(kMaxDataFileBytes) +
          " a data file may have; refused";
    return false;
  }
  return true;
}

std::optional<std::string> ReadText(std::string_view rel, bool quiet) {
  const std::string path = PathOf(rel);
  std::string why;
  if (!CheckDataFile(path, why)) {
    const bool missing = why.size() > 12 && why.compare(why.size() - 12, 12, "no such file") == 0;
    if (!quiet || !missing) Debug::LogError("Cannot read ", why);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (!quiet) Debug::LogError("Cannot read ", path);
    return std::nullopt;
  }
  // Read to the limit and one byte past it: a file that grew since the check is still bounded.
  std::string text;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxDataFileBytes) {
      Debug::LogError("Cannot read ", path, ": grew past the ", kMaxDataFileBytes, " bytes a data file may have; refused");
      return std::nullopt;
    }
  }
  return text;
}

std::string AssetPathOf(const void* asset) {
  if (!asset) return {};
  for (const auto& [path, a] : S().assets)
    if (a.get() == asset) return path;
  return {};
}

void ClearCache() {
  S().assets.clear();
  ++S().generation;
}
unsigned DataGeneration() { return S().generation; }

namespace {
// Where the text first nests arrays and objects deeper than the limit (strings skipped), or npos.
// The parser itself keeps its own stack on the heap, but everything that walks a document
// afterwards (the loaders, dump, copies) recurses, so a bound belongs in front of them all.
size_t DeeperThan(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}
}  // namespace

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
  if (size_t at = DeeperThan(text, kMaxJsonNesting); at != std::string::npos) {
    error = place(at) + "nested deeper than " + std::to_string(kMaxJsonNesting) + " levels; refused";
    return std::nullopt;
  }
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
