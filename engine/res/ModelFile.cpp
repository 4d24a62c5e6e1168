/*
 * Turns glTF bytes into the engine's ModelFile: materials, meshes, nodes and the list of root
 * nodes, with everything mirrored on X into a left-handed frame. LoadModel finds the file and
 * keeps the outcome in a cache, ReadModel lets tinygltf parse it through callbacks confined to the
 * data folder, and Convert copies the parsed model out piece by piece. A helper that meets bad
 * data calls Refuse, whose exception unwinds to ReadModel and becomes a null result with an error
 * text. Convert's order matters: node links and levels of detail can be resolved only once every
 * node has been read.
 */
#include "engine/res/ModelFile.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/res/Resources.h"

namespace eng::res {
namespace fs = std::filesystem;

namespace {

// A buffer or image bigger than this is a damaged size, not a model for a phone.
constexpr uintmax_t kMaxFileBytes = 64u << 20;

// Carries the reason from any depth of the conversion to the catch in ReadModel. It does not
// derive from std::exception, so a helper that can refuse must run inside that try block, where
// Convert is called.
struct Refusal {
  std::string reason;
};
// Marked noreturn because the checks below rely on it: the code after an "if (bad) Refuse(...)"
// indexes straight into the vector that was just checked.
[[noreturn]] void Refuse(std::string reason) { throw Refusal{std::move(reason)}; }

// ---- the file system as tinygltf sees it: the data folder and nothing else -----------------------

// Paths are compared as written, made absolute and with every "." and ".." taken out; the file
// read is that normalised path, so no ".." is left for the system to follow past a link. Links the
// data folder itself holds are the folder's own business and are followed.
std::string CanonicalDataDir() {
  // A relative data folder is resolved against the working directory. A trailing slash is then
  // stripped, because InsideData expects the separator to be the first character after the root.
  std::string root = fs::absolute(Resources::DataDir()).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// The normalised path when it lies inside the data folder, else empty.
std::string InsideData(const std::string& abs) {
  const std::string s = fs::absolute(fs::path(abs)).lexically_normal().string();
  const std::string root = CanonicalDataDir();
  // The prefix alone is not enough: with root "/g/data", the path "/g/data2/x" also starts with
  // it, but its next character is '2' and not '/'. "/g/data/../x" has already become "/g/x" and
  // fails the compare. The root itself is refused as well, since only things below it count as
  // inside.
  if (s.size() <= root.size() || s.compare(0, root.size(), root) != 0 || s[root.size()] != '/') return {};
  return s;
}

// A path outside the folder "exists", so that reading it fails with the reason it is refused.
bool FileExistsInData(const std::string& abs, void*) {
  std::string p = InsideData(abs);
  // The error_code overload makes a failed lookup answer false instead of throwing through
  // tinygltf.
  std::error_code ec;
  return p.empty() || fs::is_regular_file(p, ec);
}

// Hands the path back unchanged, so a "~" or "$NAME" in a URI stays literal text and the path that
// gets checked is the path that was written.
std::string ExpandNothing(const std::string& path, void*) { return path; }

// Called by tinygltf for files a model refers to. Messages are appended to err, each ending in a
// newline, since the loader may already have put text there; ReadModel later joins them into one
// line.
bool ReadFileInData(std::vector<unsigned char>* out, std::string* err, const std::string& abs, void*) {
  std::string p = InsideData(abs);
  if (p.empty()) {
    if (err) *err += "'" + abs + "' is outside the data folder\n";
    return false;
  }
  if (std::string why; !Resources::CheckDataFile(p, why)) {
    if (err) *err += why + "\n";
    return false;
  }
  // The size is known before anything is allocated, so an oversized file fails here and not in
  // resize. When file_size fails, its return value is a huge number, which is why ec picks the
  // message first.
  std::error_code ec;
  uintmax_t size = fs::file_size(p, ec);
  if (ec || size > kMaxFileBytes) {
    if (err) *err += ec ? "cannot read '" + abs + "'\n" : "'" + abs + "' is too large\n";
    return false;
  }
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    if (err) *err += "cannot read '" + abs + "'\n";
    return false;
  }
  out->resize(static_cast<size_t>(size));
  // An empty file skips the read, as data() may be null then, and still counts as success. A file
  // that yields fewer bytes than its size sets the stream's fail bit, which the next test catches.
  if (size > 0) in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size));
  if (!in) {
    if (err) *err += "cannot read '" + abs + "'\n";
    return false;
  }
  return true;
}

// Fills the write slot of the callback set, so that even a mistaken save through this loader ends
// in an error and not in a file.
bool WriteNothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "models are never written\n";
  return false;
}

// Images stay undecoded: the renderer loads the PNG itself by name.
bool KeepImageUndecoded(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                        int, void*) {
  // True tells tinygltf that the image is fine, so a model does not fail over pixels nobody
  // decodes here. TextureName needs only the image's URI.
  return true;
}

// ---- accessors ---------------------------------------------------------------------------------

size_t ComponentBytes(int type) {
  // Zero stands for a type that is not read, doubles included. Access refuses on it, so a View
  // that has been handed out has a known component size.
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
  }
}

// Matrix types fall into the default as well: zero makes Access refuse them.
size_t ComponentsOf(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    default: return 0;
  }
}

// One accessor's bytes, checked against its view and buffer before anything is read.
struct View {
  // Points into the tinygltf model's own buffer without owning it, so a View must not outlive that
  // model.
  const unsigned char* data = nullptr;
  size_t count = 0, stride = 0, comps = 0;
  int type = 0;
  bool normalized = false;

  // Does no bounds check: i must be below count and c below comps, which Access has shown to lie
  // within the buffer. With a stride of 16, component 2 of float element 3 starts at byte 3 * 16 +
  // 2 * 4 = 56. Values are copied out with memcpy because nothing guarantees their alignment.
  float Get(size_t i, size_t c) const {
    const unsigned char* p = data + i * stride + c * ComponentBytes(type);
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p, 4);
        // NaN and infinity become 0, so they do not reach the vertex arrays.
        return std::isfinite(f) ? f : 0.f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.f : p[0];
      case TINYGLTF_COMPONENT_TYPE_BYTE: {
        auto v = static_cast<int8_t>(p[0]);
        // The signed range has one more value below zero than above: -128 / 127 is about -1.008,
        // so it is clamped to -1. The 16-bit case below does the same for -32768.
        return normalized ? std::max(v / 127.f, -1.f) : v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? v / 65535.f : v;
      }
      case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? std::max(v / 32767.f, -1.f) : v;
      }
      default: return 0.f;
    }
  }
  // Whatever is not an 8-bit or 16-bit unsigned type is read as four bytes, so the caller must
  // check the type first, as ReadPrimitive does.
  uint32_t Index(size_t i) const {
    const unsigned char* p = data + i * stride;
    if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) return p[0];
    if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
};

// Follows accessor to buffer view to buffer and checks each index before using it. Once it
// returns, every Get with i below count and c below comps reads inside the buffer. "what" only
// names the place in the refusal text.
View Access(const tinygltf::Model& m, int index, const std::string& what) {
  if (index < 0 || static_cast<size_t>(index) >= m.accessors.size())
    Refuse(what + ": accessor " + std::to_string(index) + " does not exist");
  const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
  const std::string name = what + " (accessor " + std::to_string(index) + ")";
  // A sparse accessor replaces some elements of its base data. Reading the base alone would give
  // wrong values without a word, so the model is refused.
  if (a.sparse.isSparse) Refuse(name + ": sparse accessors are not read");
  if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m.bufferViews.size())
    Refuse(name + ": no buffer view");
  const tinygltf::BufferView& bv = m.bufferViews[static_cast<size_t>(a.bufferView)];
  if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= m.buffers.size()) Refuse(name + ": no buffer");
  const tinygltf::Buffer& buf = m.buffers[static_cast<size_t>(bv.buffer)];
  View v;
  v.type = a.componentType;
  v.comps = ComponentsOf(a.type);
  v.count = a.count;
  v.normalized = a.normalized;
  const size_t cb = ComponentBytes(a.componentType);
  if (cb == 0 || v.comps == 0) Refuse(name + ": unknown component or element type");
  // Must come before the size arithmetic below, which relies on this limit to stay free of
  // overflow.
  if (v.count > kMaxElements) Refuse(name + ": " + std::to_string(v.count) + " elements is an absurd count");
  const size_t elem = cb * v.comps;
  // A stride of 0 means tightly packed, so elements follow each other at their own size: 12 bytes
  // for three floats.
  v.stride = bv.byteStride ? bv.byteStride : elem;
  // A stride below the element size would make neighbours overlap; 252 is the largest that glTF
  // allows.
  if (v.stride < elem || v.stride > 252) Refuse(name + ": byte stride " + std::to_string(v.stride) + " does not fit");
  // Sizes below are at most 4M elements of at most 252 bytes, so no sum can wrap a size_t.
  if (bv.byteOffset > buf.data.size() || bv.byteLength > buf.data.size() - bv.byteOffset)
    Refuse(name + ": buffer view reaches past its buffer (" + std::to_string(buf.data.size()) + " bytes)");
  if (v.count > 0) {
    if (a.byteOffset > bv.byteLength) Refuse(name + ": offset past its buffer view");
    // The last element needs only its own bytes, not a full stride. Ten elements of 12 bytes at
    // stride 32 need 9 * 32 + 12 = 300, so they just fit a 320-byte view at offset 20, where 10 *
    // 32 would be refused. The check on the offset above keeps the subtraction below from
    // wrapping.
    const size_t need = (v.count - 1) * v.stride + elem;
    if (need > bv.byteLength - a.byteOffset)
      Refuse(name + ": " + std::to_string(v.count) + " elements reach past the buffer view (" +
             std::to_string(bv.byteLength) + " bytes)");
  }
  v.data = buf.data.data() + bv.byteOffset + a.byteOffset;
  return v;
}

// Both ends of the range are allowed: 3 to 4 accepts RGB and RGBA colours.
void ExpectComps(const View& v, size_t lo, size_t hi, const std::string& what) {
  if (v.comps < lo || v.comps > hi) Refuse(what + ": " + std::to_string(v.comps) + " components per element");
}
// Plain integers are refused because Get would return them unscaled, for example 255 where 1.0 is
// meant.
void ExpectFloatOrNormalized(const View& v, const std::string& what) {
  if (v.type != TINYGLTF_COMPONENT_TYPE_FLOAT && !v.normalized)
    Refuse(what + ": expected floats or normalised integers");
}

// ---- meshes --------------------------------------------------------------------------------------

ModelPrimitive ReadPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p, const std::string& where) {
  // In the result, each optional attribute array is either empty or exactly as long as positions,
  // and indices are always filled, whole triangles, and below the vertex count.
  ModelPrimitive out;
  // A mode of -1 is one the file left out, which glTF defines as triangles.
  if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
    Refuse(where + ": drawing mode " + std::to_string(p.mode) + " is not triangles");
  auto pos = p.attributes.find("POSITION");
  if (pos == p.attributes.end()) Refuse(where + ": no POSITION");
  View vp = Access(m, pos->second, where + " POSITION");
  ExpectComps(vp, 3, 3, where + " POSITION");
  if (vp.type != TINYGLTF_COMPONENT_TYPE_FLOAT) Refuse(where + " POSITION: expected floats");
  const size_t n = vp.count;
  out.positions.resize(n);
  // glTF is right-handed and the engine left-handed, so X is negated: (1, 2, 3) becomes (-1, 2,
  // 3). Normals, tangents, triangle winding and node transforms have to follow the same mirror;
  // changing one of them alone breaks lighting or culling.
  for (size_t i = 0; i < n; ++i) out.positions[i] = {-vp.Get(i, 0), vp.Get(i, 1), vp.Get(i, 2)};

  // One index addresses all the arrays of a vertex, so an attribute with fewer elements than there
  // are positions would be read past its end.
  auto same = [&](const View& v, const std::string& what) {
    if (v.count != n) Refuse(what + ": " + std::to_string(v.count) + " elements for " + std::to_string(n) + " positions");
  };
  for (const auto& [attr, index] : p.attributes) {
    const std::string what = where + " " + attr;
    if (attr == "NORMAL") {
      View v = Access(m, index, what);
      ExpectComps(v, 3, 3, what);
      ExpectFloatOrNormalized(v, what);
      same(v, what);
      out.normals.resize(n);
      for (size_t i = 0; i < n; ++i) out.normals[i] = {-v.Get(i, 0), v.Get(i, 1), v.Get(i, 2)};
    } else if (attr == "TANGENT") {
      View v = Access(m, index, what);
      ExpectComps(v, 4, 4, what);
      ExpectFloatOrNormalized(v, what);
      same(v, what);
      out.tangents.resize(n);
      // Besides X, the handedness in w flips. The bitangent is cross(normal, tangent) * w, and a
      // cross product of two mirrored vectors points opposite to the mirrored cross product, so w
      // has to make up for the sign.
      for (size_t i = 0; i < n; ++i) out.tangents[i] = {-v.Get(i, 0), v.Get(i, 1), v.Get(i, 2), -v.Get(i, 3)};
    } else if (attr == "TEXCOORD_0" || attr == "TEXCOORD_1") {
      View v = Access(m, index, what);
      ExpectComps(v, 2, 2, what);
      ExpectFloatOrNormalized(v, what);
      same(v, what);
      // Texture coordinates are copied as they are, since the mirror acts on space and not on the
      // image.
      auto& uv = attr == "TEXCOORD_0" ? out.uv0 : out.uv1;
      uv.resize(n);
      for (size_t i = 0; i < n; ++i) uv[i] = {v.Get(i, 0), v.Get(i, 1)};
    } else if (attr == "COLOR_0") {
      View v = Access(m, index, what);
      // Three components are enough; alpha is then set to 1.
      ExpectComps(v, 3, 4, what);
      ExpectFloatOrNormalized(v, what);
      same(v, what);
      out.colors.resize(n);
      for (size_t i = 0; i < n; ++i)
        out.colors[i] = {v.Get(i, 0), v.Get(i, 1), v.Get(i, 2), v.comps == 4 ? v.Get(i, 3) : 1.f};
    }
    // Other attributes (joints, weights, further sets) are not drawn and not checked.
  }

  if (p.indices >= 0) {
    View vi = Access(m, p.indices, where + " indices");
    ExpectComps(vi, 1, 1, where + " indices");
    if (vi.type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && vi.type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        vi.type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
      Refuse(where + " indices: expected unsigned integers");
    if (vi.count % 3) Refuse(where + " indices: " + std::to_string(vi.count) + " is not a whole number of triangles");
    out.indices.resize(vi.count);
    for (size_t i = 0; i < vi.count; ++i) {
      uint32_t k = vi.Index(i);
      // Checked for each index here, so that code using the result can look up positions without
      // checking again.
      if (k >= n) Refuse(where + " indices: index " + std::to_string(k) + " is out of range (" + std::to_string(n) + " vertices)");
      out.indices[i] = k;
    }
    // Mirroring X turns every triangle's winding round. Swapping the second and third corner
    // restores it: 0, 1, 2 becomes 0, 2, 1.
    for (size_t t = 0; t + 2 < out.indices.size(); t += 3) std::swap(out.indices[t + 1], out.indices[t + 2]);
  } else {
    // Without indices, each three vertices in a row form a triangle. The list is written out with
    // the winding already swapped, so six vertices give 0, 2, 1, 3, 5, 4.
    if (n % 3) Refuse(where + ": " + std::to_string(n) + " vertices is not a whole number of triangles");
    out.indices.resize(n);
    for (size_t i = 0; i < n; i += 3) {
      out.indices[i] = static_cast<uint32_t>(i);
      out.indices[i + 1] = static_cast<uint32_t>(i + 2);
      out.indices[i + 2] = static_cast<uint32_t>(i + 1);
    }
  }
  if (p.material >= 0 && static_cast<size_t>(p.material) >= m.materials.size())
    Refuse(where + ": material " + std::to_string(p.material) + " does not exist");
  // Stays -1 when the primitive names no material; any other value is a valid place in
  // ModelFile::materials, which Convert fills in the same order.
  out.material = p.material;
  return out;
}

// ---- materials ---------------------------------------------------------------------------------

// The texture's image as a Texture::Load name: a PNG under data/textures, named by its URI.
std::string TextureName(const tinygltf::Model& m, int texture, const fs::path& fileDir, const std::string& where,
                        std::vector<std::string>& notes) {
  // An empty name means no texture. The same result comes back for an embedded image, but with a
  // note, so that such a model still loads without that picture.
  if (texture < 0) return {};
  if (static_cast<size_t>(texture) >= m.textures.size()) Refuse(where + ": texture " + std::to_string(texture) + " does not exist");
  const int source = m.textures[static_cast<size_t>(texture)].source;
  if (source < 0 || static_cast<size_t>(source) >= m.images.size())
    Refuse(where + ": texture " + std::to_string(texture) + " has no image");
  const tinygltf::Image& img = m.images[static_cast<size_t>(source)];
  if (img.uri.empty() || img.uri.rfind("data:", 0) == 0) {
    notes.push_back(where + ": embedded images are not drawn; give the image as a PNG file under textures/");
    return {};
  }
  // The URI is relative to the model's own folder. For "models/a/b.glb", the URI
  // "../../textures/wood/oak.png" resolves to textures/wood/oak.png in the data folder, and the
  // name returned at the end is "wood/oak".
  std::string inside = InsideData((fs::path(CanonicalDataDir()) / fileDir / img.uri).string());
  const std::string root = CanonicalDataDir() + "/textures/";
  // The extra 5 asks for at least one character before ".png", so a file called just ".png" is
  // refused. It also guarantees that the suffix compare after it starts inside the string.
  if (inside.empty() || inside.compare(0, root.size(), root) != 0 || inside.size() < root.size() + 5 ||
      inside.compare(inside.size() - 4, 4, ".png") != 0)
    Refuse(where + ": image '" + img.uri + "' is not a PNG under the data folder's textures/");
  return inside.substr(root.size(), inside.size() - root.size() - 4);
}

ModelMaterial ReadMaterial(const tinygltf::Model& m, const tinygltf::Material& src, const fs::path& fileDir,
                           const std::string& where, std::vector<std::string>& notes) {
  ModelMaterial out;
  out.name = src.name;
  const auto& pbr = src.pbrMetallicRoughness;
  // Factors are stored as doubles by tinygltf. NaN or infinity becomes 0 rather than travelling on
  // into the material.
  auto factor = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.f; };
  // A list of any other length leaves ModelMaterial's own default in place; the emissive factor
  // below is treated the same way.
  if (pbr.baseColorFactor.size() == 4)
    out.baseColor = {factor(pbr.baseColorFactor[0]), factor(pbr.baseColorFactor[1]), factor(pbr.baseColorFactor[2]),
                     factor(pbr.baseColorFactor[3])};
  out.metallic = factor(pbr.metallicFactor);
  out.roughness = factor(pbr.roughnessFactor);
  if (src.emissiveFactor.size() == 3)
    out.emissive = {factor(src.emissiveFactor[0]), factor(src.emissiveFactor[1]), factor(src.emissiveFactor[2]), 1};
  out.baseColorTexture = TextureName(m, pbr.baseColorTexture.index, fileDir, where + " base colour", notes);
  out.baseColorTexCoord = pbr.baseColorTexture.texCoord;
  out.metallicRoughnessTexture = TextureName(m, pbr.metallicRoughnessTexture.index, fileDir, where + " metallic-roughness", notes);
  out.normalTexture = TextureName(m, src.normalTexture.index, fileDir, where + " normal", notes);
  out.normalTexCoord = src.normalTexture.texCoord;
  out.normalScale = factor(src.normalTexture.scale);
  out.emissiveTexture = TextureName(m, src.emissiveTexture.index, fileDir, where + " emissive", notes);
  // "OPAQUE" and an empty mode keep the default of ModelMaterial. Any other word is refused rather
  // than drawn in a guessed way.
  if (src.alphaMode == "MASK") out.alphaMode = AlphaMode::Mask;
  else if (src.alphaMode == "BLEND") out.alphaMode = AlphaMode::Blend;
  else if (!src.alphaMode.empty() && src.alphaMode != "OPAQUE") Refuse(where + ": unknown alpha mode '" + src.alphaMode + "'");
  out.alphaCutoff = factor(src.alphaCutoff);
  out.doubleSided = src.doubleSided;
  return out;
}

// ---- nodes ---------------------------------------------------------------------------------------

// A column-major 4x4 (glTF's order) split into translation, rotation and scale; shear is lost.
void Decompose(const std::vector<double>& mat, ModelNode& n) {
  // Column times 4 plus row: at(3, 1), the Y translation, is mat[13]. The caller must pass 16
  // values.
  auto at = [&](int col, int row) { return std::isfinite(mat[static_cast<size_t>(col * 4 + row)]) ? static_cast<float>(mat[static_cast<size_t>(col * 4 + row)]) : 0.f; };
  Vec3 x{at(0, 0), at(0, 1), at(0, 2)}, y{at(1, 0), at(1, 1), at(1, 2)}, z{at(2, 0), at(2, 1), at(2, 2)};
  n.translation = {at(3, 0), at(3, 1), at(3, 2)};
  // The lengths of the three axis columns. They come out positive, so a mirroring matrix is not
  // visible here and is handled below.
  n.scale = {x.magnitude(), y.magnitude(), z.magnitude()};
  // An axis of nearly zero length has no direction to divide out. The node then keeps its scale
  // and the rotation it came with.
  if (n.scale.x > 1e-8f && n.scale.y > 1e-8f && n.scale.z > 1e-8f) {
    x = x / n.scale.x;
    y = y / n.scale.y;
    z = z / n.scale.z;
    if (Vec3::Dot(Vec3::Cross(x, y), z) < 0) {  // a mirroring matrix: carry the flip in the scale
      // A rotation cannot express a reflection. For a matrix that scales by (-2, 1, 1) the lengths
      // give (2, 1, 1) and x is (-1, 0, 0), so the product is negative; the flip makes the scale
      // -2 and x (1, 0, 0), a proper set of axes again.
      n.scale.x = -n.scale.x;
      x = -x;
    }
    n.rotation = Quat::FromAxes(x, y, z);
  }
}

// Fills only what the node says about itself. Levels of detail, parent and children refer to other
// nodes and are set by ReadLods and Convert once all of them exist.
ModelNode ReadNode(const tinygltf::Node& src, size_t meshCount, const std::string& where) {
  ModelNode n;
  n.name = src.name;
  if (src.mesh >= 0 && static_cast<size_t>(src.mesh) >= meshCount)
    Refuse(where + ": mesh " + std::to_string(src.mesh) + " does not exist");
  n.mesh = src.mesh;
  auto f = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.f; };
  // A full matrix takes precedence, and the separate translation, rotation and scale are then not
  // looked at. Both branches leave glTF's frame untouched; the mirror comes after them.
  if (src.matrix.size() == 16) {
    Decompose(src.matrix, n);
  } else {
    if (src.translation.size() == 3) n.translation = {f(src.translation[0]), f(src.translation[1]), f(src.translation[2])};
    if (src.rotation.size() == 4) {
      Quat q{f(src.rotation[0]), f(src.rotation[1]), f(src.rotation[2]), f(src.rotation[3])};
      float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
      // Brings the quaternion to unit length, so (0, 0, 0, 2) becomes (0, 0, 0, 1). One of almost
      // no length holds no rotation and turns into the identity instead of a division by zero.
      n.rotation = len > 1e-6f ? Quat{q.x / len, q.y / len, q.z / len, q.w / len} : Quat::Identity();
    }
    if (src.scale.size() == 3) n.scale = {f(src.scale[0]), f(src.scale[1]), f(src.scale[2])};
  }
  // Into the left-handed frame: mirror X.
  n.translation.x = -n.translation.x;
  // Under an X mirror, a turn about X stays as it is while turns about Y and Z reverse. A quarter
  // turn about Y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707). Scale needs no change,
  // because it works along each axis separately.
  n.rotation = {n.rotation.x, -n.rotation.y, -n.rotation.z, n.rotation.w};
  return n;
}

// The node's "extras": {"lods": [{"node": "Crown_LOD1", "from": 30}, ...]}, after every node is read
// (a level names a sibling by name). Distances must be finite, positive and grow along the list.
void ReadLods(const tinygltf::Value& extras, ModelFile& out, ModelNode& n, const std::string& where) {
  // Extras are free-form, so a node without "lods" is simply one without levels of detail.
  if (!extras.IsObject() || !extras.Has("lods")) return;
  const tinygltf::Value& list = extras.Get("lods");
  if (!list.IsArray()) Refuse(where + ": extras.lods is not a list");
  if (list.ArrayLen() > 16) Refuse(where + ": more than 16 levels of detail");
  float last = 0.f;
  for (size_t k = 0; k < list.ArrayLen(); ++k) {
    const tinygltf::Value& e = list.Get(static_cast<int>(k));
    const std::string at = where + ": level of detail " + std::to_string(k + 1);
    // The object test has to come first, as Get by key is meant for objects. A missing key yields
    // a null value, which is neither string nor number and so fails here too.
    if (!e.IsObject() || !e.Get("node").IsString() || !e.Get("from").IsNumber())
      Refuse(at + " needs a node name and a distance \"from\"");
    const double from = e.Get("from").GetNumberAsDouble();
    // Since last starts at 0, the first distance must be above 0. The list 30, 60 passes, while
    // 30, 30 is refused.
    if (!std::isfinite(from) || from <= last || from > 1e6) Refuse(at + ": distance " + std::to_string(from) + " is not past the one before");
    const std::string& name = e.Get("node").Get<std::string>();
    // An empty name is allowed and leaves the level's node at -1.
    ModelNode::Lod lod{-1, static_cast<float>(from)};
    if (!name.empty()) {
      // Takes the first node of that name, so levels of detail should have names that are unique
      // in the file.
      lod.node = out.FindNode(name);
      if (lod.node < 0) Refuse(at + ": no node named '" + name + "'");
      ModelNode& level = out.nodes[static_cast<size_t>(lod.node)];
      // Works out the node's index from its address, so n must be an element of out.nodes and not
      // a copy.
      const int self = static_cast<int>(&n - out.nodes.data());
      // A node may be a level of only one other node, though that one may list it at several
      // distances.
      if (lod.node == self || (level.lodOf >= 0 && level.lodOf != self))
        Refuse(at + ": node '" + name + "' is the node itself or a level of detail of another node");
      level.lodOf = self;
    }
    last = lod.from;
    n.lods.push_back(lod);
  }
}

std::shared_ptr<ModelFile> Convert(const tinygltf::Model& m, const std::string& file, std::vector<std::string>& notes) {
  // Any refusal below throws and drops this half-built model, so callers get a complete one or
  // none.
  auto out = std::make_shared<ModelFile>();
  out->file = file;
  if (m.nodes.size() > kMaxElements || m.meshes.size() > kMaxElements || m.materials.size() > kMaxElements)
    Refuse("absurd number of nodes, meshes or materials");
  const fs::path fileDir = fs::path(file).parent_path();
  for (size_t i = 0; i < m.materials.size(); ++i)
    out->materials.push_back(ReadMaterial(m, m.materials[i], fileDir, "material " + std::to_string(i), notes));
  for (size_t i = 0; i < m.meshes.size(); ++i) {
    ModelMesh mesh;
    mesh.name = m.meshes[i].name;
    for (size_t k = 0; k < m.meshes[i].primitives.size(); ++k)
      mesh.primitives.push_back(ReadPrimitive(m, m.meshes[i].primitives[k],
                                              "mesh " + std::to_string(i) + " primitive " + std::to_string(k)));
    out->meshes.push_back(std::move(mesh));
  }
  for (size_t i = 0; i < m.nodes.size(); ++i)
    out->nodes.push_back(ReadNode(m.nodes[i], m.meshes.size(), "node " + std::to_string(i)));
  for (size_t i = 0; i < m.nodes.size(); ++i)
    ReadLods(m.nodes[i].extras, *out, out->nodes[i], "node " + std::to_string(i));
  // Needs a pass of its own after all ReadLods calls, because a later node can still claim an
  // earlier one as its level.
  for (size_t i = 0; i < out->nodes.size(); ++i)
    if (!out->nodes[i].lods.empty() && out->nodes[i].lodOf >= 0)
      Refuse("node " + std::to_string(i) + ": a level of detail with levels of its own");
  // Each node has at most one parent and none is its own ancestor, so the tree is a forest.
  for (size_t i = 0; i < m.nodes.size(); ++i)
    for (int c : m.nodes[i].children) {
      const std::string where = "node " + std::to_string(i);
      if (c < 0 || static_cast<size_t>(c) >= m.nodes.size()) Refuse(where + ": child " + std::to_string(c) + " does not exist");
      ModelNode& child = out->nodes[static_cast<size_t>(c)];
      // A parent already set means that another node, or this same one through a repeated entry,
      // has claimed the child.
      if (child.parent >= 0 || static_cast<size_t>(c) == i)
        Refuse(where + ": node " + std::to_string(c) + " has two parents or is its own");
      child.parent = static_cast<int>(i);
      out->nodes[i].children.push_back(c);
    }
  for (size_t i = 0; i < out->nodes.size(); ++i) {
    // Walks up the parents. In a tree of n nodes that takes at most n - 1 steps, so going past n
    // proves a loop: with 0, 1 and 2 in a ring, the fourth step refuses. Without this check, code
    // that climbs parents could run for ever.
    size_t steps = 0;
    for (int p = out->nodes[i].parent; p >= 0; p = out->nodes[static_cast<size_t>(p)].parent)
      if (++steps > out->nodes.size()) Refuse("node " + std::to_string(i) + " is its own ancestor");
  }
  // The default scene's top nodes; a file without scenes shows every parentless node.
  int scene = m.defaultScene >= 0 ? m.defaultScene : (m.scenes.empty() ? -1 : 0);
  // Nodes outside the chosen scene stay in nodes, so indices keep matching the file, but they are
  // not listed as roots.
  if (scene >= 0 && static_cast<size_t>(scene) < m.scenes.size()) {
    for (int r : m.scenes[static_cast<size_t>(scene)].nodes) {
      if (r < 0 || static_cast<size_t>(r) >= out->nodes.size() || out->nodes[static_cast<size_t>(r)].parent >= 0)
        Refuse("scene " + std::to_string(scene) + ": node " + std::to_string(r) + " is not a top node");
      out->roots.push_back(r);
    }
  } else if (scene >= 0) {
    Refuse("default scene " + std::to_string(scene) + " does not exist");
  } else {
    for (size_t i = 0; i < out->nodes.size(); ++i)
      if (out->nodes[i].parent < 0) out->roots.push_back(static_cast<int>(i));
  }
  return out;
}

// A null entry in models records a file that was refused or not found. The generation is the data
// generation the entries were loaded under; less<> lets LoadModel search with a string_view
// without building a string.
struct Cache {
  std::map<std::string, std::shared_ptr<const ModelFile>, std::less<>> models;
  unsigned generation = 0;
};
Cache& TheCache() {
  static Cache c;
  return c;
}

}  // namespace

// A linear search that returns the first match, or -1 when no node has the name.
int ModelFile::FindNode(std::string_view name) const {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == name) return static_cast<int>(i);
  return -1;
}

// Counts per node and not per mesh: a mesh of 300 triangles used by two nodes adds 600, and a mesh
// no node uses adds nothing. Nodes that serve as levels of detail are counted too.
size_t ModelFile::TriangleCount() const {
  size_t n = 0;
  for (const ModelNode& node : nodes)
    if (node.mesh >= 0)
      for (const ModelPrimitive& p : meshes[static_cast<size_t>(node.mesh)].primitives) n += p.indices.size() / 3;
  return n;
}

std::shared_ptr<ModelFile> ReadModel(const std::string& bytes, const std::string& file, std::string& error) {
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(KeepImageUndecoded, nullptr);
  // The callbacks are set by position: exists, expand, read, write, then the user pointer. They
  // must be in place before loading, when tinygltf opens the buffers a model refers to.
  loader.SetFsCallbacks({FileExistsInData, ExpandNothing, ReadFileInData, WriteNothing, nullptr});
  tinygltf::Model model;
  std::string err, warn;
  const std::string baseDir = (fs::path(CanonicalDataDir()) / fs::path(file).parent_path()).string();
  // Also keeps the length casts below exact, since 64 MiB fits an unsigned int easily.
  if (bytes.size() > kMaxFileBytes) {
    error = file + ": " + std::to_string(bytes.size()) + " bytes is too large for a model";
    return nullptr;
  }
  // The first four bytes decide between the binary and the JSON form; the file's extension plays
  // no part.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  bool ok = false;
  // If the parser throws, ok is still false, so the exception's text takes the same way out as an
  // ordinary failure.
  try {
    ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<unsigned>(bytes.size()), baseDir)
                : loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), baseDir);
  } catch (const std::exception& e) {
    err = e.what();
  }
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    // Puts the loader's messages on one log line: after the trailing newline is trimmed, "a\nb\n"
    // reads "a;b".
    for (char& c : err)
      if (c == '\n') c = ';';
    error = file + ": " + (err.empty() ? std::string("not a glTF 2.0 file") : err);
    return nullptr;
  }
  std::vector<std::string> notes;
  try {
    auto out = Convert(model, file, notes);
    // Notes are logged only for a model that loads; a refused one reports just its reason.
    for (const std::string& n : notes) Debug::LogWarning(file, ": ", n);
    return out;
  } catch (const Refusal& r) {
    error = file + ": " + r.reason;
    return nullptr;
  }
}

// Takes the path without extension. On failure it returns null and sets error; on success the
// model is shared with the cache and with everyone else who asks for it.
std::shared_ptr<const ModelFile> LoadModel(std::string_view path, std::string& error) {
  Cache& c = TheCache();
  // A new data generation makes all entries out of date, the refused ones included. Models still
  // held elsewhere live on through their shared_ptr.
  if (c.generation != Resources::DataGeneration()) {
    c.models.clear();
    c.generation = Resources::DataGeneration();
  }
  if (auto it = c.models.find(path); it != c.models.end()) {
    if (!it->second) error = std::string(path) + ": refused before (see the first message)";
    return it->second;
  }
  std::shared_ptr<const ModelFile> model;
  std::string file;
  std::optional<std::string> bytes;
  // The .glb wins when both exist. After the break, file holds the name that was found, which
  // ReadModel needs for relative paths and messages.
  for (const char* ext : {".glb", ".gltf"}) {
    file = std::string(path) + ext;
    if ((bytes = Resources::ReadText(file, true))) break;
  }
  // A missing file is cached as null just like a refused one, so adding it later has no effect
  // until the data generation changes or ClearModelCache is called.
  if (!bytes) {
    error = std::string(path) + ": no " + std::string(path) + ".glb or .gltf in the data folder";
  } else {
    model = ReadModel(*bytes, file, error);
  }
  if (!model) Debug::LogError(error);
  c.models.emplace(std::string(path), model);  // a refused file is said once, not at every use
  return model;
}

// Forgets refusals as well, so the next LoadModel reads the file again. Models already handed out
// stay valid.
void ClearModelCache() { TheCache().models.clear(); }

// Splits at the first '#': "models/tree#Crown" gives "models/tree" and "Crown". Without a '#', or
// with nothing after it, the second part is empty.
ModelRef SplitModelRef(std::string_view ref) {
  auto hash = ref.find('#');
  if (hash == std::string_view::npos) return {std::string(ref), {}};
  return {std::string(ref.substr(0, hash)), std::string(ref.substr(hash + 1))};
}

// With position 0, rfind can match only at the very start, so this is a prefix test that does not
// search the rest of the string.
bool IsModelRef(std::string_view ref) { return ref.rfind("models/", 0) == 0; }

}  // namespace eng::res
