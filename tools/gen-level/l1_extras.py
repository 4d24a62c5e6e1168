"""Route signs, roadside obstacles and the spinning fan of level 1, and the sign maker other levels use.

gen_level1.py calls the hooks at the bottom (stage_objects, finish). The makers take world
positions, so a level script with its own terrain can call them too:

    import l1_extras as X
    X.sign("Sign0", (x, y, z), yaw, route, parent="Stages/Stage0")
    X.course_sign("Sign0", st, i, side, parent="Stages/Stage0", ground=my_height)
    X.log_stack("log_stack0", (x, y, z), yaw)   # the truck's hit sounds wooden
    X.rock("rock0", (x, y, z), size, yaw)       # the truck's hit sounds stony

A sign (`Tabela`) sleeps until the camera is about to draw its post (`TabelaFoot`), then sends
chevrons (`TabelaObj`) gliding along its route, one every 2 s while it stays in view. Its route
points are children of the sign, so the sign's references name them by path: `parent` is the
path of the object the sign goes under ("" for the scene root).

Units are metres; positions are world positions (a stage group sits at the origin); yaw in degrees
about +Y, 0 = +Z. Side +1 is the driver's right.
"""
import math
import sys
import zlib

import gen_level1 as L

SIGN_BLACK = (0.08, 0.08, 0.08, 1)
POST_GREY = (0.35, 0.35, 0.38, 1)
SIGN_OFFSET = L.ROAD_HALF + 2.5   # from the course's centre line to the post, m
ROUTE_AHEAD = 40.0                # length of a marker's route along the course, m: 8 m/s, a truck's pace
ROUTE_STEP = 8.0                  # spacing of the route points, m
MARKER_HEIGHT = 3.0               # above the ground, m: over the cab, in sight of the chase camera
TURN_DEGREES = 12.0               # a route turning less than this gets the straight-ahead arrow


# ---- geometry ------------------------------------------------------------------------------------

def right_of(yaw):
    """The unit vector to the right of heading yaw (left-handed, +Y up)."""
    r = math.radians(yaw)
    return math.cos(r), -math.sin(r)


def to_local(origin, yaw, p):
    """World point p in the frame of an object at origin turned by yaw about +Y."""
    dx, dy, dz = p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]
    r = math.radians(yaw)
    return dx * math.cos(r) - dz * math.sin(r), dy, dx * math.sin(r) + dz * math.cos(r)


def along_course(st, i, t, distance, step):
    """Points (x, z) every `step` metres along the stage's course from segment i at fraction t,
    for `distance` metres or to the course's end."""
    c = st["course"]
    x, z = c[i][0] + (c[i + 1][0] - c[i][0]) * t, c[i][1] + (c[i + 1][1] - c[i][1]) * t
    pts, left, seg = [(x, z)], distance, i
    to_next = step
    while left > 1e-6 and seg < len(c) - 1:
        bx, bz = c[seg + 1][0], c[seg + 1][1]
        d = math.hypot(bx - x, bz - z)
        move = min(to_next, left)
        if d <= move:
            x, z, left, to_next = bx, bz, left - d, to_next - d
            seg += 1
            if to_next <= 1e-6 or seg == len(c) - 1:
                pts.append((x, z))
                to_next = step
            continue
        x, z = x + (bx - x) * move / d, z + (bz - z) * move / d
        left -= move
        to_next -= move
        if to_next <= 1e-6 or left <= 1e-6:
            pts.append((x, z))
            to_next = step
    return pts


def heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def turn_of(route):
    """Signed change of heading from the first to the last leg of a route, degrees (+: right)."""
    if len(route) < 3:
        return 0.0
    d = heading(route[-2], route[-1]) - heading(route[0], route[1])
    return (d + 180) % 360 - 180


# ---- the sign ------------------------------------------------------------------------------------

def _bar(name, pos, scale, color, rot_z=0.0):
    return L.obj(name, L.mesh("cube", color), pos=pos, rot=(0, 0, rot_z) if rot_z else None, scale=scale)


def arrow(turn):
    """The board's arrow, on the face toward the oncoming driver (the sign's -Z side): pointing
    right, left or straight up for a route that turns right, left or runs on."""
    z = -0.045
    y0 = 2.05
    if abs(turn) < TURN_DEGREES:
        return [_bar("ArrowShaft", (0, y0 - 0.05, z), (0.1, 0.4, 0.02), SIGN_BLACK),
                _bar("ArrowHeadL", (-0.09, y0 + 0.1, z), (0.3, 0.08, 0.02), SIGN_BLACK, 45),
                _bar("ArrowHeadR", (0.09, y0 + 0.1, z), (0.3, 0.08, 0.02), SIGN_BLACK, -45)]
    s = 1 if turn > 0 else -1  # +1: the head at the driver's right
    return [_bar("ArrowShaft", (-0.08 * s, y0, z), (0.8, 0.1, 0.02), SIGN_BLACK),
            _bar("ArrowHeadU", (0.22 * s, y0 + 0.09, z), (0.3, 0.08, 0.02), SIGN_BLACK, -45 * s),
            _bar("ArrowHeadD", (0.22 * s, y0 - 0.09, z), (0.3, 0.08, 0.02), SIGN_BLACK, 45 * s)]


def marker_template():
    """The chevron a sign sends along its route; the copies face their way (+Z), the template
    waits inactive under the sign."""
    return L.obj("Marker", [L.comp("TabelaObj")], [
        L.obj("Chevron", L.model_mesh("models/Sign#Chevron")),
    ], active=False)


def sign(name, pos, yaw, route, parent="", turn=None):
    """A route sign at world pos, facing drivers that travel along heading yaw, whose markers glide
    through the world points `route` (two or more, in order). The arrow shows `turn` (degrees,
    +: right; by default the route's own turn)."""
    if len(route) < 2:
        raise SystemExit("sign %s: a route needs two points or more" % name)
    me = (parent + "/" if parent else "") + name
    pts = [L.obj("P%d" % k, pos=to_local(pos, yaw, p)) for k, p in enumerate(route)]
    if turn is None:
        turn = turn_of([(p[0], p[2]) for p in route])
    return L.obj(name, [
        L.comp("Tabela", Path=[me + "/Route/P%d" % k for k in range(len(route))], TabelaObjer=me + "/Marker"),
    ], [
        # The foot is what the camera must draw to wake the sign.
        L.obj("Foot", L.model_mesh("models/Sign#Post") + [L.comp("TabelaFoot")], pos=(0, 0.9, 0)),
        L.obj("Board", L.model_mesh("models/Sign#Board"), pos=(0, 2.05, 0)),
    ] + arrow(turn) + [
        L.obj("Route", children=pts),
        marker_template(),
    ], pos=pos, rot=(0, yaw, 0))


def course_sign(name, st, i, side, parent="", ground=None, t=0.0, ahead=ROUTE_AHEAD):
    """A sign `side` of the course of stage st at segment i (fraction t), with its markers gliding
    along the course ahead of it, MARKER_HEIGHT above the ground."""
    ground = ground or L.ground_y
    c = st["course"]
    cx, cz = c[i][0] + (c[i + 1][0] - c[i][0]) * t, c[i][1] + (c[i + 1][1] - c[i][1]) * t
    yaw = heading(c[i], c[i + 1])
    rx, rz = right_of(yaw)
    x, z = cx + side * rx * SIGN_OFFSET, cz + side * rz * SIGN_OFFSET
    # From beside the post out over the road, then along it.
    ahead_pts = along_course(st, i, t, ahead, ROUTE_STEP)
    lead = (x - side * rx * 1.2, z - side * rz * 1.2)
    route = [lead] + ahead_pts[1:]
    route = [(px, ground(px, pz) + MARKER_HEIGHT, pz) for px, pz in route]
    return sign(name, (round(x, 3), round(ground(x, z) - 0.1, 3), round(z, 3)), round(yaw, 2), route, parent,
                turn_of(ahead_pts))


# ---- obstacles the truck's impact sounds know by name ---------------------------------------------

WOOD = (0.52, 0.36, 0.2, 1)
STONE = (0.55, 0.55, 0.52, 1)


def log_stack(name, pos, yaw):
    """A pile of cut logs; keep "stack" (or "wood") in the name: the truck hitting it sounds wooden."""
    logs = []
    for k, (x, y) in enumerate([(-0.42, 0.22), (0, 0.22), (0.42, 0.22), (-0.21, 0.58), (0.21, 0.58), (0, 0.94)]):
        logs.append(L.part("Log%d" % k, (x, y, 0), "Log", rot=(90, 0, 0), model="models/Log"))
    return L.obj(name, [L.comp("BoxCollider", size=[1.3, 1.2, 3.2], center=[0, 0.6, 0])], logs, pos=pos,
                 rot=(0, yaw, 0))


def rock(name, pos, size, yaw):
    """A boulder; keep "rock" (or "stone") in the name: the truck hitting it sounds stony."""
    return L.obj(name, [L.comp("SphereCollider", radius=0.5)] + L.model_mesh(rock_model(name)), pos=pos,
                 rot=(0, yaw, 0), scale=size)


def rock_model(name):
    """One of the four rock models (about 1 m across, like the collider), picked by the name."""
    return "models/Rock%d#Rock" % (zlib.crc32(name.encode()) % 4 + 1)


# ---- level 1 -------------------------------------------------------------------------------------

# (course segment, fraction along it, side) of each stage's signs: before the ravine bend and the
# turn into the woods on stage 0, before the mud hole and the bend past the pond on stage 1, at the
# foot of the climb and over the crest on stage 2.
SIGNS = {
    0: [(0, 0.6, 1), (3, 0.5, 1), (5, 0.3, 1)],
    1: [(2, 0.5, 1), (5, 0.2, -1), (7, 0.4, 1)],
    2: [(1, 0.5, -1), (5, 0.5, 1), (7, 0.3, -1)],
}
# (course segment, fraction, side, kind) of the obstacles at the verge, clear of the track.
OBSTACLES = {
    0: [(4, 0.5, 1, "log_stack"), (6, 0.6, -1, "rock")],
    1: [(1, 0.3, -1, "log_stack"), (6, 0.5, 1, "rock")],
    2: [(2, 0.4, 1, "rock"), (8, 0.5, 1, "log_stack")],
}
OBSTACLE_OFFSET = L.ROAD_HALF + 3.0


def verge(st, i, t, side, off):
    c = st["course"]
    cx, cz = c[i][0] + (c[i + 1][0] - c[i][0]) * t, c[i][1] + (c[i + 1][1] - c[i][1]) * t
    yaw = heading(c[i], c[i + 1])
    rx, rz = right_of(yaw)
    return cx + side * rx * off, cz + side * rz * off, yaw


def _on_course(st, what, i):
    if i < len(st["course"]) - 1:
        return True
    print("l1_extras: %s %s: the course has no segment %d, left out" % (st["title"], what, i), file=sys.stderr)
    return False


def stage_objects(si, st, rng):
    # rng is left alone: the trees of the stages after this one keep their places.
    parent = "Stages/Stage%d" % si
    out = [course_sign("Sign%d" % k, st, i, side, parent, t=t) for k, (i, t, side) in enumerate(SIGNS.get(si, []))
           if _on_course(st, "sign", i)]
    for k, (i, t, side, kind) in enumerate(OBSTACLES.get(si, [])):
        if not _on_course(st, kind, i):
            continue
        x, z, yaw = verge(st, i, t, side, OBSTACLE_OFFSET)
        y = L.ground_y(x, z)
        if kind == "rock":
            # Tall enough for the truck's body to meet it: the wheels would roll over a low one.
            out.append(rock("rock%d" % k, (x, y + 0.5, z), (2.0, 2.0, 1.8), yaw))
        else:
            out.append(log_stack("log_stack%d" % k, (x, y - 0.05, z), yaw))
    return out


def _find(o, path):
    for n in path.split("/"):
        o = next((c for c in o.get("children", []) if c["name"] == n), None)
        if o is None:
            return None
    return o


def finish(level, truck):
    # The cooling offer gets the fan icon (the stage controller's FanTexture), spinning while it shows.
    canvas = next((o for o in level["objects"] if o.get("name") == L.GE), None)
    offer = _find(canvas, "CoolOffer") if canvas else None
    if offer is None:
        return
    texture = next((c.get("FanTexture") for c in canvas.get("components", []) if c["type"] == "GameEngine"), None)
    if not texture or _find(offer, "Fan"):
        return
    offer.setdefault("children", []).append(
        L.obj("Fan", [L.rect((-88, 0), (44, 44)), L.comp("RawImage", texture=texture, raycastTarget=False),
                      L.comp("UIFan")]))
