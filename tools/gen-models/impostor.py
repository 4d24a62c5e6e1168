"""Far pictures of a model: its parts drawn from the side into a small RGBA image (an orthographic
look along +Z, nearest part wins, alpha-cut leaves kept cut), and the crossed cards that show it.

The picture is what the model's own meshes and textures give, so a changed tree bakes a changed
impostor; the transparent pixels take the average colour of the opaque ones, so mipmaps of the
cut-out do not darken the edge.
"""
import numpy as np

from shapes import merge, quad


def sample(tex, uv):
    """Nearest texel of a tiling RGBA texture at glTF UVs (v = 0 is the top row)."""
    h, w = tex.shape[:2]
    x = np.floor(uv[:, 0] % 1.0 * w).astype(int) % w
    y = np.floor(uv[:, 1] % 1.0 * h).astype(int) % h
    return tex[y, x]


def bake(parts, width, height, size=(128, 256), cutoff=0.5):
    """parts: [(shape, rgba texture or None, linear colour factor)]. The picture spans x in
    [-width/2, width/2] and y in [0, height] of the model's space; rows run top to bottom."""
    w, h = size
    img = np.zeros((h, w, 4))
    depth = np.full((h, w), np.inf)
    sx, sy = w / width, h / height
    for shape, tex, factor in parts:
        px = (shape.v[:, 0] + width / 2) * sx
        py = (height - shape.v[:, 1]) * sy
        pz = shape.v[:, 2]
        col = shape.col if shape.col is not None else np.ones((len(shape.v), 4))
        for tri in shape.f:
            xs, ys = px[tri], py[tri]
            x0, x1 = max(int(np.floor(xs.min())), 0), min(int(np.ceil(xs.max())), w - 1)
            y0, y1 = max(int(np.floor(ys.min())), 0), min(int(np.ceil(ys.max())), h - 1)
            if x0 > x1 or y0 > y1:
                continue
            gy, gx = np.mgrid[y0:y1 + 1, x0:x1 + 1] + 0.5
            d = (ys[1] - ys[2]) * (xs[0] - xs[2]) + (xs[2] - xs[1]) * (ys[0] - ys[2])
            if abs(d) < 1e-9:
                continue
            b0 = ((ys[1] - ys[2]) * (gx - xs[2]) + (xs[2] - xs[1]) * (gy - ys[2])) / d
            b1 = ((ys[2] - ys[0]) * (gx - xs[2]) + (xs[0] - xs[2]) * (gy - ys[2])) / d
            b2 = 1 - b0 - b1
            inside = (b0 >= 0) & (b1 >= 0) & (b2 >= 0)
            if not inside.any():
                continue
            b = np.stack([b0[inside], b1[inside], b2[inside]], axis=1)
            z = b @ pz[tri]
            uv = b @ shape.uv[tri]
            c = b @ col[tri]
            texel = sample(tex, uv) if tex is not None else np.ones((len(uv), 4))
            rgba = texel * c * np.asarray(factor)
            keep = rgba[:, 3] >= cutoff
            iy, ix = gy[inside].astype(int)[keep], gx[inside].astype(int)[keep]
            z, rgba = z[keep], rgba[keep]
            nearer = z < depth[iy, ix]
            iy, ix, z, rgba = iy[nearer], ix[nearer], z[nearer], rgba[nearer]
            depth[iy, ix] = z
            img[iy, ix, :3] = rgba[:, :3]
            img[iy, ix, 3] = 1.0
    solid = img[..., 3] > 0
    if solid.any():
        img[~solid, :3] = img[solid, :3].mean(axis=0)
    return img


def crossed_cards(width, height, cards=2):
    """`cards` upright two-sided cards through the model's axis, each showing the whole picture."""
    out = []
    for k in range(cards):
        a = np.pi * k / cards
        right = np.array([np.cos(a), 0, -np.sin(a)]) * width / 2
        out.append(quad((0, height / 2, 0), right, (0, height / 2, 0)))
    return merge(*out)
