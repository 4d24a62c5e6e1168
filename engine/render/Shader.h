#pragma once
// The built-in shaders, found by name like designers name them in material files:
//   "Standard"                 the lit metallic-roughness material (below), "_Color" x "_MainTex"
//   "Unlit/Color"              flat "_Color"
//   "Unlit/Texture"            "_MainTex" x "_Color", no lighting
//   "Transparent/Diffuse"      lit, alpha blended ("_Color".a x texture alpha)
//   "Blend 2 Textures"         lit, mixes "_MainTex" and "_BlendTex" by "_Blend" (0 = main only,
//                              1 = blend texture only); the tyre shader
//   "Snow"                     lit, "_SnowColor" grows over upward faces with "_SnowAmount"
//                              (0 = bare, 20 = fully covered)
//   "Particles/Alpha Blended"  unlit, vertex colour x "_MainTex", alpha blended, no depth write
//   "Skidmarks"                unlit "_Color" with the vertex alpha as mark strength, blended
//   "Terrain"                  splat layers (used by the terrain drawing)
//   "Water"                    lit, blended: the sky reflected by fresnel on moving ripples, a sun
//                              glint, "_Color" as the water's body colour and opacity. A
//                              "Transparent/Diffuse" surface on an object tagged "Water" is drawn
//                              with it too, so the levels' water needs no new material.
// Every shader multiplies by the vertex colour when the mesh has colours, and takes the fog.
// The lit ones ("Standard", "Transparent/Diffuse", "Blend 2 Textures", "Snow") are variants of one
// metallic-roughness material and all have its properties: "_Metallic" (0..1), "_Roughness"
// (0..1), "_MetallicGlossMap" (G roughness, B metallic, as glTF packs them), "_BumpMap" (a
// tangent-space normal map) with "_BumpScale", "_OcclusionMap" (R), "_EmissionColor" x
// "_EmissionMap", "_Cutoff" (over 0: a cut-out, fragments with less alpha are dropped). The
// shader sources are engine/render/shaders/.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace eng {

enum class ShaderKind { Standard, UnlitColor, UnlitTexture, TransparentDiffuse, Blend2, Snow, Particles, Skidmarks, Terrain, Water };

enum class PropertyType { Float, Color, Texture };

struct ShaderProperty {
  std::string name;
  PropertyType type = PropertyType::Float;
  float f = 0.f;
  Color c = Color::white();
  std::string texture;  // default texture name ("builtin:white")
};

class Shader {
 public:
  // Null when no shader has that name.
  static Shader* Find(std::string_view name);
  static const std::vector<Shader*>& All();

  const std::string& name() const { return name_; }
  ShaderKind kind() const { return kind_; }
  // 2000 geometry, 3000 transparent (drawn after opaque, back to front).
  int renderQueue() const { return queue_; }
  bool blended() const { return queue_ >= 2500; }
  bool lit() const;
  // The properties a material of this shader starts with.
  const std::vector<ShaderProperty>& properties() const { return props_; }

  Shader(std::string name, ShaderKind kind, int queue, std::vector<ShaderProperty> props)
      : name_(std::move(name)), kind_(kind), queue_(queue), props_(std::move(props)) {}

 private:
  std::string name_;
  ShaderKind kind_;
  int queue_;
  std::vector<ShaderProperty> props_;
};

}  // namespace eng
