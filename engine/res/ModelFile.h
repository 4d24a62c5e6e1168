#pragma once
// Models as glTF 2.0 files (data/<path>.glb or data/<path>.gltf), read with tinygltf into plain
// arrays that know nothing of GL: the renderer turns them into meshes and materials, a level
// loader can take the same arrays for its own geometry.
//
// Everything is converted to the engine's left-handed frame on the way in: glTF is right-handed
// with +Y up and the model's front towards +Z, so mirroring X keeps up and front. The mirror and
// the change of handedness together leave a face looking as it did, still counter-clockwise from
// its front, so each triangle's last two indices swap to the clockwise order the engine draws.
// Rotations become (x, -y, -z, w); tangents get x and their handedness w negated.
//
// A file is refused whole, with the file and the reason, when anything in it does not add up:
// truncated or missing buffers, accessors reaching past their views, indices past the vertex
// array, counts beyond kMaxElements, node cycles. Buffers and images are read only from inside
// the data folder, whatever the file's URIs say. Images are not decoded here: a material names
// its textures as Texture::Load takes them ("models/bark" for data/textures/models/bark.png).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

namespace eng::res {

struct ModelPrimitive {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;    // empty when the file has none
  std::vector<Vec4> tangents;   // xyz and handedness w; empty when the file has none
  std::vector<Vec2> uv0, uv1;   // glTF's convention: v = 0 is the image's top row
  std::vector<Color> colors;    // COLOR_0, alpha 1 when the file gives RGB
  std::vector<uint32_t> indices;  // three per triangle (clockwise from the front), each below positions.size()
  int material = -1;              // index into ModelFile::materials, -1 for the default
};

struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
};

enum class AlphaMode { Opaque, Mask, Blend };

// The metallic-roughness material, as the file states it.
struct ModelMaterial {
  std::string name;
  Color baseColor = Color::white();  // linear
  float metallic = 1.f, roughness = 1.f;
  Color emissive = {0, 0, 0, 1};
  // Texture names for Texture::Load; empty when the file gives none. *TexCoord picks the UV set.
  std::string baseColorTexture, normalTexture, metallicRoughnessTexture, emissiveTexture;
  int baseColorTexCoord = 0, normalTexCoord = 0;
  float normalScale = 1.f;
  AlphaMode alphaMode = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
};

struct ModelNode {
  std::string name;
  int parent = -1;
  std::vector<int> children;
  Vec3 translation;
  Quat rotation = Quat::Identity();
  Vec3 scale = {1, 1, 1};
  int mesh = -1;  // index into ModelFile::meshes
  // Coarser levels of detail of this node, nearest first (docs/ENGINE.md): from `from` metres on
  // (camera to object, model at scale 1) node `node` is drawn instead; -1 draws nothing.
  struct Lod {
    int node = -1;
    float from = 0.f;
  };
  std::vector<Lod> lods;
  int lodOf = -1;  // the node this one is a coarser level of; a whole model placed in a scene leaves it out
};

struct ModelFile {
  std::string file;  // relative to the data folder, for messages
  std::vector<ModelNode> nodes;
  std::vector<int> roots;  // the scene's top nodes, in file order
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;

  // First node of that name; -1 when none.
  int FindNode(std::string_view name) const;
  // Triangles of every mesh as the node tree instances them (a mesh used twice counts twice).
  size_t TriangleCount() const;
};

// More elements than this in one accessor (or nodes, meshes, materials in one file) is taken for a
// damaged count rather than a model for a phone.
constexpr size_t kMaxElements = 1u << 22;

// Reads data/<path>.glb, else data/<path>.gltf; cached by path until Resources::ClearCache. Null,
// with "file: reason" in error (and in the log), when refused.
std::shared_ptr<const ModelFile> LoadModel(std::string_view path, std::string& error);
// Reads a file's bytes as it stands (binary when it starts with the "glTF" magic). `file` is its
// path relative to the data folder: relative URIs resolve from its folder. Null and a reason when
// refused; nothing is cached or logged.
std::shared_ptr<ModelFile> ReadModel(const std::string& bytes, const std::string& file, std::string& error);
void ClearModelCache();

// "models/Truck#FL_Tyre" -> ("models/Truck", "FL_Tyre"); no '#' leaves the node name empty.
struct ModelRef {
  std::string path, node;
};
ModelRef SplitModelRef(std::string_view ref);
bool IsModelRef(std::string_view ref);  // starts with "models/"

}  // namespace eng::res
