/*
 * Keeps a material's values as one flat list of typed properties and converts materials to and
 * from JSON and names. The constructor and SetShader seed the list from the shader, and the typed
 * getters and setters reach it through find. Load shares one object per name through a cache, so a
 * change made by one holder is seen by the others, while FromJson builds a new object on each
 * call. The codec at the end hands the same cache to NamedAssetCodec, which saves a cached
 * material as its name.
 */
#include "engine/render/Material.h"

#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/render/LiveAssets.h"
#include "engine/render/ModelAssets.h"
#include "engine/res/Resources.h"

namespace eng {

namespace {
// The map type must match NamedAssetCodec's Cache, since Save passes this map to it by reference.
std::map<std::string, std::shared_ptr<Material>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<Material>, std::less<>> c;
  return c;
}
}  // namespace

// The body reads shader_ straight away, so "Standard" has to be findable whenever null is passed.
Material::Material(Shader* shader) : shader_(shader ? shader : Shader::Find("Standard")) {
  for (const ShaderProperty& p : shader_->properties()) props_.push_back({p.name, p.type, p.f, p.c, nullptr});
}

// Properties the new shader lacks stay in the list, so switching back finds their old values. Null
// changes nothing.
void Material::SetShader(Shader* s) {
  if (!s) return;
  shader_ = s;
  for (const ShaderProperty& p : s->properties())
    if (!find(p.name, p.type)) props_.push_back({p.name, p.type, p.f, p.c, nullptr});
  ++version_;
}

// Name and type together form the key: SetFloat and SetColor with the same name make two separate
// entries. The pointer leads into props_, so adding a property can invalidate it.
Material::Prop* Material::find(std::string_view n, PropertyType t) {
  for (Prop& p : props_)
    if (p.type == t && p.name == n) return &p;
  return nullptr;
}
const Material::Prop* Material::find(std::string_view n, PropertyType t) const {
  for (const Prop& p : props_)
    if (p.type == t && p.name == n) return &p;
  return nullptr;
}

// Ignores the type, so true does not promise that a given getter finds a value: for a float
// property GetColor still returns white.
bool Material::HasProperty(std::string_view n) const {
  for (const Prop& p : props_)
    if (p.name == n) return true;
  return false;
}

float Material::GetFloat(std::string_view n) const {
  const Prop* p = find(n, PropertyType::Float);
  return p ? p->f : 0.f;
}
// Like the other two setters, this raises the version even when the new value equals the old one.
void Material::SetFloat(std::string_view n, float v) {
  if (Prop* p = find(n, PropertyType::Float)) p->f = v;
  else props_.push_back({std::string(n), PropertyType::Float, v, {}, nullptr});
  ++version_;
}
Color Material::GetColor(std::string_view n) const {
  const Prop* p = find(n, PropertyType::Color);
  return p ? p->c : Color::white();
}
void Material::SetColor(std::string_view n, Color c) {
  if (Prop* p = find(n, PropertyType::Color)) p->c = c;
  else props_.push_back({std::string(n), PropertyType::Color, 0.f, c, nullptr});
  ++version_;
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view n) const {
  const Prop* p = find(n, PropertyType::Texture);
  return p ? p->tex : nullptr;
}
// A null texture is stored rather than removing the entry, so HasProperty stays true while
// GetTexture returns null.
void Material::SetTexture(std::string_view n, std::shared_ptr<Texture> t) {
  if (Prop* p = find(n, PropertyType::Texture)) p->tex = std::move(t);
  else props_.push_back({std::string(n), PropertyType::Texture, 0.f, {}, std::move(t)});
  ++version_;
}

// A wrong top-level kind or a bad shader stops at once, as nothing can be built without them.
// Later faults are collected in ctx, so one message lists them all, and a single one is enough to
// return null.
std::shared_ptr<Material> Material::FromJson(const json& j, std::string& error) {
  if (!j.is_object()) {
    error = "a material is {\"shader\": ..., \"color\": [...], ...}, got " + JsonKind(j);
    return nullptr;
  }
  Shader* shader = Shader::Find("Standard");
  if (j.contains("shader")) {
    if (!j["shader"].is_string()) {
      error = "shader: expected a name";
      return nullptr;
    }
    shader = Shader::Find(j["shader"].get<std::string>());
    if (!shader) {
      error = "shader: no shader named \"" + j["shader"].get<std::string>() + "\"";
      return nullptr;
    }
  }
  auto m = std::make_shared<Material>(shader);
  LoadContext ctx;
  // The codec reports faults only through ctx, so success is read from whether the error count
  // grew.
  auto readColor = [&](const json& v, const std::string& where, Color& out) {
    ctx.where = where;
    size_t before = ctx.errors.size();
    Codec<Color>::Load(out, v, ctx);
    return ctx.errors.size() == before;
  };
  if (j.contains("name") && j["name"].is_string()) m->name = j["name"].get<std::string>();
  if (j.contains("color")) {
    Color c;
    if (readColor(j["color"], "color", c)) m->SetColor(c);
  }
  if (j.contains("floats")) {
    if (!j["floats"].is_object()) ctx.Error("floats: expected {\"name\": number}");
    else
      for (auto& [k, v] : j["floats"].items()) {
        if (v.is_number()) m->SetFloat(k, v.get<float>());
        else ctx.errors.push_back("floats." + k + ": expected a number, got " + JsonKind(v));
      }
  }
  // Applied after "color", so a "_Color" entry here wins when both are given.
  if (j.contains("colors")) {
    if (!j["colors"].is_object()) ctx.Error("colors: expected {\"name\": [r,g,b,a]}");
    else
      for (auto& [k, v] : j["colors"].items()) {
        Color c;
        if (readColor(v, "colors." + k, c)) m->SetColor(k, c);
      }
  }
  if (j.contains("textures")) {
    if (!j["textures"].is_object()) ctx.Error("textures: expected {\"name\": \"texture\"}");
    else
      for (auto& [k, v] : j["textures"].items()) {
        if (!v.is_string()) {
          ctx.errors.push_back("textures." + k + ": expected a texture name");
          continue;
        }
        auto t = Texture::Load(v.get<std::string>());
        if (!t) ctx.errors.push_back("textures." + k + ": no texture \"" + v.get<std::string>() + "\"");
        // A failed load stores null here, but the error recorded above makes the whole call return
        // null, so that material is not handed out.
        m->SetTexture(k, t);
      }
  }
  if (j.contains("renderQueue")) {
    if (j["renderQueue"].is_number_integer()) m->SetRenderQueue(j["renderQueue"].get<int>());
    else ctx.errors.push_back("renderQueue: expected a whole number");
  }
  if (!ctx.errors.empty()) {
    error.clear();
    for (auto& e : ctx.errors) error += (error.empty() ? "" : "; ") + e;
    return nullptr;
  }
  return m;
}

// Writes the main colour under "colors" as "_Color", which FromJson reads back the same way.
// Textures without a name are left out, since FromJson could not load them again.
json Material::ToJson() const {
  json j = {{"shader", shader_->name()}};
  if (!name.empty()) j["name"] = name;
  json floats = json::object(), colors = json::object(), textures = json::object();
  for (const Prop& p : props_) {
    if (p.type == PropertyType::Float) floats[p.name] = p.f;
    else if (p.type == PropertyType::Color) colors[p.name] = {p.c.r, p.c.g, p.c.b, p.c.a};
    else if (p.tex && !p.tex->name().empty()) textures[p.name] = p.tex->name();
  }
  j["floats"] = floats;
  j["colors"] = colors;
  j["textures"] = textures;
  // Written only when set on the material itself; otherwise a reloaded one goes on following its
  // shader's queue.
  if (queue_ >= 0) j["renderQueue"] = queue_;
  return j;
}

// Failures return before the cache is filled, so asking for the same name again makes a new
// attempt.
std::shared_ptr<Material> Material::Load(const std::string& name) {
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::shared_ptr<Material> m;
  // Tested before the general prefix, which would otherwise look for a shader called "default".
  if (name == "builtin:default") {
    m = std::make_shared<Material>();
  } else if (name.rfind("builtin:", 0) == 0) {
    // "builtin:<shader name>" gives a default material of that shader ("builtin:Unlit/Color").
    Shader* s = Shader::Find(name.substr(8));
    if (!s) {
      Debug::LogError("material \"", name, "\": no such built-in material");
      return nullptr;
    }
    m = std::make_shared<Material>(s);
  } else if (res::IsModelRef(name)) {
    m = MaterialFromModel(name);
    if (!m) return nullptr;
  } else {
    m = detail::LoadAssetFile<Material>(name);
    if (!m) return nullptr;
  }
  // A name given by the asset itself is kept, so it can differ from the cache key; saving uses the
  // key.
  if (m->name.empty()) m->name = name;
  cache[name] = m;
  return m;
}

// Materials held elsewhere live on, but they are no longer found by name: saving one then writes a
// live id, and Load builds a second object.
void Material::ClearCache() { Cache().clear(); }

json Codec<std::shared_ptr<Material>>::Save(const std::shared_ptr<Material>& v, SaveContext&) {
  return detail::NamedAssetCodec<Material>::Save(v, Cache());
}

void Codec<std::shared_ptr<Material>>::Load(std::shared_ptr<Material>& v, const json& j, LoadContext& ctx) {
  detail::NamedAssetCodec<Material>::Load(v, j, ctx, "material");
}

}  // namespace eng
