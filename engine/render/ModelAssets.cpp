/*
 * Turns references to nodes of a model file into meshes and materials. Resolve parses a reference
 * and checks it against the loaded model; MeshFromModel and MaterialFromModel both start there and
 * return null when it fails. BuildModelMesh then joins the node's primitives into one mesh, and
 * AddLods hangs the simpler levels on it, each built by the same function. Colours are converted
 * to display values on the way, except the emissive one.
 */
#include "engine/render/ModelAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace eng {
namespace {

// Holds a share in the model, so the node and primitive indices stay usable as long as this lives.
struct NodeRef {
  std::shared_ptr<const res::ModelFile> model;
  int node = -1;
  int primitive = -1;  // -1: all
};

// Resolves "models/X#Node@k"; a null model (and a log line) when anything is missing.
NodeRef Resolve(const std::string& ref) {
  NodeRef out;
  res::ModelRef r = res::SplitModelRef(ref);
  std::string err;
  auto model = res::LoadModel(r.path, err);
  if (!model) return out;  // LoadModel has said why
  std::string node = r.node;
  // The last '@' counts, so a node name may contain earlier ones: "A@b@2" is primitive 2 of node
  // "A@b".
  if (auto at = node.rfind('@'); at != std::string::npos) {
    char* end = nullptr;
    long k = std::strtol(node.c_str() + at + 1, &end, 10);
    // The number must be there, reach the end of the string and not be negative: "Rock@",
    // "Rock@2x" and "Rock@-1" are refused.
    if (at + 1 == node.size() || *end || k < 0) {
      Debug::LogError("model \"", ref, "\": '", node.substr(at), "' is not a primitive number");
      return out;
    }
    out.primitive = static_cast<int>(k);
    node.resize(at);
  }
  if (node.empty()) {
    // Without a node name the reference is clear only if exactly one node has a mesh. Counting
    // goes on after the first, so the message can give the total.
    int found = -1, count = 0;
    for (size_t i = 0; i < model->nodes.size(); ++i)
      if (model->nodes[i].mesh >= 0 && ++count == 1) found = static_cast<int>(i);
    if (count != 1) {
      Debug::LogError("model \"", ref, "\": name a node (", count, " nodes have meshes)");
      return out;
    }
    out.node = found;
  } else if (node.size() > 2 && node.front() == '[' && node.back() == ']') {
    // "[3]": node 3 by its place in the file, for nodes without a name of their own.
    char* end = nullptr;
    long k = std::strtol(node.c_str() + 1, &end, 10);
    // strtol must stop right at the bracket. "[x]" stops at the x and "[3a]" at the a, so both are
    // refused.
    if (*end != ']' || k < 0 || static_cast<size_t>(k) >= model->nodes.size()) {
      Debug::LogError("model \"", ref, "\": no node ", node, " in ", model->file);
      return out;
    }
    out.node = static_cast<int>(k);
  } else {
    out.node = model->FindNode(node);
    if (out.node < 0) {
      Debug::LogError("model \"", ref, "\": no node \"", node, "\" in ", model->file);
      return out;
    }
  }
  const res::ModelNode& n = model->nodes[static_cast<size_t>(out.node)];
  if (n.mesh < 0) {
    Debug::LogError("model \"", ref, "\": node \"", n.name, "\" has no mesh");
    return out;
  }
  const auto& prims = model->meshes[static_cast<size_t>(n.mesh)].primitives;
  // The cast to int keeps -1 (all primitives) below any size; compared as unsigned it would be
  // huge. Since -1 passes the first test, an empty list needs the second.
  if (out.primitive >= static_cast<int>(prims.size()) || prims.empty()) {
    Debug::LogError("model \"", ref, "\": the mesh has ", prims.size(), " primitives");
    return out;
  }
  // Set only now, after the last check: callers take a non-null model to mean that node and
  // primitive are valid.
  out.model = std::move(model);
  return out;
}

// Today's shaders work in display colours; the file's factors are linear.
float ToDisplay(float c) { return std::pow(std::clamp(c, 0.f, 1.f), 1.f / 2.2f); }
// Alpha is coverage, not light, so it passes unchanged. A linear 0.5 becomes about 0.73, while 0
// and 1 stay as they are.
Color ToDisplay(Color c) { return {ToDisplay(c.r), ToDisplay(c.g), ToDisplay(c.b), c.a}; }

// The first material of a node's mesh (-1: glTF's default, -2: no mesh).
int FirstMaterial(const res::ModelFile& model, int node) {
  const res::ModelNode& n = model.nodes[static_cast<size_t>(node)];
  if (n.mesh < 0) return -2;
  const auto& prims = model.meshes[static_cast<size_t>(n.mesh)].primitives;
  return prims.empty() ? -2 : prims.front().material;
}

}  // namespace

// The node must be a valid index. Levels come from BuildModelMesh, which adds no levels itself, so
// they do not nest.
void AddLods(const res::ModelFile& model, int node, const std::string& ref, Mesh& mesh) {
  const int material = FirstMaterial(model, node);
  const std::string path = res::SplitModelRef(ref).path;
  for (const res::ModelNode::Lod& lod : model.nodes[static_cast<size_t>(node)].lods) {
    if (lod.node < 0) {  // nothing from here on (a trunk where the picture of the whole tree takes over)
      // The entry is needed: if it were skipped, the level before it would go on being drawn at
      // any greater distance.
      mesh.lods.push_back({nullptr, lod.from, nullptr});
      continue;
    }
    const std::string& name = model.nodes[static_cast<size_t>(lod.node)].name;
    auto level = BuildModelMesh(model, lod.node, -1);
    level->name = ref + "@" + name;
    // A level drawn with another material of the model (an impostor's baked picture) brings it.
    std::shared_ptr<Material> own;
    // Only the first material of each mesh is compared. When they match, own stays null and the
    // level uses the object's material.
    if (FirstMaterial(model, lod.node) != material) {
      own = Material::Load(path + "#" + name);
      if (!own) break;  // Material::Load has said why; the levels before it still draw
    }
    mesh.lods.push_back({std::move(level), lod.from, std::move(own)});
  }
}

// The node must have a mesh; a negative primitive takes all of them. The first pass finds out
// which arrays any chosen primitive has, and the second appends. That must be known beforehand,
// because a primitive lacking normals may come before one that has them.
std::shared_ptr<Mesh> BuildModelMesh(const res::ModelFile& model, int node, int primitive) {
  const res::ModelNode& n = model.nodes[static_cast<size_t>(node)];
  const auto& prims = model.meshes[static_cast<size_t>(n.mesh)].primitives;
  std::vector<Vec3> v, nrm;
  std::vector<Vec2> uv, uv2;
  std::vector<Color> col;
  std::vector<int> tri;
  bool anyNormals = false, anyUV = false, anyUV2 = false, anyColors = false;
  for (size_t k = 0; k < prims.size(); ++k) {
    if (primitive >= 0 && static_cast<int>(k) != primitive) continue;
    anyNormals |= !prims[k].normals.empty();
    anyUV |= !prims[k].uv0.empty();
    anyUV2 |= !prims[k].uv1.empty();
    anyColors |= !prims[k].colors.empty();
  }
  for (size_t k = 0; k < prims.size(); ++k) {
    if (primitive >= 0 && static_cast<int>(k) != primitive) continue;
    const res::ModelPrimitive& p = prims[k];
    const size_t base = v.size(), count = p.positions.size();
    v.insert(v.end(), p.positions.begin(), p.positions.end());
    // A primitive without an array the others have gets neutral values, so the arrays line up.
    if (anyNormals) {
      // The array already holds base entries, so growing it to base + count fills in this
      // primitive's vertices only.
      if (p.normals.empty()) nrm.resize(base + count, Vec3{0, 1, 0});
      else nrm.insert(nrm.end(), p.normals.begin(), p.normals.end());
    }
    if (anyUV) {
      if (p.uv0.empty()) uv.resize(base + count);
      else uv.insert(uv.end(), p.uv0.begin(), p.uv0.end());
    }
    if (anyUV2) {
      if (p.uv1.empty()) uv2.resize(base + count);
      else uv2.insert(uv2.end(), p.uv1.begin(), p.uv1.end());
    }
    if (anyColors) {
      if (p.colors.empty()) col.resize(base + count, Color::white());
      else
        for (const Color& c : p.colors) col.push_back(ToDisplay(c));
    }
    // Indices count from 0 within each primitive, so they are moved by the vertices already
    // placed: after a primitive of 4 vertices, index 2 of the next becomes 6.
    for (uint32_t i : p.indices) tri.push_back(static_cast<int>(base + i));
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->name = n.name;
  mesh->SetVertices(std::move(v));
  mesh->SetTriangles(std::move(tri));
  if (anyNormals) mesh->SetNormals(std::move(nrm));
  else mesh->RecalculateNormals();
  if (anyUV) mesh->SetUVs(std::move(uv));
  if (anyUV2) mesh->SetUV2s(std::move(uv2));
  if (anyColors) mesh->SetColors(std::move(col));
  return mesh;
}

std::shared_ptr<Mesh> MeshFromModel(const std::string& ref) {
  NodeRef r = Resolve(ref);
  if (!r.model) return nullptr;
  auto m = BuildModelMesh(*r.model, r.node, r.primitive);
  // Replaces the node's name set by BuildModelMesh with the full reference.
  m->name = ref;
  // A reference to a single primitive gets no levels: they are built from whole nodes, so at a
  // distance the one part would turn into the entire object.
  if (r.primitive < 0) AddLods(*r.model, r.node, ref, *m);
  return m;
}

std::shared_ptr<Material> MaterialFromModel(const std::string& ref) {
  NodeRef r = Resolve(ref);
  if (!r.model) return nullptr;
  const res::ModelNode& n = r.model->nodes[static_cast<size_t>(r.node)];
  // Without a primitive number the first one gives the material. Resolve has refused empty lists,
  // so index 0 exists.
  const auto& prim = r.model->meshes[static_cast<size_t>(n.mesh)].primitives[static_cast<size_t>(std::max(r.primitive, 0))];
  res::ModelMaterial src;  // glTF's default material when the primitive names none
  if (prim.material >= 0) src = r.model->materials[static_cast<size_t>(prim.material)];
  // Blend draws with the blended variant; mask is the lit material's cut-out.
  const char* shader = src.alphaMode == res::AlphaMode::Blend ? "Transparent/Diffuse" : "Standard";
  auto m = std::make_shared<Material>(Shader::Find(shader));
  m->name = ref;
  m->SetColor("_Color", ToDisplay(src.baseColor));
  auto tex = [](const std::string& name) { return name.empty() ? nullptr : Texture::Load(name); };
  if (!src.baseColorTexture.empty()) m->SetTexture("_MainTex", tex(src.baseColorTexture));
  // The scale goes along only with a normal map; otherwise the material keeps whatever it has for
  // _BumpScale.
  if (!src.normalTexture.empty()) {
    m->SetTexture("_BumpMap", tex(src.normalTexture));
    m->SetFloat("_BumpScale", src.normalScale);
  }
  if (!src.metallicRoughnessTexture.empty()) m->SetTexture("_MetallicGlossMap", tex(src.metallicRoughnessTexture));
  if (!src.emissiveTexture.empty()) m->SetTexture("_EmissionMap", tex(src.emissiveTexture));
  m->SetFloat("_Metallic", std::clamp(src.metallic, 0.f, 1.f));
  m->SetFloat("_Roughness", std::clamp(src.roughness, 0.f, 1.f));
  m->SetColor("_EmissionColor", src.emissive);  // linear, as the shader takes it
  // The floor of 0.001 keeps the cut-off above zero even for a file that says 0. In the other
  // alpha modes _Cutoff is not set here.
  if (src.alphaMode == res::AlphaMode::Mask) m->SetFloat("_Cutoff", std::max(src.alphaCutoff, 1e-3f));
  return m;
}

}  // namespace eng
