#!/usr/bin/env python3
"""Writes the game's models (data/models/*.glb) and their textures (data/textures/models/*.png).

    python3 tools/gen-models/gen_models.py     (from the repository root; needs numpy)

Every part is authored in the engine's frame, in metres, in the space of the prefab object that
draws it: node "CabBox" of Truck.glb is drawn by the truck's Cab/CabBox object, so its mesh is
placed round that object's origin. The prefabs name the nodes ("models/Truck#CabBox") and keep
their objects, names and poses; tools/gen-level writes them. The output is the same on every run.
"""
import os
import sys
from pathlib import Path

try:
    import numpy as np
except ModuleNotFoundError:  # a Python of its own on the path (pyenv) without numpy: use Debian's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

sys.path.insert(0, str(Path(__file__).resolve().parent))
import textures as T  # noqa: E402
from gltf import Gltf  # noqa: E402
import impostor  # noqa: E402
import props  # noqa: E402
from shapes import (Shape, blob, cylinder, lathe, merge, quad, rounded_box, tube_between,  # noqa: E402
                    value_noise3)

ROOT = Path(__file__).resolve().parents[2]
MODELS = ROOT / "data/models"
TEX = ROOT / "data/textures/models"

# Linear colours (glTF's base colour factors are linear).
RED = (0.5, 0.035, 0.02, 1)
DARK = (0.025, 0.025, 0.028, 1)
STEEL = (0.55, 0.55, 0.56, 1)
GREY = (0.2, 0.2, 0.21, 1)


def box(size, center=(0, 0, 0), uv_scale=1.0):
    """A plain box (hard edges), 12 triangles."""
    h = np.asarray(size, dtype=np.float64) / 2
    c = np.asarray(center, dtype=np.float64)
    vs, ns, fs = [], [], []
    for axis in range(3):
        for sign in (-1, 1):
            u, w = [a for a in range(3) if a != axis]
            base = len(vs)
            for du, dw in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = np.zeros(3)
                p[axis], p[u], p[w] = sign * h[axis], du * h[u], dw * h[w]
                vs.append(c + p)
                nn = np.zeros(3)
                nn[axis] = sign
                ns.append(nn)
            fs += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    v, n = np.array(vs), np.array(ns)
    from shapes import box_uv
    return Shape(v, n, box_uv(v, n, uv_scale), fs)


def rbox(size, center, r=0.04, seg=None, uv=1.0):
    """A box with rounded edges; small radii get one step round the edge, the smallest none."""
    if r <= 0.012:
        return box(size, center, uv)
    return rounded_box(size, r, seg or (1 if r <= 0.03 else 2), uv).moved(center)


def panel(center, right, up, uv_scale=1.0):
    """A one-sided wall facing along cross(up, right) (an inside lining)."""
    q = quad(center, right, up, double=False)
    q.uv = q.uv * uv_scale
    return q


def on_x(s):
    """A shape built round Y, turned to lie along X."""
    return s.rotated("z", 90)


def over_wheel(arc):
    """A lathe arc (centred on +Z round Y) turned to arch over a wheel turning round X."""
    return on_x(arc).rotated("x", -90)


def on_z(s):
    return s.rotated("x", 90)


# ---- the truck ---------------------------------------------------------------------------------

WHEEL_R = 0.55
WHEELS = {"FL": (-1.15, 2.6), "FR": (1.15, 2.6), "ML": (-1.15, -1.0), "MR": (1.15, -1.0), "RL": (-1.15, -2.5),
          "RR": (1.15, -2.5)}
WHEEL_Y = -0.6
CAB = np.array([0, 1.0, 2.2])  # the Cab object, in the truck's space


def tyre():
    """A treaded tyre round X: a closed section of rubber, lugs across the tread."""
    w = 0.21
    prof = [(0.3, w), (0.42, w), (0.49, w - 0.01), (0.53, w - 0.035), (WHEEL_R - 0.01, w - 0.07),
            (WHEEL_R - 0.01, -(w - 0.07)), (0.53, -(w - 0.035)), (0.49, -(w - 0.01)), (0.42, -w), (0.3, -w),
            (0.3, w)]
    body = on_x(lathe(prof, 48, uv_around=4.0, smooth_deg=35))
    lugs = []
    for k in range(24):
        for side in (-1, 1):
            lug = box((0.12, 0.022, 0.085), (0, 0, 0), uv_scale=4.0).rotated("y", side * 18)
            lug = lug.moved((side * 0.075, WHEEL_R, 0)).rotated("x", k * 15 + (7.5 if side > 0 else 0))
            lugs.append(lug)
    return merge(body, *lugs)


def rim(outward):
    """Rim, dish and hub with nuts, the face towards `outward` (+1 right side, -1 left)."""
    prof = [(r, y - 0.06) for r, y in [(0.0, 0.1), (0.07, 0.1), (0.09, 0.075), (0.12, 0.06), (0.22, 0.04),
                                       (0.27, 0.07), (0.3, 0.12), (0.31, 0.12), (0.31, 0.1), (0.3, -0.3)]]
    disc = lathe(prof, 32, smooth_deg=30)
    nuts = [cylinder(0.018, 0.03, 6).moved((0.11 * np.sin(a), 0.015, 0.11 * np.cos(a)))
            for a in np.radians(np.arange(8) * 45)]
    s = on_x(merge(disc, *nuts))  # the lathe's +Y (the face) turns to -X: the left side
    return s if outward < 0 else s.mirrored_x()


def cab_parts():
    """The cab in its own space (Cab object at the origin)."""
    lower = rbox((2.4, 0.9, 1.8), (0, -0.5, 0), r=0.1, uv=0.5)
    a_pillars = [rbox((0.1, 1.0, 0.1), (s * 1.13, 0.42, 0.84), r=0.03) for s in (-1, 1)]
    rear_quarters = [rbox((0.1, 1.0, 0.5), (s * 1.13, 0.42, -0.65), r=0.03) for s in (-1, 1)]
    rear_wall = rbox((2.3, 1.0, 0.08), (0, 0.42, -0.86), r=0.03)
    header = rbox((2.3, 0.12, 0.1), (0, 0.86, 0.84), r=0.03)
    side_headers = [rbox((0.1, 0.12, 1.3), (s * 1.13, 0.86, 0.2), r=0.03) for s in (-1, 1)]
    door_panels = [rbox((0.03, 0.7, 0.95), (s * 1.205, -0.48, 0.25), r=0.015) for s in (-1, 1)]
    body = merge(lower, *a_pillars, *rear_quarters, rear_wall, header, *side_headers, *door_panels)
    roof = merge(rbox((2.38, 0.1, 1.86), (0, -0.04, 0.05), r=0.05, uv=0.5),
                 rbox((1.2, 0.08, 0.25), (0, 0.04, 0.7), r=0.03))  # roof cap and the air deflector's foot
    glass_front = quad((0, 0, 0), (1.08, 0, 0), (0, 0.43, 0))
    glass_side = quad((0, 0, 0), (0, 0, 0.58), (0, 0.43, 0))
    lamp = on_z(merge(cylinder(0.13, 0.05, 20), cylinder(0.09, 0.07, 16).moved((0, 0.01, 0))))
    trim = []
    for s in (-1, 1):
        trim += [tube_between((s * 1.18, 0.2, 0.84), (s * 1.42, 0.35, 0.86), 0.018, seg=6),
                 tube_between((s * 1.18, 0.7, 0.84), (s * 1.42, 0.62, 0.86), 0.018, seg=6),
                 rbox((0.05, 0.42, 0.2), (s * 1.45, 0.48, 0.86), r=0.02),              # mirror head
                 rbox((0.55, 0.05, 0.28), (s * 1.18, -1.05, -0.62), r=0.015),          # step
                 rbox((0.03, 0.03, 0.16), (s * 1.23, -0.3, -0.1), r=0.01),             # door handle
                 on_z(cylinder(0.16, 0.03, 20)).moved((s * 0.85, -0.6, 0.9))]          # lamp bezel
        # Front fender flare over the wheel under the cab's edge.
        flare = lathe([(0.66, 0.24), (0.7, 0.24), (0.7, -0.24), (0.66, -0.24)], 14, arc=(-70, 70))
        trim.append(over_wheel(flare).moved((s * 1.15, -1.6, 0.4)))
    grille = [rbox((0.95, 0.55, 0.05), (0, -0.5, 0.9), r=0.02)]
    grille += [rbox((0.9, 0.04, 0.05), (0, -0.7 + k * 0.1, 0.93), r=0.015) for k in range(5)]
    trim += grille
    # Inside: dashboard, seats, floor and linings where the outer shell turns its back.
    inside = [rbox((2.2, 0.36, 0.42), (0, -0.14, 0.64), r=0.06, uv=2.0),
              rbox((0.3, 0.3, 0.25), (0, -0.5, 0.45), r=0.04)]
    for x in (-0.5, 0.5):
        inside += [rbox((0.52, 0.13, 0.5), (x, -0.56, -0.32), r=0.05, uv=2.0),
                   rbox((0.5, 0.72, 0.12), (x, -0.12, -0.6), r=0.05, uv=2.0).rotated("x", 0),
                   rbox((0.3, 0.18, 0.1), (x, 0.34, -0.62), r=0.04, uv=2.0)]              # head rest
    inside += [panel((0, -0.9, 0), (1.15, 0, 0), (0, 0, 0.88)),                       # floor, facing up
               panel((0, 0.9, 0), (-1.15, 0, 0), (0, 0, 0.88)),                       # roof lining, down
               panel((0, 0.0, -0.81), (-1.12, 0, 0), (0, 0.9, 0)),                     # back wall
               panel((-1.07, -0.5, 0), (0, 0, -0.88), (0, 0.43, 0)),                  # left door lining
               panel((1.07, -0.5, 0), (0, 0, 0.88), (0, 0.43, 0))]                    # right door lining
    steering = merge(lathe([(0.2 + 0.022 * np.cos(t), 0.022 * np.sin(t)) for t in np.linspace(np.pi / 2, np.pi / 2 + 2 * np.pi, 13)], 32, smooth_deg=60),
                     cylinder(0.05, 0.06, 12),
                     *[tube_between((0, 0, 0), (0.19 * np.sin(a), 0, 0.19 * np.cos(a)), 0.015, seg=6)
                       for a in np.radians([90, 210, 330])],
                     tube_between((0, -0.03, 0), (0, -0.5, 0), 0.03, seg=8))
    knob = merge(lathe([(0.0, 0.04), (0.03, 0.03), (0.04, 0.0), (0.03, -0.03), (0.012, -0.04), (0.012, -0.32), (0.0, -0.32)], 12, smooth_deg=50))
    crank = merge(cylinder(0.03, 0.08, 10), tube_between((0, 0.04, 0), (0.12, 0.04, 0), 0.012, seg=6),
                  cylinder(0.018, 0.09, 8).moved((0.12, 0.08, 0)))
    return body, roof, glass_front, glass_side, lamp, merge(*trim), merge(*inside), steering, knob, crank


def chassis_parts():
    """Frame, running gear and bed in the truck's space (Chassis at the origin)."""
    frame = [rbox((0.1, 0.26, 6.7), (s * 0.45, 0.05, -0.05), r=0.02, uv=1.0) for s in (-1, 1)]
    frame += [rbox((0.8, 0.14, 0.08), (0, 0.05, z), r=0.02) for z in (3.2, 1.8, 0.4, -1.7, -3.3)]
    for _, (x, z) in WHEELS.items():
        if x > 0:
            continue
        y = WHEEL_Y
        frame.append(on_x(cylinder(0.065, 1.95, 12)).moved((0, y, z)))                   # axle
        frame.append(on_x(lathe([(0.0, 0.16), (0.12, 0.12), (0.17, 0.0), (0.12, -0.12), (0.0, -0.16)], 14)).moved((0, y, z)))
        for s in (-1, 1):
            for k, ln in enumerate((1.2, 1.0, 0.8)):                                   # leaf springs
                frame.append(rbox((0.09, 0.03, ln), (s * 0.6, y + 0.1 + k * 0.035, z), r=0.01))
            frame.append(tube_between((s * 0.6, y + 0.07, z + 0.15), (s * 0.45, -0.08, z + 0.3), 0.03, seg=8))  # shock
        if z < 0:  # mudguards over the rear pair
            for s in (-1, 1):
                guard = lathe([(0.64, 0.23), (0.67, 0.23), (0.67, -0.23), (0.64, -0.23)], 12, arc=(-60, 60))
                frame.append(over_wheel(guard).moved((s * 1.15, y, z)))
    bed = [rbox((2.3, 0.3, 5.0), (0, 0.75, -1.0), r=0.04, uv=0.5)]                       # sill under the floor
    for s in (-1, 1):
        bed.append(rbox((0.07, 0.5, 5.0), (s * 1.115, 1.16, -1.0), r=0.025, uv=0.5))     # side walls
        bed += [rbox((0.09, 0.56, 0.09), (s * 1.115, 1.16, z), r=0.02) for z in (1.45, 0.2, -1.0, -2.2, -3.45)]
        bed.append(rbox((0.05, 0.45, 5.0), (s * 1.12, 0.35, -1.0), r=0.015, uv=0.5))     # skirt
    bed.append(rbox((2.3, 0.5, 0.07), (0, 1.16, -3.47), r=0.025, uv=0.5))                # tailgate
    bed.append(rbox((2.3, 1.0, 0.08), (0, 1.4, 1.47), r=0.03, uv=0.5))                    # headboard
    floor = box((2.16, 0.02, 4.86), (0, 0.0, 0), uv_scale=0.5)
    floor.uv = np.stack([(floor.v[:, 0] + 1.08) / 2.16, -floor.v[:, 2] / 1.2], axis=1)
    bumper = merge(rbox((2.45, 0.32, 0.22), (0, 0, 0), r=0.05),
                   *[on_x(lathe([(0.05, 0.04), (0.05, -0.04)], 10)).moved((s * 0.85, -0.05, 0.14)) for s in (-1, 1)])
    tank = merge(on_z(cylinder(0.22, 0.95, 20, uv_around=2)),
                 *[on_z(cylinder(0.228, 0.04, 20)).moved((0, 0, z)) for z in (-0.3, 0.3)],
                 cylinder(0.05, 0.06, 10).moved((0, 0.23, 0.3)))
    winch = merge(on_x(cylinder(0.11, 0.62, 16)), *[rbox((0.04, 0.3, 0.3), (s * 0.33, 0, 0), r=0.02) for s in (-1, 1)],
                  on_x(cylinder(0.08, 0.25, 12)).moved((0.5, 0.0, -0.05)))
    stack = merge(tube_between((1.05, 0.15, 1.2), (1.05, 2.72, 1.2), 0.075, seg=14),
                  tube_between((1.05, 0.2, 1.2), (0.55, 0.1, 1.3), 0.07, seg=10),
                  cylinder(0.1, 0.7, 14, caps=False).moved((1.05, 1.55, 1.2)))
    tails = merge(*[rbox((0.22, 0.12, 0.04), (s * 0.95, 0.55, -3.52), r=0.02) for s in (-1, 1)])
    return merge(*frame), merge(*bed), floor, bumper, tank, winch, stack, tails


def truck(g):
    paint = g.material("Paint", RED, 0.3, 0.45, tex="paint")
    dark = g.material("Trim", DARK, 0.2, 0.6, tex="metal")
    steel = g.material("Steel", STEEL, 1.0, 0.35, tex="metal")
    glass = g.material("Glass", (0.35, 0.45, 0.5, 0.4), 0.0, 0.05, tex="glass", alpha="BLEND", double=True)
    lamp = g.material("Headlight", (1, 0.95, 0.8, 1), 0.0, 0.2, emissive=(1.0, 0.92, 0.7))
    tail = g.material("TailLight", (0.8, 0.05, 0.03, 1), 0.0, 0.3, emissive=(0.9, 0.05, 0.02))
    cloth = g.material("Seat", GREY, 0.0, 0.9, tex="fabric")
    wood = g.material("Planks", (1, 1, 1, 1), 0.0, 0.85, tex="planks")
    rubber = g.material("Tyre", (1, 1, 1, 1), 0.0, 0.9, tex="tyre", normal="tyre_normal")
    body, roof, gfront, gside, headlamp, trim, inside, steering, knob, crank = cab_parts()
    frame, bed, floor, bumper, tank, winch, stack, tails = chassis_parts()

    def at(name, shape, mat, origin, tangents=False):
        g.part(name, shape.moved(-np.asarray(origin, dtype=np.float64)), mat, tangents=tangents)
    # Cab parts, each round its own object's origin in the cab's space.
    at("CabBox", body, paint, (0, 0, 0))
    at("Roof", roof, paint, (0, 0.0, 0))
    at("Windscreen", gfront.moved((0, 0.37, 0.845)), glass, (0, 0.35, 0.905))
    at("SideWindowL", gside.moved((-1.13, 0.38, 0.2)), glass, (-1.205, 0.35, 0.15))
    at("SideWindowR", gside.moved((1.13, 0.38, 0.2)), glass, (1.205, 0.35, 0.15))
    at("LampL", headlamp.moved((-0.85, -0.6, 0.92)), lamp, (-0.85, -0.6, 0.905))
    at("LampR", headlamp.moved((0.85, -0.6, 0.92)), lamp, (0.85, -0.6, 0.905))
    at("CabTrim", trim, dark, (0, 0, 0))
    at("CabInterior", inside, cloth, (0, 0, 0))
    at("Rim", steering, dark, (0, 0, 0))
    at("GearKnob", knob, dark, (0, 0, 0))
    at("Crank", crank, steel, (0, 0, 0))
    # Chassis parts, in the truck's space round their objects.
    at("Frame", frame, dark, (0, 0.05, 0))
    at("Bed", bed, paint, (0, 0.45, -1.0))
    at("BedFloor", floor, wood, (0, 0, 0))
    at("Bumper", bumper, dark, (0, 0, 0))
    at("Tank", tank, steel, (0, 0, 0))
    at("Winch", winch, dark, (0, 0, 0))
    at("ExhaustStack", stack, steel, (0, 0, 0))
    at("TailLights", tails, tail, (0, 0, 0))
    at("Tyre", tyre(), rubber, (0, 0, 0), tangents=True)
    at("HubL", rim(-1), steel, (0, 0, 0))
    at("HubR", rim(1), steel, (0, 0, 0))
    return g


# ---- the timber trailer ----------------------------------------------------------------------------
# Parts round the trailer prefab's objects: Frame/Bed at (0, 0.2, 0), the stakes at their corners,
# Frame/Lamp at (0, 0.2, -4.12), Drawbar/Bar at the drawbar's origin. Its wheels draw the truck's
# tyre and rims, scaled.
TRAILER_BAR = 1.35  # the drawbar's length between the trailer and the hitch, m


def trailer(g):
    dark = g.material("Trim", DARK, 0.2, 0.6, tex="metal")
    steel = g.material("Steel", STEEL, 1.0, 0.35, tex="metal")
    tail = g.material("TailLight", (0.8, 0.05, 0.03, 1), 0.0, 0.3, emissive=(0.9, 0.05, 0.02))
    bed = [rbox((0.16, 0.26, 8.2), (s * 0.85, 0.0, 0), r=0.02) for s in (-1, 1)]
    bed += [rbox((1.6, 0.12, 0.12), (0, 0.0, z), r=0.02) for z in (3.9, 2.4, 0.8, -0.8, -2.6, -3.9)]
    for z in (3.2, -3.6):  # bolsters under the load, the stakes stand in their ends
        bed.append(rbox((2.3, 0.16, 0.22), (0, 0.2, z), r=0.03))
    for z in (2.4, -2.6):  # axles and springs
        bed.append(on_x(cylinder(0.06, 2.0, 12)).moved((0, -0.65, z)))
        for s in (-1, 1):
            bed += [rbox((0.08, 0.03, ln), (s * 0.85, -0.5 + k * 0.035, z), r=0.01) for k, ln in enumerate((1.0, 0.8, 0.6))]
            bed.append(rbox((0.1, 0.4, 0.1), (s * 0.85, -0.3, z), r=0.02))
            guard = lathe([(0.6, 0.2), (0.63, 0.2), (0.63, -0.2), (0.6, -0.2)], 12, arc=(-60, 60))
            bed.append(over_wheel(guard).moved((s * 1.1, -0.65, z)))
    bed.append(rbox((2.1, 0.1, 0.12), (0, 0.0, -4.12), r=0.02))  # rear light bar
    stake = merge(tube_between((0, -0.85, 0), (0, 0.95, 0), 0.06, 0.045, seg=8), rbox((0.16, 0.1, 0.16), (0, -0.85, 0), r=0.02))
    lamps = merge(*[rbox((0.22, 0.1, 0.04), (s * 0.8, 0, -0.01), r=0.015) for s in (-1, 1)])
    h = TRAILER_BAR / 2
    bar = merge(tube_between((-0.75, 0, -h - 0.1), (-0.06, 0, h - 0.1), 0.05, seg=8),
                tube_between((0.75, 0, -h - 0.1), (0.06, 0, h - 0.1), 0.05, seg=8),
                on_x(lathe([(0.07, 0.03), (0.1, 0.03), (0.1, -0.03), (0.07, -0.03), (0.07, 0.03)], 14)).rotated("z", 90).moved((0, 0, h)))
    g.part("Bed", merge(*bed), dark)
    g.part("Stake", stake, steel)
    g.part("Lamp", lamps, tail)
    g.part("Drawbar", bar, dark)
    return g


# ---- Kivro and Fesk ---------------------------------------------------------------------------------
# One node per bone of the animator's figure (engine/anim/Animator.cpp), each made round its bone's
# origin for a 1.75 m figure facing +Z; the animator scales them to the figure's height. Colours
# are vertex colours (linear), on one plain material.

def lin(rgb):
    return tuple(c ** 2.2 for c in rgb) + (1.0,)


SKIN = lin((0.9, 0.72, 0.6))
CREW = {
    "Fesk": {"jacket": lin((0.55, 0.3, 0.15)), "trousers": lin((0.2, 0.25, 0.4)), "boots": lin((0.22, 0.14, 0.08)),
             "hair": lin((0.25, 0.16, 0.08)), "cap": lin((0.15, 0.3, 0.2)), "beard": False},
    "Kivro": {"jacket": lin((0.35, 0.45, 0.25)), "trousers": lin((0.3, 0.28, 0.22)), "boots": lin((0.12, 0.1, 0.08)),
              "hair": lin((0.1, 0.08, 0.07)), "cap": None, "beard": True},
}
DARKEST = lin((0.05, 0.04, 0.04))


def tint(shape, rgba):
    return shape.tinted(rgba)


def ellipsoid(radii, centre, subdiv=2):
    return blob(radii, lambda p: 1.0, subdiv=subdiv).moved(centre)


def head(c):
    centre = np.array([0.0, 0.12, 0.0])
    skull = ellipsoid((0.1, 0.125, 0.115), centre, 3)
    parts = [tint(skull, SKIN),
             tint(tube_between((0, -0.07, -0.01), (0, 0.03, -0.01), 0.05, seg=10), SKIN),          # neck
             tint(rbox((0.028, 0.05, 0.04), (0, 0.105, 0.112), r=0.012), SKIN),                  # nose
             tint(rbox((0.05, 0.008, 0.012), (0, 0.055, 0.106), r=0.0), lin((0.45, 0.15, 0.12)))]  # mouth
    for sx in (-1, 1):
        parts += [tint(ellipsoid((0.014, 0.012, 0.008), (sx * 0.038, 0.142, 0.103), 1), DARKEST),   # eyes
                  tint(rbox((0.03, 0.008, 0.012), (sx * 0.038, 0.165, 0.106), r=0.0), c["hair"]),   # brows
                  tint(ellipsoid((0.015, 0.03, 0.02), (sx * 0.1, 0.12, 0.0), 1), SKIN)]           # ears
    hair = ellipsoid((0.108, 0.13, 0.123), centre + (0, 0.012, -0.008), 3)
    rel = hair.v - centre
    face = (rel[:, 1] < 0.04) & (rel[:, 2] > -0.02) | (rel[:, 1] < -0.03)
    hair.v[face] = centre + rel[face] * 0.9  # pulled in under the skin where the face is
    parts.append(tint(hair, c["hair"]))
    if c["beard"]:
        beard = ellipsoid((0.095, 0.07, 0.1), centre + (0, -0.06, 0.02), 2)
        rel = beard.v - centre
        beard.v[rel[:, 1] > -0.045] = centre + rel[rel[:, 1] > -0.045] * 0.85
        beard.v[(rel[:, 2] > 0.07) & (rel[:, 1] > -0.09)] *= np.array([1, 1, 0.93])  # the mouth stays clear
        parts.append(tint(beard, c["hair"]))
    if c["cap"]:
        crown = lathe([(0.0, 0.13), (0.07, 0.12), (0.11, 0.07), (0.118, 0.0), (0.118, -0.01)], 18, smooth_deg=60)
        parts += [tint(crown.moved(centre + (0, 0.035, -0.005)), c["cap"]),
                  tint(rbox((0.17, 0.014, 0.09), centre + (0, 0.03, 0.15), r=0.006), c["cap"])]
    return merge(*parts)


def figure(g, name):
    c = CREW[name]
    mat = g.material("Figure", (1, 1, 1, 1), 0.0, 0.8)
    arm, fore, thigh, shin = 0.28, 0.27, 0.43, 0.43
    torso = rbox((0.4, 0.5, 0.24), (0, 0.24, 0), r=0.07, uv=2.0)
    waist = torso.v[:, 1] < 0.2
    torso.v[waist, 0] *= 0.86 + 0.14 * (torso.v[waist, 1] / 0.2).clip(0, 1)
    spine = merge(tint(torso, c["jacket"]),
                  tint(rbox((0.22, 0.07, 0.18), (0, 0.5, 0), r=0.03), c["jacket"]),                    # collar
                  *[tint(ellipsoid((0.075, 0.07, 0.08), (sx * 0.2, 0.42, 0), 1), c["jacket"]) for sx in (-1, 1)],
                  *[tint(rbox((0.02, 0.02, 0.01), (0, 0.1 + k * 0.1, 0.125), r=0.0), DARKEST) for k in range(4)])
    hips = merge(tint(rbox((0.34, 0.22, 0.21), (0, 0.03, 0), r=0.06), c["trousers"]),
                 tint(rbox((0.35, 0.05, 0.22), (0, 0.12, 0), r=0.015), DARKEST),
                 tint(rbox((0.05, 0.04, 0.01), (0, 0.12, 0.112), r=0.0), lin((0.7, 0.6, 0.3))))
    upper_arm = tint(tube_between((0, 0.02, 0), (0, -arm, 0), 0.062, 0.052, seg=10), c["jacket"])
    lower_arm = merge(tint(tube_between((0, 0, 0), (0, -fore + 0.03, 0), 0.052, 0.042, seg=10), c["jacket"]),
                      tint(tube_between((0, -fore + 0.05, 0), (0, -fore, 0), 0.045, seg=10), c["jacket"]))
    hand = merge(tint(rbox((0.07, 0.1, 0.045), (0, -0.06, 0), r=0.018), SKIN),
                 tint(rbox((0.022, 0.05, 0.024), (0, -0.035, 0.03), r=0.01), SKIN))
    upper_leg = tint(tube_between((0, 0.02, 0), (0, -thigh, 0), 0.078, 0.062, seg=10), c["trousers"])
    lower_leg = merge(tint(tube_between((0, 0, 0), (0, -shin + 0.1, 0), 0.062, 0.05, seg=10), c["trousers"]),
                      tint(tube_between((0, -shin + 0.12, 0), (0, -shin, 0), 0.058, seg=10), c["boots"]))
    foot = merge(tint(rbox((0.105, 0.08, 0.25), (0, -0.035, 0.05), r=0.03), c["boots"]),
                 tint(rbox((0.11, 0.02, 0.26), (0, -0.075, 0.05), r=0.008), DARKEST))
    parts = {"Hips": hips, "Spine": spine, "Head": head(c)}
    for side, sx in (("Left", -1), ("Right", 1)):
        parts[side + "UpperArm"] = upper_arm
        parts[side + "LowerArm"] = lower_arm
        parts[side + "Hand"] = hand if sx < 0 else hand.mirrored_x()
        parts[side + "UpperLeg"] = upper_leg
        parts[side + "LowerLeg"] = lower_leg
        parts[side + "Foot"] = foot
    for bone, shape in parts.items():
        g.part(bone, shape, mat)
    return g


# ---- trees, rocks, logs --------------------------------------------------------------------------
# Trees stand on their origin, trunk up +Y, about 7 to 9 m tall; a level scales them. Each has a
# "Trunk" node (bark, with its branches) and a "Crown" node (alpha-cut cards, vertex colours
# darker inside the crown).

def trunk(profile, seg, bark_tile):
    t = lathe(profile, seg, uv_around=2.0, smooth_deg=50)
    t.uv[:, 1] *= bark_tile
    return t


def shade_inside(cards, centre, radius):
    """Darker cards deep in the crown, as little light gets there."""
    d = np.linalg.norm((cards.v - np.asarray(centre)) / np.asarray(radius), axis=1)
    k = np.clip(0.55 + 0.45 * d, 0.55, 1.0)
    cards.col = np.stack([k, k, k, np.ones_like(k)], axis=1)
    return cards


SPRUCE_STEM = [(0.0, 8.6), (0.03, 8.5), (0.17, 2.0), (0.24, 0.35), (0.33, 0.0), (0.0, 0.0)]


def spruce():
    stem = trunk(SPRUCE_STEM, 10, 0.5)
    cards = []
    for k in range(15):
        y = 1.6 + k * 0.46
        reach = 2.3 * (1 - k / 15) ** 0.9 + 0.4
        for j in range(7):
            a = np.radians(j * 360 / 7 + (25 if k % 2 else 0) + k * 7)
            d = np.array([np.sin(a), 0, np.cos(a)])
            side = np.array([np.cos(a), 0, -np.sin(a)])
            droop = np.array([0, -0.25 * reach, 0])
            centre = d * (reach / 2 + 0.1) + np.array([0, y, 0]) + droop / 2
            up = (d * reach + droop) / 2                      # the twig runs out along v
            right = (side * np.cos(0.6) + np.array([0, 0.55, 0])) * (0.35 + 0.3 * reach)
            cards.append(quad(centre, right, up))
    top = [quad((0, 8.4, 0), (0.35, 0, 0), (0, 0.55, 0)), quad((0, 8.4, 0), (0, 0, 0.35), (0, 0.55, 0))]
    crown = shade_inside(merge(*cards, *top), (0, 4.5, 0), (2.6, 4.5, 2.6))
    return stem, crown, trunk(SPRUCE_STEM, 6, 0.5)


def leafy(seed, stem_profile, branches, centre, radii, cards_n, size, atlas_u):
    rng = np.random.default_rng(seed)
    stem = trunk(stem_profile, 10, 0.5)
    limbs = []
    for k in range(branches):
        a = 2 * np.pi * k / branches + rng.uniform(-0.3, 0.3)
        y0 = stem_profile[-2][1] * 0 + rng.uniform(0.45, 0.75) * centre[1]
        ln = rng.uniform(0.7, 1.0) * max(radii[0], radii[2])
        end = np.array([np.sin(a) * ln, y0 + ln * rng.uniform(0.6, 1.0), np.cos(a) * ln])
        limbs.append(tube_between((0, y0, 0), end, 0.07, 0.025, seg=6))
        mid = (np.array([0, y0, 0]) + end) / 2
        twig_end = mid + np.array([np.sin(a + 0.8), 0.6, np.cos(a + 0.8)]) * ln * 0.5
        limbs.append(tube_between(mid, twig_end, 0.035, 0.015, seg=5))
    for lm in limbs:
        lm.uv *= np.array([1.0, 0.5])
    cards = []
    for _ in range(cards_n):
        p = rng.normal(size=3)
        p /= np.linalg.norm(p)
        p = np.asarray(centre) + p * np.asarray(radii) * rng.uniform(0.35, 1.0) ** 0.5
        n = rng.normal(size=3)
        n /= np.linalg.norm(n)
        r = np.cross(n, [0, 1, 0] if abs(n[1]) < 0.9 else [1, 0, 0])
        r /= np.linalg.norm(r)
        u = np.cross(r, n)
        sz = size * rng.uniform(0.8, 1.2)
        cards.append(quad(p, r * sz / 2, u * sz / 2, uv0=(atlas_u, 0), uv1=(atlas_u + 0.5, 1)))
    crown = shade_inside(merge(*cards), centre, radii)
    # Far off the limbs are lost in the crown: the coarse trunk is the stem alone.
    return merge(stem, *limbs), crown, trunk(stem_profile, 6, 0.5)


def birch():
    return leafy(21, [(0.0, 8.2), (0.03, 8.1), (0.12, 3.0), (0.17, 0.3), (0.2, 0.0), (0.0, 0.0)], 5,
                 (0, 6.0, 0), (1.7, 2.2, 1.7), 48, 1.2, 0.5)


def broadleaf():
    return leafy(22, [(0.0, 6.0), (0.06, 5.9), (0.2, 3.0), (0.3, 0.4), (0.4, 0.0), (0.0, 0.0)], 6,
                 (0, 5.4, 0), (2.8, 2.2, 2.8), 72, 1.6, 0.0)


# Levels of detail (docs/ENGINE.md): the coarse crown keeps every other card, grown to fill the
# gaps; past IMPOSTOR_FROM a tree is two crossed cards with a picture of it baked from its meshes.
LOD1_FROM, IMPOSTOR_FROM = 30.0, 70.0
CARD_VERTS, CARD_FACES = 8, 4  # a two-sided card (shapes.quad)


def thin_cards(cards, keep_every=2, grow=1.35):
    """Every `keep_every`-th card of a merged crown, each grown about its own centre."""
    n = len(cards.v) // CARD_VERTS
    assert len(cards.v) == n * CARD_VERTS and len(cards.f) == n * CARD_FACES, "a crown is made of two-sided cards"
    keep = np.arange(0, n, keep_every)
    vi = (keep[:, None] * CARD_VERTS + np.arange(CARD_VERTS)).reshape(-1)
    v = cards.v[vi].reshape(len(keep), CARD_VERTS, 3)
    centre = v[:, :4].mean(axis=1, keepdims=True)
    v = centre + (v - centre) * grow
    f = np.concatenate([cards.f[k * CARD_FACES:(k + 1) * CARD_FACES] - k * CARD_VERTS + i * CARD_VERTS
                        for i, k in enumerate(keep)])
    return Shape(v.reshape(-1, 3), cards.n[vi], cards.uv[vi], f, None if cards.col is None else cards.col[vi])


def tree(g, kind, make, bark_tex, textures):
    bark = g.material(kind + "Bark", (1, 1, 1, 1), 0.0, 0.9, tex=bark_tex)
    leaf_tex = "needles" if kind == "Spruce" else "leaves"
    leaves = g.material(kind + "Leaves", (1, 1, 1, 1), 0.0, 0.8, tex=leaf_tex, alpha="MASK", cutoff=0.5, double=True)
    stem, crown, stem_far = make()
    g.part("Trunk", stem, bark)
    g.part("Crown", crown, leaves)
    g.part("Trunk_LOD1", stem_far, bark)
    g.part("Crown_LOD1", thin_cards(crown), leaves)
    lo, hi = np.minimum(stem.v.min(axis=0), crown.v.min(axis=0)), np.maximum(stem.v.max(axis=0), crown.v.max(axis=0))
    width = 2 * max(abs(lo[0]), abs(hi[0]), abs(lo[2]), abs(hi[2])) * 1.02
    height = hi[1] * 1.01
    name = "impostor_" + kind.lower()
    textures[name] = impostor.bake([(stem, textures[bark_tex], (1, 1, 1, 1)), (crown, textures[leaf_tex], (1, 1, 1, 1))],
                                   width, height)
    picture = g.material(kind + "Impostor", (1, 1, 1, 1), 0.0, 0.85, tex=name, alpha="MASK", cutoff=0.5, double=True)
    g.part("Crown_Impostor", impostor.crossed_cards(width, height), picture)
    g.lods("Trunk", [("Trunk_LOD1", LOD1_FROM), ("", IMPOSTOR_FROM)])
    g.lods("Crown", [("Crown_LOD1", LOD1_FROM), ("Crown_Impostor", IMPOSTOR_FROM)])
    return g


def rock(g, k):
    n1, n2 = value_noise3(100 + k, 1.6), value_noise3(200 + k, 5.0)
    stretch = [(1.0, 0.8, 1.0), (1.15, 0.7, 0.9), (0.9, 0.95, 1.0), (1.1, 0.75, 1.1)][k - 1]
    s = blob(np.array(stretch) * 0.5, lambda p: 1 + 0.28 * n1(p) + 0.07 * n2(p), subdiv=3, uv_scale=0.7,
             flat_bottom=-0.28)
    mat = g.material("Rock", (1, 1, 1, 1), 0.0, 0.85, tex="rock")
    g.part("Rock", s, mat)
    return g


def log_shape(radius=0.21, length=3.2):
    """A log along Y: bark round it (the upper three quarters of the "log" texture) and cut ends
    (its lower left corner)."""
    h = length / 2
    side = lathe([(radius, h - 0.02), (radius, -h + 0.02)], 14, uv_around=1.0)
    side.uv = np.stack([side.uv[:, 0], side.uv[:, 1] / length * 0.75], axis=1)
    ends = []
    for sign in (1, -1):
        cap = lathe([(0.0, sign * h), (radius * 0.93, sign * h), (radius, sign * (h - 0.02))], 14, smooth_deg=20)
        cap.uv = np.stack([0.125 + cap.v[:, 0] / radius * 0.12, 0.875 + cap.v[:, 2] / radius * 0.12], axis=1)
        ends.append(cap)
    return merge(side, *ends)


def logs(g):
    mat = g.material("Log", (1, 1, 1, 1), 0.0, 0.9, tex="log")
    g.part("Log", log_shape(), mat)
    # A stack of the same logs, as one mesh, for yards and verges.
    stack = [log_shape().rotated("x", 90).moved((x, y, 0))
             for x, y in [(-0.42, 0.22), (0, 0.22), (0.42, 0.22), (-0.21, 0.58), (0.21, 0.58), (0, 0.94)]]
    g.part("LogStack", merge(*stack), mat)
    # The trailer's load: logs of 7.8 m and 0.48 m across.
    g.part("LongLog", log_shape(0.24, 7.8), mat)
    return g


# ---- output --------------------------------------------------------------------------------------

def make_textures():
    tyre_rgba, tread_height = T.tread()
    return {"paint": T.paint(), "metal": T.metal(), "tyre": tyre_rgba, "tyre_muddy": T.tyre_muddy(tyre_rgba),
            "tyre_normal": T.normal_from_height(tread_height, 3.0), "glass": T.glass(), "planks": T.planks(),
            "fabric": T.fabric(), "bark_spruce": T.bark(kind="spruce"), "bark_birch": T.bark(kind="birch"),
            "bark_broadleaf": T.bark(kind="broadleaf"), "needles": T.needles(), "leaves": T.leaf_atlas(),
            "rock": T.rock(), "log": T.log_atlas(), "wood": T.wood(), "boards": T.boards(),
            "corrugated": T.corrugated(), "concrete": T.concrete(), "feathers": T.feathers()}


def main():
    MODELS.mkdir(parents=True, exist_ok=True)
    TEX.mkdir(parents=True, exist_ok=True)
    textures = make_textures()
    out = [("Truck", truck(Gltf())),
           ("Spruce", tree(Gltf(), "Spruce", spruce, "bark_spruce", textures)),
           ("Birch", tree(Gltf(), "Birch", birch, "bark_birch", textures)),
           ("Broadleaf", tree(Gltf(), "Broadleaf", broadleaf, "bark_broadleaf", textures)),
           ("Log", logs(Gltf())), ("Trailer", trailer(Gltf())),
           ("Fesk", figure(Gltf(), "Fesk")), ("Kivro", figure(Gltf(), "Kivro"))] + [("Rock%d" % k, rock(Gltf(), k)) for k in range(1, 5)]
    out += [(name, make(Gltf())) for name, make in props.MODELS]
    for name, img in textures.items():
        T.write(TEX / (name + ".png"), img)
    for name, g in out:
        g.write(MODELS / (name + ".glb"))
        print("%s.glb: %d triangles" % (name, g.triangles))


if __name__ == "__main__":
    main()
