"""The models of the places and the people's machines: the yard's tractor (level 2), the tow truck
(level 3), fences, route signs, the menu's hinged sign, the sawmill shed and the depot, a culvert,
the chips and the stump of a broken tree, and the crow. Each model has one top node of its own
name whose children are the parts, one material each, so a scene places it whole with the key
"model"; the signs, the crow and the stump are drawn part by part by the objects that carry their
behaviour ("models/Sign#Board"), round those objects' origins.

Everything is in the engine's frame (metres, +Y up, +Z the front) and stands on y = 0.
"""
import math

import numpy as np

from shapes import Shape, blob, cylinder, lathe, merge, quad, tube_between, value_noise3

# Linear colours.
TRACTOR_GREEN = (0.06, 0.22, 0.05, 1)
TOW_YELLOW = (0.75, 0.42, 0.02, 1)
DARK = (0.025, 0.025, 0.028, 1)
STEEL = (0.55, 0.55, 0.56, 1)
SIGN_YELLOW = (0.9, 0.6, 0.01, 1)
POST_GREY = (0.3, 0.3, 0.3, 1)
WOOD_GREY = (0.5, 0.44, 0.38, 1)
SHED_RED = (0.32, 0.06, 0.04, 1)
DEPOT_BLUE = (0.08, 0.16, 0.3, 1)
CONCRETE = (0.55, 0.54, 0.5, 1)
FEATHER = (0.018, 0.018, 0.022, 1)


def _h():
    """The box and rounded-box makers of gen_models (imported late: it imports this module)."""
    import gen_models as G
    return G.box, G.rbox, G.on_x, G.on_z


# ---- wheels -------------------------------------------------------------------------------------

def tyre(radius, width, lugs, chevron=False):
    """A tyre round X with `lugs` lugs across its tread (a tractor's lean to a chevron)."""
    box, _, on_x, _ = _h()
    w = width / 2
    r0 = radius * 0.62
    prof = [(r0, w), (radius * 0.85, w), (radius * 0.96, w * 0.9), (radius - 0.01, w * 0.7),
            (radius - 0.01, -w * 0.7), (radius * 0.96, -w * 0.9), (radius * 0.85, -w), (r0, -w), (r0, w)]
    body = on_x(lathe(prof, 40, uv_around=4.0, smooth_deg=35))
    parts = [body]
    depth = 0.025 + radius * 0.05
    for k in range(lugs):
        for side in (-1, 1):
            ln = w * 0.95
            lug = box((ln, depth, 0.05 + radius * 0.08), uv_scale=4.0)
            lug = lug.rotated("y", side * (30 if chevron else 12)).moved((side * ln / 2, radius, 0))
            parts.append(lug.rotated("x", (k + (0.5 if side > 0 else 0)) * 360.0 / lugs))
    return merge(*parts)


def wheel_rim(radius, width, outward):
    """A plain steel disc with a hub, its face towards `outward` (+1 right, -1 left)."""
    _, _, on_x, _ = _h()
    r = radius * 0.62
    prof = [(0.0, 0.06), (r * 0.25, 0.06), (r * 0.35, 0.03), (r * 0.9, 0.02), (r, 0.05), (r, -width * 0.45)]
    s = on_x(lathe(prof, 24, smooth_deg=30))
    return s if outward < 0 else s.mirrored_x()


def wheel_pair(g, parent, prefix, radius, width, x, y, z, rubber, steel, chevron=False, lugs=20):
    t = tyre(radius, width, lugs, chevron)
    for side, sx in (("L", -1), ("R", 1)):
        g.part(prefix + side, merge(t), rubber, parent=parent, pos=(sx * x, y, z), tangents=True)
        g.part(prefix + side + "Rim", wheel_rim(radius, width, sx), steel, parent=parent, pos=(sx * x, y, z))


# ---- the tractor ---------------------------------------------------------------------------------

def tractor(g):
    """The sawmill yard's farm tractor: big rear wheels, a long bonnet, an open cab with a roof."""
    box, rbox, on_x, on_z = _h()
    paint = g.material("TractorPaint", TRACTOR_GREEN, 0.2, 0.5, tex="paint")
    dark = g.material("Trim", DARK, 0.2, 0.6, tex="metal")
    steel = g.material("Steel", STEEL, 1.0, 0.35, tex="metal")
    rubber = g.material("Tyre", (1, 1, 1, 1), 0.0, 0.9, tex="tyre", normal="tyre_normal")
    glass = g.material("Glass", (0.35, 0.45, 0.5, 0.4), 0.0, 0.05, tex="glass", alpha="BLEND", double=True)
    lamp = g.material("Headlight", (1, 0.95, 0.8, 1), 0.0, 0.2, emissive=(1.0, 0.92, 0.7))
    root = g.node("Tractor")
    body = [rbox((0.86, 0.75, 1.9), (0, 1.15, 0.95), r=0.12, uv=0.5),          # bonnet
            rbox((0.9, 0.2, 0.12), (0, 1.45, 1.86), r=0.04),                    # bonnet's nose
            rbox((1.3, 0.12, 1.1), (0, 1.1, -0.75), r=0.04, uv=0.5)]            # cab floor
    for sx in (-1, 1):  # rear fenders, arched over the big wheels
        arc = lathe([(0.86, 0.28), (0.9, 0.28), (0.9, -0.28), (0.86, -0.28)], 16, arc=(-80, 80))
        body.append(on_x(arc).rotated("x", -90).moved((sx * 0.92, 0.82, -0.9)))
        body.append(rbox((0.56, 0.05, 0.9), (sx * 0.92, 1.62, -0.9), r=0.02))
    trim = [rbox((0.7, 0.5, 0.05), (0, 1.15, 1.92), r=0.02),                    # grille
            rbox((0.6, 0.35, 1.7), (0, 0.7, 0.6), r=0.06),                      # engine block under the bonnet
            rbox((0.35, 0.3, 0.6), (0, 0.62, -0.65), r=0.05),                   # gearbox
            on_x(cylinder(0.07, 1.6, 12)).moved((0, 0.6, 1.25)),               # front axle
            rbox((0.5, 0.08, 0.45), (0, 1.55, -0.95), r=0.03),                  # seat
            rbox((0.5, 0.45, 0.08), (0, 1.8, -1.2), r=0.03),                    # seat back
            tube_between((0, 1.2, -0.2), (0, 1.85, -0.5), 0.025, seg=6),        # steering column
            rbox((0.3, 0.25, 0.35), (0, 0.55, -1.45), r=0.04)]                  # three-point hitch
    trim += [g_ for g_ in [on_z(lathe([(0.0, 0.02), (0.2, 0.02), (0.2, -0.02), (0.0, -0.02)], 20)).rotated("x", -30).moved((0, 1.9, -0.55))]]
    for sx in (-1, 1):  # cab posts and the exhaust
        for z in (-0.25, -1.25):
            trim.append(tube_between((sx * 0.62, 1.12, z), (sx * 0.6, 2.55, z), 0.035, seg=8))
    roof = [rbox((1.4, 0.08, 1.3), (0, 2.6, -0.75), r=0.04, uv=0.5)]
    stack = merge(tube_between((0.3, 1.5, 1.5), (0.3, 2.5, 1.5), 0.05, seg=10),
                  cylinder(0.06, 0.12, 10, caps=False).moved((0.3, 2.45, 1.5)))
    lamps = merge(*[on_z(cylinder(0.07, 0.05, 14)).moved((sx * 0.3, 1.45, 1.93)) for sx in (-1, 1)])
    screen = quad((0, 1.9, -0.25), (0.58, 0, 0), (0, 0.6, 0))
    g.part("Body", merge(*body, *roof), paint, parent=root)
    g.part("Trim", merge(*trim), dark, parent=root)
    g.part("Exhaust", stack, steel, parent=root)
    g.part("Lamps", lamps, lamp, parent=root)
    g.part("Windscreen", screen, glass, parent=root)
    wheel_pair(g, root, "Rear", 0.85, 0.45, 0.92, 0.85, -0.9, rubber, steel, chevron=True, lugs=22)
    wheel_pair(g, root, "Front", 0.45, 0.25, 0.75, 0.45, 1.25, rubber, steel, chevron=True, lugs=16)
    return g


# ---- the tow truck --------------------------------------------------------------------------------

def tow_truck(g):
    """The recovery truck of level 3: a cab, a deck with a boom and a lifting fork behind, beacons."""
    box, rbox, on_x, on_z = _h()
    paint = g.material("TowPaint", TOW_YELLOW, 0.3, 0.45, tex="paint")
    dark = g.material("Trim", DARK, 0.2, 0.6, tex="metal")
    steel = g.material("Steel", STEEL, 1.0, 0.35, tex="metal")
    rubber = g.material("Tyre", (1, 1, 1, 1), 0.0, 0.9, tex="tyre", normal="tyre_normal")
    glass = g.material("Glass", (0.35, 0.45, 0.5, 0.4), 0.0, 0.05, tex="glass", alpha="BLEND", double=True)
    beacon = g.material("Beacon", (1.0, 0.45, 0.02, 1), 0.0, 0.3, emissive=(1.0, 0.4, 0.0))
    lamp = g.material("Headlight", (1, 0.95, 0.8, 1), 0.0, 0.2, emissive=(1.0, 0.92, 0.7))
    root = g.node("TowTruck")
    cab = [rbox((2.3, 1.1, 1.9), (0, 1.55, 2.55), r=0.1, uv=0.5),              # lower cab
           rbox((2.2, 0.9, 1.5), (0, 2.5, 2.35), r=0.12, uv=0.5),              # upper cab
           rbox((2.3, 0.6, 1.2), (0, 1.3, 3.75), r=0.1, uv=0.5)]               # bonnet
    deck = [rbox((2.3, 0.25, 4.2), (0, 1.25, -0.9), r=0.04, uv=0.5)]
    for sx in (-1, 1):
        deck += [rbox((0.25, 0.9, 2.6), (sx * 1.02, 1.8, -0.2), r=0.04, uv=0.5)]    # tool lockers
    boom = [rbox((0.35, 0.35, 3.2), (0, 2.6, -1.6), r=0.04).rotated("x", 0),
            rbox((0.6, 1.2, 0.6), (0, 1.9, -0.2), r=0.06)]                           # boom and its tower
    boom_parts = merge(*boom).rotated("x", -12).moved((0, 0.55, -0.4))
    trim = [rbox((2.5, 0.35, 0.25), (0, 0.85, 4.4), r=0.05),                        # bumper
            rbox((1.3, 0.45, 0.05), (0, 1.35, 4.36), r=0.02),                       # grille
            rbox((0.22, 0.24, 7.4), (-0.5, 0.85, 0.6), r=0.02), rbox((0.22, 0.24, 7.4), (0.5, 0.85, 0.6), r=0.02),
            rbox((0.3, 0.2, 1.4), (0, 0.7, -3.4), r=0.03),                          # wheel-lift arm
            rbox((1.8, 0.14, 0.2), (0, 0.62, -4.1), r=0.03)]                        # its fork
    for sx in (-1, 1):
        trim.append(rbox((0.05, 0.4, 0.2), (sx * 1.3, 2.55, 3.3), r=0.02))           # mirrors
    hook = merge(tube_between((0, 3.05, -3.55), (0, 1.6, -3.6), 0.012, seg=5),
                 lathe([(0.06 + 0.015 * np.cos(t), 0.015 * np.sin(t)) for t in np.linspace(0, 2 * np.pi, 9)], 12)
                 .rotated("z", 90).moved((0, 1.52, -3.6)))
    g.part("Cab", merge(*cab, *deck), paint, parent=root)
    g.part("Boom", boom_parts, paint, parent=root)
    g.part("Trim", merge(*trim), dark, parent=root)
    g.part("Cable", hook, steel, parent=root)
    g.part("Windscreen", quad((0, 2.55, 3.11), (1.0, 0, 0), (0, 0.38, -0.08)), glass, parent=root)
    g.part("Beacons", merge(*[cylinder(0.09, 0.14, 12).moved((sx * 0.7, 3.03, 2.3)) for sx in (-1, 1)]), beacon,
           parent=root)
    g.part("Lamps", merge(*[on_z(cylinder(0.12, 0.05, 16)).moved((sx * 0.85, 1.35, 4.36)) for sx in (-1, 1)]), lamp,
           parent=root)
    for k, z in enumerate((3.2, -1.5, -2.7)):
        wheel_pair(g, root, "Wheel%d" % k, 0.55, 0.38, 1.05, 0.55, z, rubber, steel)
    return g


# ---- fences, signs, the menu's sign ------------------------------------------------------------------

def wood_mat(g):
    return g.material("Wood", WOOD_GREY, 0.0, 0.9, tex="wood")


def fence(g):
    """A split-rail section 3 m long (posts at x = -1.5 and 1.5), for yards and verges."""
    wood = wood_mat(g)
    root = g.node("Fence")
    posts = [tube_between((sx * 1.5, -0.3, 0), (sx * 1.5, 1.25, 0), 0.075, 0.065, seg=7) for sx in (-1, 1)]
    rails = []
    for k, y in enumerate((0.45, 0.95)):
        r = tube_between((-1.62, y, 0.07), (1.62, y + 0.03 * (k - 0.5), 0.07), 0.055, 0.05, seg=6)
        r.uv = r.uv[:, ::-1] * np.array([1.0, 0.5])
        rails.append(r)
    g.part("Posts", merge(*posts), wood, parent=root)
    g.part("Rails", merge(*rails), wood, parent=root)
    return g


def board(size, rim=0.025):
    """A sign's plate facing -Z with a folded rim, centred on its origin."""
    _, rbox, _, _ = _h()
    w, h, t = size
    plate = rbox((w, h, t), (0, 0, 0), r=0.015)
    frame = [rbox((w + 0.02, rim, t + 0.02), (0, sy * (h / 2), 0), r=0.008) for sy in (-1, 1)]
    frame += [rbox((rim, h + 0.02, t + 0.02), (sx * (w / 2), 0, 0), r=0.008) for sx in (-1, 1)]
    return plate, merge(*frame)


def chevron(half_width=0.62, tip=0.3, sweep=0.8, band=0.26, thick=0.08):
    """A chevron pointing +Z, `thick` through along Y: arms `half_width` out to each side that sweep
    back `sweep` m per metre out, `band` m deep (front to back) everywhere. Its rim is darker (vertex
    colours), so the yellow face reads against a yellow sky or sign."""
    back = tip - half_width * sweep
    outline = [(0.0, tip), (half_width, back), (half_width, back - band), (0.0, tip - band),
               (-half_width, back - band), (-half_width, back)]
    n = len(outline)
    area = sum(outline[i][0] * outline[(i + 1) % n][1] - outline[(i + 1) % n][0] * outline[i][1] for i in range(n))
    turn = 1.0 if area > 0 else -1.0  # outward normal of an edge (dx, dz) is turn * (dz, -dx)
    v, nr, uv, f, col = [], [], [], [], []
    for y, ny in ((thick / 2, 1.0), (-thick / 2, -1.0)):
        base = len(v)
        for x, z in outline:
            v.append((x, y, z)); nr.append((0, ny, 0)); uv.append((x + 0.5, z + 0.5)); col.append((1, 1, 1, 1))
        # Two convex halves, each fanned from the tip.
        f += [(base, base + 1, base + 2), (base, base + 2, base + 3), (base, base + 3, base + 4), (base, base + 4, base + 5)]
    rim = (0.3, 0.3, 0.3, 1)
    for i in range(n):
        (x0, z0), (x1, z1) = outline[i], outline[(i + 1) % n]
        dx, dz = x1 - x0, z1 - z0
        ln = math.hypot(dx, dz)
        out = (turn * dz / ln, 0.0, -turn * dx / ln)
        base = len(v)
        for x, z, y in ((x0, z0, thick / 2), (x1, z1, thick / 2), (x1, z1, -thick / 2), (x0, z0, -thick / 2)):
            v.append((x, y, z)); nr.append(out); uv.append((x + z, y)); col.append(rim)
        f += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return Shape(v, nr, uv, f, col)


def signs(g):
    """The route sign's parts round the sign objects' origins: "Post" (1.8 m, centre at 0.9 m),
    "Board" (1.0 x 0.7, its face at z = -0.03), the cooling spring's blue "BoardBlue" (0.8 x 1.4
    turned edge-on to the road, as the level places it) and the "Chevron" its markers are, pointing
    the way (+Z), its tip raised 30 degrees towards a camera that follows from behind and above."""
    _, rbox, _, _ = _h()
    yellow = g.material("SignPaint", SIGN_YELLOW, 0.1, 0.5, tex="paint")
    blue = g.material("SpringPaint", (0.03, 0.18, 0.6, 1), 0.1, 0.5, tex="paint")
    grey = g.material("SignPost", POST_GREY, 0.8, 0.45, tex="metal")
    post = merge(tube_between((0, -0.95, 0), (0, 0.9, 0), 0.055, seg=10),
                 cylinder(0.065, 0.04, 10).moved((0, 0.9, 0)),
                 *[rbox((0.18, 0.05, 0.08), (0, y, 0.05), r=0.01) for y in (0.85, 0.6)])  # cap and clamps
    plate, frame = board((1.0, 0.7, 0.04))
    g.part("Post", post, grey)
    g.part("Board", merge(plate, frame), yellow)
    plate, frame = board((1.4, 0.8, 0.08))
    g.part("BoardBlue", merge(plate, frame).rotated("y", 90), blue)
    g.part("PostTall", tube_between((0, -1.55, 0), (0, 1.5, 0), 0.06, seg=10), grey)
    # Lit a little from within, so a marker still reads in rain and fog.
    marker = g.material("MarkerPaint", SIGN_YELLOW, 0.0, 0.45, tex="paint", emissive=(0.3, 0.2, 0.0))
    g.part("Chevron", chevron().rotated("x", -30), marker)
    return g


def menu_sign(g):
    """The menu's sign on its gallows: posts "PostL"/"PostR" (2.5 m, centres at 1.25 m), "Bar"
    round its centre, and "Plank" hanging 0.45 m below its hinge, with the rings it swings on."""
    _, rbox, _, _ = _h()
    wood = wood_mat(g)
    dark = g.material("Trim", DARK, 0.6, 0.5, tex="metal")
    face = g.material("MenuBoard", (0.55, 0.35, 0.16, 1), 0.0, 0.8, tex="planks")
    post = merge(rbox((0.16, 2.5, 0.16), (0, 0, 0), r=0.04, uv=1.0),
                 rbox((0.22, 0.1, 0.22), (0, 1.25, 0), r=0.03))
    bar = merge(rbox((2.5, 0.12, 0.15), (0, 0, 0), r=0.03, uv=1.0),
                *[tube_between((sx * 1.1, -0.55, 0), (sx * 0.7, 0.0, 0), 0.04, seg=6) for sx in (-1, 1)])  # braces
    plank = rbox((1.8, 0.8, 0.08), (0, 0, 0), r=0.03, uv=0.6)
    plank.uv = np.stack([(plank.v[:, 0] + 0.9) / 1.8 * 0.5, (plank.v[:, 1] + 0.4) / 0.8], axis=1)
    rings = []
    for sx in (-0.7, 0.7):
        rings.append(lathe([(0.05 + 0.012 * np.cos(t), 0.012 * np.sin(t)) for t in np.linspace(0, 2 * np.pi, 7)], 10)
                     .rotated("z", 90).moved((sx, 0.45, 0)))
        rings.append(tube_between((sx, 0.4, 0), (sx, 0.5, 0), 0.012, seg=5))
    g.part("PostL", post, wood)
    g.part("PostR", post, wood)
    g.part("Bar", bar, wood)
    g.part("Plank", plank, face)
    g.part("Rings", merge(*rings), dark)
    return g


# ---- buildings and the culvert ---------------------------------------------------------------------

def gable(width, depth, eave, ridge, over=0.3):
    """A two-sided pitched roof along Z (ridge at x = 0)."""
    sheets = []
    for sx in (-1, 1):
        a = np.array([sx * (width / 2 + over), eave - over * (ridge - eave) / (width / 2), 0.0])
        b = np.array([0.0, ridge, 0.0])
        centre = (a + b) / 2
        right = (a - b) / 2
        sheets.append(quad(centre, right, (0, 0, depth / 2 + over)))
    s = merge(*sheets)
    s.uv = np.stack([s.v[:, 2] * 0.5, np.linalg.norm(s.v[:, :2] - np.array([0, ridge]), axis=1) * 0.5], axis=1)
    return s


def walls(width, depth, height, door=None, uv=0.5):
    """Four boarded walls (both faces) round the origin; `door`: (width, height) cut in the +Z wall."""
    parts = []
    for sz in (-1, 1):
        if door and sz > 0:
            dw, dh = door
            side = (width - dw) / 2
            for sx in (-1, 1):
                parts.append(quad((sx * (dw / 2 + side / 2), height / 2, sz * depth / 2), (side / 2, 0, 0), (0, height / 2, 0)))
            parts.append(quad((0, (height + dh) / 2, sz * depth / 2), (dw / 2, 0, 0), (0, (height - dh) / 2, 0)))
        else:
            parts.append(quad((0, height / 2, sz * depth / 2), (width / 2, 0, 0), (0, height / 2, 0)))
    for sx in (-1, 1):
        parts.append(quad((sx * width / 2, height / 2, 0), (0, 0, depth / 2), (0, height / 2, 0)))
    s = merge(*parts)
    s.uv = np.stack([(s.v[:, 0] + s.v[:, 2]) * uv, -s.v[:, 1] * uv], axis=1)
    return s


def gables(width, depth, eave, ridge):
    out = []
    for sz in (-1, 1):
        v = np.array([(-width / 2, eave, sz * depth / 2), (width / 2, eave, sz * depth / 2), (0, ridge, sz * depth / 2)])
        n = np.tile((0, 0, sz), (3, 1)).astype(float)
        front = Shape(v, n, v[:, [0, 1]] * 0.5, [(0, 1, 2)])
        back = Shape(v, -n, v[:, [0, 1]] * 0.5, [(0, 2, 1)])
        out += [front, back]
    return merge(*out)


def sawmill(g):
    """The sawmill yard's open shed (12 x 8 m, open to +Z), the saw bench in it and the office hut."""
    _, rbox, on_x, _ = _h()
    wood = g.material("ShedBoards", SHED_RED, 0.0, 0.85, tex="boards")
    roof = g.material("Roofing", (0.4, 0.4, 0.42, 1), 0.7, 0.5, tex="corrugated")
    dark = g.material("Trim", DARK, 0.6, 0.5, tex="metal")
    steel = g.material("Steel", STEEL, 1.0, 0.35, tex="metal")
    beams = g.material("Wood", WOOD_GREY, 0.0, 0.9, tex="wood")
    root = g.node("Sawmill")
    back = quad((0, 2.5, -4), (6, 0, 0), (0, 2.5, 0))
    ends = [quad((sx * 6, 2.5, -1.5), (0, 0, 2.5), (0, 2.5, 0)) for sx in (-1, 1)]
    shell = merge(back, *ends, gables(12, 8, 5, 6.8).moved((0, 0, 0)))
    shell.uv = np.stack([(shell.v[:, 0] + shell.v[:, 2]) * 0.5, -shell.v[:, 1] * 0.5], axis=1)
    posts = [rbox((0.22, 5.0, 0.22), (x, 2.5, 3.9), r=0.03, uv=1.0) for x in (-6, -2, 2, 6)]
    posts += [rbox((12.2, 0.25, 0.22), (0, 4.9, 3.9), r=0.03, uv=1.0)]
    bench = [rbox((1.2, 0.9, 6.0), (0, 0.45, 0), r=0.05), rbox((1.4, 0.1, 6.2), (0, 0.95, 0), r=0.02)]
    blade = on_x(cylinder(0.6, 0.02, 32)).moved((0, 1.2, 0.5))
    hut_w = walls(3, 3, 2.6, door=(0.9, 2.0)).moved((8.5, 0, -2))
    hut_r = gable(3, 3, 2.6, 3.4, over=0.2).moved((8.5, 0, -2))
    g.part("Shed", merge(shell, hut_w), wood, parent=root)
    g.part("Roof", merge(gable(12, 8, 5, 6.8), hut_r), roof, parent=root)
    g.part("Beams", merge(*posts), beams, parent=root)
    g.part("SawBench", merge(*bench), dark, parent=root)
    g.part("Blade", blade, steel, parent=root)
    return g


def depot(g):
    """The depot at the end of level 3: a garage (10 x 8 m) with two doors towards +Z and a
    canopy over them."""
    _, rbox, _, _ = _h()
    wall = g.material("DepotWalls", DEPOT_BLUE, 0.2, 0.6, tex="boards")
    roof = g.material("Roofing", (0.4, 0.4, 0.42, 1), 0.7, 0.5, tex="corrugated")
    door = g.material("DepotDoors", (0.45, 0.45, 0.43, 1), 0.8, 0.45, tex="corrugated")
    base = g.material("Concrete", CONCRETE, 0.0, 0.95, tex="concrete")
    lamp = g.material("Headlight", (1, 0.95, 0.8, 1), 0.0, 0.2, emissive=(1.0, 0.92, 0.7))
    root = g.node("Depot")
    shell = walls(10, 8, 4.5, door=(8.4, 3.6))
    g.part("Walls", merge(shell, gables(10, 8, 4.5, 5.8)), wall, parent=root)
    g.part("Roof", gable(10, 8, 4.5, 5.8, over=0.4), roof, parent=root)
    doors = [quad((sx * 2.1, 1.8, 3.95), (2.0, 0, 0), (0, 1.8, 0)) for sx in (-1, 1)]
    ds = merge(*doors)
    ds.uv = np.stack([ds.v[:, 0] * 0.5, -ds.v[:, 1] * 0.5], axis=1)
    g.part("Doors", ds, door, parent=root)
    # The apron is a deep slab, so on a slope its downhill edge reaches into the ground.
    g.part("Apron", rbox((11, 2.0, 12), (0, -0.85, 2), r=0.05, uv=0.25), base, parent=root)
    g.part("Lamps", merge(*[rbox((0.4, 0.1, 0.25), (x, 3.9, 4.1), r=0.03) for x in (-2.1, 2.1)]), lamp, parent=root)
    return g


def culvert(g):
    """A concrete pipe 1 m across under a track 9 m wide, with its headwalls: it lies along Z."""
    _, rbox, _, on_z = _h()
    base = g.material("Concrete", CONCRETE, 0.0, 0.95, tex="concrete")
    root = g.node("Culvert")
    pipe = on_z(lathe([(0.5, 5.0), (0.6, 5.0), (0.6, -5.0), (0.5, -5.0), (0.5, 5.0)], 20, uv_around=2.0, smooth_deg=30))
    heads = [rbox((3.2, 1.6, 0.3), (0, 0.3, sz * 5.0), r=0.04, uv=0.5) for sz in (-1, 1)]
    wings = [rbox((0.3, 1.2, 1.6), (sx * 1.6, 0.1, sz * 5.6), r=0.04, uv=0.5).rotated("y", sx * sz * 20)
             for sx in (-1, 1) for sz in (-1, 1)]
    g.part("Pipe", pipe.moved((0, 0.0, 0)), base, parent=root)
    g.part("Headwalls", merge(*heads, *wings), base, parent=root)
    return g


# ---- the broken tree: chips and the stump ----------------------------------------------------------

def chips(g):
    """Splinters and bark flakes of a broken trunk ("Chip1" to "Chip3", each round its own centre,
    about 10 to 25 cm), and the "Stump" it leaves: a jagged break 0.5 m up."""
    box, rbox, _, _ = _h()
    bark = g.material("StumpBark", (1, 1, 1, 1), 0.0, 0.9, tex="bark_spruce")
    wood = g.material("Splinter", (0.75, 0.6, 0.4, 1), 0.0, 0.85, tex="wood")
    rng = np.random.default_rng(31)
    for k in range(3):
        n = value_noise3(300 + k, 3.0)
        size = np.array([0.05, 0.03, 0.2 - 0.04 * k])
        s = blob(size, lambda p: 1 + 0.35 * n(p), subdiv=1, uv_scale=3.0)
        s = s.rotated("x", rng.uniform(-30, 30)).rotated("y", rng.uniform(0, 180))
        g.part("Chip%d" % (k + 1), s, wood)
    # The stump: the trunk's foot with a ragged top of splinters standing up round the break.
    r = 0.3
    stem = lathe([(0.0, 0.45), (r * 0.95, 0.45), (r, 0.4), (r * 1.05, 0.05), (r * 1.25, -0.1)], 14, uv_around=2.0)
    top = []
    for k in range(9):
        a = 2 * np.pi * k / 9 + rng.uniform(-0.2, 0.2)
        d = np.array([np.sin(a), 0, np.cos(a)])
        base = d * r * rng.uniform(0.35, 0.8) + (0, 0.45, 0)
        tip = base + (0, rng.uniform(0.12, 0.35), 0) + d * rng.uniform(-0.05, 0.05)
        top.append(tube_between(base, tip, 0.07, 0.008, seg=4))
    g.part("Stump", stem, bark)
    g.part("StumpBreak", merge(*top), wood)
    return g


# ---- the crow ---------------------------------------------------------------------------------------

def crow(g):
    """The menu's crow, part by part round the crow's objects: "Body" (centre 0.14 m up), "Head"
    (0.25 up, 0.13 ahead), "Beak", "Tail", "LegL"/"LegR" (centres 3 cm up) as the prefab places them,
    and the folded "Wings" round the body's centre."""
    _, rbox, _, _ = _h()
    feathers = g.material("Feathers", FEATHER, 0.0, 0.45, tex="feathers")
    beak = g.material("Beak", (0.02, 0.02, 0.02, 1), 0.0, 0.35)
    eye = g.material("Eye", (0.01, 0.01, 0.01, 1), 0.0, 0.1)
    body = blob((0.08, 0.07, 0.13), lambda p: 1 - 0.15 * max(0.0, -p[2]) * (1 - abs(p[1])), subdiv=2, uv_scale=6.0)
    body.v[:, 2] += 0.01
    head = blob((0.052, 0.05, 0.056), lambda p: 1.0, subdiv=2, uv_scale=8.0)
    bk = merge(lathe([(0.0, 0.05), (0.008, 0.035), (0.018, 0.0), (0.0, 0.0)], 8, smooth_deg=60).rotated("x", 90))
    bk.v[:, 1] *= 0.8
    tail = merge(*[rbox((0.03, 0.008, 0.13), (x, 0, 0), r=0.0).rotated("y", x * 160) for x in (-0.03, 0, 0.03)])
    wings = []
    for sx in (-1, 1):
        w = blob((0.025, 0.055, 0.12), lambda p: 1.0, subdiv=1, uv_scale=6.0).rotated("x", 12)
        wings.append(w.moved((sx * 0.07, 0.01, -0.03)))
    leg = merge(tube_between((0, 0.03, 0), (0, -0.03, 0.005), 0.006, seg=5),
                *[tube_between((0, -0.03, 0), (dx, -0.032, 0.03), 0.004, seg=4) for dx in (-0.015, 0, 0.015)],
                tube_between((0, -0.03, 0), (0, -0.032, -0.02), 0.004, seg=4))
    eyes = merge(*[blob((0.008, 0.008, 0.008), lambda p: 1.0, subdiv=1).moved((sx * 0.04, 0.012, 0.03)) for sx in (-1, 1)])
    g.part("Body", body, feathers)
    g.part("Wings", merge(*wings), feathers)
    g.part("Head", head, feathers)
    g.part("Eyes", eyes.moved((0, 0, 0)), eye)
    g.part("Beak", bk.moved((0, 0, -0.02)), beak)
    g.part("Tail", tail, feathers)
    g.part("LegL", leg, beak)
    g.part("LegR", leg, beak)
    return g


MODELS = [("Tractor", tractor), ("TowTruck", tow_truck), ("Fence", fence), ("Sign", signs), ("MenuSign", menu_sign),
          ("Sawmill", sawmill), ("Depot", depot), ("Culvert", culvert), ("Chips", chips), ("Crow", crow)]
