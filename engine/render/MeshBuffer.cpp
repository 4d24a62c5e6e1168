/*
 * Reads one mesh out of a binary file that holds many, without reading the others' blocks.
 * LoadMeshBuffer works inwards from path to header, table entry and block, and each step checks
 * the numbers that the next one relies on. ReadAt fetches bytes from the file, while Read and
 * Floats decode them from memory without bounds checks of their own. The Mesh is made only after
 * all checks have passed, and nothing is cached, so each call opens the file again.
 */
#include "engine/render/MeshBuffer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/res/Resources.h"

namespace eng {

// Numbers are copied byte for byte into native types, so on a big-endian machine they would come
// out wrong; this stops the build there.
static_assert(std::endian::native == std::endian::little, "mesh buffers are read as little-endian");

namespace {

// A new flag has to join kKnownFlags, or files using it are refused, and the size sum in
// LoadMeshBuffer if it adds data.
constexpr uint32_t kNormals = 1, kUv = 2, kShortIndices = 4, kKnownFlags = kNormals | kUv | kShortIndices;
constexpr size_t kHeaderBytes = 16, kEntryBytes = 16, kBlockHeaderBytes = 16;

bool SafeRelativePath(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos || p.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  // The <= gives a path ending in '/' one more round, with an empty part, which is refused.
  // "a//b.bin" and "a/../b.bin" fail in the same way.
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return p.size() > 4 && p.compare(p.size() - 4, 4, ".bin") == 0;
}

// Copying avoids a cast pointer, which would need alignment that a place in a byte buffer may not
// have. The caller makes sure that sizeof(T) bytes are there.
template <class T> T Read(const char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// A short read shows in gcount, which is compared with the full request. The previous content of
// out is lost either way.
bool ReadAt(std::ifstream& in, uint64_t offset, size_t bytes, std::vector<char>& out) {
  out.resize(bytes);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(out.data(), static_cast<std::streamsize>(bytes));
  return static_cast<size_t>(in.gcount()) == bytes;
}

// The caller has already checked that count * N floats lie at `at`. Stops at the first infinity or
// NaN, which would otherwise spread into bounds and normals.
template <class V, int N> bool Floats(const char* at, uint32_t count, std::vector<V>& out) {
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    float f[N];
    std::memcpy(f, at + size_t(i) * N * sizeof(float), sizeof f);
    for (float x : f)
      if (!std::isfinite(x)) return false;
    if constexpr (N == 3) out[i] = V{f[0], f[1], f[2]};
    else out[i] = V{f[0], f[1]};
  }
  return true;
}

}  // namespace

std::shared_ptr<Mesh> LoadMeshBuffer(const std::string& file, long long index, std::string& error) {
  // Sets the error and yields the null result in one expression, so each check can return it
  // directly.
  auto fail = [&](const std::string& why) -> std::shared_ptr<Mesh> {
    error = file + ": " + why;
    return nullptr;
  };
  if (!SafeRelativePath(file)) {
    error = "buffer \"" + file + "\": expected a .bin file inside the data folder (relative, no \"..\")";
    return nullptr;
  }
  const std::string path = Resources::PathOf(file);
  std::string why;
  if (!Resources::CheckDataFile(path, why)) {
    error = why;
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail("cannot be opened");
  // The file was opened at its end, so the position is its size.
  const uint64_t size = static_cast<uint64_t>(in.tellg());
  std::vector<char> buf;
  if (size < kHeaderBytes || !ReadAt(in, 0, kHeaderBytes, buf))
    return fail("is " + std::to_string(size) + " bytes, too short for a mesh buffer header");
  if (std::memcmp(buf.data(), kMeshBufferMagic, sizeof kMeshBufferMagic) != 0) return fail("is not a mesh buffer");
  const uint32_t version = Read<uint32_t>(buf.data() + 8), count = Read<uint32_t>(buf.data() + 12);
  if (version != kMeshBufferVersion)
    return fail("mesh buffer version " + std::to_string(version) + ", this game reads " +
                std::to_string(kMeshBufferVersion));
  if (index < 0 || static_cast<uint64_t>(index) >= count)
    return fail("has " + std::to_string(count) + " meshes, no mesh " + std::to_string(index));
  // Mesh 3 has its entry at 16 + 3 * 16 = 64. As index is below a 32-bit count, the sum cannot
  // overflow 64 bits.
  const uint64_t entryAt = kHeaderBytes + static_cast<uint64_t>(index) * kEntryBytes;
  if (entryAt + kEntryBytes > size || !ReadAt(in, entryAt, kEntryBytes, buf))
    return fail("the table of its " + std::to_string(count) + " meshes runs past the end of the file");
  const uint64_t offset = Read<uint64_t>(buf.data()), bytes = Read<uint64_t>(buf.data() + 8);
  const std::string which = "mesh " + std::to_string(index);
  // The order matters: once offset <= size is known, size - offset cannot wrap, whereas offset +
  // bytes could with huge values from the file. This also limits the buffer allocated next to the
  // size of the file.
  if (offset > size || bytes > size - offset || bytes < kBlockHeaderBytes)
    return fail(which + " (bytes " + std::to_string(offset) + " + " + std::to_string(bytes) +
                ") does not lie within the file's " + std::to_string(size) + " bytes");
  if (!ReadAt(in, offset, static_cast<size_t>(bytes), buf)) return fail(which + ": cannot be read");
  const char* at = buf.data();
  const uint32_t vertices = Read<uint32_t>(at), indices = Read<uint32_t>(at + 4), flags = Read<uint32_t>(at + 8),
                 zero = Read<uint32_t>(at + 12);
  if ((flags & ~kKnownFlags) || zero) return fail(which + ": unknown flags " + std::to_string(flags));
  const uint64_t floatsPerVertex = 3 + (flags & kNormals ? 3 : 0) + (flags & kUv ? 2 : 0);
  // 4 vertices and 6 indices with all three flags take 16 + 4 * 8 * 4 + 6 * 2 = 156 bytes. The
  // equality test below is what keeps all later reads inside the block.
  const uint64_t want = kBlockHeaderBytes + uint64_t(vertices) * floatsPerVertex * 4 +
                        uint64_t(indices) * (flags & kShortIndices ? 2 : 4);
  if (want != bytes)
    return fail(which + ": " + std::to_string(vertices) + " vertices and " + std::to_string(indices) + " indices take " +
                std::to_string(want) + " bytes, the block has " + std::to_string(bytes));
  if (indices % 3) return fail(which + ": " + std::to_string(indices) + " indices are not whole triangles");
  at += kBlockHeaderBytes;
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  if (!Floats<Vec3, 3>(at, vertices, v)) return fail(which + ": a vertex position is not a finite number");
  at += size_t(vertices) * 12;
  // `at` moves on only past arrays that are present, so these steps must keep the order of the
  // file.
  if (flags & kNormals) {
    if (!Floats<Vec3, 3>(at, vertices, n)) return fail(which + ": a normal is not a finite number");
    at += size_t(vertices) * 12;
  }
  if (flags & kUv) {
    if (!Floats<Vec2, 2>(at, vertices, uv)) return fail(which + ": a texture coordinate is not a finite number");
    at += size_t(vertices) * 8;
  }
  std::vector<int> tri(indices);
  for (uint32_t i = 0; i < indices; ++i) {
    const uint32_t k = flags & kShortIndices ? Read<uint16_t>(at + size_t(i) * 2) : Read<uint32_t>(at + size_t(i) * 4);
    // Compared while still unsigned, before the cast to int, so a huge index cannot turn negative
    // and slip through.
    if (k >= vertices)
      return fail(which + ": index " + std::to_string(i) + " is " + std::to_string(k) + ", past its " +
                  std::to_string(vertices) + " vertices");
    tri[i] = static_cast<int>(k);
  }
  auto m = std::make_shared<Mesh>();
  m->SetVertices(std::move(v));
  m->SetTriangles(std::move(tri));
  if (flags & kNormals) m->SetNormals(std::move(n));
  else m->RecalculateNormals();
  if (flags & kUv) m->SetUVs(std::move(uv));
  return m;
}

}  // namespace eng
