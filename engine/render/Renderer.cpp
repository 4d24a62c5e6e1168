#include "engine/render/Renderer.h"

#include <algorithm>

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

Bounds MeshRenderer::bounds() const {
  Mesh* m = mesh();
  const Transform* t = transform();
  if (!m) return {t->position(), {}};
  // World box of the transformed local box: centre moves, extents take |M| per axis.
  Mat4 w = t->localToWorldMatrix();
  const Bounds& b = m->bounds();
  Vec3 c = w.MultiplyPoint3x4(b.center);
  Vec3 e;
  for (int r = 0; r < 3; ++r)
    e[r] = std::fabs(w(r, 0)) * b.extents.x + std::fabs(w(r, 1)) * b.extents.y + std::fabs(w(r, 2)) * b.extents.z;
  return {c, e};
}

}  // namespace eng
