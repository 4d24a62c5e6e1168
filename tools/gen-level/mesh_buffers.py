"""Moves a scene's big inline meshes into a binary buffer file beside it.

A level's mud patches and water grids are thousands of vertices; as json numbers they were most of
what the game parsed to load a level. write(scene, rel) takes every inline mesh of the scene out
(in the order the objects are written), stores them in <scene>.bin and leaves a reference in their
place: {"buffer": "scenes/Level2.bin", "mesh": 0}. The layout is the one engine/render/MeshBuffer.h
reads. Floats are stored as the 32-bit floats the game's json reader makes of them, so the game
builds the very same meshes as from the inline form.
"""
import struct

MAGIC = b"TRKMESH1"
VERSION = 1
NORMALS, UV, SHORT_INDICES = 1, 2, 4
# Only these members move; a mesh with others (colours) stays inline.
MOVABLE = {"vertices", "triangles", "normals", "uv", "name"}


def _flat3(values):
    if values and isinstance(values[0], (list, tuple)):
        return [float(x) for v in values for x in v]
    return [float(x) for x in values]


def _block(mesh):
    pos = _flat3(mesh["vertices"])
    n = len(pos) // 3
    flags = 0
    data = struct.pack("<%df" % len(pos), *pos)
    if "normals" in mesh:
        nor = _flat3(mesh["normals"])
        assert len(nor) == 3 * n, "normals: one per vertex"
        flags |= NORMALS
        data += struct.pack("<%df" % len(nor), *nor)
    if "uv" in mesh:
        uv = [float(x) for p in mesh["uv"] for x in p]
        assert len(uv) == 2 * n, "uv: one per vertex"
        flags |= UV
        data += struct.pack("<%df" % len(uv), *uv)
    tri = mesh["triangles"]
    if n <= 0x10000:
        flags |= SHORT_INDICES
        data += struct.pack("<%dH" % len(tri), *tri)
    else:
        data += struct.pack("<%dI" % len(tri), *tri)
    return struct.pack("<4I", n, len(tri), flags, 0) + data


def _movable(m):
    return isinstance(m, dict) and "vertices" in m and "triangles" in m and set(m) <= MOVABLE


def write(scene, data_dir, rel):
    """Takes the inline meshes out of scene (changed in place) into data_dir/<rel without .json>.bin."""
    bin_rel = rel[: -len(".json")] + ".bin"
    blocks = []

    def walk(o):
        for c in o.get("components", []):
            m = c.get("mesh")
            if _movable(m):
                ref = {"buffer": bin_rel, "mesh": len(blocks)}
                if "name" in m:
                    ref["name"] = m["name"]
                blocks.append(_block(m))
                c["mesh"] = ref
        for ch in o.get("children", []):
            walk(ch)

    for o in scene["objects"]:
        walk(o)
    path = data_dir / bin_rel
    if not blocks:
        if path.exists():
            path.unlink()
        return
    table, offset = b"", 16 + 16 * len(blocks)
    for b in blocks:
        table += struct.pack("<2Q", offset, len(b))
        offset += len(b)
    path.write_bytes(MAGIC + struct.pack("<2I", VERSION, len(blocks)) + table + b"".join(blocks))
