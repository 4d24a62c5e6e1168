#pragma once
// A shader plus named values. A material starts with its shader's properties at their defaults,
// so HasProperty("_Blend") is true for every "Blend 2 Textures" material. Setting a property the
// shader does not have adds it (it is kept and saved, the shader just does not read it).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/math/Color.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace eng {

class Material {
 public:
  // Null shader means "Standard".
  explicit Material(Shader* shader = nullptr);
  // Copy: the per-renderer instance. Textures are shared, values copied.
  Material(const Material& o) = default;
  Material& operator=(const Material& o) = default;

  std::string name;

  Shader* shader() const { return shader_; }
  // Keeps values of properties both shaders have; adds the new shader's other defaults.
  void SetShader(Shader* s);

  bool HasProperty(std::string_view name) const;
  float GetFloat(std::string_view name) const;  // 0 when absent
  void SetFloat(std::string_view name, float v);
  Color GetColor(std::string_view name) const;  // white when absent
  void SetColor(std::string_view name, Color c);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t);

  // "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void SetColor(Color c) { SetColor("_Color", c); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

  // -1: the shader's queue. 3000 and up draws blended after the opaque objects.
  int renderQueue() const { return queue_ >= 0 ? queue_ : shader_->renderQueue(); }
  void SetRenderQueue(int q) { queue_ = q; }
  bool transparent() const { return renderQueue() >= 2500; }

  // "materials/x" (data/materials/x.json) or "builtin:default"; cached; null with a log line.
  static std::shared_ptr<Material> Load(const std::string& name);
  // {"shader": "Standard", "color": [r,g,b,a], "floats": {"_Blend": 0.4},
  //  "colors": {"_SnowColor": [...]}, "textures": {"_MainTex": "builtin:mud"}, "renderQueue": 3000}
  static std::shared_ptr<Material> FromJson(const json& j, std::string& error);
  json ToJson() const;
  static void ClearCache();

  struct Prop {
    std::string name;
    PropertyType type;
    float f = 0;
    Color c;
    std::shared_ptr<Texture> tex;
  };
  const std::vector<Prop>& props() const { return props_; }
  // Bumped on every change (the renderer caches uniform values per material).
  uint32_t version() const { return version_; }

 private:
  Prop* find(std::string_view n, PropertyType t);
  const Prop* find(std::string_view n, PropertyType t) const;
  Shader* shader_;
  int queue_ = -1;
  std::vector<Prop> props_;
  uint32_t version_ = 1;
};

// Scene files: a name ("materials/tyre", "builtin:default") or an inline object as FromJson takes.
// A material made in code (or a per-renderer instance) is saved as {"live": n}.
template <> struct Codec<std::shared_ptr<Material>> {
  static json Save(const std::shared_ptr<Material>& v, SaveContext& ctx);
  static void Load(std::shared_ptr<Material>& v, const json& j, LoadContext& ctx);
  static std::string Name() { return "Material"; }
};

}  // namespace eng
