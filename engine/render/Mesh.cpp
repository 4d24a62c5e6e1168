/*
 * Builds and holds triangle meshes in main memory, from built-in shapes, JSON or model references.
 * Load looks a name up in one shared cache and on a miss picks a source by the form of the name; a
 * mesh that was made is stored, a failure is not. The shape makers push vertices into a Builder,
 * which turns the triangles the right way and moves its arrays into a Mesh. Setters swap in a
 * whole array and raise the version, the only sign here that the data changed. Indices need
 * checking with Valid before code follows them into the vertex array.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/render/GLBackend.h"
#include "engine/render/LiveAssets.h"
#include "engine/render/MeshBuffer.h"
#include "engine/render/ModelAssets.h"
#include "engine/res/Resources.h"

namespace eng {

namespace {
// A function-local static is built on first use, so a Load during static initialisation still
// finds a working map. Its shared pointers keep loaded meshes alive until ClearCache.
std::map<std::string, std::shared_ptr<Mesh>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> c;
  return c;
}
}  // namespace

// gpu_ is a raw pointer that belongs to this one mesh, so it is released here.
Mesh::~Mesh() { MeshGpuAccess::Free(gpu_); }

// gpu_ and version_ keep their defaults, null and 1: with a copied pointer both destructors would
// release the same buffers. The levels are shared pointers, so the copy refers to the same level
// meshes as the original.
Mesh::Mesh(const Mesh& o)
    : name(o.name), lods(o.lods), vertices_(o.vertices_), normals_(o.normals_), uv_(o.uv_), uv2_(o.uv2_),
      colors_(o.colors_), triangles_(o.triangles_), bounds_(o.bounds_) {}

// The levels need not be sorted: among those reached, the largest distance is kept, and of equal
// ones the later. With levels at 20 and 50, distance 10 gives null, 30 the first and 60 the
// second. Starting at -1 lets a level at distance 0 qualify.
const Mesh::Lod* Mesh::LevelFor(float distance) const {
  const Lod* pick = nullptr;
  float reached = -1.f;
  for (const Lod& l : lods)
    if (distance >= l.distance && l.distance >= reached) {
      pick = &l;
      reached = l.distance;
    }
  return pick;
}

// Two kinds of null meet here: no level reached means this mesh, while a reached level without a
// mesh returns null, which means draw nothing.
const Mesh* Mesh::ForDistance(float distance) const {
  const Lod* l = LevelFor(distance);
  return l ? l->mesh.get() : this;
}

// The other arrays stay as they were, so a change in vertex count calls for new triangles,
// normals, coordinates and colours as well.
void Mesh::SetVertices(std::vector<Vec3> v) {
  vertices_ = std::move(v);
  RecalculateBounds();
  ++version_;
}
// This and the setters below do not compare lengths with the vertex count; the caller keeps the
// arrays parallel.
void Mesh::SetNormals(std::vector<Vec3> n) { normals_ = std::move(n); ++version_; }
void Mesh::SetUVs(std::vector<Vec2> uv) { uv_ = std::move(uv); ++version_; }
void Mesh::SetUV2s(std::vector<Vec2> uv) { uv2_ = std::move(uv); ++version_; }
void Mesh::SetColors(std::vector<Color> c) { colors_ = std::move(c); ++version_; }
void Mesh::SetTriangles(std::vector<int> t) { triangles_ = std::move(t); ++version_; }

// Empties the geometry only; the name and the levels of detail stay.
void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  uv2_.clear();
  colors_.clear();
  triangles_.clear();
  bounds_ = {};
  ++version_;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from the first vertex, not from zero, keeps the origin out of the box: vertices with
  // x from 4 to 6 give 4 to 6, not 0 to 6.
  Vec3 mn = vertices_[0], mx = vertices_[0];
  for (const Vec3& v : vertices_) {
    mn = Vec3::Min(mn, v);
    mx = Vec3::Max(mx, v);
  }
  bounds_ = Bounds::FromMinMax(mn, mx);
}

// Each face adds its raw cross product to its three corners. The length of that product is twice
// the triangle's area, so large faces weigh more without a separate factor. Corners (0,0,0),
// (0,1,0), (1,0,0) add (0,0,-1). The Valid check has to come first, because the loop indexes the
// arrays unchecked.
void Mesh::RecalculateNormals() {
  normals_.assign(vertices_.size(), Vec3{});
  if (!Valid()) return;
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    // Front faces are clockwise seen from the front; Cross(b - a, c - a) points out of the front.
    Vec3 n = Vec3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    normals_[a] += n;
    normals_[b] += n;
    normals_[c] += n;
  }
  // A vertex that no triangle uses, or whose faces cancel out, has a zero sum and no direction to
  // normalise; it gets up instead.
  for (Vec3& n : normals_) n = n.sqrMagnitude() > 0 ? n.normalized() : Vec3::up();
  ++version_;
}

// A mesh without triangles passes. Only indices are checked, not whether the normals, coordinates
// or colours match the vertex count.
bool Mesh::Valid() const {
  if (triangles_.size() % 3 != 0) return false;
  int n = static_cast<int>(vertices_.size());
  for (int i : triangles_)
    if (i < 0 || i >= n) return false;
  return true;
}

// ---- primitives ------------------------------------------------------------------------------
namespace {

// Collects the arrays of one shape. Add grows v, n and uv together, so the index it returns is
// good for all three. Make moves the arrays out, so a Builder serves for one mesh.
struct Builder {
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  std::vector<int> t;
  int Add(Vec3 p, Vec3 nn, Vec2 u) {
    v.push_back(p);
    n.push_back(nn);
    uv.push_back(u);
    return static_cast<int>(v.size()) - 1;
  }
  // Adds a triangle, turned so its front faces along the vertex normals.
  void Tri(int a, int b, int c) {
    // A negative dot product means the face looks away from its vertex normals, and swapping two
    // corners reverses it. Shape code can therefore list corners in either direction, but must
    // give the normals first.
    Vec3 face = Vec3::Cross(v[b] - v[a], v[c] - v[a]);
    if (Vec3::Dot(face, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
    t.insert(t.end(), {a, b, c});
  }
  // Split along a-c; each half is turned on its own by Tri.
  void Quad(int a, int b, int c, int d) {  // a b c d around the quad
    Tri(a, b, c);
    Tri(a, c, d);
  }
  // A grid of rings: ring r has `cols + 1` vertices; quads between consecutive rings.
  void Rings(int first, int rings, int cols) {
    for (int r = 0; r + 1 < rings; ++r)
      for (int c = 0; c < cols; ++c) {
        // Rows are cols + 1 vertices apart. With cols = 24, r = 1, c = 2, a is first + 27 and the
        // quad is 27, 28, 53, 52 counted from first.
        int a = first + r * (cols + 1) + c;
        Quad(a, a + 1, a + cols + 2, a + cols + 1);
      }
  }
  std::shared_ptr<Mesh> Make(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUVs(std::move(uv));
    m->SetTriangles(std::move(t));
    return m;
  }
};

// Each face has four vertices of its own, 24 in all, because corners shared between faces could
// not hold three normals.
std::shared_ptr<Mesh> MakeCube() {
  Builder b;
  const Vec3 axes[6] = {Vec3::right(), Vec3::left(), Vec3::up(), Vec3::down(), Vec3::forward(), Vec3::back()};
  for (Vec3 nrm : axes) {
    // Two axes across the face.
    Vec3 u = std::fabs(nrm.y) > 0.5f ? Vec3::right() : Vec3::up();
    // u must not be parallel to the normal, or this product would be zero; hence right for the top
    // and bottom faces and up for the others.
    Vec3 w = Vec3::Cross(nrm, u);
    Vec3 c = nrm * 0.5f;
    int i0 = b.Add(c - u * 0.5f - w * 0.5f, nrm, {0, 0});
    int i1 = b.Add(c + u * 0.5f - w * 0.5f, nrm, {1, 0});
    int i2 = b.Add(c + u * 0.5f + w * 0.5f, nrm, {1, 1});
    int i3 = b.Add(c - u * 0.5f + w * 0.5f, nrm, {0, 1});
    b.Quad(i0, i1, i2, i3);
  }
  return b.Make("Cube");
}

// Rings of a surface of revolution about Y: profile gives (radius, y, normal radius, normal y).
std::shared_ptr<Mesh> Revolve(const char* name, const std::vector<Vec4>& profile, const std::vector<float>& vcoord, int cols) {
  // vcoord needs one entry per profile point. The points run along the outline, since Rings joins
  // each to the next.
  Builder b;
  for (size_t r = 0; r < profile.size(); ++r)
    for (int c = 0; c <= cols; ++c) {
      // c = cols comes round to the position of c = 0, but with u = 1 instead of 0. Without this
      // doubled column the last strip would run the texture backwards.
      float a = c * 2.f * Mathf::PI / cols;
      float ca = std::cos(a), sa = std::sin(a);
      const Vec4& p = profile[r];
      Vec3 nn = Vec3{ca * p.z, p.w, sa * p.z}.normalized();
      if (nn.sqrMagnitude() == 0) nn = p.w >= 0 ? Vec3::up() : Vec3::down();
      b.Add({ca * p.x, p.y, sa * p.x}, nn, {static_cast<float>(c) / cols, vcoord[r]});
    }
  b.Rings(0, static_cast<int>(profile.size()), cols);
  return b.Make(name);
}

// 17 rings from the bottom pole to the top: r = 8 gives phi 0, radius 0.5, height 0 and v 0.5. The
// end rings shrink to the poles, with a vertex per column so that each keeps its own u.
std::shared_ptr<Mesh> MakeSphere() {
  const int rows = 16;
  std::vector<Vec4> prof;
  std::vector<float> vc;
  for (int r = 0; r <= rows; ++r) {
    float phi = -Mathf::PI / 2 + r * Mathf::PI / rows;
    prof.push_back({0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
    vc.push_back(static_cast<float>(r) / rows);
  }
  return Revolve("Sphere", prof, vc, 24);
}

std::shared_ptr<Mesh> MakeCapsule() {
  // Two half spheres of radius 0.5 centred at y = +-0.5: 2 m tall in all.
  const int half = 8;
  // Both halves include their equator, at y = -0.5 and y = 0.5 with radius 0.5. Rings joins these
  // two neighbours like any others, and that strip is the straight wall.
  std::vector<Vec4> prof;
  std::vector<float> vc;
  for (int r = 0; r <= half; ++r) {
    float phi = -Mathf::PI / 2 + r * (Mathf::PI / 2) / half;
    prof.push_back({0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
  }
  for (int r = 0; r <= half; ++r) {
    float phi = r * (Mathf::PI / 2) / half;
    prof.push_back({0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
  }
  // v follows height, not ring number, so the long wall strip gets its fair share of the texture:
  // y = -0.5 gives 0.25 and y = 0.5 gives 0.75.
  for (auto& p : prof) vc.push_back((p.y + 1.f) * 0.5f);
  return Revolve("Capsule", prof, vc, 24);
}

std::shared_ptr<Mesh> MakeCylinder() {
  const int cols = 24;
  Builder b;
  for (int ring = 0; ring < 2; ++ring)
    for (int c = 0; c <= cols; ++c) {
      float a = c * 2.f * Mathf::PI / cols;
      b.Add({0.5f * std::cos(a), ring ? 1.f : -1.f, 0.5f * std::sin(a)}, {std::cos(a), 0, std::sin(a)},
            {static_cast<float>(c) / cols, static_cast<float>(ring)});
    }
  b.Rings(0, 2, cols);
  // The caps repeat the rim positions because their normals point along the axis while the wall's
  // point sideways; shared vertices would shade the edge as if it were round.
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap ? 1.f : -1.f;
    Vec3 nn = cap ? Vec3::up() : Vec3::down();
    int centre = b.Add({0, y, 0}, nn, {0.5f, 0.5f});
    // Taken after the centre was added, so it is the first rim vertex: the wall uses 0 to 49, the
    // bottom centre is 50 and its rim starts at 51.
    int first = static_cast<int>(b.v.size());
    for (int c = 0; c <= cols; ++c) {
      float a = c * 2.f * Mathf::PI / cols;
      b.Add({0.5f * std::cos(a), y, 0.5f * std::sin(a)}, nn, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int c = 0; c < cols; ++c) b.Tri(centre, first + c, first + c + 1);
  }
  return b.Make("Cylinder");
}

// Rings works on any regular grid, so here each row of 11 vertices along x serves as a ring,
// giving 10 x 10 cells of 1 m.
std::shared_ptr<Mesh> MakePlane() {
  const int cells = 10;
  Builder b;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x)
      b.Add({-5.f + x, 0, -5.f + z}, Vec3::up(), {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
  b.Rings(0, cells + 1, cells);
  return b.Make("Plane");
}

std::shared_ptr<Mesh> MakeQuad() {
  Builder b;
  int a = b.Add({-0.5f, -0.5f, 0}, Vec3::back(), {0, 0});
  int c = b.Add({0.5f, -0.5f, 0}, Vec3::back(), {1, 0});
  int d = b.Add({0.5f, 0.5f, 0}, Vec3::back(), {1, 1});
  int e = b.Add({-0.5f, 0.5f, 0}, Vec3::back(), {0, 1});
  b.Quad(a, c, d, e);
  return b.Make("Quad");
}

// The first element decides the form: a number means a flat list, whose length must divide by 3.
// An empty array is a success with no vectors. After a failure out may hold the part already read.
bool ReadVec3s(const json& j, std::vector<Vec3>& out) {
  out.clear();
  if (!j.is_array()) return false;
  if (!j.empty() && j[0].is_number()) {
    if (j.size() % 3) return false;
    for (size_t i = 0; i < j.size(); i += 3) {
      if (!j[i].is_number() || !j[i + 1].is_number() || !j[i + 2].is_number()) return false;
      out.push_back({j[i].get<float>(), j[i + 1].get<float>(), j[i + 2].get<float>()});
    }
    return true;
  }
  for (const json& e : j) {
    if (!e.is_array() || e.size() != 3 || !e[0].is_number() || !e[1].is_number() || !e[2].is_number()) return false;
    out.push_back({e[0].get<float>(), e[1].get<float>(), e[2].get<float>()});
  }
  return true;
}
bool ReadVec2s(const json& j, std::vector<Vec2>& out) {
  out.clear();
  if (!j.is_array()) return false;
  for (const json& e : j) {
    if (!e.is_array() || e.size() != 2 || !e[0].is_number() || !e[1].is_number()) return false;
    out.push_back({e[0].get<float>(), e[1].get<float>()});
  }
  return true;
}

}  // namespace

// Goes through Load, so callers asking for the same type share one cached mesh, and an edit shows
// for all of them. Copy the mesh before deforming it.
std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Cube: return Load("builtin:cube");
    case PrimitiveType::Sphere: return Load("builtin:sphere");
    case PrimitiveType::Cylinder: return Load("builtin:cylinder");
    case PrimitiveType::Capsule: return Load("builtin:capsule");
    case PrimitiveType::Plane: return Load("builtin:plane");
    case PrimitiveType::Quad: return Load("builtin:quad");
  }
  return nullptr;
}

// A "buffer" key is looked at first and wins over inline arrays in the same object. The inline
// path fills a new mesh step by step and drops it on the first error.
std::shared_ptr<Mesh> Mesh::FromJson(const json& j, std::string& error) {
  if (j.is_object() && j.contains("buffer")) {
    if (!j["buffer"].is_string() || !j.contains("mesh") || !j["mesh"].is_number_integer()) {
      error = "a mesh in a buffer is {\"buffer\": \"scenes/x.bin\", \"mesh\": n}";
      return nullptr;
    }
    auto m = LoadMeshBuffer(j["buffer"].get<std::string>(), j["mesh"].get<long long>(), error);
    if (m && j.contains("name") && j["name"].is_string()) m->name = j["name"].get<std::string>();
    return m;
  }
  if (!j.is_object() || !j.contains("vertices") || !j.contains("triangles")) {
    error = "a mesh is {\"vertices\": [...], \"triangles\": [...]}";
    return nullptr;
  }
  auto m = std::make_shared<Mesh>();
  std::vector<Vec3> v;
  if (!ReadVec3s(j["vertices"], v)) {
    error = "vertices: expected [[x,y,z], ...] or [x,y,z, ...]";
    return nullptr;
  }
  std::vector<int> t;
  if (!j["triangles"].is_array()) {
    error = "triangles: expected a list of vertex indices";
    return nullptr;
  }
  for (const json& e : j["triangles"]) {
    int index = -1;
    // The integer test looks at the JSON type, so 2.0 is refused although its value is whole.
    if (!e.is_number_integer() || !WholeNumber(e, index)) {
      error = "triangles: expected whole numbers";
      return nullptr;
    }
    t.push_back(index);
  }
  m->SetVertices(std::move(v));
  m->SetTriangles(std::move(t));
  // Has to follow both setters and precede RecalculateNormals. With 4 vertices the indices 0 to 3
  // pass and 4 is refused.
  if (!m->Valid()) {
    error = "triangles: need three indices per triangle, each below the vertex count " + std::to_string(m->vertexCount());
    return nullptr;
  }
  if (j.contains("normals")) {
    std::vector<Vec3> n;
    if (!ReadVec3s(j["normals"], n) || n.size() != m->vertices().size()) {
      error = "normals: expected one [x,y,z] per vertex";
      return nullptr;
    }
    m->SetNormals(std::move(n));
  } else {
    m->RecalculateNormals();
  }
  if (j.contains("uv")) {
    std::vector<Vec2> uv;
    if (!ReadVec2s(j["uv"], uv) || uv.size() != m->vertices().size()) {
      error = "uv: expected one [u,v] per vertex";
      return nullptr;
    }
    m->SetUVs(std::move(uv));
  }
  if (j.contains("colors")) {
    if (!j["colors"].is_array() || j["colors"].size() != m->vertices().size()) {
      error = "colors: expected one [r,g,b,a] per vertex";
      return nullptr;
    }
    std::vector<Color> cs;
    LoadContext ctx;
    for (const json& e : j["colors"]) {
      Color c;
      Codec<Color>::Load(c, e, ctx);
      cs.push_back(c);
    }
    // The colour codec reports through the context, not a return value, so errors are looked at
    // after the loop; the first one becomes the message.
    if (!ctx.errors.empty()) {
      error = "colors: " + ctx.errors.front();
      return nullptr;
    }
    m->SetColors(std::move(cs));
  }
  if (j.contains("name") && j["name"].is_string()) m->name = j["name"].get<std::string>();
  return m;
}

// A name that failed is not remembered, so the next call tries again.
std::shared_ptr<Mesh> Mesh::Load(const std::string& name) {
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::shared_ptr<Mesh> m;
  if (name == "builtin:cube") m = MakeCube();
  else if (name == "builtin:sphere") m = MakeSphere();
  else if (name == "builtin:cylinder") m = MakeCylinder();
  else if (name == "builtin:capsule") m = MakeCapsule();
  else if (name == "builtin:plane") m = MakePlane();
  else if (name == "builtin:quad") m = MakeQuad();
  else if (name.rfind("builtin:", 0) == 0) {
    // Reached by names with the prefix that match no shape above, so a misspelt built-in is not
    // looked for as a file.
    Debug::LogError("mesh \"", name, "\": no such built-in mesh");
    return nullptr;
  } else if (res::IsModelRef(name)) {
    m = MeshFromModel(name);
    if (!m) return nullptr;
  } else {
    m = detail::LoadAssetFile<Mesh>(name);
    if (!m) return nullptr;
    if (m->name.empty()) m->name = name;
  }
  cache[name] = m;
  return m;
}

// Meshes still held elsewhere live on, but a later Load of the same name makes a separate one.
void Mesh::ClearCache() { Cache().clear(); }

// The cache is what ties a mesh to the name it was loaded under; the name field can differ, as
// with "Cube" for "builtin:cube".
json Codec<std::shared_ptr<Mesh>>::Save(const std::shared_ptr<Mesh>& v, SaveContext&) {
  return detail::NamedAssetCodec<Mesh>::Save(v, Cache());
}

void Codec<std::shared_ptr<Mesh>>::Load(std::shared_ptr<Mesh>& v, const json& j, LoadContext& ctx) {
  detail::NamedAssetCodec<Mesh>::Load(v, j, ctx, "mesh");
}

}  // namespace eng
