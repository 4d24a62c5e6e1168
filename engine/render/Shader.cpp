/*
 * Builds the table of built-in shaders on first use and answers lookups from it. Each entry joins
 * a name, a kind, a render queue and the properties a material starts with. Find and All both read
 * the one table, so a shader keeps the same address however it is reached.
 */
#include "engine/render/Shader.h"

#include <memory>

namespace eng {

namespace {
// F, C and T build a float, colour or texture property; the fields of the other types get neutral
// fillers.
ShaderProperty F(const char* n, float v) { return {n, PropertyType::Float, v, Color::white(), {}}; }
ShaderProperty C(const char* n, Color c) { return {n, PropertyType::Color, 0.f, c, {}}; }
ShaderProperty T(const char* n, const char* tex = "builtin:white") {
  return {n, PropertyType::Texture, 0.f, Color::white(), tex};
}

std::vector<Shader*>& Table() {
  // The table hands out raw pointers while this list owns the shaders. Each sits in its own heap
  // block, so the pointers stay good when the vectors grow.
  static std::vector<std::unique_ptr<Shader>> owned;
  static std::vector<Shader*> table;
  if (table.empty()) {
    auto add = [](const char* name, ShaderKind k, int q, std::vector<ShaderProperty> p) {
      owned.push_back(std::make_unique<Shader>(name, k, q, std::move(p)));
      table.push_back(owned.back().get());
    };
    // The metallic-roughness properties every lit solid shader has (see docs/ENGINE.md).
    auto lit = [](std::vector<ShaderProperty> own) {
      // Colour and main texture come first, then the shader's own properties, then the shared
      // ones: "Snow" lists _Color, _MainTex, _SnowAmount, _SnowColor, _Metallic and so on.
      std::vector<ShaderProperty> p = {C("_Color", Color::white()), T("_MainTex")};
      p.insert(p.end(), own.begin(), own.end());
      for (ShaderProperty& q : std::vector<ShaderProperty>{
               F("_Metallic", 0.f), F("_Roughness", 0.75f), T("_MetallicGlossMap"), T("_BumpMap", "builtin:normal"),
               F("_BumpScale", 1.f), T("_OcclusionMap"), C("_EmissionColor", Color::black()), T("_EmissionMap"),
               F("_Cutoff", 0.f)})
        p.push_back(std::move(q));
      return p;
    };
    add("Standard", ShaderKind::Standard, 2000, lit({}));
    add("Unlit/Color", ShaderKind::UnlitColor, 2000, {C("_Color", Color::white())});
    add("Unlit/Texture", ShaderKind::UnlitTexture, 2000, {C("_Color", Color::white()), T("_MainTex")});
    // Queue 3000 is what makes a shader blended: blended() tests for 2500 or more.
    add("Transparent/Diffuse", ShaderKind::TransparentDiffuse, 3000, lit({}));
    add("Blend 2 Textures", ShaderKind::Blend2, 2000, lit({T("_BlendTex"), F("_Blend", 0.f)}));
    add("Snow", ShaderKind::Snow, 2000, lit({F("_SnowAmount", 0.f), C("_SnowColor", Color::white())}));
    add("Particles/Alpha Blended", ShaderKind::Particles, 3000, {C("_Color", Color::white()), T("_MainTex", "builtin:particle")});
    add("Skidmarks", ShaderKind::Skidmarks, 3000, {C("_Color", Color{0.1f, 0.08f, 0.06f, 0.8f}), T("_MainTex")});
    add("Terrain", ShaderKind::Terrain, 2000, {C("_Color", Color::white())});
    add("Water", ShaderKind::Water, 3000, lit({}));
  }
  return table;
}
}  // namespace

Shader* Shader::Find(std::string_view name) {
  // A linear search for the exact name, so upper and lower case matter.
  for (Shader* s : Table())
    if (s->name() == name) return s;
  return nullptr;
}

const std::vector<Shader*>& Shader::All() { return Table(); }

// A kind not listed here counts as unlit, so a new lit kind must be added.
bool Shader::lit() const {
  switch (kind_) {
    case ShaderKind::Standard:
    case ShaderKind::TransparentDiffuse:
    case ShaderKind::Blend2:
    case ShaderKind::Snow:
    case ShaderKind::Terrain:
    case ShaderKind::Water:
      return true;
    default:
      return false;
  }
}

}  // namespace eng
