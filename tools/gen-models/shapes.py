"""Shapes as numpy arrays in the engine's frame (metres): positions v, normals n, texture
coordinates uv, optional vertex colours col, triangles f. Every builder gives outward normals;
the winding is settled by the writer from them, so builders need not care about it.
"""
import math

import numpy as np


class Shape:
    def __init__(self, v, n, uv, f, col=None):
        self.v = np.asarray(v, dtype=np.float64).reshape(-1, 3)
        self.n = np.asarray(n, dtype=np.float64).reshape(-1, 3)
        self.uv = np.asarray(uv, dtype=np.float64).reshape(-1, 2)
        self.f = np.asarray(f, dtype=np.int64).reshape(-1, 3)
        self.col = None if col is None else np.asarray(col, dtype=np.float64).reshape(-1, 4)

    def copy(self):
        return Shape(self.v.copy(), self.n.copy(), self.uv.copy(), self.f.copy(),
                     None if self.col is None else self.col.copy())

    def moved(self, d):
        s = self.copy()
        s.v += np.asarray(d, dtype=np.float64)
        return s

    def scaled(self, k):
        k = np.asarray(k, dtype=np.float64) * np.ones(3)
        s = self.copy()
        s.v *= k
        s.n /= k
        s.n /= np.linalg.norm(s.n, axis=1, keepdims=True)
        return s

    def rotated(self, axis, deg):
        """About a principal axis ("x", "y", "z"), left-handed: +deg about Y turns +Z towards +X."""
        a = math.radians(deg)
        c, s = math.cos(a), math.sin(a)
        m = {"x": [[1, 0, 0], [0, c, -s], [0, s, c]],
             "y": [[c, 0, s], [0, 1, 0], [-s, 0, c]],
             "z": [[c, -s, 0], [s, c, 0], [0, 0, 1]]}[axis]
        m = np.array(m)
        out = self.copy()
        out.v = self.v @ m.T
        out.n = self.n @ m.T
        return out

    def mirrored_x(self):
        s = self.copy()
        s.v[:, 0] *= -1
        s.n[:, 0] *= -1
        return s

    def tinted(self, rgba):
        s = self.copy()
        s.col = np.tile(np.asarray(rgba, dtype=np.float64), (len(s.v), 1))
        return s


def merge(*shapes):
    shapes = [s for s in shapes if s is not None]
    off, fs = 0, []
    for s in shapes:
        fs.append(s.f + off)
        off += len(s.v)
    col = None
    if any(s.col is not None for s in shapes):
        col = np.concatenate([s.col if s.col is not None else np.ones((len(s.v), 4)) for s in shapes])
    return Shape(np.concatenate([s.v for s in shapes]), np.concatenate([s.n for s in shapes]),
                 np.concatenate([s.uv for s in shapes]), np.concatenate(fs), col)


def smooth_normals(v, f):
    n = np.zeros_like(v)
    face = np.cross(v[f[:, 1]] - v[f[:, 0]], v[f[:, 2]] - v[f[:, 0]])
    for k in range(3):
        np.add.at(n, f[:, k], face)
    ln = np.linalg.norm(n, axis=1, keepdims=True)
    return n / np.maximum(ln, 1e-12)


def grid_faces(rows, cols, wrap=False):
    """Two triangles per cell of a rows x cols vertex grid (cols wraps round when asked)."""
    f = []
    cc = cols if wrap else cols - 1
    for i in range(rows - 1):
        for j in range(cc):
            a, b = i * cols + j, i * cols + (j + 1) % cols
            c, d = a + cols, b + cols
            f += [(a, b, d), (a, d, c)]
    return np.array(f, dtype=np.int64).reshape(-1, 3)


def box_uv(v, n, scale):
    """Texture coordinates projected along each vertex normal's main axis, `scale` repeats a metre."""
    ax = np.abs(n).argmax(axis=1)
    u = np.where(ax == 0, v[:, 2], v[:, 0])
    w = np.where(ax == 1, v[:, 2], v[:, 1])
    return np.stack([u * scale, -w * scale], axis=1)


def rounded_box(size, r, seg=2, uv_scale=1.0):
    """A box of `size` with every edge rounded to radius r (seg steps round each edge)."""
    h = np.asarray(size, dtype=np.float64) / 2
    r = min(r, *(h * 0.999))
    steps = [math.tan(math.radians(45.0 * k / seg)) for k in range(seg + 1)]
    faces, verts, norms = [], [], []
    for axis in range(3):
        for sign in (-1, 1):
            u_ax, v_ax = [a for a in range(3) if a != axis]

            def coords(a):
                inner = h[a] - r
                left = [-inner - r * t for t in reversed(steps[1:])]
                right = [inner + r * t for t in steps[1:]]
                return left + [-inner, inner] + right
            cu, cv = coords(u_ax), coords(v_ax)
            base = len(verts)
            for x in cv:
                for y in cu:
                    p = np.zeros(3)
                    p[axis] = sign * h[axis]
                    p[u_ax] = y
                    p[v_ax] = x
                    inner = np.clip(p, -(h - r), h - r)
                    d = p - inner
                    d /= np.linalg.norm(d)
                    verts.append(inner + d * r)
                    norms.append(d)
            faces.append(grid_faces(len(cv), len(cu)) + base)
    v, n = np.array(verts), np.array(norms)
    return Shape(v, n, box_uv(v, n, uv_scale), np.concatenate(faces))


def lathe(profile, seg=24, uv_around=1.0, smooth_deg=40.0, arc=(0.0, 360.0)):
    """A surface of revolution about Y. profile: [(radius, y), ...] from one end to the other.
    Corners sharper than smooth_deg keep hard edges (their point is doubled)."""
    pts = [np.array(p, dtype=np.float64) for p in profile]
    # Edge normals in the (r, y) plane, pointing away from the axis for a profile running downwards.
    edges = []
    for a, b in zip(pts[:-1], pts[1:]):
        d = b - a
        ln = np.linalg.norm(d)
        edges.append(np.array([-d[1], d[0]]) / ln if ln > 1e-12 else np.array([1.0, 0.0]))
    ring_pts, ring_n, ring_len = [], [], []
    length = 0.0
    for i, p in enumerate(pts):
        if i > 0:
            length += float(np.linalg.norm(p - pts[i - 1]))
        en = [e for e in (edges[i - 1] if i > 0 else None, edges[i] if i < len(edges) else None) if e is not None]
        if len(en) == 2 and np.degrees(np.arccos(np.clip(np.dot(en[0], en[1]), -1, 1))) > smooth_deg:
            for e in en:
                ring_pts.append(p)
                ring_n.append(e)
                ring_len.append(length)
        else:
            m = sum(en)
            ring_pts.append(p)
            ring_n.append(m / max(np.linalg.norm(m), 1e-12))
            ring_len.append(length)
    # One column more than segments: the seam has its own vertices with u at both ends.
    cols = seg + 1
    ang = np.radians(arc[0]) + np.arange(cols) * (np.radians(arc[1] - arc[0]) / seg)
    verts, norms, uvs = [], [], []
    for p, nn, ln in zip(ring_pts, ring_n, ring_len):
        for k, a in enumerate(ang):
            c, s = math.cos(a), math.sin(a)
            verts.append((p[0] * s, p[1], p[0] * c))
            norms.append((nn[0] * s, nn[1], nn[0] * c))
            uvs.append((k / seg * uv_around, ln))
    f = grid_faces(len(ring_pts), cols)
    v, n, uv = np.array(verts), np.array(norms), np.array(uvs)
    nl = np.linalg.norm(n, axis=1, keepdims=True)
    n = np.where(nl > 1e-9, n / np.maximum(nl, 1e-9), np.array([0.0, 1.0, 0.0]))
    return Shape(v, n, uv, f)


def cylinder(r, h, seg=16, caps=True, uv_around=1.0):
    prof = ([(0.0, h / 2)] if caps else []) + [(r, h / 2), (r, -h / 2)] + ([(0.0, -h / 2)] if caps else [])
    return lathe(prof, seg, uv_around)


def tube_between(a, b, r0, r1=None, seg=8):
    """A tapered closed-end rod from point a to point b."""
    r1 = r0 if r1 is None else r1
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    d = b - a
    ln = float(np.linalg.norm(d))
    s = lathe([(0.0, ln), (r1, ln), (r0, 0.0), (0.0, 0.0)], seg, smooth_deg=30)
    s.uv[:, 1] *= 1.0
    return orient_y_to(s, d / ln).moved(a)


def orient_y_to(s, d):
    """Turns a shape so that its +Y points along unit vector d."""
    y = np.array([0.0, 1.0, 0.0])
    axis = np.cross(y, d)
    sn = np.linalg.norm(axis)
    c = float(np.dot(y, d))
    if sn < 1e-9:
        return s if c > 0 else s.rotated("x", 180)
    axis /= sn
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    m = np.eye(3) + k * sn + k @ k * (1 - c)
    out = s.copy()
    out.v = s.v @ m.T
    out.n = s.n @ m.T
    return out


def icosphere(subdiv=2):
    t = (1 + 5 ** 0.5) / 2
    v = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
         (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    f = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2), (10, 7, 6),
         (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10),
         (8, 6, 7), (9, 8, 1)]
    v = [np.array(p, dtype=np.float64) / np.linalg.norm(p) for p in v]
    for _ in range(subdiv):
        cache, nf = {}, []

        def mid(a, b):
            key = (min(a, b), max(a, b))
            if key not in cache:
                m = v[a] + v[b]
                v.append(m / np.linalg.norm(m))
                cache[key] = len(v) - 1
            return cache[key]
        for a, b, c in f:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            nf += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        f = nf
    return np.array(v), np.array(f, dtype=np.int64)


def blob(radii, noise, subdiv=2, uv_scale=1.0, flat_bottom=None):
    """A noise-shaped lump (rocks, crowns): an icosphere pushed out by noise(dir) -> factor."""
    d, f = icosphere(subdiv)
    k = np.array([noise(p) for p in d])
    v = d * np.asarray(radii, dtype=np.float64) * k[:, None]
    if flat_bottom is not None:
        v[:, 1] = np.maximum(v[:, 1], flat_bottom)
    n = smooth_normals(v, f)
    return Shape(v, n, box_uv(v, n, uv_scale), f)


def quad(center, right, up, uv0=(0, 0), uv1=(1, 1), double=True):
    """A card: centre, half-extent vectors along its right and up. Two-sided cards get a back face."""
    c, r, u = (np.asarray(x, dtype=np.float64) for x in (center, right, up))
    v = np.array([c - r - u, c + r - u, c + r + u, c - r + u])
    nrm = np.cross(u, r)
    nrm /= np.linalg.norm(nrm)
    uv = np.array([(uv0[0], uv1[1]), (uv1[0], uv1[1]), (uv1[0], uv0[1]), (uv0[0], uv0[1])])
    front = Shape(v, np.tile(nrm, (4, 1)), uv, [(0, 1, 2), (0, 2, 3)])
    if not double:
        return front
    back = Shape(v, np.tile(-nrm, (4, 1)), uv, [(0, 2, 1), (0, 3, 2)])
    return merge(front, back)


def value_noise3(seed, freq):
    """Smooth 3D noise from a hashed lattice, about -1..1."""
    rng = np.random.default_rng(seed)
    table = rng.uniform(-1, 1, 4096)

    def h(i, j, k):
        return table[(i * 73856093 ^ j * 19349663 ^ k * 83492791) % 4096]

    def n(p):
        x, y, z = (float(c) * freq for c in p)
        i, j, k = math.floor(x), math.floor(y), math.floor(z)
        fx, fy, fz = x - i, y - j, z - k
        sx, sy, sz = (t * t * (3 - 2 * t) for t in (fx, fy, fz))
        acc = 0.0
        for di in (0, 1):
            for dj in (0, 1):
                for dk in (0, 1):
                    w = (sx if di else 1 - sx) * (sy if dj else 1 - sy) * (sz if dk else 1 - sz)
                    acc += w * h(i + di, j + dj, k + dk)
        return acc
    return n
