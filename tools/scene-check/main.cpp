// scene-check <data dir>
// scene-check --types      prints the registry as json: every registered type with its base, its
//                          fields (own and inherited, with their value type, whether files may set
//                          them and whether they can be written at run time) and its operations.
//                          The level generators ask this instead of guessing from the sources.
//
// Checks every data file the game reads:
//  - build.json: every entry has an index, a name and a file; the files exist and parse; indices
//    and names are unique; the main menu (index 1) and the scene named "Loading" are there.
//  - scenes (a json object with "objects") and prefabs (an object with "name" and "components" or
//    "children"): every component type, field, value type and reference, through res::CheckFile.
//  - designer assets under TRKAssets/: a file whose name is a registered struct type is read as
//    that type (unknown fields, wrong value types).
// Other json (no known shape) is skipped. Prints "file: place: reason" per fault and exits 2 when
// there is any; otherwise prints one summary line and exits 0.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "game/flow/TrailerNameCheck.h"

namespace fs = std::filesystem;
using eng::json;

namespace {

struct Counts {
  int scenes = 0, prefabs = 0, assets = 0, skipped = 0, buildEntries = 0;
};

bool IsPrefabShape(const json& j) {
  return j.is_object() && j.contains("name") && (j.contains("components") || j.contains("children"));
}

std::optional<json> Parse(const std::string& rel, std::vector<std::string>& faults) {
  auto text = eng::Resources::ReadText(rel, true);
  if (!text) {
    faults.push_back(rel + ": cannot read the file");
    return std::nullopt;
  }
  std::string err;
  auto doc = eng::Resources::ParseJson(*text, rel, err);
  if (!doc) faults.push_back(err);
  return doc;
}

void CheckBuildTable(std::vector<std::string>& faults, Counts& n) {
  const std::string rel = "build.json";
  auto doc = Parse(rel, faults);
  if (!doc) return;
  if (!doc->is_object() || !doc->contains("scenes") || !(*doc)["scenes"].is_array()) {
    faults.push_back(rel + ": top: expected {\"scenes\": [ {\"index\": n, \"name\": ..., \"file\": ...}, ... ]}");
    return;
  }
  std::map<int, size_t> indices;
  std::map<std::string, size_t> names;
  bool haveLoading = false, haveMenu = false;
  const json& scenes = (*doc)["scenes"];
  for (size_t i = 0; i < scenes.size(); ++i) {
    const json& s = scenes[i];
    std::string place = rel + ": scenes[" + std::to_string(i) + "]";
    if (!s.is_object()) {
      faults.push_back(place + ": expected an object, got " + eng::JsonKind(s));
      continue;
    }
    ++n.buildEntries;
    bool ok = true;
    int index = -1;
    if (!s.contains("index") || !s["index"].is_number_integer() || !eng::WholeNumber(s["index"], index) || index < 0) {
      faults.push_back(place + ".index: expected a whole number");
      ok = false;
    }
    if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty()) {
      faults.push_back(place + ".name: expected a scene name");
      ok = false;
    }
    if (!s.contains("file") || !s["file"].is_string()) {
      faults.push_back(place + ".file: expected a file path relative to the data folder");
      ok = false;
    }
    if (!ok) continue;
    std::string name = s["name"].get<std::string>();
    std::string file = s["file"].get<std::string>();
    if (index < 0) faults.push_back(place + ".index: build indices start at 0, got " + std::to_string(index));
    if (auto it = indices.find(index); it != indices.end())
      faults.push_back(place + ".index: index " + std::to_string(index) + " is taken by scenes[" +
                       std::to_string(it->second) + "]");
    else
      indices[index] = i;
    if (auto it = names.find(name); it != names.end())
      faults.push_back(place + ".name: name \"" + name + "\" is taken by scenes[" + std::to_string(it->second) + "]");
    else
      names[name] = i;
    if (name == "Loading") haveLoading = true;
    if (index == 1) haveMenu = true;

    std::error_code ec;
    if (!fs::is_regular_file(eng::Resources::PathOf(file), ec)) {
      faults.push_back(place + ".file: no such file: " + file);
      continue;
    }
    std::vector<std::string> sub;
    auto sceneDoc = Parse(file, sub);
    if (!sceneDoc) {
      faults.push_back(place + ".file: " + file + " does not parse");
      continue;  // the parse fault itself is reported with the file's own check
    }
    if (!sceneDoc->is_object() || !sceneDoc->contains("objects"))
      faults.push_back(place + ".file: " + file + " is not a scene (no \"objects\")");
  }
  if (!haveMenu) faults.push_back(rel + ": scenes: no scene with build index 1 (the main menu)");
  if (!haveLoading) faults.push_back(rel + ": scenes: no scene named \"Loading\"");
}

// A designer asset: TRKAssets/<Type>.json (or deeper; the file's stem names the type).
void CheckAsset(const std::string& rel, const json& doc, std::vector<std::string>& faults, Counts& n) {
  std::string typeName = fs::path(rel).stem().string();
  const eng::TypeInfo* type = eng::TypeRegistry::Find(typeName);
  if (!type || !type->createObject || type->isComponent) {
    ++n.skipped;
    return;
  }
  ++n.assets;
  std::shared_ptr<void> obj = type->createObject();
  eng::LoadContext ctx;
  ctx.file = rel;
  ctx.resolveObject = [](const json&) { return nullptr; };  // assets hold no scene references
  eng::LoadStruct(*type, obj.get(), doc, ctx);
  ctx.RunDeferred();
  for (auto& e : ctx.errors) faults.push_back(e);
}

json TypeList() {
  json types = json::array();
  for (const eng::TypeInfo* t : eng::TypeRegistry::All()) {
    json fields = json::array();
    t->ForEachField([&](const eng::FieldInfo& f) {
      fields.push_back({{"name", f.name}, {"type", f.typeName}, {"file", !f.runTime}, {"writable", f.writable()}});
    });
    json ops = json::array();
    for (const eng::TypeInfo* b = t; b; b = b->base)
      for (const eng::OpInfo& o : b->ops) ops.push_back(o.name);
    types.push_back({{"name", t->name},
                     {"component", t->isComponent},
                     {"base", t->base ? json(t->base->name) : json(nullptr)},
                     {"fields", std::move(fields)},
                     {"ops", std::move(ops)}});
  }
  std::sort(types.begin(), types.end(), [](const json& a, const json& b) { return a["name"] < b["name"]; });
  return types;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir;
  bool listTypes = false;
  CLI::App app("Checks every data file the game reads against the registry.", "scene-check");
  app.add_flag("--types", listTypes, "print the registered types with their fields and operations as json, and exit");
  app.add_option("data", dataDir, "the data folder to check");
  if (auto rc = cli::Parse(app, argc, argv)) return *rc;
  if (listTypes) {
    std::printf("%s\n", json{{"types", TypeList()}}.dump(1).c_str());
    return 0;
  }
  if (dataDir.empty()) {
    std::fprintf(stderr, "scene-check: needs a data folder (or --types); --help lists the options\n");
    return 2;
  }
  std::error_code ec;
  fs::path dir = dataDir;
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "scene-check: %s is not a folder\n", dataDir.c_str());
    return 2;
  }
  eng::Resources::SetDataDir(dir.string());
  eng::res::ReloadBuildTable();

  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json")
      files.push_back(fs::relative(it->path(), dir).generic_string());
  std::sort(files.begin(), files.end());

  std::vector<std::string> faults;
  std::vector<std::string> warnings;  // printed, but the data still counts as clean
  Counts n;
  bool haveBuild = false;
  for (const std::string& rel : files) {
    if (rel == "build.json") {
      haveBuild = true;
      CheckBuildTable(faults, n);
      continue;
    }
    auto doc = Parse(rel, faults);
    if (!doc) continue;
    if (rel.rfind("TRKAssets/", 0) == 0) {
      CheckAsset(rel, *doc, faults, n);
    } else if (doc->is_object() && doc->contains("objects")) {
      ++n.scenes;
      for (auto& f : eng::res::CheckFile(rel)) faults.push_back(f);
      for (auto& w : flow::TrailerNameWarnings(*doc, rel)) warnings.push_back(w);
    } else if (IsPrefabShape(*doc)) {
      ++n.prefabs;
      for (auto& f : eng::res::CheckFile(rel)) faults.push_back(f);
      for (auto& w : flow::TrailerNameWarnings(*doc, rel)) warnings.push_back(w);
    } else {
      ++n.skipped;
    }
  }
  if (!haveBuild) faults.push_back("build.json: top: the build table is missing");

  for (const std::string& w : warnings) std::printf("warning: %s\n", w.c_str());
  for (const std::string& f : faults) std::printf("%s\n", f.c_str());
  if (!faults.empty()) {
    std::printf("scene-check: %zu fault%s in %s\n", faults.size(), faults.size() == 1 ? "" : "s", dataDir.c_str());
    return 2;
  }
  std::printf("scene-check: %s clean: %d scenes, %d prefabs, %d assets, %d build entries (%d other files skipped)\n",
              dataDir.c_str(), n.scenes, n.prefabs, n.assets, n.buildEntries, n.skipped);
  return 0;
}
