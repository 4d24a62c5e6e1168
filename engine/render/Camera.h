#pragma once
// A camera draws every renderer whose object layer is in its cullingMask and whose bounds are in
// its view frustum between the near and far clip planes. Cameras draw in ascending `depth`.
// Screen points are pixels with the origin bottom-left and z = distance in front of the camera
// along its forward axis (world units); viewport points are 0..1 across the screen.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Ray.h"

namespace eng {

enum class CameraClearFlags { SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
 public:
  float fieldOfView = 60.f;   // vertical, degrees
  float nearClipPlane = 0.3f;  // metres
  float farClipPlane = 1000.f;
  Color clearColor{0.19f, 0.30f, 0.47f, 1.f};
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  float depth = -1.f;
  int cullingMask = -1;  // bit per layer; -1 = everything
  bool orthographic = false;
  float orthographicSize = 5.f;  // half the view height in metres

  // The first enabled camera on an active object tagged "MainCamera"; null when none.
  static Camera* main();
  // Every enabled camera on an active object, in ascending depth.
  static const std::vector<Camera*>& allCameras();

  // Output size: the window's drawable size, or Screen's size when headless (1280x720 if unset).
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Mat4 viewMatrix() const;        // world to view (left-handed, +Z forward)
  Mat4 projectionMatrix() const;  // view to GL clip space
  Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

  Vec3 WorldToScreenPoint(Vec3 p) const;
  Vec3 WorldToViewportPoint(Vec3 p) const;
  Vec3 ViewportToWorldPoint(Vec3 p) const;
  Vec3 ScreenToWorldPoint(Vec3 p) const;
  Vec3 ScreenToViewportPoint(Vec3 p) const;
  Vec3 ViewportToScreenPoint(Vec3 p) const;
  // Ray from the near plane through the screen pixel.
  Ray ScreenPointToRay(Vec3 p) const;
  Ray ViewportPointToRay(Vec3 p) const;

  void OnEnable() override;
  void OnDisable() override;
};

// One directional light lights the lit shaders (the brightest enabled one); colour x intensity.
enum class LightType { Directional = 1, Point = 2 };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1.f;
  float range = 10.f;  // point lights only (not drawn yet: directional is what the game uses)

  void OnEnable() override;
  void OnDisable() override;
  static const std::vector<Light*>& allLights();
};

}  // namespace eng
