/*
 * Keeps registries of enabled cameras and lights, and converts points between world, viewport and
 * screen space. Components add themselves in OnEnable and remove themselves in OnDisable, so the
 * lists hold plain pointers they don't own. Screen conversions go through viewport space, and rays
 * are built from unprojected near-plane points.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/render/Window.h"

namespace eng {

namespace {
// A function-local static is built on first use, so a camera can register without depending on
// static initialisation order across source files.
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> c;
  return c;
}
std::vector<Light*>& Lights() {
  static std::vector<Light*> l;
  return l;
}
}  // namespace

ENG_REGISTER(Camera) {
  r.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("clearColor", &Camera::clearColor)
      .field("clearFlags", &Camera::clearFlags)
      .field("depth", &Camera::depth)
      .field("cullingMask", &Camera::cullingMask)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize);
}

ENG_REGISTER(Light) {
  r.field("type", &Light::type).field("color", &Light::color).field("intensity", &Light::intensity).field("range", &Light::range);
}

void Camera::OnEnable() { Cameras().push_back(this); }
void Camera::OnDisable() { std::erase(Cameras(), this); }

// Sorts the shared registry in place and returns it by reference, so enabling or disabling a
// camera while looping over the result invalidates the loop's iterators.
const std::vector<Camera*>& Camera::allCameras() {
  auto& c = Cameras();
  // Insertion sort: stable (equal depths keep the order they were enabled in), allocates nothing
  // (std::stable_sort takes a buffer every call) and there are only ever a few cameras.
  for (size_t i = 1; i < c.size(); ++i)
    for (size_t j = i; j > 0 && c[j]->depth < c[j - 1]->depth; --j) std::swap(c[j], c[j - 1]);
  return c;
}

Camera* Camera::main() {
  // First enabled, in the order cameras came alive (not depth order), like a tag search would.
  for (Camera* c : Cameras())
    if (c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

// The result is at least 1 when a window is open, which keeps aspect() and ScreenToViewportPoint
// from dividing by zero.
int Camera::pixelWidth() const {
  if (Window::IsOpen()) return std::max(1, Window::width());
  int w = Screen::width();
  return w > 0 ? w : 1280;
}
int Camera::pixelHeight() const {
  if (Window::IsOpen()) return std::max(1, Window::height());
  int h = Screen::height();
  return h > 0 ? h : 720;
}
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Mat4 Camera::viewMatrix() const {
  const Transform* t = transform();
  return Mat4::View(t->position(), t->rotation());
}

Mat4 Camera::projectionMatrix() const {
  // A far plane at or before the near plane would divide by zero: keep a sliver of depth.
  float n = std::max(nearClipPlane, 1e-4f);
  // With near 0.3 and far 0.1, f becomes 0.301.
  float f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    // Size 5 at 1280x720 gives h = 5 and w of about 8.89, a view 10 units high.
    float h = orthographicSize, w = h * aspect();
    return Mat4::Ortho(-w, w, -h, h, n, f);
  }
  return Mat4::Perspective(Mathf::Clamp(fieldOfView, 0.01f, 179.f), aspect(), n, f);
}

Vec3 Camera::WorldToViewportPoint(Vec3 p) const {
  Mat4 view = viewMatrix();
  Vec3 v = view.MultiplyPoint3x4(p);
  Vec4 clip = projectionMatrix() * Vec4{v.x, v.y, v.z, 1.f};
  // Under perspective, w is zero for a point level with the camera, so a tiny divisor stands in.
  float w = std::fabs(clip.w) > 1e-20f ? clip.w : 1e-20f;
  // z stays the view-space distance, not clip depth, because ViewportToWorldPoint takes that
  // distance back as its input.
  return {(clip.x / w + 1.f) * 0.5f, (clip.y / w + 1.f) * 0.5f, v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }

Vec3 Camera::ViewportToScreenPoint(Vec3 p) const { return {p.x * pixelWidth(), p.y * pixelHeight(), p.z}; }
Vec3 Camera::ScreenToViewportPoint(Vec3 p) const { return {p.x / pixelWidth(), p.y / pixelHeight(), p.z}; }

Vec3 Camera::ViewportToWorldPoint(Vec3 p) const {
  float nx = p.x * 2.f - 1.f, ny = p.y * 2.f - 1.f;
  Vec3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect(), ny * orthographicSize, p.z};
  } else {
    float ty = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    // The frustum widens with distance: at 60 degrees and z = 10, the top edge (p.y = 1) lies
    // about 5.77 above the axis. At z = 0 every point collapses onto the camera position.
    local = {nx * p.z * ty * aspect(), ny * p.z * ty, p.z};
  }
  const Transform* t = transform();
  return t->position() + t->rotation() * local;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

Ray Camera::ViewportPointToRay(Vec3 p) const {
  Vec3 nearPt = ViewportToWorldPoint({p.x, p.y, nearClipPlane});
  // Orthographic rays are all parallel to forward; perspective rays fan out from the camera
  // position.
  if (orthographic) return Ray(nearPt, transform()->forward());
  return Ray(nearPt, nearPt - transform()->position());
}

Ray Camera::ScreenPointToRay(Vec3 p) const { return ViewportPointToRay(ScreenToViewportPoint(p)); }

void Light::OnEnable() { Lights().push_back(this); }
void Light::OnDisable() { std::erase(Lights(), this); }
// Lights stay in the order they were enabled, with no sorting.
const std::vector<Light*>& Light::allLights() { return Lights(); }

}  // namespace eng
