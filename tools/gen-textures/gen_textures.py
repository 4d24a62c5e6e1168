#!/usr/bin/env python3
"""The ground's detail textures: for each terrain layer (asphalt, dirt, grass, mud) and for the rock
of slopes and ravines, a tiling albedo and a tangent-space normal map of 256 px, written to
data/textures/terrain/<name>.png and <name>_normal.png.

The albedo is in display (sRGB) colours; its alpha is the surface's height (0.02 low .. 0.98
proud), which the terrain shader uses to let the higher layer win where two layers meet (pebbles
stand out of mud, grass tufts out of dirt). The normal map is made from the same height field:
RGB = XYZ * 0.5 + 0.5 with X along u (image columns), Y along v (image rows, as GL samples them:
row 0 is v = 0) and Z out of the surface.

Deterministic: fixed seeds, no clock, the one PNG writer of the level tools. Run from anywhere:
    python3 tools/gen-textures/gen_textures.py
"""
import sys
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "gen-level"))
sys.path.insert(0, str(ROOT / "tools" / "gen-models"))
from gen_ui_textures import png  # noqa: E402
from textures import tiling_noise  # noqa: E402  (the models' wrapping value noise)

OUT = ROOT / "data" / "textures" / "terrain"
SIZE = 256


def cells(size, count, seed):
    """Wrapping Worley cells: distance to the nearest and second nearest of `count` random points
    (in texels) and the index of the nearest, so stones and pebbles can each get their own tone."""
    rng = np.random.default_rng(seed)
    pts = rng.random((count, 2)) * size
    y, x = np.mgrid[0:size, 0:size].astype(np.float64)
    d1 = np.full((size, size), 1e9)
    d2 = np.full((size, size), 1e9)
    idx = np.zeros((size, size), dtype=int)
    for k, (px, py) in enumerate(pts):
        dx = np.abs(x - px)
        dy = np.abs(y - py)
        dx = np.minimum(dx, size - dx)
        dy = np.minimum(dy, size - dy)
        d = np.sqrt(dx * dx + dy * dy)
        closer = d < d1
        d2 = np.where(closer, d1, np.minimum(d2, d))
        idx = np.where(closer, k, idx)
        d1 = np.where(closer, d, d1)
    return d1, d2, idx


def mix(c0, c1, t):
    c0, c1 = np.asarray(c0, dtype=np.float64), np.asarray(c1, dtype=np.float64)
    return c0 + (c1 - c0) * t[..., None]


def normal_map(height, strength):
    """Tangent-space normals of a wrapping height field (height in 0..1, strength in texels of
    rise per unit of height)."""
    du = (np.roll(height, -1, axis=1) - np.roll(height, 1, axis=1)) * 0.5 * strength
    dv = (np.roll(height, -1, axis=0) - np.roll(height, 1, axis=0)) * 0.5 * strength
    n = np.stack([-du, -dv, np.ones_like(height)], axis=2)
    n /= np.linalg.norm(n, axis=2, keepdims=True)
    return np.concatenate([n * 0.5 + 0.5, np.ones(height.shape)[..., None]], axis=2)


def write(name, rgb, height, strength):
    h = np.clip(height, 0.0, 1.0)
    albedo = np.concatenate([np.clip(rgb, 0, 1), (0.02 + 0.96 * h)[..., None]], axis=2)
    for suffix, img in (("", albedo), ("_normal", normal_map(h, strength))):
        a = np.clip(np.rint(img * 255), 0, 255).astype(np.uint8)
        png(OUT / (name + suffix + ".png"), SIZE, SIZE, a.reshape(-1).tobytes())


def asphalt():
    """Worn road: fine aggregate, a few lighter stones, dark tar seams and cracks."""
    fine = tiling_noise(SIZE, 64, 101, 2)
    broad = tiling_noise(SIZE, 4, 102)
    d1, d2, idx = cells(SIZE, 420, 103)
    stone = np.clip(1 - d1 / 3.2, 0, 1)
    tone = np.random.default_rng(104).random(420)[idx]
    crack = np.clip(1 - np.abs(tiling_noise(SIZE, 6, 105, 3) - 0.5) * 60, 0, 1) * (broad > 0.68)
    v = 0.2 + 0.08 * fine + 0.06 * broad + stone * (0.05 + 0.1 * tone) - crack * 0.06
    rgb = np.stack([v, v, v * 1.04], axis=2)
    height = 0.45 + 0.25 * fine + 0.35 * stone - 0.3 * crack
    return rgb, height, 3.0


def dirt():
    """Packed track: brown earth with gravel of many sizes standing out of it."""
    n = tiling_noise(SIZE, 6, 201)
    fine = tiling_noise(SIZE, 48, 202, 2)
    grit = tiling_noise(SIZE, 128, 205, 1)
    d1, d2, idx = cells(SIZE, 260, 203)
    rng = np.random.default_rng(204)
    tone = rng.random(260)[idx]
    radius = rng.uniform(1.2, 5.0, 260)[idx] * (rng.random(260)[idx] > 0.35)
    # A rounded stone: highest in its middle, shaped a little by the noise so it is not a disc.
    pebble = np.clip(1 - d1 / np.maximum(radius * (0.75 + 0.5 * fine), 1e-3), 0, 1) ** 0.6
    earth = mix((0.34, 0.26, 0.17), (0.56, 0.45, 0.31), n * 0.6 + fine * 0.25 + grit * 0.15)
    stones = mix((0.36, 0.33, 0.29), (0.54, 0.5, 0.45), tone * 0.8 + fine * 0.2)
    rgb = earth + (stones - earth) * np.clip(pebble * 1.8, 0, 1)[..., None]
    rgb = rgb * (1 - 0.18 * np.clip(0.3 - pebble, 0, 0.3) / 0.3 * (pebble > 0))[..., None]
    height = 0.28 + 0.18 * n + 0.1 * fine + 0.04 * grit + 0.5 * pebble
    return rgb, height, 4.0


def grass():
    """Meadow seen from above: blades in short streaks of several greens over darker thatch."""
    rng = np.random.default_rng(301)
    base = tiling_noise(SIZE, 5, 302)
    blades = np.zeros((SIZE, SIZE))
    shade = np.zeros((SIZE, SIZE))
    for _ in range(2600):
        x, y = rng.random(2) * SIZE
        ang = rng.uniform(-1.2, 1.2) + np.pi / 2
        length = rng.uniform(5, 12)
        s = rng.random()
        for t in np.linspace(0, 1, 10):
            px = int(x + np.cos(ang) * length * t) % SIZE
            py = int(y + np.sin(ang) * length * t) % SIZE
            hgt = 0.4 + 0.6 * t
            if hgt > blades[py, px]:
                blades[py, px] = hgt
                shade[py, px] = s
    thatch = mix((0.14, 0.2, 0.07), (0.24, 0.3, 0.1), base)
    green = mix((0.2, 0.38, 0.1), (0.42, 0.6, 0.2), shade * 0.7 + base * 0.3)
    dry = mix((0.4, 0.45, 0.18), (0.52, 0.5, 0.26), shade)
    green = green + (dry - green) * (np.clip((base - 0.62) * 4, 0, 1) * 0.6)[..., None]
    rgb = thatch + (green - thatch) * np.clip(blades * 1.3, 0, 1)[..., None]
    height = 0.15 + 0.2 * base + 0.65 * blades
    return rgb, height, 2.5


def mud():
    """Churned wet mud: dark, with glossy low puddles and lighter, drier ridges thrown up by tyres."""
    n = tiling_noise(SIZE, 5, 401)
    warp = tiling_noise(SIZE, 3, 404, 2)
    fine = tiling_noise(SIZE, 40, 403, 2)
    x = np.mgrid[0:SIZE, 0:SIZE][1].astype(np.float64)
    # Ridges along v (the way the wheels went), wandering sideways with the warp noise.
    ridges = 0.5 + 0.5 * np.sin((x / SIZE * 9 + warp * 2.5) * 2 * np.pi)
    ridges = ridges ** 2 * (0.4 + 0.6 * tiling_noise(SIZE, 8, 402, 3))
    height = 0.2 + 0.35 * n + 0.4 * ridges + 0.05 * fine
    puddle = np.clip((0.42 - height) * 10, 0, 1)
    height = np.maximum(height, 0.38 - 0.15 * puddle)  # water lies flat in the hollows
    dry = np.clip((height - 0.62) * 3, 0, 1)
    rgb = mix((0.19, 0.13, 0.075), (0.33, 0.24, 0.145), n * 0.5 + fine * 0.5)
    rgb = rgb + (np.array([0.46, 0.37, 0.26]) - rgb) * (dry * 0.55)[..., None]
    rgb = rgb * (1 - 0.4 * puddle)[..., None]
    return rgb, height, 4.0


def rock():
    """Layered grey stone: strata, blocks split by dark cracks, a little lichen."""
    n = tiling_noise(SIZE, 4, 501)
    fine = tiling_noise(SIZE, 32, 502, 3)
    y = np.mgrid[0:SIZE, 0:SIZE][0].astype(np.float64)
    strata = 0.5 + 0.5 * np.sin((y / SIZE * 6 + n * 1.5) * 2 * np.pi)
    d1, d2, idx = cells(SIZE, 48, 503)
    crack = np.clip(1 - (d2 - d1) / 2.5, 0, 1)
    tone = np.random.default_rng(504).random(48)[idx]
    lichen = np.clip((tiling_noise(SIZE, 6, 505) - 0.68) * 6, 0, 1)
    v = 0.32 + 0.14 * tone + 0.1 * fine + 0.06 * strata - 0.16 * crack
    rgb = np.stack([v * 1.02, v, v * 0.95], axis=2)
    rgb = rgb + (np.array([0.42, 0.46, 0.28]) - rgb) * (lichen * 0.6)[..., None]
    height = 0.55 + 0.2 * tone + 0.15 * fine + 0.1 * strata - 0.55 * crack
    return rgb, height, 6.0


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, make in (("asphalt", asphalt), ("dirt", dirt), ("grass", grass), ("mud", mud), ("rock", rock)):
        rgb, height, strength = make()
        write(name, rgb, height, strength)
        print("gen-textures: terrain/%s (+ _normal), %d px" % (name, SIZE))


if __name__ == "__main__":
    main()
