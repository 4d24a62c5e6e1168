// Level meshes in binary buffers beside the scene: the same mesh as the inline json form, a mesh
// of its own for every reference, and damaged files refused with the file and the reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuffer.h"
#include "engine/res/Resources.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// One mesh block as tools/gen-level/mesh_buffers.py writes it.
struct Block {
  // Flat arrays: three floats a vertex in pos and nor, two in uv. An empty nor or uv leaves that
  // part out of the block and its flag unset.
  std::vector<float> pos, nor, uv;
  std::vector<uint32_t> idx;
  bool shortIndices = true;
  // Or-ed into the flags as it stands, so a test can set a bit that none of the three known ones
  // uses.
  uint32_t extraFlags = 0;
  // A 16-byte header, then positions, normals, uv and indices with nothing between them. Quad()
  // gives 16 + 48 + 48 + 32 + 12 = 156 bytes; with 32-bit indices the last part is 24 and the
  // total 168.
  std::string Bytes() const {
    const uint32_t n = uint32_t(pos.size() / 3);
    // 1 stands for normals, 2 for uv and 4 for 16-bit indices: Quad() has 7, the same quad with
    // wide indices 3, and one without normals and uv 4.
    const uint32_t flags = (nor.empty() ? 0 : 1) | (uv.empty() ? 0 : 2) | (shortIndices ? 4 : 0) | extraFlags;
    std::string b;
    auto put = [&b](const void* p, size_t s) { b.append(static_cast<const char*>(p), s); };
    const uint32_t head[4] = {n, uint32_t(idx.size()), flags, 0};
    put(head, sizeof head);
    put(pos.data(), pos.size() * 4);
    put(nor.data(), nor.size() * 4);
    put(uv.data(), uv.size() * 4);
    for (uint32_t i : idx) {
      if (shortIndices) {
        const uint16_t s = uint16_t(i);
        put(&s, 2);
      } else {
        put(&i, 4);
      }
    }
    return b;
  }
};

// Sixteen bytes of magic, version and block count, then a 16-byte entry of offset and size per
// block, then the blocks in the same order.
std::string File(const std::vector<std::string>& blocks) {
  std::string f(kMeshBufferMagic, 8);
  const uint32_t head[2] = {kMeshBufferVersion, uint32_t(blocks.size())};
  f.append(reinterpret_cast<const char*>(head), sizeof head);
  // Offsets count from the start of the file, so the first block lies just past the table: at 32
  // with one block, at 64 with three.
  uint64_t at = 16 + 16 * blocks.size();
  for (const std::string& b : blocks) {
    const uint64_t e[2] = {at, b.size()};
    f.append(reinterpret_cast<const char*>(e), sizeof e);
    at += b.size();
  }
  for (const std::string& b : blocks) f += b;
  return f;
}

// A quad: two triangles, with normals and uv.
Block Quad() {
  Block b;
  // The last vertex is raised by 0.5, so the faces tilt and the upright normals below differ from
  // what the winding would give. A reader that ignored the stored normals would fail the
  // comparison.
  b.pos = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0.5f, 1};
  b.nor = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  b.uv = {0, 0, 1, 0, 1, 1, 0, 1};
  b.idx = {0, 3, 1, 1, 3, 2};
  return b;
}

class MeshBufferTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    Engine::Reset();
    // A folder named after the test keeps one test's files away from another's; it is removed
    // first in case an earlier run left it behind.
    dir = fs::temp_directory_path() /
          ("truck-meshbuf-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    Resources::SetDataDir(dir.string());
    TakeLogLines();
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& rel, const std::string& bytes) {
    // The temporary stream truncates, writes and closes within this statement, so the bytes are on
    // disk before a mesh is read from them.
    std::ofstream(dir / rel, std::ios::binary) << bytes;
  }
  std::shared_ptr<Mesh> FromRef(const std::string& file, long long index, std::string& err) {
    return Mesh::FromJson(json{{"buffer", file}, {"mesh", index}}, err);
  }
};

TEST_F(MeshBufferTest, SameMeshAsTheInlineFormAndOneMeshPerReference) {
  Block wide = Quad(), plain = Quad();
  // Mesh 0 has 16-bit indices, mesh 1 32-bit ones, and mesh 2 neither normals nor uv; the loop
  // below relies on this order.
  wide.shortIndices = false;
  plain.nor.clear();
  plain.uv.clear();
  Write("scenes/L.bin", File({Quad().Bytes(), wide.Bytes(), plain.Bytes()}));
  const json inline_ = {{"vertices", {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0.5, 1}},
                        {"normals", {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}},
                        {"uv", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                        {"triangles", {0, 3, 1, 1, 3, 2}}};
  std::string err;
  auto want = Mesh::FromJson(inline_, err);
  ASSERT_TRUE(want) << err;
  for (long long i : {0, 1, 2}) {
    auto m = FromRef("scenes/L.bin", i, err);
    ASSERT_TRUE(m) << err;
    EXPECT_EQ(m->vertices(), want->vertices()) << i;
    EXPECT_EQ(m->triangles(), want->triangles()) << i;
    EXPECT_EQ(m->bounds(), want->bounds()) << i;
    if (i < 2) {
      EXPECT_EQ(m->normals(), want->normals()) << i;
      EXPECT_EQ(m->uv(), want->uv()) << i;
    } else {
      EXPECT_EQ(m->normals().size(), 4u) << "normals worked out when the file has none";
      EXPECT_TRUE(m->uv().empty());
    }
  }
  // Two references, two meshes: deforming one leaves the other alone.
  auto a = FromRef("scenes/L.bin", 0, err), b = FromRef("scenes/L.bin", 0, err);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
}

TEST_F(MeshBufferTest, DamagedFilesAndReferencesAreRefusedWithFileAndReason) {
  const std::string good = File({Quad().Bytes()});
  Block badIndex = Quad();
  // The quad has vertices 0 to 3, so 9 is out of range while the block's sizes stay right.
  badIndex.idx[4] = 9;
  Block nan = Quad();
  nan.pos[4] = std::numeric_limits<float>::quiet_NaN();
  Block flagged = Quad();
  flagged.extraFlags = 64;
  Block notTriangles = Quad();
  // Five indices are left. Bytes() counts them from idx, so header and size still agree and only
  // the division into triangles fails.
  notTriangles.idx.pop_back();
  std::string pastEnd = good;
  // Bytes 16 to 23 are the offset in the first table entry; 1048576 is far beyond the end of this
  // 188-byte file.
  const uint64_t far = 1u << 20;
  std::memcpy(pastEnd.data() + 16, &far, 8);  // the block's offset
  std::string sizeLies = good;
  // Bytes 24 to 31 are the entry's size. Twenty bytes still lie within the file, so the error must
  // come from comparing them with the 156 the block's header calls for.
  const uint64_t small = 20;
  std::memcpy(sizeLies.data() + 24, &small, 8);
  std::string version = good;
  // The version follows the 8-byte magic, so this changes its low byte.
  version[8] = 7;
  struct Case {
    const char* what;
    std::string bytes;
    long long index;
    std::string file, reason;
  } cases[] = {
      {"empty file", "", 0, "scenes/L.bin", "too short"},
      {"not a buffer", std::string(64, 'x'), 0, "scenes/L.bin", "is not a mesh buffer"},
      {"other version", version, 0, "scenes/L.bin", "version 7"},
      {"no such mesh", good, 1, "scenes/L.bin", "has 1 meshes, no mesh 1"},
      {"negative mesh", good, -1, "scenes/L.bin", "no mesh -1"},
      {"table cut", good.substr(0, 20), 0, "scenes/L.bin", "runs past the end"},
      {"block past the end", pastEnd, 0, "scenes/L.bin", "does not lie within"},
      {"block cut", good.substr(0, good.size() - 3), 0, "scenes/L.bin", "does not lie within"},
      {"sizes disagree", sizeLies, 0, "scenes/L.bin", "take"},
      {"index past the vertices", File({badIndex.Bytes()}), 0, "scenes/L.bin", "is 9, past its 4 vertices"},
      {"not finite", File({nan.Bytes()}), 0, "scenes/L.bin", "not a finite number"},
      {"unknown flag", File({flagged.Bytes()}), 0, "scenes/L.bin", "unknown flags"},
      {"not whole triangles", File({notTriangles.Bytes()}), 0, "scenes/L.bin", "not whole triangles"},
      {"missing file", "", 0, "scenes/None.bin", "no such file"},
      {"outside the data folder", "", 0, "../L.bin", "inside the data folder"},
      {"absolute path", "", 0, "/etc/passwd", "inside the data folder"},
      {"not a .bin", "", 0, "scenes/L.json", "inside the data folder"},
  };
  for (const Case& c : cases) {
    Write("scenes/L.bin", c.bytes);
    std::string err;
    EXPECT_FALSE(FromRef(c.file, c.index, err)) << c.what;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
    // Paths that leave the data folder are checked for the reason alone; those under scenes/ must
    // also be named in the error.
    if (c.file.rfind("scenes/", 0) == 0) EXPECT_NE(err.find(c.file), std::string::npos) << c.what << ": " << err;
  }
  // A reference of the wrong shape.
  std::string err;
  EXPECT_FALSE(Mesh::FromJson(json{{"buffer", 3}, {"mesh", 0}}, err));
  EXPECT_NE(err.find("\"buffer\""), std::string::npos) << err;
  // The mesh number has no default: a reference without it is refused.
  EXPECT_FALSE(Mesh::FromJson(json{{"buffer", "scenes/L.bin"}}, err));
}

}  // namespace
