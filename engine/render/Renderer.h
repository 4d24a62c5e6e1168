#pragma once
// Renderers: what a camera draws. A renderer's `materials` field holds shared materials;
// material() makes the renderer its own copy the first time it is asked (from then on this
// renderer draws the copy; other renderers keep the shared one).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Bounds.h"
#include "engine/math/Mat4.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace eng {

class Renderer : public Component {
 public:
  std::vector<std::shared_ptr<Material>> materials;  // one per sub-mesh; only [0] draws meshes

  // First material as stored (shared until material() was asked).
  std::shared_ptr<Material> sharedMaterial() const { return materials.empty() ? nullptr : materials[0]; }
  void SetSharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own instance: copies the shared material on the first call (a null
  // material becomes a fresh "Standard" one).
  const std::shared_ptr<Material>& material();
  // Gives the renderer a material (used as it is, not copied).
  void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }
  bool hasInstancedMaterial() const { return instanced_; }

  // World-space box around what this renderer draws.
  virtual Bounds bounds() const = 0;

  // What kind of renderer this is, set by each kind's constructor: the render pass asks every
  // renderer every frame, and a type test through the class hierarchy cost more than the rest.
  enum class Kind : uint8_t { Other, Mesh, Line, Particles, Skid };
  Kind kind() const { return kind_; }
  // Seen by any camera in the last rendered frame.
  bool isVisible() const { return visibleFrame_ == lastFrame(); }

  void OnEnable() override;
  void OnDisable() override;

  // Renderer registry (RenderSystem reads it; null entries removed on the next pass).
  static std::vector<Renderer*>& all();
  int visibleFrame_ = -1;
  static int lastFrame();

 protected:
  Kind kind_ = Kind::Other;

 private:
  bool instanced_ = false;
  std::shared_ptr<Material> instance_;
};

class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh; }
};

class MeshRenderer : public Renderer {
 public:
  MeshRenderer() { kind_ = Kind::Mesh; }
  // The mesh of the MeshFilter on the same object (looked up once and cached by handle).
  Mesh* mesh() const;
  Bounds bounds() const override;
  // The object's local-to-world matrix, kept with the bounds: both are worked out again only after
  // a write on the transform's chain (its own pose or a parent's), another mesh, or other mesh
  // bounds. Most renderers of a level never move, and a pass asks for every one of them.
  const Mat4& worldMatrix() const;
  // Cached filter; refreshed in OnEnable and when it is gone.
  mutable Ref<MeshFilter> filter_;

 private:
  // Brings the cached matrix and bounds up to date with mesh m (may be null).
  void Refresh(const Mesh* m) const;
  mutable uint64_t poseStamp_ = 0;  // Transform::chainWriteStamp when cached; 0: never
  mutable const Mesh* cachedMesh_ = nullptr;
  mutable Bounds meshBounds_;       // the mesh's local bounds when cached
  mutable Bounds worldBounds_;
  mutable Mat4 world_;
};

}  // namespace eng
