#pragma once
// Level meshes kept as binary buffers beside the level, instead of thousands of numbers inline in
// the scene's json (which made parsing most of a big level's load). A scene's mesh field names one
// mesh of such a file:
//   "mesh": {"buffer": "scenes/Level2.bin", "mesh": 3}
// Each reference builds a mesh of its own, as an inline mesh does (mud patches deform theirs).
//
// The file (little-endian, written by tools/gen-level/mesh_buffers.py):
//   header   "TRKMESH1"  u32 version (1)  u32 mesh count
//   table    per mesh: u64 offset of its block from the start of the file, u64 block size
//   block    u32 vertex count V, u32 index count I, u32 flags, u32 zero
//            f32 positions [3V], then f32 normals [3V] (flag 1), f32 uv [2V] (flag 2),
//            then indices [I]: u16 with flag 4, else u32
// Indices go three to a triangle, clockwise from the front, as in the inline form. Anything that
// does not fit (a short file, a block past the end, sizes that disagree with the counts, an index
// past the vertices, a number that is not finite, an unknown flag) refuses the mesh with the file
// and the reason.
#include <memory>
#include <string>

namespace eng {

class Mesh;

inline constexpr char kMeshBufferMagic[8] = {'T', 'R', 'K', 'M', 'E', 'S', 'H', '1'};
inline constexpr unsigned kMeshBufferVersion = 1;

// Mesh `index` of the buffer file at data-relative path `file`. Null with a reason that names the
// file when it cannot be read or does not fit. `file` must stay inside the data folder (relative,
// no "..") and end in ".bin".
std::shared_ptr<Mesh> LoadMeshBuffer(const std::string& file, long long index, std::string& error);

}  // namespace eng
