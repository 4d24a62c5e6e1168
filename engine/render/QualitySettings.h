#pragma once
// Four quality levels, 0 (lowest) to 3. What each changes:
//   level  name      particles kept   lighting            terrain detail   texture filter   sun shadows       after the scene
//   0      "Low"     25 %             diffuse only         every 4th post   bilinear         none              nothing
//   1      "Medium"  50 %             diffuse only         every 2nd post   trilinear        2 cascades, 512   nothing
//   2      "High"    100 %            diffuse + specular   every post       trilinear        2 cascades, 1024  FXAA
//   3      "Ultra"   100 %            diffuse + specular   every post       anisotropic 8x   3 cascades, 1024  FXAA, bloom
// The camera's far clip and the fog end are the game's own per-level choice, not set here.
#include <string>
#include <vector>

namespace eng {

struct QualityLevel {
  std::string name;
  float particleFraction = 1.f;
  bool specular = true;
  int terrainStep = 1;
  float anisotropy = 1.f;
  bool mipmaps = true;
  int shadowCascades = 0;   // 0: no sun shadows
  int shadowMapSize = 0;    // texels along one cascade's side
  float shadowDistance = 0; // metres from the camera the last cascade reaches
  bool antiAlias = false;   // FXAA over the finished scene
  bool bloom = false;       // a light glow round the sun, lamps and other bright things
};

class QualitySettings {
 public:
  static int GetQualityLevel();
  // Clamped to 0..3.
  static void SetQualityLevel(int level, bool applyExpensiveChanges = true);
  static const std::vector<std::string>& names();
  static const QualityLevel& current();
  static const QualityLevel& level(int i);
  static int count() { return 4; }
  static void Reset();  // back to the default level (2)
};

}  // namespace eng
