#pragma once
// Triangle meshes. Vertex arrays are plain vectors; replace them at run time (Set*) and the GL
// buffers follow on the next draw. Bounds are local-space and recomputed by RecalculateBounds
// (Set vertices recomputes them too; EditVertices leaves that to the caller, for per-frame
// deformation without copies).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace eng {

class Material;

enum class PrimitiveType { Cube, Sphere, Cylinder, Capsule, Plane, Quad };

class Mesh {
 public:
  Mesh() = default;
  ~Mesh();
  // Copies the arrays, not the GL buffers.
  Mesh(const Mesh& o);
  Mesh& operator=(const Mesh&) = delete;

  std::string name;

  // Distance levels of detail: from `distance` metres between the camera and the drawn object's
  // origin on (for the object at scale 1: the renderer multiplies it by the object's largest
  // world scale), the renderer draws `mesh` in this one's place (a null mesh: nothing, the object
  // is too small to matter there). The last level whose distance is reached wins. A model gives
  // its trees and rocks their simpler meshes here; a mesh without levels is always drawn as it is.
  // A level with a `material` of its own (a tree's impostor, a few cards with a baked picture of
  // the whole tree) draws with the object's material carrying that material's textures instead.
  struct Lod {
    std::shared_ptr<Mesh> mesh;
    float distance = 0;
    std::shared_ptr<Material> material;  // null: the object's own, as it is
  };
  std::vector<Lod> lods;
  // The level drawn at `distance` metres: null for this mesh itself.
  const Lod* LevelFor(float distance) const;
  // What to draw at `distance` metres: this mesh, one of its levels, or null.
  const Mesh* ForDistance(float distance) const;
  Mesh* ForDistance(float distance) { return const_cast<Mesh*>(static_cast<const Mesh*>(this)->ForDistance(distance)); }

  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Vec2>& uv() const { return uv_; }
  const std::vector<Vec2>& uv2() const { return uv2_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<int>& triangles() const { return triangles_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  void SetVertices(std::vector<Vec3> v);  // also recomputes bounds
  void SetNormals(std::vector<Vec3> n);
  void SetUVs(std::vector<Vec2> uv);
  void SetUV2s(std::vector<Vec2> uv);
  void SetColors(std::vector<Color> c);
  // Indices into the vertex array, three per triangle, clockwise seen from the front
  // (left-handed world, so the front is the side the normal points to).
  void SetTriangles(std::vector<int> t);
  // In-place editing without a copy; call MarkModified (and RecalculateBounds if it moved).
  std::vector<Vec3>& EditVertices() { return vertices_; }
  std::vector<Vec3>& EditNormals() { return normals_; }
  std::vector<Vec2>& EditUVs() { return uv_; }
  std::vector<Color>& EditColors() { return colors_; }
  std::vector<int>& EditTriangles() { return triangles_; }
  void MarkModified() { ++version_; }
  void Clear();

  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  // Sets the local bounds directly, for a caller that already knows the min and max of the
  // vertices (a deformer that keeps boxes per region of the mesh and would otherwise pay a walk
  // over the whole array). It must be what RecalculateBounds would give: nothing checks it.
  void SetBounds(const Bounds& b) { bounds_ = b; }
  // Smooth normals: area-weighted sum of face normals at each vertex.
  void RecalculateNormals();
  // True when indices fit the vertex array (checked before every upload; bad meshes are skipped).
  bool Valid() const;

  // Built-in shapes, unit sized and centred like the usual primitives: cube 1 m, sphere diameter
  // 1, cylinder and capsule 2 m high with diameter 1, plane 10 x 10 m on XZ facing +Y, quad 1 x 1
  // on XY facing -Z (towards a camera looking down +Z).
  static std::shared_ptr<Mesh> Primitive(PrimitiveType type);
  // "builtin:cube|sphere|cylinder|capsule|plane|quad" or a file "meshes/x" (data/meshes/x.json,
  // the inline form below). Cached; null with a log line when unknown or bad.
  static std::shared_ptr<Mesh> Load(const std::string& name);
  // {"vertices": [[x,y,z],...] or flat [x,y,z,...], "triangles": [...], "normals", "uv", "colors"}.
  // Null and a reason when it does not fit.
  static std::shared_ptr<Mesh> FromJson(const json& j, std::string& error);
  static void ClearCache();

  uint32_t version() const { return version_; }
  // GL side, for the renderer: opaque per-mesh buffers, made on the first draw.
  struct Gpu;
  Gpu* gpu() const { return gpu_; }

 private:
  std::vector<Vec3> vertices_, normals_;
  std::vector<Vec2> uv_, uv2_;
  std::vector<Color> colors_;
  std::vector<int> triangles_;
  Bounds bounds_;
  uint32_t version_ = 1;
  Gpu* gpu_ = nullptr;
  friend struct MeshGpuAccess;
};

// Scene files: "builtin:cube", "meshes/rock" or an inline {"vertices": ..., "triangles": ...}.
// A mesh made in code is saved as {"live": n}.
template <> struct Codec<std::shared_ptr<Mesh>> {
  static json Save(const std::shared_ptr<Mesh>& v, SaveContext& ctx);
  static void Load(std::shared_ptr<Mesh>& v, const json& j, LoadContext& ctx);
  static std::string Name() { return "Mesh"; }
};

}  // namespace eng
