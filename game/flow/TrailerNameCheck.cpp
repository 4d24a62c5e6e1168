/*
 * Walks a scene or prefab JSON tree depth first and collects a warning for each clashing trailer
 * name. Object handles one node and recurses into its children; on a prefab instance it hands over
 * to Prefab, which parses that file and passes its root back to Object. One Walker carries the
 * output list and nesting count through the whole walk.
 */
#include "game/flow/TrailerNameCheck.h"

#include "engine/res/Resources.h"
#include "game/common/StoreKeys.h"

namespace flow {

namespace {

constexpr int kMaxPrefabDepth = 8;  // a prefab that (indirectly) contains itself stops here

constexpr int kMaxLevels = 256;

// Holds references, so the file name and list must outlive the walk. A warning found inside a
// prefab still names the file the walk began with.
struct Walker {
  const std::string& file;
  std::vector<std::string>& out;
  int levels = 0;

  void Object(const nlohmann::json& o, const std::string& parentPath, const std::string* nameOverride, int depth) {
    if (!o.is_object()) return;
    std::string name = nameOverride ? *nameOverride
                                    : (o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "");
    if (!nameOverride && o.contains("prefab") && o["prefab"].is_string()) {
      Prefab(o["prefab"].get<std::string>(), parentPath, name, depth);
      return;
    }
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    if (o.contains("components") && o["components"].is_array())
      for (const auto& c : o["components"])
        if (c.is_object() && c.contains("type") && c["type"] == "TRK_TruckTrailer" && game::keys::IsStoreKeyName(name))
          out.push_back(file + ": " + path + ": trailer named \"" + name +
                        "\" shares its name with a stored progress or settings key; the checkpoint skips it");
    // Past the loader's own depth limit the file is refused by the loader anyway.
    if (levels >= kMaxLevels) return;
    // Counts child nesting across prefab files too, unlike depth, which grows only on entering a
    // prefab; the decrement below keeps siblings from adding up.
    ++levels;
    if (o.contains("children") && o["children"].is_array())
      for (const auto& ch : o["children"]) Object(ch, path, nullptr, depth);
    --levels;
  }

  void Prefab(const std::string& prefab, const std::string& parentPath, const std::string& instanceName, int depth) {
    if (depth >= kMaxPrefabDepth) return;
    auto text = eng::Resources::ReadText(prefab + ".json", true);
    if (!text) return;  // a missing prefab is scene-check's own fault to report
    std::string err;
    auto doc = eng::Resources::ParseJson(*text, prefab + ".json", err);
    if (!doc) return;
    // The instance's name replaces the prefab root's when it gives one.
    const std::string* override = instanceName.empty() ? nullptr : &instanceName;
    // The parent path passes through unchanged: instance "Money" under "Yard" is reported as
    // "Yard/Money", with no extra step for the prefab.
    Object(*doc, parentPath, override, depth + 1);
  }
};

}  // namespace

std::vector<std::string> TrailerNameWarnings(const nlohmann::json& doc, const std::string& file) {
  std::vector<std::string> out;
  Walker w{file, out};
  if (doc.is_object() && doc.contains("objects") && doc["objects"].is_array()) {
    for (const auto& o : doc["objects"]) w.Object(o, "", nullptr, 0);
  } else {
    w.Object(doc, "", nullptr, 0);
  }
  return out;
}

}  // namespace flow
