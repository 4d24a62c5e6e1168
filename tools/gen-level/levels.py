"""Shared pieces of the level generators after level 1 (gen_level2.py, gen_level3.py).

Level 1's generator (gen_level1.py) holds the building blocks: obj/comp/mesh helpers, the truck
prefab, the terrain laid out from the stage courses, the stage groups and the level's canvas. Its
functions read module globals (STAGES, TERRAIN_ORIGIN, ...); build_level() sets them for one level,
builds it, and puts them back, so level 1's own output never changes because of another level.

On top of level 1's stage dict, a stage here may carry:
  "river":   {"at": course point index, "t": 0..1 along that segment, "width": m, "water": m,
              "ford": m deep on the track, "deep": m deep beside it}
  (each of level 1's "mud" holes gets a deformable mud patch over it, the mud the wheels sink in)
  "rain":    [(i0, i1)]       rain zones covering course points i0..i1
  "snow":    n                snowy rocks along the track (and snow on the trees' crowns)
  "lines":   [(course point index, key, speaker)]  dialogue lines; speaker "kivro", "fesk", "radio"
  "signs":   [(course point index, side)]  route signs with markers gliding along the road ahead
  "verge":   [(course point index, side, "log_stack" | "rock")]  obstacles at the verge (the
              truck's hit on them sounds wooden or stony)
  "event":   {"kind": 4 | 16 | "breakdown", "at": index, "t": 0..1, "line": key, "rescuer": model}
              a scripted stop near the end; its first child ("Continue") holds the radio's word,
              the stage's finish volume and the machine that comes to help ("Tractor", "TowTruck")
  "places":  [(course point index, t, side, off, model, turn)]  a model (tools/gen-models) standing
              `off` m beside the course, its front turned `turn` degrees from facing the road
  "cooling2": index           a second cooling zone
  "forest":  (i0, i1, spacing)  dense trees close to the track between course points i0 and i1
  "lead_in": m                 the road runs on this far behind the start (a trailer stands there)
"""
import copy
import json
import math
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import gen_level1 as g1  # noqa: E402
import l1_extras as extras  # noqa: E402
import l1_story as story  # noqa: E402
import mesh_buffers  # noqa: E402

try:  # the weather makers (mud patches, water, rain, snow); prefab stand-ins until they are there
    import l1_weather as weather  # noqa: E402
except ModuleNotFoundError as e:
    if e.name != "l1_weather":
        raise
    weather = None

obj, comp, mesh, box = g1.obj, g1.comp, g1.mesh, g1.box
DATA = g1.DATA
ASPHALT, DIRT, GRASS, MUD = g1.ASPHALT, g1.DIRT, g1.GRASS, g1.MUD


# ---- course geometry --------------------------------------------------------------------------

def course_point(st, i, t=0.0):
    c = st["course"]
    a, b = c[i], c[min(i + 1, len(c) - 1)]
    return a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t


def course_yaw(st, i):
    """Heading (degrees, 0 = +Z) of the segment from point i."""
    c = st["course"]
    a, b = c[i], c[min(i + 1, len(c) - 1)]
    if a is b:
        a = c[i - 1]
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def side_point(st, i, t, side, off):
    """A point `off` metres to the right (side 1) or left (side -1) of the course."""
    x, z = course_point(st, i, t)
    yaw = math.radians(course_yaw(st, i))
    return x + side * math.cos(yaw) * off, z - side * math.sin(yaw) * off


def river_line(st):
    """Centre point, crossing direction (unit, along the course) and river settings."""
    rv = st.get("river")
    if not rv:
        return None
    x, z = course_point(st, rv["at"], rv["t"])
    yaw = math.radians(course_yaw(st, rv["at"]))
    return (x, z), (math.sin(yaw), math.cos(yaw)), rv


# ---- terrain: level 1's heights with rivers carved in --------------------------------------------

_base_height = g1.height_at


def height_with_rivers(x, z):
    h = _base_height(x, z)
    si, (d_course, *_rest) = g1.nearest_stage(x, z)
    st = g1.STAGES[si]
    if st.get("lead_in"):
        # The road goes on behind the start for a trailer parked there: level 1's verges rise
        # right behind the first course point and would hold the trailer's bed off its wheels.
        c = st["course"]
        yaw = math.radians(course_yaw(st, 0))
        back = (c[0][0] - math.sin(yaw) * st["lead_in"], c[0][1] - math.cos(yaw) * st["lead_in"])
        d, _t = g1.seg_project((x, z), back, c[0][:2])
        k = 1 - g1.smoothstep(g1.ROAD_HALF + 1, g1.ROAD_HALF + 10, d)
        h = h + (c[0][2] - h) * k
    rl = river_line(st)
    if not rl:
        return h
    (cx, cz), (ux, uz), rv = rl
    across = abs((x - cx) * ux + (z - cz) * uz)  # distance from the river's middle line
    half = rv["width"] / 2
    if across > half + 6:
        return h
    # The ford is shallow on the track and falls to the river's deep bed beside it.
    depth = rv["ford"] + (rv["deep"] - rv["ford"]) * g1.smoothstep(g1.ROAD_HALF + 1, g1.ROAD_HALF + 8, d_course)
    bed = rv["water"] - depth
    k = 1 - g1.smoothstep(half - 2, half + 6, across)
    return min(h, h + (bed - h) * k)


terrain_y = g1.terrain_y  # the ground of the level being built


# ---- pieces placed along a stage ------------------------------------------------------------------

def trigger_box(name, x, z, yaw, size, comps, children=(), active=None, y=None):
    gy = g1.ground_y(x, z) if y is None else y
    return obj(name, [comp("BoxCollider", isTrigger=True, size=list(size), center=[0, size[1] / 2, 0])] + comps,
               children, pos=(x, gy, z), rot=(0, yaw, 0), active=active)


def dialogue_line(st, i, key, speaker, t=0.0):
    x, z = course_point(st, i, t)
    return story.dialogue_trigger(key, (x, z), course_yaw(st, i), speaker, size=(14, 6, 3))


def sign(name, st, i, side, parent):
    """A route sign beside the road at point i whose markers glide along the road ahead."""
    return extras.course_sign(name, st, i, side, parent, ground=terrain_y, t=0.3)


def verge_piece(name, st, i, side, kind):
    x, z = side_point(st, i, 0.6, side, g1.ROAD_HALF + 3.0)
    y, yaw = terrain_y(x, z), course_yaw(st, i)
    if kind == "rock":
        # Tall enough for the truck's body to meet it: the wheels would roll over a low one.
        return extras.rock(name, (x, y + 0.5, z), (2.0, 2.0, 1.8), yaw)
    return extras.log_stack(name, (x, y - 0.05, z), yaw)


def mud_hole(name, centre, r):
    """The deformable mud over one of the stage's mud holes (terrain mud layer and hollow)."""
    if weather:
        return weather.mud_patch(name, centre, r, ground=terrain_y)
    x, z = centre
    y = g1.ground_y(x, z) + 0.35  # the terrain's hollow under mud holes is 0.35 m deep
    return {"prefab": "prefabs/MudPatch", "name": name, "position": [round(x, 3), round(y, 3), round(z, 3)],
            "scale": [round(2 * r / 10, 4), 1, round(2 * r / 10, 4)]}


def water(name, centre, size, level_y, yaw, volume=None):
    """Water at level_y over a size = (x, z) rectangle, ending where the level's banks meet it; a
    truck wades (and splashes) inside `volume` (x, z), by default the whole rectangle."""
    if weather:
        return weather.water_surface(name, centre, size, level_y, yaw=yaw, ground=terrain_y, volume=volume)
    return {"prefab": "prefabs/WaterPatch", "name": name,
            "position": [round(centre[0], 3), round(level_y - 0.25, 3), round(centre[1], 3)],
            "rotation": [0, round(yaw, 2), 0], "scale": [round(size[0] / 10, 4), 1, round(size[1] / 10, 4)]}


def rain(name, pos, size, yaw):
    if weather:
        return weather.rain_zone(name, pos, size, yaw)
    return {"prefab": "prefabs/RainZone", "name": name, "position": [round(v, 3) for v in pos],
            "rotation": [0, round(yaw, 2), 0], "scale": [round(size[0] / 20, 4), round(size[1] / 8, 4), round(size[2] / 30, 4)]}


def river_pieces(st, rng):
    rl = river_line(st)
    if not rl:
        return []
    (cx, cz), (ux, uz), rv = rl
    yaw = math.degrees(math.atan2(ux, uz))
    out = []
    # The water surface over the ford; it bulges and splashes under the wheels in the river's
    # width, and reaches on over the shallows to the banks (the bed rises to the ground over
    # 6 m past the river's half width).
    span, reach = 30.0, rv["width"] + 16.0
    out.append(water("RiverFord", (cx, cz), (span, reach), rv["water"], yaw, volume=(span, rv["width"] + 2)))
    # Plain water further up and down the river, and the deep channel that fails the stage.
    for side in (-1, 1):
        px, pz = cx + side * uz * (span / 2 + 40), cz - side * ux * (span / 2 + 40)
        name = "River%s" % ("L" if side < 0 else "R")
        if weather:
            out.append(weather.still_water(name, (px, pz), (80, reach), rv["water"], terrain_y, yaw=yaw))
        else:
            out.append(obj(name, mesh("plane", (0.2, 0.42, 0.55, 0.85), shader="Transparent/Diffuse"),
                           pos=(px, rv["water"], pz), rot=(0, yaw, 0), scale=(80 / 10, 1, reach / 10), tag="Water"))
        fx, fz = cx + side * uz * (g1.ROAD_HALF + 14), cz - side * ux * (g1.ROAD_HALF + 14)
        out.append(obj("DeepRiver%s" % ("L" if side < 0 else "R"),
                       [comp("BoxCollider", isTrigger=True, size=[16, 2, rv["width"]]), comp("FailZone")],
                       pos=(fx, rv["water"] - rv["deep"] + 0.8, fz), rot=(0, yaw, 0)))
    return out


def snowy_rock(name, x, z, rng):
    s = rng.uniform(1.4, 2.6)
    pos, scale, yaw = (x, g1.ground_y(x, z) + s * 0.25, z), (s, s * 0.75, s * 1.2), rng.uniform(0, 360)
    cover = rng.uniform(4, 9)
    if weather:
        return weather.snow_cover(name, pos, scale, mesh=extras.rock_model(name), cover_time=cover, yaw=yaw)
    return obj(name, mesh("sphere", (0.5, 0.5, 0.52, 1)) + [comp("CoverAPI", coverTime=cover, autoStart=True)],
               pos=pos, rot=(0, yaw, 0), scale=scale)


def snow_the_materials(o):
    """Turns the crowns and rocks of a stage white with the snow shader and a cover that grows."""
    for ch in o.get("children", []):
        if ch.get("name") == "Crown":
            for c in ch.get("components", []):
                if c["type"] == "MeshRenderer":
                    # A model's crown keeps its leaf cut-out under the snow.
                    c["materials"] = [{"textures": {"_MainTex": g1.CROWN_TEXTURES[m]}, "floats": {"_Cutoff": 0.5}}
                                      if isinstance(m, str) else m for m in c["materials"]]
                    for m in c["materials"]:
                        m["shader"] = "Snow"
                        m["colors"] = {"_SnowColor": [0.95, 0.97, 1, 1]}
            ch["components"].append(comp("CoverAPI", coverTime=6, autoStart=True))
        snow_the_materials(ch)


def forest(st, rng, first):
    i0, i1, spacing = st["forest"]
    trees, n = [], first
    c = st["course"]
    for i in range(i0, i1):
        a, b = c[i], c[i + 1]
        L = math.hypot(b[0] - a[0], b[1] - a[1])
        for k in range(int(L // spacing)):
            t = (k + rng.uniform(0.2, 0.8)) * spacing / L
            for side in (-1, 1):
                x, z = side_point(st, i, t, side, rng.uniform(g1.ROAD_HALF + 4.5, g1.ROAD_HALF + 8))
                if g1.course_query(st, x, z)[0] < g1.ROAD_HALF + 4:
                    continue
                trees.append(g1.tree("Tree%d" % n, x, z, rng, rng.uniform(0.9, 1.2)))
                n += 1
    return trees


def stumps(st, seed):
    """Stumps of felled trees among a stage's forest, from a stream of their own (the trees' stay)."""
    rng = random.Random(seed)
    i0, i1, _ = st["forest"]
    out = []
    for i in range(i0, i1):
        for k in range(3):
            side = rng.choice((-1, 1))
            x, z = side_point(st, i, rng.uniform(0, 1), side, rng.uniform(g1.ROAD_HALF + 3, g1.ROAD_HALF + 10))
            if g1.course_query(st, x, z)[0] < g1.ROAD_HALF + 2.5:
                continue
            s = round(rng.uniform(0.8, 1.3), 3)
            pos, yaw = (round(x, 3), round(terrain_y(x, z) - 0.08, 3), round(z, 3)), round(rng.uniform(0, 360), 1)
            out.append(obj("Stump%d" % len(out), [], [
                g1.part("Stump", None, model="models/Chips"), g1.part("StumpBreak", None, model="models/Chips"),
            ], pos=pos, rot=(0, yaw, 0), scale=(s, s, s)))
    return out


def event(st):
    """A scripted stop near the end of the course. The stage goes on in its first child: the
    radio's word and the finish volume around the place where the truck has come to rest (a truck
    that loses its engine at speed rolls on for a while, so the finish reaches 45 m ahead)."""
    ev = st["event"]
    x, z = course_point(st, ev["at"], ev["t"])
    yaw = course_yaw(st, ev["at"])
    reach = dict(isTrigger=True, size=[30, 10, 60], center=[0, 5, 15])
    helpers = []
    if ev.get("rescuer"):
        helpers.append(rescuer(st, ev, (x, g1.ground_y(x, z), z), yaw))
    then = obj("Continue", [], [
        obj("RadioWord", [comp("BoxCollider", **reach), comp("TextTrigger", s=ev["line"])]),
        obj("Finish", [comp("BoxCollider", **reach), comp("LevelFinisher")]),
    ] + helpers)
    if ev["kind"] == "breakdown":
        return story.breakdown((x, z), yaw, then, crash_sound=g1.S("crash2"), size=(14, 6, 3), name="StageEvent")
    return story.truck_stop(ev["kind"], (x, z), yaw, "EngineSmoke", then, size=(14, 6, 3), name="StageEvent")


# The machines that come to help, with a box round each for the truck to meet: (model, collider
# size, centre). They stand at the verge ahead of the stop, facing back towards the truck.
RESCUERS = {"Tractor": ((2.2, 2.6, 4.0), (0, 1.3, 0.2)), "TowTruck": ((2.6, 3.2, 8.6), (0, 1.6, 0.2))}
RESCUE_AHEAD = 52.0  # m along the course from the stop: past where a truck that dies at speed rolls to


def rescuer(st, ev, origin, yaw):
    kind = ev["rescuer"]
    size, centre = RESCUERS[kind]
    i, c = ev["at"], st["course"]
    dist = story.course_length(c[:i + 1]) + ev["t"] * math.hypot(c[i + 1][0] - c[i][0], c[i + 1][1] - c[i][1])
    cx, cz, there = story.along(c, dist + RESCUE_AHEAD)
    off, r = g1.ROAD_HALF + 2.5, math.radians(there)
    x, z = cx + math.cos(r) * off, cz - math.sin(r) * off
    local = extras.to_local(origin, yaw, (x, standing_y(kind, x, z, yaw + 195) - 0.05, z))
    return obj(kind, [comp("BoxCollider", size=list(size), center=list(centre))], pos=local, rot=(0, 180 + 15, 0),
               model="models/" + kind)


# Width and depth (m) of each placed model's footprint: it stands on the lowest ground under it,
# so on a slope its downhill side does not float and its uphill side is dug in.
FOOTPRINT = {"Sawmill": (12.4, 8.2), "Depot": (11.0, 16.0), "Tractor": (2.2, 4.0), "TowTruck": (2.6, 8.6),
             "Fence": (3.2, 0.3), "Culvert": (0.5, 0.5)}


def standing_y(model, x, z, yaw):
    w, d = FOOTPRINT.get(model, (0.5, 0.5))
    r = math.radians(yaw)
    ys = []
    for u, v in ((-w / 2, -d / 2), (w / 2, -d / 2), (w / 2, d / 2), (-w / 2, d / 2), (0, 0)):
        ys.append(terrain_y(x + u * math.cos(r) + v * math.sin(r), z - u * math.sin(r) + v * math.cos(r)))
    return min(ys)


def place(name, st, spot):
    """A model standing beside the course (a stage's "places"), sunk a little into uneven ground."""
    i, t, side, off, model, turn = spot
    x, z = side_point(st, i, t, side, off)
    yaw = course_yaw(st, i) + (-90 if side > 0 else 90) + turn  # its front to the road, then turned
    size, centre = PLACE_COLLIDERS.get(model, (None, None))
    comps = [comp("BoxCollider", size=list(size), center=list(centre))] if size else []
    return obj(name, comps, pos=(round(x, 3), round(standing_y(model, x, z, yaw) - PLACE_SINK.get(model, 0.1), 3), round(z, 3)),
               rot=(0, round(yaw, 2), 0), model="models/" + model)


PLACE_COLLIDERS = {"Sawmill": ((12.4, 5.0, 8.2), (0, 2.5, 0)), "Depot": ((10.2, 5.0, 8.2), (0, 2.5, 0)),
                   "Tractor": RESCUERS["Tractor"]}
BUILDING_CLEARANCE = {"Sawmill": 11.0, "Depot": 10.0}  # m round the building's origin
PLACE_SINK = {"Sawmill": 0.15, "Depot": 0.2, "Culvert": 0.75, "Fence": 0.05, "Tractor": 0.05}


def smoke_template():
    """The engine smoke the truck stops put on the truck. Copies of a template keep its active
    state, so the template stays active, out of sight under the terrain."""
    return obj("EngineSmoke", children=[
        obj("Plume", [comp("ParticleSystem", materials=[{"shader": "Particles/Alpha Blended",
                                                          "color": [0.2, 0.2, 0.2, 0.6]}],
                           emission={"enabled": True, "rateOverTime": 30}, shape={"angle": 20, "radius": 0.4},
                           startLifetime=3, startSpeed=2.5, startSize=1.2, startColor=[0.15, 0.15, 0.15, 0.6],
                           gravityModifier=-0.08, maxParticles=300, worldSpace=True)],
            pos=(0, 2.6, 0), rot=(-90, 0, 0)),
    ], pos=(0, -60, 0))


def stage_extras(si, st, group, rng, level_no):
    """Adds this module's pieces to a stage group made by level 1's stage_group()."""
    ch = group["children"]
    trees = next(o for o in ch if o.get("name") == "Trees")
    if st.get("forest"):
        trees["children"].extend(forest(st, rng, len(trees["children"]) + 100))
        ch.append(obj("Stumps", children=stumps(st, level_no * 100 + si)))
    if st.get("event"):
        # The event ends the stage: the gate at the end of the course goes.
        ch[:] = [o for o in ch if o.get("name") != "Finish"]
        ch.append(event(st))
    for k, (centre, r) in enumerate(st["mud"]):
        ch.append(mud_hole("MudPatch%d" % k, centre, r))
    ch.extend(river_pieces(st, rng))
    for k, (i0, i1) in enumerate(st.get("rain", [])):
        x0, z0 = course_point(st, i0)
        x1, z1 = course_point(st, i1)
        L = math.hypot(x1 - x0, z1 - z0)
        x, z = (x0 + x1) / 2, (z0 + z1) / 2
        yaw = math.degrees(math.atan2(x1 - x0, z1 - z0))
        ch.append(rain("RainZone%d" % k, (x, g1.ground_y(x, z) - 2, z), (40, 16, L + 10), yaw))
    if st.get("snow"):
        rocks = []
        for k in range(st["snow"]):
            i = rng.randrange(0, len(st["course"]) - 1)
            x, z = side_point(st, i, rng.uniform(0, 1), rng.choice((-1, 1)), rng.uniform(g1.ROAD_HALF + 3, 16))
            if g1.course_query(st, x, z)[0] < g1.ROAD_HALF + 2.5:
                continue
            rocks.append(snowy_rock("SnowRock%d" % k, x, z, rng))
        # The stage's snow falls as long as its group is the one shown.
        ch.append(obj("SnowCover", [comp("SnowFall")], children=rocks))
        snow_the_materials(trees)
    if st.get("cooling2") is not None:
        i = st["cooling2"]
        x, z = course_point(st, i, 0.5)
        ch.append(g1.cooling_zone("CoolingZone2", (x, g1.ground_y(x, z), z), course_yaw(st, i)))
    lines = []
    for k, (i, key, who) in enumerate(st.get("lines", [])):
        lines.append(dialogue_line(st, i, key, who, 0.3))
    if lines:
        ch.append(obj("Dialogue", children=lines))
    signs = [sign("Sign%d" % k, st, i, side, "Stages/Stage%d/Signs" % si) for k, (i, side) in enumerate(st.get("signs", []))]
    if signs:
        ch.append(obj("Signs", children=signs))
    places = [place("%s%d" % (spot[4], k), st, spot) for k, spot in enumerate(st.get("places", []))]
    if places:
        ch.append(obj("Places", children=places))
        # No tree grows through a building.
        for spot, o in zip(st["places"], places):
            r = BUILDING_CLEARANCE.get(spot[4])
            if r:
                px, pz = o["position"][0], o["position"][2]
                trees["children"] = [tr for tr in trees["children"] if "position" not in tr
                                     or math.hypot(tr["position"][0] - px, tr["position"][2] - pz) > r]
    verge = [verge_piece("%s%d" % (kind, k), st, i, side, kind) for k, (i, side, kind) in enumerate(st.get("verge", []))]
    if verge:
        ch.append(obj("Verge", children=verge))


# ---- the trailer ----------------------------------------------------------------------------------

TRAILER_Z = -9.4          # trailer origin in the truck's frame, m (behind the truck's rear bumper)
HITCH_Z = -3.95           # the hitch pin in the truck's frame, just behind the body's collider
TRAILER_WHEELS = {"FL": (-1.1, 2.4), "FR": (1.1, 2.4), "RL": (-1.1, -2.6), "RR": (1.1, -2.6)}


def trailer_prefab():
    """The timber trailer: a drawbar trailer on two axles with a load of logs. The drawbar is a
    light body of its own, hinged to the trailer about the trailer's cross axis (pitch over bumps)
    and to the truck's hitch about the vertical (turning), so the two hinges make a universal
    joint. The truck end of the hitch is set where the trailer is hitched (connectedBody of
    Trailer/Drawbar/Pin), as a truck prefab instance cannot be reached from inside this file."""
    T = "Trailer"
    hitch_local = HITCH_Z - TRAILER_Z  # trailer frame, m
    wheels = []
    models = []
    for n, (x, z) in TRAILER_WHEELS.items():
        wheels.append(obj(n, [comp("WheelCollider", radius=0.5, suspensionDistance=0.3,
                                   suspensionSpring={"spring": 60000, "damper": 6000, "targetPosition": 0.5},
                                   mass=80, wheelDampingRate=0.5, forceAppPointDistance=0.15)],
                          pos=(x, -0.3, z)))
        # The truck's tyre and rim, a little smaller: 0.5 m radius, narrower.
        small = (0.8, 0.91, 0.91)
        models.append(obj(n + "_Model", children=[
            obj("Tyre", g1.model_mesh("models/Truck#Tyre", g1.TYRE_MATERIAL), scale=small),
            g1.part("Hub", (0.1 if x > 0 else -0.1, 0, 0), "HubR" if x > 0 else "HubL", scale=small),
        ], pos=(x, -0.45, z)))
    logs = []
    for k, (lx, ly) in enumerate([(-0.55, 0.75), (0, 0.75), (0.55, 0.75), (-0.28, 1.2), (0.28, 1.2), (0, 1.62)]):
        logs.append(g1.part("Log%d" % k, (lx, ly, -0.2), "LongLog", rot=(90, 0, 0), model="models/Log"))
    root = obj(T, [
        comp("Rigidbody", mass=3200, drag=0.02, angularDrag=0.3, interpolation=1),
        comp("BoxCollider", center=[0, 0.25, 0], size=[2.3, 0.5, 8.2]),
        comp("BoxCollider", center=[0, 1.2, -0.2], size=[1.9, 1.5, 7.6]),
        comp("TRK_TruckTrailer", COM=T + "/COM",
             wheelColliders=[{"path": T + "/Wheels/" + n, "component": "WheelCollider"} for n in TRAILER_WHEELS]),
    ], [
        obj("COM", pos=(0, 0.2, -0.2)),
        obj("Frame", children=[
            g1.part("Bed", (0, 0.2, 0), model="models/Trailer"),
            g1.part("StakeFL", (-1.05, 1.1, 3.2), "Stake", model="models/Trailer"),
            g1.part("StakeFR", (1.05, 1.1, 3.2), "Stake", model="models/Trailer"),
            g1.part("StakeRL", (-1.05, 1.1, -3.6), "Stake", model="models/Trailer"),
            g1.part("StakeRR", (1.05, 1.1, -3.6), "Stake", model="models/Trailer"),
            g1.part("Lamp", (0, 0.2, -4.12), model="models/Trailer"),
        ]),
        obj("Load", children=logs),
        obj("Drawbar", [comp("Rigidbody", mass=250, drag=0.02, angularDrag=0.5),
                        comp("HingeJoint", connectedBody={"path": T, "component": "Rigidbody"},
                             anchor=[0, 0, -(hitch_local - 4.1) / 2], axis=[1, 0, 0])], [
            g1.part("Bar", (0, 0, 0), "Drawbar", model="models/Trailer"),
            obj("Pin", [comp("HingeJoint", anchor=[0, 0, 0], axis=[0, 1, 0])],
                pos=(0, 0, (hitch_local - 4.1) / 2)),
        ], pos=(0, 0.0, (hitch_local + 4.1) / 2)),
        obj("Wheels", children=wheels),
        obj("WheelModels", children=models),
    ])
    return g1.refs_to_ids(root)


def truck_with_trailer(trailer_name, level_name):
    """The truck prefab with the timber trailer hitched: level 1's truck (with everything the part
    modules add to it; their last hook sees an empty level of that name), its chase camera raised
    over the load, and the trailer as a child of the truck's root, as the checkpoint finds
    trailers."""
    t = g1.truck_prefab()
    g1.finish_parts({"name": level_name, "objects": []}, t)
    for ch in t["children"]:
        if ch["name"] == "CamSolPos":
            ch["position"] = [0, 5.2, -11.5]
    t = g1.refs_to_ids(t)
    t["id"] = 9000  # the trailer's hitch names the truck's body by this id
    t["children"].append({"prefab": "prefabs/Trailer", "name": trailer_name, "position": [0, 0, TRAILER_Z],
                          "set": [{"path": "Drawbar/Pin", "component": "HingeJoint", "field": "connectedBody",
                                   "value": {"id": 9000, "component": "Rigidbody"}}]})
    return t


# ---- a whole level --------------------------------------------------------------------------------

_level1_parts = g1.parts


def level_parts(hook, *args):
    """The part modules' pieces for levels after the first: their stage pieces are level 1's own
    (placed by its stage index), so a stage here gets only what this module places."""
    return [] if hook == "stage_objects" else _level1_parts(hook, *args)


def build_level(name, level_no, stages, prices, fog=(0.62, 0.72, 0.8), fog_end=33, seed=7, truck_prefabs=None,
                ambient=(0.45, 0.47, 0.5), sun=1.1, birds=True):
    """Level `level_no` (build index level_no + 1) on level 1's blocks. `truck_prefabs` maps a stage
    index to the prefab its truck is made from (default: prefabs/Truck). `birds`: the forest's
    birds sing (not in storms and snow)."""
    saved = {k: getattr(g1, k) for k in ("STAGES", "height_at", "parts")}
    g1.STAGES = stages
    g1.height_at = height_with_rivers
    g1.parts = level_parts
    try:
        rng = random.Random(seed)
        groups = []
        for si, st in enumerate(stages):
            grp = g1.stage_group(si, st, rng)
            if truck_prefabs and si in truck_prefabs:
                grp["children"][0]["prefab"] = truck_prefabs[si]
            stage_extras(si, st, grp, rng, level_no)
            groups.append(grp)
        cv = g1.canvas(g1.options_from_menu())
        for c in cv["components"]:
            if c["type"] == "GameEngine":
                c["prices"] = list(prices)
                c["Stages"] = ["Stages/Stage%d" % i for i in range(len(stages))]
                c["MaxStage"] = len(stages)
        objs = [
            cv,
            obj("Main Camera", [comp("Camera", fieldOfView=60, nearClipPlane=0.1, farClipPlane=fog_end + 2,
                                     clearColor=list(fog) + [1]),
                                comp("SmoothFollow", rotationDamping=3, heightDamping=2),
                                comp("AudioListener")], pos=(0, 12, -220), rot=(15, 0, 0), tag="MainCamera"),
            obj("CamObj", children=[obj("CamRotator", children=[obj("CamFollower")])], pos=(0, 9, -215)),
            obj("Sun", [comp("Light", intensity=sun, color=[1, 0.96, 0.88, 1])], rot=(48, -35, 0)),
            g1.terrain(),
            obj("Stages", children=groups),
            g1.rigid_tree_template(),
            smoke_template(),
            obj("Saver", [comp("GameSaver")]),
            obj("Audier", [comp("SoundPlayer", Woods=[g1.S("impact_wood")], Stones=[g1.S("impact_stone")]),
                           comp("AudioSource", playOnAwake=False, spatialBlend=0)]),
            obj("level%d_complete" % level_no, [comp("LevelKeyChanger")]),
        ] + [o for o in g1.parts("level_objects") if birds or o.get("name") != "Birds"]
        scene = {"name": name,
                 "settings": {"fog": {"enabled": True, "color": list(fog), "start": 12, "end": fog_end, "mode": "linear"},
                              "ambient": list(ambient)},
                 "objects": [g1.checked(o) for o in objs]}
        # The part modules' last hook (level-wide pieces; the stage trucks are prefab instances, so
        # the truck it is given is a scratch copy), then the story's translated labels and fonts,
        # which its hook gives level 1 only.
        g1.finish_parts(scene, g1.truck_prefab())
        story.story_panel(scene)
        story.translate_labels(scene)
        return scene
    finally:
        for k, v in saved.items():
            setattr(g1, k, v)


def write_scene(scene, rel, mesh_buffer=False):
    """mesh_buffer: the inline meshes go to a binary file beside the scene (mesh_buffers.py)."""
    g1.checked(*scene["objects"])
    if mesh_buffer:
        mesh_buffers.write(scene, DATA, rel)
    (DATA / rel).write_text(json.dumps(scene, separators=(",", ":")) + "\n")


def write_prefab(o, rel):
    (DATA / rel).write_text(json.dumps(g1.checked(o), indent=1) + "\n")


def report(stages):
    for si, st in enumerate(stages):
        c = st["course"]
        L = sum(math.hypot(c[i + 1][0] - c[i][0], c[i + 1][1] - c[i][1]) for i in range(len(c) - 1))
        print("stage %d \"%s\": %.0f m" % (si, st["title"], L))


def copy_stage(st):
    return copy.deepcopy(st)
