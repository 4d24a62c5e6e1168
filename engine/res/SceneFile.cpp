/*
 * Turns JSON scene and prefab files into GameObject trees and writes live trees back as the same
 * JSON. Each file being built has a FileScope that gathers its ids, roots and errors while
 * BuildNode recurses; RunDeferred then settles references, once the objects they name exist. A
 * prefab instance builds in an inner scope and takes its overrides afterwards. SceneBuilder
 * spreads reading, parsing and building over several Step calls, and Instantiate copies an object
 * by saving it and building from the result. Callers of BuildNode hold it between
 * SuspendActivation and ResumeActivation.
 */
#include "engine/res/SceneFile.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/res/ModelFile.h"
#include "engine/res/Resources.h"

namespace eng::res {

// ---- build table -------------------------------------------------------------------------------
namespace {
// The parsed build.json together with the data folder and generation it was read under; BuildTable
// compares both to tell whether the entries are still current.
struct TableState {
  bool loaded = false;
  std::string dir;
  unsigned generation = 0;
  std::vector<BuildEntry> entries;
};
TableState& T() {
  static TableState t;
  return t;
}
}  // namespace

// Only drops the flag: the old entries, and pointers into them, stay until the next BuildTable
// call reads the file again.
void ReloadBuildTable() { T().loaded = false; }

// Returns the cached entries while folder and generation match, else rereads build.json. The
// reference stays good, but its contents and pointers to its elements do not survive a reload.
const std::vector<BuildEntry>& BuildTable() {
  TableState& t = T();
  if (t.loaded && t.dir == Resources::DataDir() && t.generation == Resources::DataGeneration()) return t.entries;
  // Marked as loaded before reading, so a missing or malformed build.json leaves an empty table
  // that is not read and logged again on every call.
  t.loaded = true;
  t.dir = Resources::DataDir();
  t.generation = Resources::DataGeneration();
  t.entries.clear();
  auto text = Resources::ReadText("build.json");
  if (!text) return t.entries;
  std::string err;
  auto doc = Resources::ParseJson(*text, "build.json", err);
  if (!doc) {
    Debug::LogError(err);
    return t.entries;
  }
  // doc is not const here, so asking for a missing "scenes" inserts a null, which then fails
  // is_array.
  if (!doc->is_object() || !(*doc)["scenes"].is_array()) {
    Debug::LogError("build.json: expected {\"scenes\": [...]}");
    return t.entries;
  }
  size_t i = 0;
  for (const json& s : (*doc)["scenes"]) {
    // The counter moves for refused entries too, so messages give the place in the file: if
    // scenes[1] is faulty, the next one is still reported as scenes[2].
    std::string where = "build.json: scenes[" + std::to_string(i++) + "]: ";
    // contains() first: reading a missing key of a const object is undefined in the JSON library.
    if (!s.is_object() || !s.contains("index") || !s.contains("name") || !s.contains("file") ||
        !s["index"].is_number_integer() || !s["name"].is_string() || !s["file"].is_string()) {
      Debug::LogError(where, "expected {\"index\": n, \"name\": \"...\", \"file\": \"...\"}");
      continue;
    }
    int index = -1;
    if (!WholeNumber(s["index"], index) || index < 0) {
      Debug::LogError(where, "index: expected a whole number from 0 to ", std::numeric_limits<int>::max());
      continue;
    }
    t.entries.push_back({index, s["name"].get<std::string>(), s["file"].get<std::string>()});
  }
  return t.entries;
}

// The first entry wins when a name is listed twice. The pointer leads into the cached table, so
// use it before anything can trigger a reload.
const BuildEntry* FindBuildEntry(std::string_view name) {
  for (const auto& e : BuildTable())
    if (e.name == name) return &e;
  return nullptr;
}
const BuildEntry* FindBuildEntry(int index) {
  for (const auto& e : BuildTable())
    if (e.index == index) return &e;
  return nullptr;
}

// ---- building objects --------------------------------------------------------------------------
namespace {

// One file's worth of objects and the references among them.
struct FileScope {
  LoadContext ctx;
  // Objects built without a parent, in file order; string paths are searched from these.
  // BuildPrefabInstance adds the prefab's root by hand when it hangs under a parent.
  std::vector<GameObject*> roots;
  // Filled from the "id" keys as objects are built, so it is complete only after the last object;
  // Resolve must not be relied on before that.
  std::map<int, GameObject*> ids;
  std::string objectPath;  // of the object being built, for messages

  explicit FileScope(std::string file) {
    ctx.file = std::move(file);
    // The callback holds this scope's address, so a FileScope has to stay where it was made: on
    // the stack for one build, or behind SceneBuilder's unique_ptr.
    ctx.resolveObject = [this](const json& j) { return Resolve(j); };
  }

  // Objects are not active while a file is built: every object counts.
  GameObject* FindInRoots(std::string_view path) const { return eng::FindInRoots(roots, path, true); }

  // Accepts a path string, or an object with "id", "handle" or "path", tried in that order. A
  // valid id that no object has gives null at once, without falling back to the other keys.
  GameObject* Resolve(const json& j) const {
    if (j.is_string()) return FindInRoots(j.get<std::string>());
    if (!j.is_object()) return nullptr;
    if (int id = 0; j.contains("id") && j["id"].is_number_integer() && WholeNumber(j["id"], id)) {
      auto it = ids.find(id);
      return it == ids.end() ? nullptr : it->second;
    }
    if (j.contains("handle") && j["handle"].is_array() && j["handle"].size() == 2 &&
        j["handle"][0].is_number_unsigned() && j["handle"][1].is_number_unsigned()) {
      // SaveHierarchy writes a handle for an object outside the saved tree. It means something
      // only in the running process, and a handle to a component yields the object that carries
      // it.
      Handle h{j["handle"][0].get<uint32_t>(), j["handle"][1].get<uint32_t>()};
      Object* o = HandleTable::Resolve(h);
      if (auto* g = dynamic_cast<GameObject*>(o)) return g;
      if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
      return nullptr;
    }
    if (j.contains("path") && j["path"].is_string()) return FindInRoots(j["path"].get<std::string>());
    return nullptr;
  }
};

// A real scene nests a few dozen levels; past this a file is refused, as building (and later
// destroying and copying) the tree recurses once per level.
constexpr int kMaxObjectDepth = 256;

// What is being built right now, across the nested file scopes of prefab instances: the tree
// depth and the chain of prefabs, outermost first. Never destroyed: an object destroyed during
// exit may still build (a pool refilling), after function-local statics are gone.
struct BuildStack {
  // Levels of BuildNode now on the stack. Scopes do not reset it, so prefabs nested in prefabs
  // count towards the same limit.
  int depth = 0;
  std::vector<std::string> prefabs;
};
BuildStack& Building() {
  static BuildStack* s = new BuildStack;
  return *s;
}
// Ties the count to the C++ scope, so each early return in BuildNode takes its level off again.
struct DepthGuard {
  DepthGuard() { ++Building().depth; }
  ~DepthGuard() { --Building().depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};
// Keeps a prefab on the chain exactly as long as its instance is being built; the same prefab may
// be used again afterwards, side by side.
struct PrefabGuard {
  explicit PrefabGuard(const std::string& p) { Building().prefabs.push_back(p); }
  ~PrefabGuard() { Building().prefabs.pop_back(); }
  PrefabGuard(const PrefabGuard&) = delete;
  PrefabGuard& operator=(const PrefabGuard&) = delete;
};

// Parsed prefab documents, kept so that many instances of one prefab read its file once.
struct PrefabCache {
  std::map<std::string, json, std::less<>> docs;
};
PrefabCache& Prefabs() {
  static PrefabCache c;
  return c;
}

// Returns the parsed prefab, or null with the reason in err; failures are not cached and are tried
// again. The pointer stays valid while nested prefabs add entries, because inserting into a
// std::map does not move the existing ones.
const json* LoadPrefabDoc(std::string_view path, std::string& err) {
  auto& docs = Prefabs().docs;
  // The data folder is part of the key, so the same path under another folder is a separate
  // document.
  std::string key = std::string(path) + "@" + Resources::DataDir();
  if (auto it = docs.find(key); it != docs.end()) return &it->second;
  std::string rel = std::string(path) + ".json";
  auto text = Resources::ReadText(rel, true);
  if (!text) {
    err = rel + ": cannot read the prefab file";
    return nullptr;
  }
  auto doc = Resources::ParseJson(*text, rel, err);
  if (!doc) return nullptr;
  if (!doc->is_object()) {
    err = rel + ": a prefab file holds one object";
    return nullptr;
  }
  return &docs.emplace(key, std::move(*doc)).first->second;
}

// Each value starts from the transform's present one and is written back only when its key is
// there. A prefab instance that gives just "position" thus keeps the prefab's own rotation and
// scale.
void ReadPose(const json& node, Transform* t, LoadContext& ctx) {
  // where is the prefix for error messages; it is extended for each key and put back at the end
  // for the caller.
  const std::string outer = ctx.where;
  if (node.contains("position")) {
    ctx.where = outer + ": position";
    Vec3 p = t->localPosition();
    Codec<Vec3>::Load(p, node["position"], ctx);
    t->SetLocalPosition(p);
  }
  if (node.contains("rotation")) {
    ctx.where = outer + ": rotation";
    Quat q = t->localRotation();
    Codec<Quat>::Load(q, node["rotation"], ctx);
    t->SetLocalRotation(q);
  }
  if (node.contains("scale")) {
    ctx.where = outer + ": scale";
    Vec3 s = t->localScale();
    Codec<Vec3>::Load(s, node["scale"], ctx);
    t->SetLocalScale(s);
  }
  ctx.where = outer;
}

// Missing keys leave the object as it is, which lets an instance override only part of what its
// prefab's root already set. A faulty value is reported and likewise changes nothing.
void ReadHeader(const json& node, GameObject* go, LoadContext& ctx) {
  if (node.contains("tag")) {
    if (node["tag"].is_string()) go->tag = node["tag"].get<std::string>();
    else ctx.Error("tag: expected a string");
  }
  if (node.contains("layer")) {
    if (int layer = -1; node["layer"].is_number_integer() && WholeNumber(node["layer"], layer) && layer >= 0 && layer < 32)
      go->layer = layer;
    else ctx.Error("layer: expected a whole number from 0 to 31");
  }
  if (node.contains("active")) {
    if (node["active"].is_boolean()) go->SetActive(node["active"].get<bool>());
    else ctx.Error("active: expected true or false");
  }
}

// Fields sit next to "type" and "enabled"; a field whose own name is one of those two (an
// image's fill "type") goes into a nested "fields" object instead.
void LoadComponentFields(Component* c, const TypeInfo& t, const json& comp, LoadContext& ctx) {
  // Loads one field by name. An unknown or run-time field is reported and skipped, and the
  // remaining fields still load.
  auto loadOne = [&](const std::string& key, const json& value) {
    const FieldInfo* f = t.FindField(key);
    if (!f) {
      ctx.Error("unknown field '" + key + "' of " + t.name);
      return;
    }
    if (f->runTime) {
      ctx.Error("field '" + key + "' of " + t.name + " is run-time state, not read from files");
      return;
    }
    f->load(c, value, ctx);
  };
  for (auto it = comp.begin(); it != comp.end(); ++it) {
    const std::string& key = it.key();
    if (key == "type" || key == "enabled") continue;
    // Unpacks the nested object that SaveNode writes for clashing names. If the type has a field
    // actually called "fields", the key is loaded as that field instead.
    if (key == "fields" && it.value().is_object() && !t.FindField("fields")) {
      for (auto f = it.value().begin(); f != it.value().end(); ++f) loadOne(f.key(), f.value());
      continue;
    }
    loadOne(key, it.value());
  }
}

// Declared ahead because BuildNode and BuildPrefabInstance call each other.
GameObject* BuildNode(const json& node, Transform* parent, Scene& scene, FileScope& scope,
                      const std::string& parentPath);

// Builds the prefab's tree in a scope of its own, then lays the instance's name, header, pose and
// "set" overrides over it. Returns null when the path is no string, the prefab is already being
// built, its file cannot be used or its root is refused; a faulty override only adds an error.
GameObject* BuildPrefabInstance(const json& node, Transform* parent, Scene& scene, FileScope& scope,
                                const std::string& path) {
  LoadContext& ctx = scope.ctx;
  if (!node["prefab"].is_string()) {
    ctx.Error("prefab: expected a resource path string");
    return nullptr;
  }
  std::string prefab = node["prefab"].get<std::string>();
  auto& chain = Building().prefabs;
  // With A holding B and B holding A, the chain is A, B when A comes up again, so the message
  // reads "A -> B -> A". Without this check the build would recurse until the depth limit.
  if (std::find(chain.begin(), chain.end(), prefab) != chain.end()) {
    std::string names;
    for (auto it = std::find(chain.begin(), chain.end(), prefab); it != chain.end(); ++it) names += *it + " -> ";
    ctx.Error("prefab cycle: " + names + prefab + "; the instance is refused");
    return nullptr;
  }
  PrefabGuard inChain(prefab);
  std::string err;
  const json* doc = LoadPrefabDoc(prefab, err);
  if (!doc) {
    ctx.Error(err);
    return nullptr;
  }
  // The prefab's own references resolve inside the prefab.
  FileScope inner(prefab + ".json");
  GameObject* root = BuildNode(*doc, parent, scene, inner, "");
  // Under a parent the root is not a scene root, but it is the root of the prefab's own paths.
  if (root && parent) inner.roots.push_back(root);
  // Runs before the instance's name is applied, so paths inside the prefab still match the root
  // name its file uses. It also has to happen while inner exists, as resolving goes through it.
  inner.ctx.RunDeferred();
  // Copied before the null check, so the reasons for a refused root reach the outer file's
  // messages.
  for (auto& e : inner.ctx.errors) ctx.errors.push_back(e);
  if (!root) return nullptr;
  // An instance cannot add components, children or a model of its own; those keys are reported as
  // unknown.
  static const std::set<std::string> known{"prefab", "name", "tag", "layer", "active", "id",
                                           "position", "rotation", "scale", "set"};
  for (auto it = node.begin(); it != node.end(); ++it)
    if (!known.count(it.key())) ctx.Error("unknown key '" + it.key() + "' on a prefab instance");
  if (node.contains("name")) {
    if (node["name"].is_string()) root->name = node["name"].get<std::string>();
    else ctx.Error("name: expected a string");
  }
  std::string myPath = path.empty() ? root->name : path + "/" + root->name;
  std::string outer = ctx.where;
  ctx.where = myPath;
  ReadHeader(node, root, ctx);
  ReadPose(node, root->transform(), ctx);
  if (node.contains("id")) {
    // The id goes into the outer scope: it is the file holding the instance that refers to it,
    // while ids inside the prefab stay in inner.
    if (int id = 0; node["id"].is_number_integer() && WholeNumber(node["id"], id)) scope.ids[id] = root;
    else ctx.Error("id: expected a whole number");
  }
  // Each override sets one field of one component on the root, or on the descendant named by
  // "path". A faulty one is reported and skipped, and the rest still apply.
  if (node.contains("set")) {
    if (!node["set"].is_array()) ctx.Error("set: expected a list of overrides");
    else
      for (const json& o : node["set"]) {
        if (!o.is_object() || !o.contains("component") || !o.contains("field") || !o.contains("value") ||
            !o["component"].is_string() || !o["field"].is_string()) {
          ctx.Error("set: each override needs \"component\", \"field\" and \"value\" (and an optional \"path\")");
          continue;
        }
        if (o.contains("path") && !o["path"].is_string()) {
          ctx.Error("set: path: expected a string");
          continue;
        }
        GameObject* target = root;
        std::string p = o.value("path", std::string());
        if (!p.empty()) {
          Transform* t = root->transform()->Find(p);
          if (!t) {
            ctx.Error("set: no child '" + p + "' in prefab " + prefab);
            continue;
          }
          target = t->gameObject();
        }
        std::string cname = o["component"].get<std::string>();
        Component* c = target->GetComponentByTypeName(cname);
        if (!c) {
          ctx.Error("set: '" + target->name + "' has no component " + cname);
          continue;
        }
        const FieldInfo* f = c->type()->FindField(o["field"].get<std::string>());
        if (!f || f->runTime) {
          ctx.Error("set: " + std::string(f ? "run-time state" : "unknown field") + " '" +
                    o["field"].get<std::string>() + "' of " + cname);
          continue;
        }
        ctx.where = myPath + ": " + cname;
        // Loaded with the outer file's context, so an object reference in an override is resolved
        // in the file that holds the instance, not inside the prefab.
        f->load(c, o["value"], ctx);
      }
  }
  ctx.where = outer;
  return root;
}

// One node of a model and its subtree as objects under parent: the node's pose, and its mesh drawn
// by a MeshFilter and MeshRenderer that name it ("models/Truck#Cab"). A mesh whose primitives have
// different materials gets a child object per primitive ("Cab@1"), as a renderer draws one.
void BuildModelNode(const ModelFile& model, const std::string& path, int index, Transform* parent, Scene& scene,
                    LoadContext& ctx) {
  const ModelNode& n = model.nodes[static_cast<size_t>(index)];
  if (n.lodOf >= 0) return;  // a coarser level of another node: the renderer picks it, not the scene
  // FindNode gives the first node of a name, so later namesakes are named by index. With two nodes
  // "Wheel" at 3 and 7, the refs are "models/Truck#Wheel" and "models/Truck#[7]".
  const bool unique = !n.name.empty() && model.FindNode(n.name) == index;
  const std::string ref = path + "#" + (unique ? n.name : "[" + std::to_string(index) + "]");
  GameObject* go = GameObject::Create(n.name.empty() ? "Node" + std::to_string(index) : n.name, &scene);
  go->transform()->SetParent(parent, false);
  go->transform()->SetLocalPosition(n.translation);
  go->transform()->SetLocalRotation(n.rotation);
  go->transform()->SetLocalScale(n.scale);
  auto draw = [&](GameObject* on, const std::string& meshRef) {
    // Looked up by name, so this code needs no renderer header. If either type is not registered,
    // the object remains in the tree without being drawn and an error is added.
    const TypeInfo* filter = TypeRegistry::Find("MeshFilter");
    const TypeInfo* renderer = TypeRegistry::Find("MeshRenderer");
    if (!filter || !renderer) {
      ctx.Error("model " + path + ": no renderer types to draw it with");
      return;
    }
    // The mesh reference goes through the same field loading as a component in a scene file; the
    // renderer gets the same string as its one material.
    if (Component* c = on->AddComponent(*filter)) LoadComponentFields(c, *filter, json{{"mesh", meshRef}}, ctx);
    if (Component* c = on->AddComponent(*renderer))
      LoadComponentFields(c, *renderer, json{{"materials", json::array({meshRef})}}, ctx);
  };
  if (n.mesh >= 0) {
    const auto& prims = model.meshes[static_cast<size_t>(n.mesh)].primitives;
    bool oneMaterial = true;
    // An empty primitive list skips the loop, so front() is not called on it and the node takes
    // the single-material branch.
    for (const ModelPrimitive& p : prims) oneMaterial &= p.material == prims.front().material;
    if (oneMaterial) {
      draw(go, ref);
    } else {
      // The number after "@" is the primitive's place in the mesh, so it has to follow the model's
      // own order.
      for (size_t k = 0; k < prims.size(); ++k) {
        GameObject* part = GameObject::Create(go->name + "@" + std::to_string(k), &scene);
        part->transform()->SetParent(go->transform(), false);
        draw(part, ref + "@" + std::to_string(k));
      }
    }
  }
  // A node left out as a coarser level returned above, so its whole subtree is left out with it.
  for (int c : n.children) BuildModelNode(model, path, c, go->transform(), scene, ctx);
}

// Places a whole model: its root nodes become children of go. A reference to a single node, with
// '#', is refused here.
void BuildModel(const json& j, GameObject* go, Scene& scene, LoadContext& ctx) {
  if (!j.is_string() || !IsModelRef(j.get<std::string>()) || j.get<std::string>().find('#') != std::string::npos) {
    ctx.Error("model: expected a model path such as \"models/Spruce\"");
    return;
  }
  std::string err;
  auto model = LoadModel(j.get<std::string>(), err);
  if (!model) {
    ctx.Error("model: " + err);
    return;
  }
  for (int r : model->roots) BuildModelNode(*model, j.get<std::string>(), r, go->transform(), scene, ctx);
}

// Builds one object with its components, children and model, and returns null only when the node
// itself is refused. Other faults go to scope.ctx.errors and building carries on, so one pass
// reports as many as it can. References to objects not built yet wait for the caller's
// RunDeferred.
GameObject* BuildNode(const json& node, Transform* parent, Scene& scene, FileScope& scope,
                      const std::string& parentPath) {
  LoadContext& ctx = scope.ctx;
  if (!node.is_object()) {
    ctx.Error("expected an object, got " + JsonKind(node));
    return nullptr;
  }
  DepthGuard deeper;
  // Depth 256 passes and 257 is refused. A prefab instance uses two levels: one for the instance's
  // node and one for the prefab's root, which comes back through here.
  if (Building().depth > kMaxObjectDepth) {
    ctx.Error("objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels; refused");
    return nullptr;
  }
  GameObject* go = nullptr;
  if (node.contains("prefab")) {
    go = BuildPrefabInstance(node, parent, scene, scope, parentPath);
    // The inner scope already has this root in its own list; it is listed here too so that paths
    // in the outer file can find it.
    if (go && !parent) scope.roots.push_back(go);
    return go;
  }
  std::string name = "GameObject";
  if (node.contains("name")) {
    if (node["name"].is_string()) name = node["name"].get<std::string>();
    else ctx.Error("name: expected a string");
  }
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  std::string outer = ctx.where;
  ctx.where = path;
  go = GameObject::Create(name, &scene);
  // Parented before ReadPose, so the pose from the file is applied relative to the parent.
  if (parent) go->transform()->SetParent(parent, false);
  else scope.roots.push_back(go);
  static const std::set<std::string> known{"name", "tag", "layer", "active", "id", "position",
                                           "rotation", "scale", "components", "children", "model"};
  for (auto it = node.begin(); it != node.end(); ++it)
    if (!known.count(it.key())) ctx.Error("unknown key '" + it.key() + "'");
  ReadHeader(node, go, ctx);
  ReadPose(node, go->transform(), ctx);
  if (node.contains("id")) {
    int id = 0;
    if (!node["id"].is_number_integer() || !WholeNumber(node["id"], id)) ctx.Error("id: expected a whole number");
    else if (!scope.ids.emplace(id, go).second)
      ctx.Error("id " + std::to_string(id) + " is used twice");
  }
  if (node.contains("components")) {
    const json& comps = node["components"];
    if (!comps.is_array()) ctx.Error("components: expected a list");
    else
      for (size_t i = 0; i < comps.size(); ++i) {
        const json& cj = comps[i];
        ctx.where = path + ": components[" + std::to_string(i) + "]";
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
          ctx.Error("expected {\"type\": \"ComponentName\", ...}");
          continue;
        }
        std::string tname = cj["type"].get<std::string>();
        const TypeInfo* t = TypeRegistry::Find(tname);
        if (!t || !t->isComponent) {
          ctx.Error(t ? tname + " is not a component type" : "unknown component type '" + tname + "'");
          continue;
        }
        // Components are added in list order and filled straight away, before any child exists.
        Component* c = go->AddComponent(*t);
        if (!c) {
          ctx.Error("cannot add " + tname);
          continue;
        }
        ctx.where = path + ": " + tname;
        if (cj.contains("enabled")) {
          if (cj["enabled"].is_boolean()) c->SetEnabled(cj["enabled"].get<bool>());
          else ctx.Error("enabled: expected true or false");
        }
        LoadComponentFields(c, *t, cj, ctx);
      }
  }
  ctx.where = path;
  if (node.contains("children")) {
    const json& kids = node["children"];
    if (!kids.is_array()) ctx.Error("children: expected a list");
    else
      for (const json& k : kids) BuildNode(k, go->transform(), scene, scope, path);
  }
  // Comes after the listed children, so the model's objects follow them in the child order.
  if (node.contains("model")) BuildModel(node["model"], go, scene, ctx);
  ctx.where = outer;
  return go;
}

}  // namespace

// ---- scene builder -----------------------------------------------------------------------------
struct SceneBuilder::Impl {
  std::string file;
  std::string sceneName;
  int buildIndex = -1;
  int stage = 0;  // 0 read, 1 parse, 2 build, 3 done
  std::string text;
  // Kept between Step calls, since the build stage reads its objects from here a few at a time.
  json doc;
  std::unique_ptr<Scene> scene;
  // Lives across Step calls too: an object built in one step may be referred to by one from a
  // later step.
  std::unique_ptr<FileScope> scope;
  size_t next = 0;
  size_t total = 0;
  bool failed = false;
  std::vector<std::string> errors;

  // Ends the build: with stage 3 every later Step returns true at once, and failed makes TakeScene
  // return null.
  void Fail(std::string e) {
    errors.push_back(std::move(e));
    failed = true;
    stage = 3;
  }
};

SceneBuilder::SceneBuilder(const BuildEntry& e) : SceneBuilder(e.file, e.name, e.index) {}
SceneBuilder::SceneBuilder(std::string file, std::string sceneName, int buildIndex)
    : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
  impl_->sceneName = std::move(sceneName);
  impl_->buildIndex = buildIndex;
}
SceneBuilder::~SceneBuilder() = default;

// Does one stage, or one batch of the build stage, per call and returns true when finished, failed
// or not. maxObjects counts top-level objects, each with its whole subtree, and must be above 0 to
// advance. With 250 objects and 100 a step, reading and parsing take a call each and building
// three (100, 100, 50), so the fifth returns true.
bool SceneBuilder::Step(size_t maxObjects) {
  Impl& m = *impl_;
  switch (m.stage) {
    case 0: {
      auto text = Resources::ReadText(m.file, true);
      if (!text) {
        m.Fail(m.file + ": cannot read the scene file");
        return true;
      }
      m.text = std::move(*text);
      m.stage = 1;
      return false;
    }
    case 1: {
      std::string err;
      auto doc = Resources::ParseJson(m.text, m.file, err);
      if (!doc) {
        m.Fail(err);
        return true;
      }
      m.doc = std::move(*doc);
      if (!m.doc.is_object() || !m.doc.contains("objects") || !m.doc["objects"].is_array()) {
        m.Fail(m.file + ": a scene file is {\"name\": ..., \"settings\": {...}, \"objects\": [...]}");
        return true;
      }
      // The file's own name counts only when the caller passed the file path as the scene name, as
      // BuildSceneFromText does; a name from the build table wins.
      if (m.doc.contains("name") && m.doc["name"].is_string() && m.sceneName == m.file)
        m.sceneName = m.doc["name"].get<std::string>();
      m.scene = std::make_unique<Scene>(m.sceneName, m.buildIndex);
      if (m.doc.contains("settings")) {
        if (m.doc["settings"].is_object()) m.scene->SetSettings(m.doc["settings"]);
        else m.errors.push_back(m.file + ": settings: expected an object");
      }
      m.scope = std::make_unique<FileScope>(m.file);
      m.total = m.doc["objects"].size();
      m.stage = 2;
      return false;
    }
    case 2: {
      Engine& e = Engine::Get();
      e.SuspendActivation();
      const json& objs = m.doc["objects"];
      for (size_t n = 0; n < maxObjects && m.next < m.total; ++n, ++m.next)
        BuildNode(objs[m.next], nullptr, *m.scene, *m.scope, "");
      if (m.next >= m.total) {
        // Only after the last object, since a reference may point forward to one built in a later
        // batch.
        m.scope->ctx.RunDeferred();
        for (auto& err : m.scope->ctx.errors) m.errors.push_back(err);
        // One error in any object refuses the whole scene.
        if (!m.scope->ctx.errors.empty()) m.failed = true;
        m.stage = 3;
      }
      e.ResumeActivation();
      return m.stage == 3;
    }
    default: return true;
  }
}

// Supplies the text directly and skips the reading stage, so it has to be called before the first
// Step.
void SceneBuilder::impl_for_text(const std::string& text) {
  impl_->text = text;
  impl_->stage = 1;
}

// Building covers 0.2 to 0.9 by top-level objects: 250 of 1000 give 0.2 + 0.7 * 0.25 = 0.375. A
// scene with no objects counts as fully built, which avoids dividing by zero. A finished build
// gives 0.9, a failed one as well.
float SceneBuilder::progress() const {
  const Impl& m = *impl_;
  switch (m.stage) {
    case 0: return 0.f;
    case 1: return 0.1f;
    case 2: return 0.2f + 0.7f * (m.total ? float(m.next) / float(m.total) : 1.f);
    default: return 0.9f;
  }
}
size_t SceneBuilder::objectTotal() const { return impl_->total; }
bool SceneBuilder::failed() const { return impl_->failed; }
const std::vector<std::string>& SceneBuilder::errors() const { return impl_->errors; }
// Hands over ownership, so a second call gives null. Call it only once Step has returned true: the
// build stage still writes into the scene.
std::unique_ptr<Scene> SceneBuilder::TakeScene() {
  if (impl_->failed) return nullptr;
  return std::move(impl_->scene);
}

std::unique_ptr<Scene> BuildSceneNow(const BuildEntry& entry, std::vector<std::string>& errors) {
  SceneBuilder b(entry);
  // The batch size is large enough that each stage normally takes a single call.
  while (!b.Step(1u << 30)) {
  }
  // Filled on success too, as faulty settings are reported without refusing the scene.
  errors = b.errors();
  return b.TakeScene();
}

std::unique_ptr<Scene> BuildSceneFromText(const std::string& text, const std::string& file,
                                          std::vector<std::string>& errors, int buildIndex) {
  SceneBuilder b(file, file, buildIndex);
  b.impl_for_text(text);
  while (!b.Step(1u << 30)) {
  }
  errors = b.errors();
  return b.TakeScene();
}

// Swaps only after a complete build, so a refused text leaves the running scene in place.
bool LoadSceneFromText(const std::string& text, const std::string& file, std::vector<std::string>& errors) {
  auto scene = BuildSceneFromText(text, file, errors);
  if (!scene) return false;
  Engine::Get().SwapInScene(std::move(scene));
  return true;
}

// Wraps the path in a one-key node so that it passes through the same depth and cycle checks as an
// instance in a file. Errors are logged, and whatever was built is still returned; null means the
// prefab itself was refused.
GameObject* InstantiatePrefab(std::string_view prefabPath, Transform* parent) {
  Engine& e = Engine::Get();
  Scene& scene = parent && parent->gameObject()->scene() ? *parent->gameObject()->scene() : e.activeScene();
  FileScope scope("(instantiate " + std::string(prefabPath) + ")");
  json node = {{"prefab", std::string(prefabPath)}};
  e.SuspendActivation();
  GameObject* go = BuildNode(node, parent, scene, scope, "");
  scope.ctx.RunDeferred();
  e.ResumeActivation();
  for (auto& err : scope.ctx.errors) Debug::LogError(err);
  // Activated last, when fields are loaded and references resolved.
  if (go) e.ActivateHierarchy(go);
  return go;
}

// ---- saving and copying ------------------------------------------------------------------------
namespace {
// Numbers the tree from 1, parents before children: a root with children A and B, where A has a
// child C, gives root 1, A 2, C 3, B 4. The whole tree is numbered before saving, so a reference
// can name an object that is written later.
void AssignIds(const GameObject* g, std::map<const GameObject*, int>& ids) {
  int id = static_cast<int>(ids.size()) + 1;
  ids[g] = id;
  for (Transform* c : g->transform()->children()) AssignIds(c->gameObject(), ids);
}

bool HasFileFields(const TypeInfo& t) {
  bool any = false;
  t.ForEachField([&](const FieldInfo& f) { any = any || !f.runTime; });
  return any;
}

// Writes the form BuildNode reads, so a key added here must also be accepted there. g and its
// descendants must all be in ids, as at() throws otherwise.
json SaveNode(const GameObject* g, const std::map<const GameObject*, int>& ids, SaveContext& ctx) {
  json j = json::object();
  j["name"] = g->name;
  j["tag"] = g->tag;
  j["layer"] = g->layer;
  j["active"] = g->activeSelf();
  j["id"] = ids.at(g);
  const Transform* t = g->transform();
  Vec3 p = t->localPosition(), s = t->localScale();
  Quat q = t->localRotation();
  j["position"] = {p.x, p.y, p.z};
  j["rotation"] = {q.x, q.y, q.z, q.w};
  j["scale"] = {s.x, s.y, s.z};
  json comps = json::array();
  for (auto& c : g->components()) {
    if (!c->type()) continue;
    if (c.get() == t && !HasFileFields(*t->type())) continue;  // plain transform: the pose is above
    json cj = SaveStruct(*c->type(), c.get(), ctx);
    // Has to come before "type" is set below, which would overwrite a component's own field of
    // that name.
    for (const char* clash : {"type", "enabled"})
      if (cj.contains(clash)) {
        cj["fields"][clash] = cj[clash];
        cj.erase(clash);
      }
    cj["type"] = c->type()->name;
    // Written only when false; BuildNode leaves a component's state alone when the key is missing.
    if (!c->enabled()) cj["enabled"] = false;
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) j["components"] = std::move(comps);
  json kids = json::array();
  for (Transform* c : t->children()) kids.push_back(SaveNode(c->gameObject(), ids, ctx));
  if (!kids.empty()) j["children"] = std::move(kids);
  return j;
}
}  // namespace

json SaveHierarchy(const GameObject* root) {
  std::map<const GameObject*, int> ids;
  AssignIds(root, ids);
  SaveContext ctx;
  // A target inside the tree is named by id, so a copy refers to its own counterpart; one outside
  // is named by handle, so the copy shares the original target.
  ctx.nameObject = [&ids](const Object* o) -> json {
    const GameObject* g = dynamic_cast<const GameObject*>(o);
    const Component* c = dynamic_cast<const Component*>(o);
    if (c) g = c->gameObject();
    json j;
    if (auto it = ids.find(g); it != ids.end()) j = {{"id", it->second}};
    else j = {{"handle", {o->handle().index, o->handle().gen}}};
    if (c && c != g->transform() && c->type()) j["component"] = c->type()->name;
    return j;
  };
  return SaveNode(root, ids, ctx);
}

// A trial build into a scratch scene that goes away on return; an empty list means no faults were
// found. A file with "objects" is taken as a scene, anything else as one prefab object.
std::vector<std::string> CheckFile(const std::string& rel) {
  std::vector<std::string> errors;
  auto text = Resources::ReadText(rel, true);
  if (!text) return {rel + ": cannot read the file"};
  std::string err;
  auto doc = Resources::ParseJson(*text, rel, err);
  if (!doc) return {err};
  Engine& e = Engine::Get();
  Scene scratch("check", -1);
  e.SuspendActivation();
  FileScope scope(rel);
  if (doc->is_object() && doc->contains("objects")) {
    if (!(*doc)["objects"].is_array()) scope.ctx.Error("objects: expected a list");
    else
      for (const json& o : (*doc)["objects"]) BuildNode(o, nullptr, scratch, scope, "");
    if (doc->contains("settings") && !(*doc)["settings"].is_object()) scope.ctx.Error("settings: expected an object");
  } else {
    BuildNode(*doc, nullptr, scratch, scope, "");
  }
  scope.ctx.RunDeferred();
  e.ResumeActivation();
  return scope.ctx.errors;
}

}  // namespace eng::res

// ---- Instantiate (declared with the object model) ------------------------------------------------
namespace eng {

// Copies through JSON, so run-time fields are not carried over: LoadComponentFields does not load
// them. Errors are logged and the copy is still returned.
GameObject* Instantiate(const GameObject* tmpl, Transform* parent, bool worldPositionStays) {
  if (!tmpl) return nullptr;
  Engine& e = Engine::Get();
  json doc = res::SaveHierarchy(tmpl);
  Scene& scene = parent && parent->gameObject()->scene() ? *parent->gameObject()->scene() : e.activeScene();
  res::FileScope scope("(copy of " + tmpl->name + ")");
  e.SuspendActivation();
  GameObject* go = res::BuildNode(doc, nullptr, scene, scope, "");
  // Before the rename and reparenting, while the copy is a root under the template's name, so
  // paths that start with that name still match.
  scope.ctx.RunDeferred();
  if (go) {
    go->name = tmpl->name + "(Clone)";
    Transform* t = go->transform();
    // Without a parent, or when the world position stays, the copy takes the template's world
    // pose; otherwise it keeps the saved local one. Leaving rotation and scale aside, a template
    // at local (1,0,0) under a parent at (10,0,0) is copied to (11,0,0) without a parent, but
    // lands at (6,0,0) under a new parent at (5,0,0) with worldPositionStays false.
    if (!parent || worldPositionStays) t->SetPositionAndRotation(tmpl->transform()->position(), tmpl->transform()->rotation());
    if (parent) t->SetParent(parent, worldPositionStays);
  }
  e.ResumeActivation();
  for (auto& err : scope.ctx.errors) Debug::LogError(err);
  if (go) e.ActivateHierarchy(go);
  return go;
}

GameObject* Instantiate(const GameObject* tmpl, const Vec3& position, const Quat& rotation, Transform* parent) {
  GameObject* go = Instantiate(tmpl, parent, false);
  // Set as a world pose after parenting, so the parent's pose does not shift it. The copy has
  // already been activated by then.
  if (go) go->transform()->SetPositionAndRotation(position, rotation);
  return go;
}

}  // namespace eng
