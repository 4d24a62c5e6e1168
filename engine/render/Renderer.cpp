#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace eng {

namespace {
// Frame number of the last RenderSystem pass (isVisible compares against it).
int g_lastFrame = -2;
}  // namespace

namespace detail {
void SetRenderedFrame(int f) { g_lastFrame = f; }
}  // namespace detail

ENG_REGISTER(Renderer) { r.field("materials", &Renderer::materials); }
ENG_REGISTER(MeshFilter) { r.field("mesh", &MeshFilter::mesh); }
ENG_REGISTER(MeshRenderer) { r.base<Renderer>(); }

std::vector<Renderer*>& Renderer::all() {
  static std::vector<Renderer*> v;
  return v;
}
int Renderer::lastFrame() { return g_lastFrame; }

void Renderer::OnEnable() { all().push_back(this); }
void Renderer::OnDisable() {
  // Null, not erase: the render pass may be walking the list (an about-to-draw call can
  // switch renderers off); the pass compacts it afterwards.
  auto& v = all();
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end()) *it = nullptr;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (materials.empty()) materials.push_back(std::move(m));
  else materials[0] = std::move(m);
  // A material given from outside is used as it is; a later material() copies it again.
  instanced_ = false;
  instance_.reset();
}

const std::shared_ptr<Material>& Renderer::material() {
  if (!instanced_ || materials.empty() || materials[0] != instance_) {
    auto shared = sharedMaterial();
    instance_ = shared ? std::make_shared<Material>(*shared) : std::make_shared<Material>();
    if (shared) instance_->name = shared->name + " (Instance)";
    if (materials.empty()) materials.push_back(instance_);
    else materials[0] = instance_;
    instanced_ = true;
  }
  return materials[0];
}

Mesh* MeshRenderer::mesh() const {
  MeshFilter* f = filter_.get();
  if (!f) {
    f = GetComponent<MeshFilter>();
    filter_ = f;
  }
  return f ? f->mesh.get() : nullptr;
}

namespace {
bool SameBounds(const Bounds& a, const Bounds& b) {
  // Exact, not the tolerant ==: any change to the mesh's box must show in the world box.
  return a.center.x == b.center.x && a.center.y == b.center.y && a.center.z == b.center.z &&
         a.extents.x == b.extents.x && a.extents.y == b.extents.y && a.extents.z == b.extents.z;
}
}  // namespace

void MeshRenderer::Refresh(const Mesh* m) const {
  const Transform* t = transform();
  const uint64_t stamp = t->chainWriteStamp();
  if (stamp == poseStamp_ && m == cachedMesh_ && (!m || SameBounds(m->bounds(), meshBounds_))) return;
  poseStamp_ = stamp;
  cachedMesh_ = m;
  world_ = t->localToWorldMatrix();
  if (!m) {
    meshBounds_ = {};
    worldBounds_ = {world_.MultiplyPoint3x4(Vec3::zero()), {}};
    return;
  }
  // World box of the transformed local box: centre moves, extents take |M| per axis.
  const Bounds& b = m->bounds();
  meshBounds_ = b;
  Vec3 c = world_.MultiplyPoint3x4(b.center);
  Vec3 e;
  for (int r = 0; r < 3; ++r)
    e[r] = std::fabs(world_(r, 0)) * b.extents.x + std::fabs(world_(r, 1)) * b.extents.y +
           std::fabs(world_(r, 2)) * b.extents.z;
  worldBounds_ = {c, e};
}

Bounds MeshRenderer::bounds() const {
  Mesh* m = mesh();
  Refresh(m);
  if (!m) return {transform()->position(), {}};
  return worldBounds_;
}

const Mat4& MeshRenderer::worldMatrix() const {
  Refresh(mesh());
  return world_;
}

}  // namespace eng
