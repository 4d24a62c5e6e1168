"""A small glTF 2.0 writer: meshes, materials with PNG textures named by URI, a node tree, all in
one .glb. Shapes come in the engine's left-handed frame (+X right, +Y up, +Z forward) and are
mirrored on X into glTF's right-handed one on the way out; each triangle is then turned so that it
runs counter-clockwise round its vertices' normals, as glTF's front faces do.
"""
import json
import struct

import numpy as np

FLOAT, USHORT, UINT = 5126, 5123, 5125
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963


class Gltf:
    def __init__(self):
        self.doc = {"asset": {"version": "2.0", "generator": "tools/gen-models"}, "scene": 0,
                    "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [], "accessors": [],
                    "bufferViews": [], "buffers": [], "images": [], "textures": [], "samplers": [{}]}
        self.bin = bytearray()
        self.materials = {}
        self.images = {}
        self.triangles = 0

    # ---- raw data --------------------------------------------------------------------------
    def _view(self, data, target):
        while len(self.bin) % 4:
            self.bin.append(0)
        off = len(self.bin)
        self.bin += data
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": off, "byteLength": len(data), "target": target})
        return len(self.doc["bufferViews"]) - 1

    def _accessor(self, arr, kind, target, minmax=False):
        arr = np.ascontiguousarray(arr)
        if arr.dtype == np.uint16:
            ctype = USHORT
        elif arr.dtype == np.uint32:
            ctype = UINT
        else:
            arr = arr.astype("<f4")
            ctype = FLOAT
        acc = {"bufferView": self._view(arr.tobytes(), target), "componentType": ctype,
               "count": int(arr.shape[0]), "type": kind}
        if minmax:
            acc["min"] = [float(x) for x in arr.min(axis=0)]
            acc["max"] = [float(x) for x in arr.max(axis=0)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    # ---- materials ---------------------------------------------------------------------------
    def texture(self, name):
        """A texture on data/textures/models/<name>.png, named relative to data/models/."""
        if name not in self.images:
            self.doc["images"].append({"uri": "../textures/models/%s.png" % name})
            self.doc["textures"].append({"sampler": 0, "source": len(self.doc["images"]) - 1})
            self.images[name] = len(self.doc["textures"]) - 1
        return self.images[name]

    def material(self, name, color=(1, 1, 1, 1), metallic=0.0, roughness=0.8, tex=None, normal=None, mr=None,
                 emissive=None, alpha=None, cutoff=0.5, double=False):
        if name in self.materials:
            return self.materials[name]
        pbr = {"baseColorFactor": [round(float(c), 4) for c in color], "metallicFactor": metallic,
               "roughnessFactor": roughness}
        if tex:
            pbr["baseColorTexture"] = {"index": self.texture(tex)}
        if mr:
            pbr["metallicRoughnessTexture"] = {"index": self.texture(mr)}
        m = {"name": name, "pbrMetallicRoughness": pbr}
        if normal:
            m["normalTexture"] = {"index": self.texture(normal)}
        if emissive:
            m["emissiveFactor"] = [round(float(c), 4) for c in emissive]
        if alpha:
            m["alphaMode"] = alpha
            if alpha == "MASK":
                m["alphaCutoff"] = cutoff
        if double:
            m["doubleSided"] = True
        self.doc["materials"].append(m)
        self.materials[name] = len(self.doc["materials"]) - 1
        return self.materials[name]

    # ---- meshes and nodes --------------------------------------------------------------------
    def mesh(self, name, shape, material, tangents=False):
        v = shape.v.copy()
        n = shape.n.copy()
        v[:, 0] *= -1
        n[:, 0] *= -1
        f = shape.f.copy()
        a, b, c = v[f[:, 0]], v[f[:, 1]], v[f[:, 2]]
        face = np.cross(b - a, c - a)
        wrong = np.einsum("ij,ij->i", face, n[f[:, 0]] + n[f[:, 1]] + n[f[:, 2]]) < 0
        f[wrong] = f[wrong][:, [0, 2, 1]]
        attrs = {"POSITION": self._accessor(v, "VEC3", ARRAY_BUFFER, True),
                 "NORMAL": self._accessor(n, "VEC3", ARRAY_BUFFER),
                 "TEXCOORD_0": self._accessor(shape.uv, "VEC2", ARRAY_BUFFER)}
        if shape.col is not None:
            attrs["COLOR_0"] = self._accessor(shape.col, "VEC4", ARRAY_BUFFER)
        if tangents:
            attrs["TANGENT"] = self._accessor(tangent_frame(v, n, shape.uv, f), "VEC4", ARRAY_BUFFER)
        idx = f.reshape(-1).astype(np.uint16 if len(v) < 65536 else np.uint32)
        prim = {"attributes": attrs, "indices": self._accessor(idx, "SCALAR", ELEMENT_ARRAY_BUFFER),
                "material": material}
        self.doc["meshes"].append({"name": name, "primitives": [prim]})
        self.triangles += len(f)
        return len(self.doc["meshes"]) - 1

    def node(self, name, mesh=None, pos=None, parent=None, rot=None, scale=None, extras=None):
        nd = {"name": name}
        if extras:
            nd["extras"] = extras
        if mesh is not None:
            nd["mesh"] = mesh
        if pos is not None and any(pos):
            nd["translation"] = [-float(pos[0]), float(pos[1]), float(pos[2])]
        if rot is not None:
            # A rotation about Y by `rot` degrees in the engine's frame; mirrored, it turns the other way.
            h = np.radians(rot) / 2
            nd["rotation"] = [0.0, float(-np.sin(h)), 0.0, float(np.cos(h))]
        if scale is not None:
            nd["scale"] = [float(s) for s in scale]
        self.doc["nodes"].append(nd)
        i = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(i)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(i)
        return i

    def part(self, name, shape, material, parent=None, pos=None, tangents=False, extras=None):
        return self.node(name, self.mesh(name, shape, material, tangents), pos=pos, parent=parent, extras=extras)

    def lods(self, name, levels):
        """Names the coarser levels of node `name` in its extras (docs/ENGINE.md): [(node or "", from m)]."""
        nd = next(n for n in self.doc["nodes"] if n["name"] == name)
        nd.setdefault("extras", {})["lods"] = [{"node": n, "from": d} for n, d in levels]

    def write(self, path):
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        for k in ("images", "textures", "materials"):
            if not self.doc[k]:
                del self.doc[k]
        if "images" not in self.doc:
            del self.doc["samplers"]
        j = json.dumps(self.doc, separators=(",", ":")).encode()
        j += b" " * (-len(j) % 4)
        body = struct.pack("<II", len(j), 0x4E4F534A) + j + struct.pack("<II", len(self.bin), 0x004E4942) + bytes(self.bin)
        path.write_bytes(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


def tangent_frame(v, n, uv, f):
    """Per-vertex tangents along +u, with the handedness of the (u, v) frame in w."""
    t = np.zeros_like(v)
    bt = np.zeros_like(v)
    p0, p1, p2 = v[f[:, 0]], v[f[:, 1]], v[f[:, 2]]
    w0, w1, w2 = uv[f[:, 0]], uv[f[:, 1]], uv[f[:, 2]]
    e1, e2 = p1 - p0, p2 - p0
    d1, d2 = w1 - w0, w2 - w0
    r = d1[:, 0] * d2[:, 1] - d2[:, 0] * d1[:, 1]
    r = np.where(np.abs(r) < 1e-12, 1e-12, r)
    sdir = (e1 * d2[:, 1:2] - e2 * d1[:, 1:2]) / r[:, None]
    tdir = (e2 * d1[:, 0:1] - e1 * d2[:, 0:1]) / r[:, None]
    for k in range(3):
        np.add.at(t, f[:, k], sdir)
        np.add.at(bt, f[:, k], tdir)
    t = t - n * np.einsum("ij,ij->i", n, t)[:, None]
    ln = np.linalg.norm(t, axis=1)
    t = np.where(ln[:, None] > 1e-9, t / np.maximum(ln, 1e-9)[:, None], np.array([1.0, 0, 0]))
    w = np.where(np.einsum("ij,ij->i", np.cross(n, t), bt) < 0, -1.0, 1.0)
    return np.concatenate([t, w[:, None]], axis=1)
