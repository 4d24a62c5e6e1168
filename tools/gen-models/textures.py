"""The models' textures, painted with numpy: RGBA arrays of 256 px (512 for the bark and the leaf
atlas), written as PNG by the level tools' one writer. Every texture tiles."""
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "gen-level"))
from gen_ui_textures import png  # noqa: E402


def write(path, rgba):
    a = np.clip(np.rint(rgba * 255), 0, 255).astype(np.uint8)
    h, w = a.shape[:2]
    png(path, w, h, a.reshape(-1).tobytes())


def tiling_noise(size, cells, seed, octaves=4):
    """Fractal value noise that wraps at the edges, 0..1."""
    rng = np.random.default_rng(seed)
    out = np.zeros((size, size))
    amp, total = 1.0, 0.0
    for o in range(octaves):
        c = cells * 2 ** o
        grid = rng.random((c, c))
        x = np.arange(size) * c / size
        i = np.floor(x).astype(int)
        f = x - i
        f = f * f * (3 - 2 * f)
        i0, i1 = i % c, (i + 1) % c
        a = grid[np.ix_(i0, i0)] * (1 - f)[None, :] + grid[np.ix_(i0, i1)] * f[None, :]
        b = grid[np.ix_(i1, i0)] * (1 - f)[None, :] + grid[np.ix_(i1, i1)] * f[None, :]
        out += amp * (a * (1 - f)[:, None] + b * f[:, None])
        total += amp
        amp *= 0.5
    return out / total


def rgba(rgb, alpha=None):
    a = np.ones(rgb.shape[:2]) if alpha is None else alpha
    return np.concatenate([rgb, a[..., None]], axis=2)


def mix(c0, c1, t):
    c0, c1 = np.asarray(c0, dtype=np.float64), np.asarray(c1, dtype=np.float64)
    return c0 + (c1 - c0) * t[..., None]


def normal_from_height(hgt, strength):
    """Tangent-space normal map (RGB = XYZ * 0.5 + 0.5) from a wrapping height field."""
    dx = (np.roll(hgt, -1, axis=1) - np.roll(hgt, 1, axis=1)) * strength
    dy = (np.roll(hgt, -1, axis=0) - np.roll(hgt, 1, axis=0)) * strength
    n = np.stack([-dx, dy, np.ones_like(hgt)], axis=2)
    n /= np.linalg.norm(n, axis=2, keepdims=True)
    return rgba(n * 0.5 + 0.5)


def paint(size=256, seed=1):
    """Truck paint: white base (tinted by the material's colour), worn to primer and rust in spots."""
    n = tiling_noise(size, 4, seed)
    fine = tiling_noise(size, 32, seed + 1, 2)
    base = mix((0.92, 0.92, 0.92), (1.0, 1.0, 1.0), fine)
    wear = np.clip((n - 0.68) * 8, 0, 1)
    rust = np.clip((n - 0.76) * 10, 0, 1)
    c = mix(base, (0.55, 0.55, 0.5), wear)
    c = mix(c, (0.45, 0.22, 0.1), rust * (0.6 + 0.4 * fine))
    return rgba(c)


def metal(size=256, seed=2):
    """Brushed steel: streaks along u."""
    rng = np.random.default_rng(seed)
    streak = np.repeat(rng.random((size, 1)), size, axis=1)
    streak = (streak + np.roll(streak, 1, axis=0) + np.roll(streak, -1, axis=0)) / 3
    n = tiling_noise(size, 8, seed)
    v = 0.7 + 0.15 * streak + 0.15 * n
    return rgba(np.stack([v, v, v * 1.02], axis=2))


def tread(size=256, seed=3):
    """Tyre rubber: chevron tread blocks across the tyre (u round it, v across it) and its height."""
    y, x = np.mgrid[0:size, 0:size] / size
    # Blocks: 12 a turn per tile, a chevron that meets in the middle of the tread.
    across = np.abs(x - 0.5) * 2
    phase = (y * 12 + across * 1.2) % 1.0
    groove = (phase < 0.28) & (across < 0.92)
    centre = np.abs(x - 0.5) < 0.035
    hgt = np.where(groove | centre, 0.0, 1.0)
    soft = (hgt + np.roll(hgt, 1, 0) + np.roll(hgt, -1, 0) + np.roll(hgt, 1, 1) + np.roll(hgt, -1, 1)) / 5
    n = tiling_noise(size, 16, seed, 2)
    v = 0.11 + 0.07 * soft + 0.04 * n
    return rgba(np.stack([v, v, v], axis=2)), soft


def tyre_muddy(tyre_rgba, seed=4):
    size = tyre_rgba.shape[0]
    n = tiling_noise(size, 6, seed)
    mud = mix((0.2, 0.14, 0.08), (0.32, 0.23, 0.13), n)
    t = np.clip(0.55 + (n - 0.5) * 2, 0, 1)
    return rgba(tyre_rgba[..., :3] * (1 - t[..., None]) + mud * t[..., None])


def glass(size=64):
    y = np.mgrid[0:size, 0:size][0] / size
    c = mix((0.55, 0.66, 0.72), (0.35, 0.45, 0.52), y)
    return rgba(c, np.full((size, size), 0.45))


def planks(size=256, seed=5):
    """Bed floor boards: eight planks across, grain along them."""
    y, x = np.mgrid[0:size, 0:size] / size
    n = tiling_noise(size, 8, seed)
    grain = 0.5 + 0.5 * np.sin((x * 3 + n * 2.5) * 2 * np.pi * 6)
    board = (x * 8) % 1.0
    gap = (board < 0.04)
    c = mix((0.36, 0.25, 0.15), (0.5, 0.37, 0.22), grain * 0.6 + n * 0.4)
    c[gap] = (0.12, 0.08, 0.05)
    return rgba(c)


def bark(size=256, seed=6, kind="spruce"):
    """Bark round the trunk (u round it, v up it)."""
    y, x = np.mgrid[0:size, 0:size] / size
    n = tiling_noise(size, 8, seed)
    if kind == "birch":
        lent = tiling_noise(size, 4, seed + 1)
        dash = ((np.sin((y + n * 0.05) * 2 * np.pi * 14) > 0.92) & (np.sin(x * 2 * np.pi * 3 + n * 6) > 0.1))
        c = mix((0.86, 0.85, 0.8), (0.95, 0.94, 0.9), n)
        c = mix(c, (0.1, 0.09, 0.08), dash.astype(float) * 0.9 + np.clip((lent - 0.8) * 4, 0, 1) * 0.6)
    else:
        fis = np.abs(np.sin((x + n * 0.15) * 2 * np.pi * (10 if kind == "spruce" else 7)))
        dark = (0.22, 0.15, 0.1) if kind == "spruce" else (0.25, 0.2, 0.15)
        light = (0.42, 0.32, 0.22) if kind == "spruce" else (0.45, 0.4, 0.33)
        c = mix(dark, light, np.clip(fis * 1.4 - 0.2, 0, 1) * (0.6 + 0.4 * n))
    return rgba(c)


def end_grain(size=128, seed=7):
    """A log's cut end: growth rings round the middle of the tile, bark at the rim."""
    y, x = (np.mgrid[0:size, 0:size] + 0.5) / size - 0.5
    r = np.sqrt(x * x + y * y) * 2
    n = tiling_noise(size, 6, seed)
    rings = 0.5 + 0.5 * np.sin((r + n * 0.04) * 2 * np.pi * 11)
    c = mix((0.62, 0.47, 0.3), (0.78, 0.63, 0.42), rings)
    c = mix(c, (0.25, 0.17, 0.1), np.clip((r - 0.9) * 12, 0, 1))
    return rgba(c)


def leaf_atlas(size=256, seed=8):
    """Cards of leaves (left half broadleaf, right half birch) with alpha for the cut-out."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:size, 0:size] / size
    alpha = np.zeros((size, size))
    col = np.zeros((size, size, 3))
    for half, (c0, c1, count, ln) in enumerate([((0.14, 0.32, 0.08), (0.3, 0.5, 0.14), 70, 0.07),
                                                 ((0.25, 0.45, 0.1), (0.45, 0.62, 0.18), 110, 0.045)]):
        for _ in range(count):
            cx = rng.uniform(0.05, 0.45) + half * 0.5
            cy = rng.uniform(0.05, 0.95)
            a = rng.uniform(0, np.pi)
            dx, dy = x - cx, y - cy
            u = dx * np.cos(a) + dy * np.sin(a)
            v = -dx * np.sin(a) + dy * np.cos(a)
            inside = (u / ln) ** 2 + (v / (ln * 0.5)) ** 2 < 1
            inside &= (x >= half * 0.5) & (x < half * 0.5 + 0.5)
            shade = rng.random()
            col[inside] = np.asarray(c0) + (np.asarray(c1) - np.asarray(c0)) * shade
            alpha[inside] = 1
    return rgba(col, alpha)


def needles(size=256, seed=9):
    """A spruce bough card: a twig down the middle and needles either side, alpha cut."""
    y, x = np.mgrid[0:size, 0:size] / size
    rng = np.random.default_rng(seed)
    alpha = np.zeros((size, size))
    shade = np.zeros((size, size))
    # Several sprays across the tile, each a twig with needles angled forward.
    for cx in (0.12, 0.37, 0.63, 0.88):
        twig = np.abs(x - cx) < 0.008
        alpha[twig & (y > 0.04) & (y < 0.96)] = 1
        shade[twig] = 0.2
        for k in range(110):
            t = rng.uniform(0.04, 0.96)
            side = -1 if k % 2 else 1
            ln = 0.12 * (1 - 0.8 * abs(t - 0.5))
            ang = np.radians(rng.uniform(50, 70))
            px, py = cx + side * np.sin(ang) * ln, t - np.cos(ang) * ln
            # Distance to the segment from (cx, t) to (px, py).
            ax, ay = px - cx, py - t
            w = np.clip(((x - cx) * ax + (y - t) * ay) / (ax * ax + ay * ay), 0, 1)
            d = np.hypot(x - cx - w * ax, y - t - w * ay)
            on = d < 0.006
            alpha[on] = 1
            shade[on] = np.maximum(shade[on], rng.uniform(0.4, 1.0))
    c = mix((0.05, 0.17, 0.08), (0.16, 0.33, 0.15), shade)
    return rgba(c, alpha)


def rock(size=256, seed=10):
    n = tiling_noise(size, 6, seed)
    fine = tiling_noise(size, 32, seed + 1, 2)
    lichen = np.clip((tiling_noise(size, 5, seed + 2) - 0.66) * 6, 0, 1)
    c = mix((0.36, 0.35, 0.33), (0.6, 0.58, 0.55), n * 0.6 + fine * 0.4)
    c = mix(c, (0.48, 0.52, 0.3), lichen * 0.7)
    return rgba(c)


def rubber(size=64, seed=11):
    n = tiling_noise(size, 8, seed, 2)
    v = 0.09 + 0.05 * n
    return rgba(np.stack([v, v, v], axis=2))


def fabric(size=128, seed=12):
    """Seat cloth: a fine weave."""
    y, x = np.mgrid[0:size, 0:size] / size
    weave = 0.5 + 0.25 * np.sin(x * 2 * np.pi * 32) * np.sin(y * 2 * np.pi * 32)
    n = tiling_noise(size, 8, seed, 2)
    v = 0.75 + 0.15 * weave + 0.1 * n
    return rgba(np.stack([v, v, v], axis=2))


def log_atlas(size=256):
    """Bark over the upper three quarters, a cut end in the lower left quarter square."""
    out = np.zeros((size, size, 4))
    b = bark(size, 13, "broadleaf")
    out[: size * 3 // 4] = b[: size * 3 // 4]
    q = size // 4
    e = end_grain(q * 4, 14)[::4, ::4]
    out[size * 3 // 4:, :q] = e
    out[size * 3 // 4:, q:] = b[: q, q:]
    return out


def wood(size=128, seed=15):
    """Weathered grey wood, grain along v (posts, rails, beams)."""
    y, x = np.mgrid[0:size, 0:size] / size
    n = tiling_noise(size, 6, seed)
    grain = 0.5 + 0.5 * np.sin((x + n * 0.35) * 2 * np.pi * 9)
    c = mix((0.62, 0.58, 0.52), (0.85, 0.82, 0.76), grain * 0.5 + n * 0.5)
    cracks = np.clip((np.abs(np.sin((x + n * 0.2) * 2 * np.pi * 3)) - 0.97) * 30, 0, 1)
    return rgba(mix(c, (0.25, 0.22, 0.2), cracks))


def boards(size=256, seed=16):
    """Vertical wall boards (four across a tile), white to be tinted by the material, with dark gaps."""
    y, x = np.mgrid[0:size, 0:size] / size
    n = tiling_noise(size, 8, seed)
    board = (x * 4) % 1.0
    grain = 0.5 + 0.5 * np.sin((x * 4 + n * 1.5) * 2 * np.pi * 5)
    c = mix((0.78, 0.78, 0.78), (1.0, 1.0, 1.0), grain * 0.4 + n * 0.6)
    c = mix(c, (0.7, 0.62, 0.55), np.clip((n - 0.7) * 5, 0, 1))  # paint worn to the wood
    c[(board < 0.035) | (board > 0.985)] = (0.2, 0.2, 0.2)
    return rgba(c)


def corrugated(size=128, seed=17):
    """Corrugated sheet: ridges across u, streaks of rust down v."""
    y, x = np.mgrid[0:size, 0:size] / size
    ridge = 0.5 + 0.5 * np.cos(x * 2 * np.pi * 8)
    n = tiling_noise(size, 4, seed)
    streak = tiling_noise(size, 16, seed + 1, 2)
    c = mix((0.7, 0.7, 0.72), (1.0, 1.0, 1.0), ridge)
    rust = np.clip((n * 0.7 + streak * 0.3 - 0.62) * 6, 0, 1)
    return rgba(mix(c, (0.55, 0.3, 0.15), rust))


def concrete(size=128, seed=18):
    n = tiling_noise(size, 8, seed)
    fine = tiling_noise(size, 32, seed + 1, 2)
    v = 0.75 + 0.15 * n + 0.1 * fine
    return rgba(np.stack([v, v, v * 0.97], axis=2))


def feathers(size=64, seed=19):
    """Overlapping feather scales with a blue-black sheen, near white to keep the crow's black factor."""
    y, x = np.mgrid[0:size, 0:size] / size
    scale = np.abs(np.sin(x * 2 * np.pi * 4 + np.floor(y * 8) * 1.3)) * ((y * 8) % 1.0)
    n = tiling_noise(size, 8, seed)
    v = 0.7 + 0.3 * scale * (0.6 + 0.4 * n)
    return rgba(np.stack([v * 0.95, v * 0.97, v], axis=2))
