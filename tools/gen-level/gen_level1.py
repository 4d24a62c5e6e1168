#!/usr/bin/env python3
"""Writes the truck prefab (data/prefabs/Truck.json) and level 1 (data/scenes/Level1.json).

Level 1 is laid out here rather than by hand because the terrain, its ground layers, the trees
and every stage volume follow the three courses: change a course point and the road, the verges,
the trees and the volumes move with it. Run from the repository root:

    python3 tools/gen-level/gen_level1.py

Every component type and field is checked against the game's registry, as `scene-check --types`
reports it (build/bin/scene-check, or the program $SCENE_CHECK names): a type or field the registry
does not know stops the script with an error before anything is written.
"""
import json
import math
import os
import random
import subprocess
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DATA = ROOT / "data"


class RegistryError(SystemExit):
    pass


_REGISTRY = None


def registry():
    """Component type name -> the names of its fields that files may set (its bases' included)."""
    global _REGISTRY
    if _REGISTRY is None:
        exe = os.environ.get("SCENE_CHECK") or str(ROOT / "build/bin/scene-check")
        try:
            out = subprocess.run([exe, "--types"], capture_output=True, text=True, check=True).stdout
            types = json.loads(out)["types"]
        except (OSError, subprocess.CalledProcessError, ValueError, KeyError) as e:
            raise RegistryError("gen-level: cannot ask the registry with %s --types (%s); build it first "
                                "(cmake --build build) or name it in SCENE_CHECK" % (exe, e))
        _REGISTRY = {t["name"]: {f["name"] for f in t["fields"] if f["file"]} for t in types if t["component"]}
    return _REGISTRY


def check_components(o, path=""):
    """Faults of an object tree against the registry: unknown component types and fields, in the
    object's own components and in a prefab instance's overrides."""
    reg = registry()
    where = (path + "/" if path else "") + o.get("name", "?")
    faults = []

    def check_fields(type_, keys, place):
        for k in keys:
            if k not in reg[type_]:
                faults.append("%s: %s has no field '%s' a file may set" % (place, type_, k))

    for c in o.get("components", []):
        t = c.get("type")
        if t not in reg:
            faults.append("%s: unknown component type '%s'" % (where, t))
            continue
        keys = [k for k in c if k not in ("type", "enabled")]
        if "fields" in keys and "fields" not in reg[t] and isinstance(c["fields"], dict):
            keys.remove("fields")
            keys += list(c["fields"])
        check_fields(t, keys, where)
    for s in o.get("set", []):
        t = s.get("component")
        if t not in reg:
            faults.append("%s: override of unknown component type '%s'" % (where, t))
        else:
            check_fields(t, [s.get("field")], where + " (override)")
    for ch in o.get("children", []):
        faults += check_components(ch, where)
    return faults


def checked(*roots):
    """The roots unchanged, once every component in them is known to the registry; otherwise the
    script stops with every fault listed."""
    faults = [f for r in roots for f in check_components(r)]
    if faults:
        raise RegistryError("gen-level: %d fault%s against the registry:\n  %s"
                            % (len(faults), "" if len(faults) == 1 else "s", "\n  ".join(faults)))
    return roots[0] if len(roots) == 1 else roots


# Each subsystem adds its own pieces to the truck and the level from a module of its own next to
# this file (l1_weather.py, l1_story.py, l1_extras.py). A module may define any of:
#   wheel_components(name)          -> components added to each wheel collider object of the truck
#   truck_objects()                 -> child objects added to the truck prefab
#   stage_objects(si, stage, rng)   -> child objects added to stage group si
#   canvas_objects()                -> child objects added to the level's "Canvas"
#   canvas_components()             -> components added to the level's "Canvas" object
#   level_objects()                 -> root objects added to the level
#   finish(level, truck)            -> called last with the finished level scene and truck prefab
#                                      (dicts, before ids are assigned) to add components to
#                                      objects made elsewhere, e.g. a label's translation; returns
#                                      nothing
# Modules import this one for obj(), comp(), ground_y() and the rest; they are imported lazily
# (after this module has fully loaded) so the circular import is harmless.
PART_MODULES = ("l1_weather", "l1_story", "l1_extras")


def part_modules():
    """The part modules that exist, in PART_MODULES order (a missing one is simply not there yet)."""
    import importlib
    here = str(Path(__file__).resolve().parent)
    if here not in sys.path:
        sys.path.insert(0, here)
    for name in PART_MODULES:
        try:
            yield importlib.import_module(name)
        except ModuleNotFoundError as e:
            if e.name != name:
                raise


def parts(hook, *args):
    """Everything the part modules add at one hook, in module order."""
    out = []
    for mod in part_modules():
        fn = getattr(mod, hook, None)
        if fn:
            out.extend(x for x in fn(*args) if x is not None)
    return out


def comp(type_, **fields):
    c = {"type": type_}
    c.update(fields)
    return c


def obj(name, comps=(), children=(), pos=None, rot=None, scale=None, tag=None, layer=None, active=None, **extra):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = [round(v, 3) for v in pos]
    if rot is not None:
        o["rotation"] = [round(v, 3) for v in rot]
    if scale is not None:
        o["scale"] = [round(v, 4) for v in scale]
    cs = [c for c in comps if c is not None]
    if cs:
        o["components"] = cs
    ch = [c for c in children if c is not None]
    if ch:
        o["children"] = ch
    o.update(extra)
    return o


def mesh(kind, color, texture=None, shader=None):
    m = {"color": list(color)}
    if texture:
        m["textures"] = {"_MainTex": texture}
    if shader:
        m["shader"] = shader
    return [comp("MeshFilter", mesh="builtin:" + kind), comp("MeshRenderer", materials=[m])]


def box(name, pos, scale, color, rot=None, texture=None, children=()):
    return obj(name, mesh("cube", color, texture), children, pos=pos, rot=rot, scale=scale)


def model_mesh(node, material=None):
    """A MeshFilter and MeshRenderer drawing one node of a model (tools/gen-models), with the
    node's own material unless another is given."""
    return [comp("MeshFilter", mesh=node), comp("MeshRenderer", materials=[material or node])]


def part(name, pos=None, node=None, rot=None, children=(), model="models/Truck", scale=None):
    """An object drawing the node of its own name (or `node`) of a model; the node's mesh is made
    round this object's origin, so the object keeps its place (and has no scale unless asked)."""
    return obj(name, model_mesh(model + "#" + (node or name)), children, pos=pos, rot=rot, scale=scale)


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=(0.5, 0.5), amin=None, amax=None):
    return comp("RectTransform", anchorMin=list(amin or anchor), anchorMax=list(amax or anchor), pivot=list(pivot),
                anchoredPosition=list(pos), sizeDelta=list(size))


# Screen corners and edges for rect(anchor=...): controls sit at a fixed distance from their own
# corner or edge, so every screen from 4:3 to 21:9 keeps them whole. comp("SafeArea") keeps such a
# control clear of a phone's notch and rounded corners.
BL, BR, TL, TR = (0, 0), (1, 0), (0, 1), (1, 1)
LEFT, RIGHT, BOTTOM = (0, 0.5), (1, 0.5), (0.5, 0)


def edge_rect(pos, size, anchor):
    return [rect(pos, size, anchor=anchor), comp("SafeArea")]


def full_rect():
    return rect((0, 0), (0, 0), amin=(0, 0), amax=(1, 1))


def image(color, sprite=None, raycast=True, **kw):
    c = comp("Image", color=list(color), **kw)
    if "fillMethod" in kw:
        # A bar: the filled image type (3). Its field is named "type", so it goes under "fields".
        c["fields"] = {"type": 3}
    if sprite:
        c["sprite"] = sprite
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(s, size=22, color=(1, 1, 1, 1), align=4, raycast=False, **kw):
    c = comp("Text", text=s, fontSize=size, color=list(color), alignment=align, **kw)
    if not raycast:
        c["raycastTarget"] = False
    return c


def label(s, size=22, color=(1, 1, 1, 1)):
    return obj("Label", [full_rect(), text(s, size, color)])


def call(target, component, op, arg=None):
    b = {"target": target, "component": component, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def button(name, pos, size, caption, onclick, color=(0.85, 0.55, 0.15, 1), active=None, size_text=22, sprite=None,
           extra=(), anchor=None):
    """anchor: a screen corner or edge (BL, TR, RIGHT, ...) the button keeps its distance from, clear of
    the safe-area margins; None: placed from its parent's centre."""
    place = [rect(pos, size, anchor=anchor), comp("SafeArea")] if anchor else [rect(pos, size)]
    return obj(name, place + [image(color, sprite), comp("Button", onClick=onclick)] + list(extra),
               [label(caption, size_text)] if caption else [], active=active)


# ------------------------------------------------------------------------------------------------
# Sounds (data/sounds/*.wav, written by tools/gen-sounds)
S = lambda n: "sounds/" + n  # noqa: E731

# ------------------------------------------------------------------------------------------------
# The truck. Local frame: +Z forward, the body's origin about 1 m above the ground at rest.
TRUCK_RED = (0.72, 0.13, 0.1, 1)
DARK = (0.12, 0.12, 0.13, 1)
WHEELS = {  # name: (x, z)
    "FL": (-1.15, 2.6), "FR": (1.15, 2.6),
    "RL": (-1.15, -2.5), "RR": (1.15, -2.5),
    "ML": (-1.15, -1.0), "MR": (1.15, -1.0),
}
WHEEL_RADIUS = 0.55
WHEEL_Y = -0.25


def wheel_collider(n):
    x, z = WHEELS[n]
    return obj(n, [
        comp("WheelCollider", radius=WHEEL_RADIUS, suspensionDistance=0.35,
             suspensionSpring={"spring": 70000, "damper": 9000, "targetPosition": 0.5},
             mass=100, wheelDampingRate=1, forceAppPointDistance=0.2),
        comp("TRK_WheelCollider"),
    ] + parts("wheel_components", n), pos=(x, WHEEL_Y, z), tag="Wheel")


# The tyre draws the model's treaded mesh with the two-texture shader, so mud can blend in.
TYRE_MATERIAL = {"shader": "Blend 2 Textures", "color": [0.9, 0.9, 0.9, 1],
                 "textures": {"_MainTex": "models/tyre", "_BlendTex": "models/tyre_muddy"}}


def wheel_model(n):
    x, z = WHEELS[n]
    return obj(n + "_Model", children=[
        obj("Tyre", model_mesh("models/Truck#Tyre", TYRE_MATERIAL)),
        part("Hub", (0.12 if x > 0 else -0.12, 0, 0), "HubR" if x > 0 else "HubL"),
    ], pos=(x, WHEEL_Y - 0.35, z))


def dashboard():
    P = "Truck/Cab/Dashboard"
    return obj("Dashboard", [
        comp("RectTransform", sizeDelta=[1600, 700]),
        comp("Canvas", renderMode=2),
        comp("RPMCanvas", Heat={"path": P + "/HeatBar", "component": "Image"},
             RPM={"path": P + "/RPMBar", "component": "Image"},
             speed={"path": P + "/Panel/Speed", "component": "Text"}),
    ], [
        obj("Back", [rect((0, 0), (1600, 700)), image((0.05, 0.05, 0.06, 0.85), raycast=False)]),
        obj("HeatBarBack", [rect((-450, 200), (520, 70)), image((0.2, 0.2, 0.2, 1), raycast=False)]),
        obj("HeatBar", [rect((-450, 200), (500, 56)),
                        image((1, 0.35, 0.1, 1), "builtin:white", False, fillMethod=0, fillAmount=0)]),
        obj("RPMBarBack", [rect((-450, 90), (520, 70)), image((0.2, 0.2, 0.2, 1), raycast=False)]),
        obj("RPMBar", [rect((-450, 90), (500, 56)),
                       image((0.2, 0.8, 1, 1), "builtin:white", False, fillMethod=0, fillAmount=0)]),
        obj("Panel", [comp("RectTransform", sizeDelta=[1600, 700])], [
            obj("Speed", [rect((300, 100), (400, 200)),
                          text("0", 160, align=4, horizontalOverflow=1)]),
        ]),
        obj("RPMNeedle", [rect((600, -60), (20, 220), pivot=(0.5, 0)), image((1, 0.1, 0.05, 1), raycast=False),
                          comp("Needles", MaxAngle=-240, RPM=True)]),
        obj("SpeedNeedle", [rect((-150, -60), (16, 200), pivot=(0.5, 0)), image((1, 1, 1, 1), raycast=False),
                            comp("Needles", MaxAngle=-240, KMH=True)]),
        obj("HeatNeedle", [rect((-600, -200), (12, 120), pivot=(0.5, 0)), image((1, 0.6, 0, 1), raycast=False),
                           comp("Needles", MaxAngle=-180, Heat=True)]),
    ], pos=(0, 0.3, 0.85), rot=(0, 0, 0), scale=(0.0006, 0.0006, 0.0006))


def figure(name, tag, comps, children, pos, height, cloth, model):
    """A crew member: the animator builds the figure from the model's parts (tools/gen-models)."""
    return obj(name, [comp("Animator", height=height, clothColor=list(cloth), figureModel=model)] + comps, children,
               pos=pos, tag=tag)


# The engine bank's bands: the rpm each loop of tools/gen-sounds was made at (its firing rate x 20).
ENGINE_BANDS = (("idle", 840), ("low", 1440), ("mid", 2100), ("high", 2880))


def engine_sound():
    """The engine heard from under the cab: eight loops cross-faded by revolutions and gas, a turbo
    and exhaust pops (game/vehicle/EngineSoundBank)."""
    return obj("EngineSound", [comp("EngineSoundBank",
                                    loopsOn=[S("engine_%s_on" % b) for b, _ in ENGINE_BANDS],
                                    loopsOff=[S("engine_%s_off" % b) for b, _ in ENGINE_BANDS],
                                    bandRPM=[r for _, r in ENGINE_BANDS], turboClip=S("turbo"),
                                    popClips=[S("exhaust_pop1"), S("exhaust_pop2")])], pos=(0, 0.4, 2.4))


def truck_prefab():
    T = "Truck"
    body_collider = comp("BoxCollider", center=[0, 0.55, 0], size=[2.4, 1.3, 7.0])
    cab_collider = comp("BoxCollider", center=[0, 1.6, 2.2], size=[2.4, 1.2, 1.8])
    ctrl = comp("TRK_CarControllerV3",
                FrontLeftWheelTransform=T + "/WheelModels/FL_Model", FrontRightWheelTransform=T + "/WheelModels/FR_Model",
                RearLeftWheelTransform=T + "/WheelModels/RL_Model", RearRightWheelTransform=T + "/WheelModels/RR_Model",
                FrontLeftWheelCollider=T + "/Wheels/FL", FrontRightWheelCollider=T + "/Wheels/FR",
                RearLeftWheelCollider=T + "/Wheels/RL", RearRightWheelCollider=T + "/Wheels/RR",
                ExtraRearWheelsTransform=[T + "/WheelModels/ML_Model", T + "/WheelModels/MR_Model"],
                ExtraRearWheelsCollider=[T + "/Wheels/ML", T + "/Wheels/MR"],
                SteeringWheel=T + "/Cab/SteeringWheel", COM=T + "/COM", chassis=T + "/Chassis",
                engineTorque=9000, brakeTorque=12000, maxspeed=90, steerAngle=35, highspeedsteerAngle=12,
                highspeedsteerAngleAtspeed=70, antiRollFrontHorizontal=8000, antiRollRearHorizontal=8000,
                maxEngineRPM=3200, minEngineRPM=700,
                engineStartClip=S("engine_start"), engineClipOn=S("engine_on"), engineClipOff=S("engine_off"),
                engineClipIdle=S("engine_idle"),
                # Its own three engine sources stay silent: the EngineSound bank is the engine heard.
                minEngineSoundVolume=0, maxEngineSoundVolume=0)
    cab = obj("Cab", children=[
        part("CabBox", (0, 0, 0)),
        part("Roof", (0, 1.0, -0.05)),
        part("Windscreen", (0, 0.35, 0.905)),
        part("SideWindowL", (-1.205, 0.35, 0.15)),
        part("SideWindowR", (1.205, 0.35, 0.15)),
        part("LampL", (-0.85, -0.6, 0.905)),
        part("LampR", (0.85, -0.6, 0.905)),
        part("CabTrim"),
        part("CabInterior"),
        obj("SteeringWheel", children=[
            part("Rim"),
        ], pos=(-0.5, 0.05, 0.45), rot=(-60, 0, 0)),
        dashboard(),
        part("GearKnob", (-0.05, -0.3, 0.3)),
        part("Crank", (0.15, -0.2, 0.55)),
        # Driver (left seat) with the targets his hands, foot and eyes go to.
        figure("Driver", "Driver", [comp("IKControl", rightHandObj=T + "/Cab/Targets/RightHandRest",
                                         RightHandFollow=T + "/Cab/Targets/RightHandFollow",
                                         leftHandObj=T + "/Cab/Targets/LeftHandWheel",
                                         lookObj=T + "/Cab/Targets/DriverLook",
                                         RightFootPos=T + "/Cab/Targets/Pedal",
                                         GearKnob=T + "/Cab/GearKnob", Crank=T + "/Cab/Crank")],
               # The eyes of the seated driver, just in front of his face (so his head is not in the picture):
               # above the wheel, looking a little down at the dashboard and the cab's front edge.
               [obj("DriverHeadCamera", pos=(0, 1.24, 0.12), rot=(10, 0, 0))], (-0.5, -0.95, -0.1), 1.25, (0.25, 0.35, 0.6, 1),
               "models/Fesk"),
        obj("Kivro", children=[
            figure("Kivro_Decimated", None, [comp("ZoltIkControl", rightHandObj=T + "/Cab/Targets/PassengerGrip",
                                                  LookForward=T + "/Cab/Targets/PassengerLookAhead",
                                                  LookDriver=T + "/Cab/Targets/PassengerLookDriver",
                                                  lookObj=T + "/Cab/Targets/PassengerLook"),
                                             comp("SphereCollider", radius=0.2, center=[0, 1.0, 0])],
                   [], (0.5, -0.95, -0.1), 1.2, (0.35, 0.45, 0.25, 1), "models/Kivro"),
        ]),
        obj("Targets", children=[
            obj("RightHandRest", pos=(-0.3, 0.12, 0.42)),
            obj("RightHandFollow", pos=(-0.3, 0.12, 0.42)),
            obj("LeftHandWheel", pos=(-0.7, 0.12, 0.42)),
            obj("DriverLook", pos=(-0.5, 0.3, 6)),
            obj("Pedal", pos=(-0.4, -0.85, 0.6)),
            obj("PassengerGrip", pos=(0.75, -0.1, 0.6)),
            obj("PassengerLookAhead", pos=(0.5, 0.3, 6)),
            obj("PassengerLookDriver", pos=(-0.5, 0.2, -0.1)),
            obj("PassengerLook", pos=(0.5, 0.3, 6)),
        ]),
    ], pos=(0, 1.0, 2.2))
    chassis = obj("Chassis", children=[
        part("Bed", (0, 0.45, -1.0)),
        part("BedFloor", (0, 0.91, -1.0)),
        part("Frame", (0, 0.05, 0)),
        part("Bumper", (0, 0.0, 3.45)),
        part("Tank", (-1.05, 0.1, 0.9)),
        part("ExhaustStack"),
        part("TailLights"),
        part("Winch", (0, 0.25, 3.45), children=[
            # The crank visual slides back with the winch power (local units are 1/50 m here).
            obj("CrankVisualScale", children=[
                obj("CrankVisual", mesh("cylinder", (0.85, 0.75, 0.2, 1)) + [comp("VisualCracnk")],
                    rot=(90, 0, 0), scale=(6, 6, 6)),
            ], scale=(0.02, 0.02, 0.02)),
        ]),
    ])
    return checked(obj(T, [
        comp("Rigidbody", mass=6000, drag=0.02, angularDrag=0.3, interpolation=1),
        body_collider, cab_collider, ctrl, comp("CarFreer"), comp("TyreRoll"),
    ], [
        obj("COM", pos=(0, 0.85, 0.2)),
        chassis,
        cab,
        engine_sound(),
        obj("HookPoint", [comp("AudioSource", clip=S("winch_load"), loop=True, playOnAwake=False, volume=0.7,
                               spatialBlend=0)], pos=(0, 0.3, 3.6), tag="HookPoint"),
        obj("Exhaust", [comp("ParticleSystem", materials=[{"shader": "Particles/Alpha Blended",
                                                           "color": [0.35, 0.35, 0.35, 0.5]}],
                             emission={"enabled": True, "rateOverTime": 5}, shape={"angle": 12, "radius": 0.05},
                             startLifetime=1.6, startSpeed=2.2, startSize=0.45, startColor=[0.3, 0.3, 0.3, 0.45],
                             gravityModifier=-0.05, maxParticles=200, worldSpace=True,
                             sizeOverLifetime=5, drag=1.2, randomSize=0.25),
                        comp("Exhaust")], pos=(1.05, 2.75, 1.2), rot=(-90, 0, 0)),
        # Camera anchors: chase view behind and above, search view over the cab looking ahead.
        obj("CamSolPos", pos=(0, 2.6, -5.2)),
        obj("CamSearchPos", pos=(0, 4.2, 1.5), rot=(12, 0, 0)),
        obj("CamHeadPos", pos=(0, 4.2, 1.5)),
        obj("Wheels", children=[wheel_collider(n) for n in ("FL", "FR", "ML", "MR", "RL", "RR")]),
        obj("WheelModels", children=[wheel_model(n) for n in ("FL", "FR", "ML", "MR", "RL", "RR")]),
    ] + parts("truck_objects"), tag="Player"))


# ------------------------------------------------------------------------------------------------
# Level 1: one terrain, three stages side by side. Course points are (x, z, road height, surface
# of the segment that starts there). Surfaces are the terrain layers below.
LAYERS = [("asphalt", "builtin:asphalt", 6), ("dirt", "builtin:dirt", 5), ("grass", "builtin:grass", 6),
          ("mud", "builtin:mud", 4)]
ASPHALT, DIRT, GRASS, MUD = range(4)

STAGES = [
    {   # Stage 0: asphalt along a ravine, then a dirt track into the woods.
        "title": "Old quarry road",
        "course": [(-150, -205, 6, ASPHALT), (-150, -160, 6, ASPHALT), (-146, -120, 6, ASPHALT),
                   (-138, -85, 6, ASPHALT), (-134, -50, 6, ASPHALT), (-138, -20, 6.3, DIRT),
                   (-148, 10, 6.8, DIRT), (-154, 40, 7.2, DIRT), (-152, 70, 7.4, DIRT)],
        "ravine": {"side": -1, "z": (-160, -60), "floor": 0.6},
        "mud": [],
        "cooling": None,
        "ponds": [],
        "camtriggers": [1, 5],
    },
    {   # Stage 1: forest track with a mud hole, a clearing with a cooling spring, a pond beside.
        "title": "Forest mud",
        "course": [(0, -205, 6, DIRT), (0, -165, 6, DIRT), (6, -125, 6.2, DIRT), (12, -90, 6.2, DIRT),
                   (12, -62, 6.0, DIRT), (10, -38, 5.8, DIRT), (2, -12, 6.0, DIRT), (-6, 18, 6.4, DIRT),
                   (-4, 48, 6.8, DIRT), (4, 75, 7.0, DIRT)],
        "ravine": None,
        "mud": [((11.5, -58), 9)],
        "cooling": (1, 6),
        "ponds": [((34, -20), 9)],
        "camtriggers": [2, 7],
    },
    {   # Stage 2: grassy hill climb, mud on the crest, down to the lake shore.
        "title": "Hill pass",
        "course": [(150, -205, 6, GRASS), (150, -170, 6, GRASS), (152, -140, 7.5, DIRT), (150, -110, 10, DIRT),
                   (146, -82, 12.2, DIRT), (146, -60, 12.6, DIRT), (150, -36, 12.2, DIRT), (154, -8, 10.5, GRASS),
                   (152, 22, 8.5, GRASS), (151, 32, 7.7, GRASS), (150.2, 39, 6.1, GRASS),
                   (149.4, 46, 7.3, GRASS), (148, 55, 7.2, GRASS)],  # a stream fords the dip at z 39
        "ravine": None,
        "mud": [((146, -62), 8)],
        "cooling": (3, 8),
        "ponds": [((178, 30), 11)],
        "camtriggers": [3, 7],
    },
]

TERRAIN_ORIGIN = (-240, 0, -240)
TERRAIN_SIZE = (480, 40, 480)
HRES = 121
ARES = 128
ROAD_HALF = 4.0


def seg_project(p, a, b):
    ax, az = a
    bx, bz = b
    dx, dz = bx - ax, bz - az
    L2 = dx * dx + dz * dz
    t = 0 if L2 == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - az) * dz) / L2))
    qx, qz = ax + t * dx, az + t * dz
    return math.hypot(p[0] - qx, p[1] - qz), t


def course_query(stage, x, z):
    """Distance to the course, the road height there and the surface of that segment."""
    c = stage["course"]
    best = (1e9, 0, 0, 0)
    for i in range(len(c) - 1):
        d, t = seg_project((x, z), c[i][:2], c[i + 1][:2])
        if d < best[0]:
            best = (d, c[i][2] + (c[i + 1][2] - c[i][2]) * t, c[i][3], i + t)
    return best


def smoothstep(e0, e1, x):
    t = max(0, min(1, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def noise(x, z):
    return (math.sin(x * 0.045 + 1.3) * math.cos(z * 0.037 - 0.4) * 0.6 + math.sin(x * 0.11 + z * 0.07) * 0.25
            + math.cos(x * 0.021 - z * 0.029) * 0.5)


def nearest_stage(x, z):
    best = None
    for si, st in enumerate(STAGES):
        q = course_query(st, x, z)
        if best is None or q[0] < best[1][0]:
            best = (si, q)
    return best


def height_at(x, z):
    si, (d, road, surf, u) = nearest_stage(x, z)
    st = STAGES[si]
    bank = 1.2 + noise(x, z) * 1.5 + 0.32 * max(0.0, d - 10) + 3 * smoothstep(60, 90, d)
    h = road + smoothstep(ROAD_HALF + 1, ROAD_HALF + 14, d) * bank
    rv = st["ravine"]
    if rv:
        cx = st["course"][0][0]
        side_d = (x - course_x_at(st, z)) * rv["side"]
        if rv["z"][0] <= z <= rv["z"][1] and side_d > ROAD_HALF + 3:
            k = smoothstep(ROAD_HALF + 3, ROAD_HALF + 9, side_d) * smoothstep(rv["z"][0], rv["z"][0] + 12, z) \
                * (1 - smoothstep(rv["z"][1] - 12, rv["z"][1], z)) * (1 - smoothstep(34, 44, side_d))
            h = h + (rv["floor"] - h) * k
        del cx
    for (px, pz), r in st["ponds"]:
        dd = math.hypot(x - px, z - pz)
        k = 1 - smoothstep(r * 0.6, r + 3, dd)
        h = h + (1.5 - h) * k
    for (mx, mz), r in st["mud"]:
        dd = math.hypot(x - mx, z - mz)
        h -= 0.35 * (1 - smoothstep(r * 0.4, r, dd))  # a shallow hollow holds the mud
    return max(0.2, min(TERRAIN_SIZE[1] - 0.5, h))


def course_x_at(st, z):
    c = st["course"]
    for i in range(len(c) - 1):
        if c[i][1] <= z <= c[i + 1][1]:
            t = (z - c[i][1]) / (c[i + 1][1] - c[i][1])
            return c[i][0] + (c[i + 1][0] - c[i][0]) * t
    return c[0][0] if z < c[0][1] else c[-1][0]


def surface_at(x, z):
    si, (d, road, surf, u) = nearest_stage(x, z)
    st = STAGES[si]
    for (mx, mz), r in st["mud"]:
        if math.hypot(x - mx, z - mz) < r:
            return MUD
    for (px, pz), r in st["ponds"]:
        if math.hypot(x - px, z - pz) < r + 4:
            return DIRT
    if d < ROAD_HALF:
        return surf
    if d < ROAD_HALF + 2.5:
        return DIRT if surf != GRASS else GRASS
    return GRASS


_GROUND_SAMPLES = {}


def terrain_y(x, z):
    """The ground as the game has it: the stored height samples (rounded as the file keeps them)
    joined by the same two triangles a cell the terrain collider uses. Samples are cached per
    terrain (the level generators after the first swap this module's course globals and height
    function, so those are part of the key)."""
    ox, _, oz = TERRAIN_ORIGIN
    sx, sy, sz = TERRAIN_SIZE
    n = HRES
    key0 = (height_at, id(STAGES), ox, oz, sx, sy, sz, n)

    def h(ix, iz):
        k = key0 + (ix, iz)
        if k not in _GROUND_SAMPLES:
            _GROUND_SAMPLES[k] = round(height_at(ox + ix * sx / (n - 1), oz + iz * sz / (n - 1)) / sy, 4) * sy
        return _GROUND_SAMPLES[k]

    gx = min(max((x - ox) / sx, 0), 1) * (n - 1)
    gz = min(max((z - oz) / sz, 0), 1) * (n - 1)
    ix, iz = min(int(gx), n - 2), min(int(gz), n - 2)
    fx, fz = gx - ix, gz - iz
    if fx + fz <= 1:
        return h(ix, iz) + (h(ix + 1, iz) - h(ix, iz)) * fx + (h(ix, iz + 1) - h(ix, iz)) * fz
    return h(ix + 1, iz + 1) + (h(ix, iz + 1) - h(ix + 1, iz + 1)) * (1 - fx) + (h(ix + 1, iz) - h(ix + 1, iz + 1)) * (1 - fz)


def terrain():
    ox, _, oz = TERRAIN_ORIGIN
    sx, sy, sz = TERRAIN_SIZE
    heights = []
    for iz in range(HRES):
        for ix in range(HRES):
            x = ox + ix * sx / (HRES - 1)
            z = oz + iz * sz / (HRES - 1)
            heights.append(round(height_at(x, z) / sy, 4))
    alph = []
    for cz in range(ARES):
        for cx in range(ARES):
            x = ox + (cx + 0.5) * sx / ARES
            z = oz + (cz + 0.5) * sz / ARES
            s = surface_at(x, z)
            alph.extend(1 if l == s else 0 for l in range(len(LAYERS)))
    return obj("Terrain", [
        comp("Terrain", heightmapResolution=HRES, size=list(TERRAIN_SIZE), heights=heights, alphamapResolution=ARES,
             layers=[{"name": n, "texture": t, "tileSize": ts} for n, t, ts in LAYERS], alphamaps=alph),
        comp("TerrainCollider", sharedMaterial="Terrain"),
    ], pos=TERRAIN_ORIGIN)


def ground_y(x, z):
    return height_at(x, z)


def course_dir(c, i):
    a, b = c[max(0, i - 1)], c[min(len(c) - 1, i + 1)]
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


# Tree models (tools/gen-models): the kind follows the tree's name, so the level's random stream
# (and so every other placement) stays as it was. Their crowns' leaf textures, for the snow shader.
TREE_KINDS = ("Spruce", "Birch", "Broadleaf")
CROWN_TEXTURES = {"models/Spruce#Crown": "models/needles", "models/Birch#Crown": "models/leaves",
                  "models/Broadleaf#Crown": "models/leaves"}


def tree_kind(name):
    return TREE_KINDS[zlib.crc32(name.encode()) % len(TREE_KINDS)]


def tree(name, x, z, rng, scale=1.0):
    y = ground_y(x, z)
    h = 6.0 * scale
    kind = tree_kind(name)
    s = (scale, scale, scale)
    return obj(name, [comp("CapsuleCollider", isTrigger=True, radius=0.55, height=h, center=[0, h / 2, 0]),
                      comp("TreeDetector")], [
        part("Trunk", None, "Trunk", model="models/" + kind, scale=s),
        part("Crown", None, "Crown", model="models/" + kind, scale=s),
    ], pos=(x, y - 0.2, z), rot=(0, rng.uniform(0, 360), 0), tag="Tree")


def rigid_tree_template():
    return obj("RigidTree", [], [
        obj("Trunk", [comp("Rigidbody", mass=1500, drag=0.5, angularDrag=2),
                      comp("CapsuleCollider", radius=0.45, height=6, center=[0, 3, 0]),
                      comp("HingeJoint", anchor=[0, 0, 0], axis=[1, 0, 0], useLimits=True,
                           limits={"min": -12, "max": 12})], [
            part("TrunkMesh", None, "Trunk", model="models/Spruce", scale=(0.75, 0.75, 0.75)),
            part("Crown", None, "Crown", model="models/Spruce", scale=(0.75, 0.75, 0.75)),
            # Splinters at the break, dropping off the falling trunk one by one (ChipScript).
            obj("Chips", children=[obj("Chip%d" % k, model_mesh("models/Chips#Chip%d" % (k % 3 + 1)) + [comp("ChipScript")],
                                       pos=p, rot=(0, k * 75, 0)) for k, p in enumerate(CHIP_SPOTS)]),
        ]),
    ], tag="Tree", active=False)


CHIP_SPOTS = [(0.28, 0.5, 0.05), (-0.2, 0.55, 0.2), (0.05, 0.6, -0.3), (-0.25, 0.45, -0.12), (0.18, 0.7, 0.22)]


def cooling_zone(name, pos, yaw):
    """A cooling spring: the trigger the engine cools in, a blue sign beside the road and a pale
    marking on it."""
    return obj(name, [comp("BoxCollider", isTrigger=True, size=[14, 5, 16], center=[0, 2.5, 0]),
                      comp("EngineCooler")], [
        obj("Sign", model_mesh("models/Sign#PostTall"), pos=(6.5, 1.5, 0)),
        obj("SignBoard", model_mesh("models/Sign#BoardBlue"), pos=(6.5, 3.1, 0)),
        obj("Marking", mesh("plane", (0.35, 0.65, 1, 0.35), shader="Transparent/Diffuse"), pos=(0, 0.08, 0),
            scale=(1.2, 1, 1.4)),
    ], pos=pos, rot=(0, yaw, 0))


def stage_group(si, st, rng):
    c = st["course"]
    sx, sz = c[0][0], c[0][1]
    yaw0 = course_dir(c, 0)
    ch = []
    # The truck waits at the stage's start, facing along the course.
    ch.append({"prefab": "prefabs/Truck", "name": "Truck",
               "position": [sx, round(ground_y(sx, sz) + 1.05, 3), sz], "rotation": [0, round(yaw0, 2), 0]})
    # The course: the line the autopilot (and the dialogue of a driver's mate) follows.
    pts = []
    for i in range(len(c) - 1):
        a, b = c[i], c[i + 1]
        n = max(1, int(math.hypot(b[0] - a[0], b[1] - a[1]) // 5))
        for k in range(n):
            t = k / n
            x, z = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
            pts.append([round(x, 2), round(ground_y(x, z) + 0.3, 2), round(z, 2)])
    ex, ez = c[-1][0], c[-1][1]
    pts.append([ex, round(ground_y(ex, ez) + 0.3, 2), ez])
    ch.append(obj("Course", [comp("LineRenderer", enabled=False, positions=pts, startWidth=0.3, endWidth=0.3,
                                  startColor=[1, 1, 0, 1], endColor=[1, 0.5, 0, 1], useWorldSpace=True)]))
    # Finish: a gate at the last point.
    yaw_end = course_dir(c, len(c) - 1)
    gy = ground_y(ex, ez)
    ch.append(obj("Finish", [comp("BoxCollider", isTrigger=True, size=[12, 6, 3], center=[0, 3, 0]),
                             comp("LevelFinisher")], [
        box("PostL", (-5, 2.5, 0), (0.3, 5, 0.3), (0.9, 0.9, 0.9, 1)),
        box("PostR", (5, 2.5, 0), (0.3, 5, 0.3), (0.9, 0.9, 0.9, 1)),
        box("Banner", (0, 4.8, 0), (10.3, 0.8, 0.1), (0.1, 0.6, 0.2, 1)),
    ], pos=(ex, gy, ez), rot=(0, yaw_end, 0)))
    # Failure volumes.
    fails = []
    rv = st["ravine"]
    if rv:
        z0, z1 = rv["z"]
        zc = (z0 + z1) / 2
        xc = course_x_at(st, zc) + rv["side"] * (ROAD_HALF + 22)
        fails.append(obj("RavineFloor", [comp("BoxCollider", isTrigger=True, size=[30, 4, z1 - z0 - 10]),
                                         comp("FailZone")], pos=(xc, rv["floor"] + 1.5, zc)))
    for k, ((px, pz), r) in enumerate(st["ponds"]):
        fails.append(obj("DeepWater%d" % k, [comp("BoxCollider", isTrigger=True, size=[r * 1.4, 3, r * 1.4]),
                                             comp("FailZone")], pos=(px, 2.0, pz)))
        ch.append(obj("Water%d" % k, mesh("plane", (0.2, 0.42, 0.55, 0.85), shader="Transparent/Diffuse"),
                      pos=(px, 3.4, pz), scale=((r + 5) / 5, 1, (r + 5) / 5), tag="Water"))
    # Running off either end of the course.
    back = course_dir(c, 0)
    bx, bz = sx - 18 * math.sin(math.radians(back)), sz - 18 * math.cos(math.radians(back))
    fails.append(obj("BehindStart", [comp("BoxCollider", isTrigger=True, size=[60, 30, 4]), comp("FailZone")],
                     pos=(bx, ground_y(bx, bz), bz), rot=(0, back, 0)))
    fx, fz = ex + 30 * math.sin(math.radians(yaw_end)), ez + 30 * math.cos(math.radians(yaw_end))
    fails.append(obj("PastFinish", [comp("BoxCollider", isTrigger=True, size=[80, 30, 4]), comp("FailZone")],
                     pos=(fx, ground_y(fx, fz), fz), rot=(0, yaw_end, 0)))
    ch.append(obj("Failures", children=fails))
    # Cooling zone: a clearing with a spring, between two course points.
    if st["cooling"]:
        i = st["cooling"][0]
        a, b = c[i], c[i + 1]
        x, z = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
        ch.append(cooling_zone("CoolingZone", (x, ground_y(x, z), z), course_dir(c, i)))
    # Passenger glances.
    for k, i in enumerate(st["camtriggers"]):
        x, z = c[i][0], c[i][1]
        ch.append(obj("CamTrigger%d" % k, [comp("BoxCollider", isTrigger=True, size=[12, 6, 3], center=[0, 3, 0])],
                      pos=(x, ground_y(x, z), z), rot=(0, course_dir(c, i), 0), tag="CamTrigger"))
    # Trees along both sides; the ones by the mud and on the crest stand close enough to winch from.
    trees = []
    n = 0
    for i in range(len(c) - 1):
        a, b = c[i], c[i + 1]
        L = math.hypot(b[0] - a[0], b[1] - a[1])
        ux, uz = (b[0] - a[0]) / L, (b[1] - a[1]) / L
        for k in range(int(L // 11)):
            t = (k + rng.uniform(0.2, 0.8)) * 11 / L
            px, pz = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
            for side in (-1, 1):
                if rng.random() < (0.35 if st["ravine"] and side == st["ravine"]["side"] else 0.7):
                    off = rng.uniform(9, 18)
                    x, z = px + side * uz * off, pz - side * ux * off
                    if any(math.hypot(x - qx, z - qz) < r + 6 for (qx, qz), r in st["ponds"]):
                        continue
                    if st["ravine"] and side == st["ravine"]["side"] and st["ravine"]["z"][0] - 5 < z < st["ravine"]["z"][1] + 5:
                        continue
                    if course_query(st, x, z)[0] < ROAD_HALF + 4:
                        continue
                    trees.append(tree("Tree%d" % n, x, z, rng, rng.uniform(0.85, 1.25)))
                    n += 1
    for (mx, mz), r in st["mud"]:
        # Anchors ahead of the mud hole, either side of the track.
        i = min(range(len(c)), key=lambda j: math.hypot(c[j][0] - mx, c[j][1] - mz))
        yaw = math.radians(course_dir(c, i))
        for side in (-1, 1):
            x = mx + math.sin(yaw) * (r + 6) + side * math.cos(yaw) * 7
            z = mz + math.cos(yaw) * (r + 6) - side * math.sin(yaw) * 7
            trees.append(tree("Tree%d" % n, x, z, rng, 1.1))
            n += 1
    ch.append(obj("Trees", children=trees))
    ch.extend(parts("stage_objects", si, st, rng))
    return obj("Stage%d" % si, children=ch, active=False)


# ---- the level's user interface -----------------------------------------------------------------
ORANGE = (0.85, 0.55, 0.15, 1)
GE = "Canvas"


def canvas(options_panel):
    C = "Canvas"
    ctl = C + "/Controls"
    kids = [
        # Dragging anywhere else on the screen turns the camera.
        obj("CamDrag", [full_rect(), image((1, 1, 1, 0)),
                        comp("EventTrigger", triggers=[
                            {"eventID": 0, "callback": [call(C, "Camer", "StartCounting")]},
                            {"eventID": 1, "callback": [call(C, "Camer", "StopCount")]}])]),
        obj("TreePoints", [full_rect()]),
        obj("TreeMarker", [rect((0, 0), (90, 90)), image((1, 0.85, 0.1, 0.9), "ui/marker"),
                           comp("Button", onClick=[call(C + "/TreeMarker", "Targetter", "Connect")]),
                           comp("Targetter", UI_Element=C + "/TreeMarker")], active=False),
        obj("Controls", [full_rect(), comp("TRK_MobileButtons",
                                           gasButton=ctl + "/Gas", brakeButton=ctl + "/Brake",
                                           leftButton=ctl + "/Left", rightButton=ctl + "/Right",
                                           handbrakeButton=ctl + "/Handbrake", steeringWheel=ctl + "/SteeringWheel")], [
            obj("Gas", [*edge_rect((-65, 125), (110, 190), BR), image((1, 1, 1, 0.85), "ui/pedal_gas"), comp("TRK_UIController")]),
            obj("Brake", [*edge_rect((-195, 105), (110, 150), BR), image((1, 1, 1, 0.85), "ui/pedal_brake"),
                          comp("TRK_UIController")]),
            obj("Left", [*edge_rect((85, 105), (120, 120), BL), image((1, 1, 1, 0.8), "ui/arrow_left"), comp("TRK_UIController")]),
            obj("Right", [*edge_rect((235, 105), (120, 120), BL), image((1, 1, 1, 0.8), "ui/arrow_right"),
                          comp("TRK_UIController")]),
            obj("Handbrake", [*edge_rect((-320, 80), (100, 100), BR), image((1, 1, 1, 0.8), "ui/handbrake"),
                              comp("TRK_UIController")]),
            obj("SteeringWheel", [*edge_rect((170, 160), (260, 260), BL), image((1, 1, 1, 0.85), "ui/wheel"),
                                  comp("CanvasGroup"), comp("EventTrigger"),
                                  comp("TRK_UISteeringWheelController", steeringWheelGameObject=ctl + "/SteeringWheel",
                                       steeringWheelTexture={"path": ctl + "/SteeringWheel", "component": "Image"})]),
        ]),
        # Gear lever 0 park, 1 reverse, 2 neutral, 3 drive (bottom to top). The knob's stops are at
        # 0, 1/3, 2/3 and the whole of the lever's 220 units; each letter sits at its stop. Short
        # enough to stay clear of the gas pedal below and the pause button above on a 21:9 screen.
        obj("GearPanel", [*edge_rect((-75, 50), (90, 260), RIGHT), image((0.08, 0.08, 0.08, 0.6), raycast=False)], [
            obj("Letters", [rect((-62, 0), (30, 220))], [
                obj("Letter" + letter, [rect((0, -110 + 220 * i / 3), (30, 30)), text(letter, 20, align=4)])
                for i, letter in enumerate("PRND")]),
            obj("GearLever", [rect((0, 0), (50, 220)), image((0.25, 0.25, 0.25, 1)),
                              comp("Slider", minValue=0, maxValue=3, wholeNumbers=True, value=3, direction=2,
                                   handleRect=C + "/GearPanel/GearLever/Handle",
                                   onValueChanged=[call(C + "/GearPanel/GearLever", "GearScript", "ChangeGear")]),
                              comp("GearScript", GearSlider={"path": C + "/GearPanel/GearLever", "component": "Slider"},
                                   GearSounds=[S("lever1"), S("lever2")], TimeSkipper=C + "/CoolOffer"),
                              comp("AudioSource", playOnAwake=False, spatialBlend=0)], [
                obj("Handle", [rect((0, 0), (70, 44)), image((1, 1, 1, 1), "ui/knob")]),
            ]),
            obj("GearInfo", [rect((0, 155), (120, 50)), text("D1", 34, (1, 1, 1, 1)), comp("GearInfo")]),
            obj("GearStart", [rect((45, 100), (10, 10))]),
            obj("GearEnd", [rect((45, -110), (10, 10))]),
        ]),
        # The overheating hint slides down the lever (210 px) in under two seconds.
        obj("GearHint", [rect((0, 0), (40, 40)), image((1, 1, 1, 0.9), "ui/hand", False),
                         comp("ImlecKaydirici", speed=120)], active=False),
        # Drive selector: 0 rear drive, 1 all wheels. A dark track with the knob at the end of the
        # picked drive, under its caption; the track turns red in 6x6 (the fill is empty in 2x6).
        # The knob slides in an area inset by half its width, so it stays inside the track.
        obj("TorqShift", [*edge_rect((-220, 40), (150, 48), RIGHT), image((0.1, 0.1, 0.11, 0.9)),
                          comp("Slider", minValue=0, maxValue=1, wholeNumbers=True, value=0,
                               fillRect=C + "/TorqShift/Fill", handleRect=C + "/TorqShift/KnobArea/Handle",
                               onValueChanged=[call(C + "/TorqShift", "WheelSelector", "WheelPick")]),
                          comp("WheelSelector", mys={"path": C + "/TorqShift", "component": "Slider"},
                               clicksounds=[S("click1"), S("click2")]),
                          comp("AudioSource", playOnAwake=False, spatialBlend=0)], [
            obj("Fill", [rect((0, 0), (0, 0), amin=(0, 0), amax=(0, 1)), image((0.7, 0.16, 0.1, 0.9), raycast=False)]),
            obj("KnobArea", [rect((0, 0), (-64, -8), amin=(0, 0), amax=(1, 1))], [
                obj("Handle", [rect((0, 0), (56, 0)), image((0.78, 0.78, 0.8, 1))], [
                    obj("Grip", [rect((-7, 0), (4, 24)), image((0.3, 0.3, 0.32, 1), raycast=False)]),
                    obj("Grip2", [rect((7, 0), (4, 24)), image((0.3, 0.3, 0.32, 1), raycast=False)]),
                ]),
            ]),
            obj("Caption2x6", [rect((-43, 40), (70, 28)), text("2x6", 20, (0.45, 1, 0.45, 1))]),
            obj("Caption6x6", [rect((43, 40), (70, 28)), text("6x6", 20, (1, 0.45, 0.35, 1))]),
        ]),
        button("Pause", (-50, -50), (80, 80), "II", [call(C, "GameEngine", "MenuToggle")], anchor=TR),
        button("CamButton", (-150, -50), (90, 80), "CAM", [call(C, "Camer", "CamChanger")], (0.2, 0.45, 0.7, 1), size_text=20,
               anchor=TR),
        button("WinchSearch", (-260, -50), (100, 80), "WINCH", [call(C, "TreeHookFinder", "TreeSearchButton")],
               (0.25, 0.55, 0.25, 1), size_text=20, anchor=TR),
        # The read-outs (speed, lever and gear, engine speed, heat, drive) under the dialogue panel.
        obj("Hud", [rect((20, -150), (300, 112), anchor=TL, pivot=(0, 1)), comp("SafeArea"), comp("ScreenHud")]),
        obj("Wrench", [*edge_rect((-20, 110), (420, 90), BOTTOM), image((0, 0, 0, 0.55), raycast=False)], [
            obj("Title", [rect((0, 30), (400, 30)), text("WINCH POWER", 18)]),
            obj("Power", [rect((0, -10), (360, 30)), image((0.3, 0.3, 0.3, 1)),
                          comp("Slider", minValue=0, maxValue=1, value=0, fillRect=C + "/Wrench/Power/Fill",
                               handleRect=C + "/Wrench/Power/Handle")], [
                obj("Fill", [rect((0, 0), (0, 0), amin=(0, 0), amax=(0.5, 1)), image((0.3, 0.8, 0.3, 1), raycast=False)]),
                obj("Handle", [rect((0, 0), (40, 50)), image((1, 1, 1, 1))]),
            ]),
        ], active=False),
        button("CoolOffer", (-190, 170), (230, 60), "COOL ENGINE (AD)", [call(C, "RewardedAds", "ShowInters")],
               (0.2, 0.5, 0.9, 1), active=False, size_text=18, anchor=RIGHT),
        # The dialogue panel along the top, left of the WINCH, CAM and pause buttons: its background
        # comes first so that it draws under the typed line, and covers the portrait too.
        # Stretched along the top from 55 units off the left edge to the buttons on the right.
        obj("InfoBack", [rect((-132.5, -90), (-375, 96), amin=TL, amax=TR), comp("SafeArea"),
                         image((0, 0, 0, 0), raycast=False)]),
        obj("InfoText", [rect((-85, -90), (-500, 90), amin=TL, amax=TR), comp("SafeArea"), text("", 24, (1, 1, 1, 1), align=3, horizontalOverflow=0),
                         comp("typeWriter", parentm={"path": C + "/InfoBack", "component": "Image"},
                              avatar={"path": C + "/InfoText/Avatar", "component": "RawImage"},
                              Kivro="ui/kivro", Fesk="ui/fesk", Telsiz="ui/radio"),
                         comp("GetLang"), comp("fontShow")], [
            obj("Avatar", [rect((-55, 0), (90, 90), anchor=(0, 0.5)), comp("RawImage", color=[1, 1, 1, 0], raycastTarget=False)]),
        ]),
        # Pause menu; after a finish or failure it is the end-of-stage menu.
        obj("Menu", [*edge_rect((310, 0), (360, 560), LEFT), image((0, 0, 0, 0.75))], [
            obj("Heading", [rect((0, 220), (340, 60)), text("PAUSED", 36)]),
            button("Resume", (0, 140), (260, 56), "Resume", [call(C, "GameEngine", "MenuToggle")]),
            button("Restart", (0, 70), (260, 56), "Restart", [call(C, "CallAndShowInterstitial", "RequestReklam", 0)]),
            button("MainMenu", (0, 0), (260, 56), "Main Menu", [call(C, "CallAndShowInterstitial", "RequestReklam", 2)]),
            button("OptionsButton", (0, -70), (260, 56), "Options", [call(C, "GameEngine", "OptionsTogge")]),
            button("Reload", (0, -140), (260, 56), "Reload Checkpoint", [call(C, "GameEngine", "ReloadCheckpoint")]),
        ], active=False),
        obj("Passed", [*edge_rect((-340, 40), (520, 420), RIGHT), image((0, 0, 0, 0.8))], [
            obj("Heading", [rect((0, 160), (500, 60)), text("STAGE COMPLETE", 36, (0.4, 1, 0.45, 1))]),
            obj("Price", [rect((0, 90), (440, 40)), text("Stage", 24, align=4)]),
            obj("Damage", [rect((0, 50), (440, 40)), text("Damage", 24, align=4)]),
            obj("Time", [rect((0, 10), (440, 40)), text("Time", 24, align=4)]),
            obj("Total", [rect((0, -35), (440, 44)), text("Total", 28, (1, 0.85, 0.3, 1), align=4)]),
            button("Collect", (-120, -100), (200, 56), "Collect", [call(C, "GameEngine", "finwaiter")]),
            button("Double", (120, -100), (200, 56), "x2 (AD)", [call(C, "GameEngine", "MakeItDouble")],
                   (0.2, 0.5, 0.9, 1)),
            button("NextLevel", (0, -170), (300, 60), "NEXT STAGE",
                   [call(C + "/Passed/NextLevel", "AnalyticsEventTracker", "TriggerEvent"),
                    call(C, "CallAndShowInterstitial", "RequestReklamNext", 1)],
                   (0.2, 0.7, 0.25, 1), active=False, size_text=26, extra=[comp("AnalyticsEventTracker")]),
        ], active=False),
        obj("Failed", [*edge_rect((-340, 40), (520, 160), RIGHT), image((0, 0, 0, 0.8))], [
            obj("Heading", [rect((0, 20), (500, 60)), text("STAGE FAILED", 34, (1, 0.35, 0.3, 1))]),
            obj("Hint", [rect((0, -35), (500, 40)), text("Restart or reload the checkpoint", 20)]),
        ], active=False),
        obj("NativeAd", [*edge_rect((0, 60), (600, 80), BOTTOM), image((0, 0, 0, 0.6))], [label("Sponsored", 24)], active=False),
        options_panel,
        # No ad panel: nothing ever shows one (every request dispatches at once), so a wait bar in
        # it would never run.
    ] + parts("canvas_objects")
    return obj(C, [
        full_rect(), comp("Canvas"),
        comp("CanvasScaler", uiScaleMode=1, referenceResolution=[1280, 720], matchWidthOrHeight=0.5),
        comp("GameEngine", Handlegear=C + "/GearHint", GearStartPos=C + "/GearPanel/GearStart",
             GearEndPos=C + "/GearPanel/GearEnd", ManuelStage=False,
             Stages=["Stages/Stage0", "Stages/Stage1", "Stages/Stage2"], Menu=C + "/Menu",
             NextLevel=C + "/Passed/NextLevel", ResumeLevel=C + "/Menu/Resume", Options=C + "/Options",
             FailedObj=C + "/Failed", PassedObj=C + "/Passed", Nativepanel=C + "/NativeAd", MaxStage=3,
             prices=[300, 450, 600], dmgpen=40, timepen=25,
             pricet={"path": C + "/Passed/Price", "component": "Text"},
             dmgt={"path": C + "/Passed/Damage", "component": "Text"},
             timet={"path": C + "/Passed/Time", "component": "Text"},
             totalt={"path": C + "/Passed/Total", "component": "Text"},
             FanTexture="ui/fan", reloadObj=C + "/Menu/Reload", TempTexture="ui/temp"),
        comp("CallAndShowInterstitial"),
        comp("RewardedAds", SkipObj=C + "/CoolOffer"),
        comp("Camer", smooth={"path": "Main Camera", "component": "SmoothFollow"}),
        comp("Hooker", Force=160000, Power={"path": C + "/Wrench/Power", "component": "Slider"},
             engineSound=S("winch_load")),
        comp("TreeHookFinder", TargetterObj=C + "/TreeMarker", TreePoints=C + "/TreePoints", OnOff=S("search_click"),
             myAudio={"path": C, "component": "AudioSource"}),
        comp("TreeChanger", RigidTree="RigidTree"),
        comp("LineRenderer", positions=[[0, 0, 0], [0, 0, 0]], startWidth=0.06, endWidth=0.06,
             startColor=[0.15, 0.15, 0.15, 1], endColor=[0.15, 0.15, 0.15, 1], useWorldSpace=True,
             materials=[{"shader": "Unlit/Texture", "color": [0.12, 0.12, 0.12, 1]}]),
        comp("AudioSource", playOnAwake=False, spatialBlend=0),
    ] + parts("canvas_components"), kids, layer=5)


def rebind_menu_calls(o):
    """In a level the panel's open/close goes through the stage controller, as the level's own
    Options button does; the menu's controller is not in a level scene."""
    for c in o.get("components", []):
        for v in c.values():
            for cb in (v if isinstance(v, list) else []):
                if isinstance(cb, dict) and cb.get("component") == "MainMenu" and cb.get("op") == "OptionsToggle":
                    cb["component"], cb["op"] = "GameEngine", "OptionsTogge"
    for ch in o.get("children", []):
        rebind_menu_calls(ch)


def options_from_menu():
    menu = json.loads((DATA / "scenes/Menu.json").read_text())
    for o in menu["objects"]:
        if o["name"] == "Canvas":
            for ch in o.get("children", []):
                if ch["name"] == "Options":
                    ch = json.loads(json.dumps(ch))
                    ch["active"] = False
                    rebind_menu_calls(ch)
                    return ch
    raise SystemExit("Menu.json has no Canvas/Options panel to copy")


def level1():
    rng = random.Random(7)
    stages = [stage_group(i, st, rng) for i, st in enumerate(STAGES)]
    objs = [
        canvas(options_from_menu()),
        obj("Main Camera", [comp("Camera", fieldOfView=60, nearClipPlane=0.1, farClipPlane=35,
                                 clearColor=[0.62, 0.72, 0.8, 1]),
                            comp("SmoothFollow", rotationDamping=3, heightDamping=2),
                            comp("AudioListener")], pos=(-150, 12, -220), rot=(15, 0, 0), tag="MainCamera"),
        # Camera rig: the pivot glides after an anchor on the truck; the player's drag turns its
        # first child, and the follow target rides on that.
        obj("CamObj", children=[obj("CamRotator", children=[obj("CamFollower")])], pos=(-150, 9, -215)),
        obj("Sun", [comp("Light", intensity=1.1, color=[1, 0.96, 0.88, 1])], rot=(48, -35, 0)),
        terrain(),
        obj("Stages", children=stages),
        rigid_tree_template(),
        obj("Saver", [comp("GameSaver")]),
        obj("Audier", [comp("SoundPlayer", Woods=[S("impact_wood")], Stones=[S("impact_stone")]),
                       comp("AudioSource", playOnAwake=False, spatialBlend=0)]),
        obj("level1_complete", [comp("LevelKeyChanger")]),
    ] + parts("level_objects")
    scene = {"name": "Level1",
             "settings": {"fog": {"enabled": True, "color": [0.62, 0.72, 0.8], "start": 12, "end": 33,
                                  "mode": "linear"},
                          "ambient": [0.45, 0.47, 0.5]},
             "objects": [checked(o) for o in objs]}
    return scene


def refs_to_ids(root):
    """Inside a prefab, names paths as local ids, which still resolve when an instance sits deep in a
    scene (a path names the prefab's root by name, and an instance is renamed and nested)."""
    paths, next_id = {}, [1]

    def index(o, path):
        paths[path] = o
        for ch in o.get("children", []):
            index(ch, path + "/" + ch["name"])

    index(root, root["name"])

    def ident(path):
        o = paths.get(path)
        if o is None:
            raise SystemExit("prefab reference to a missing object: " + path)
        if "id" not in o:
            o["id"] = next_id[0]
            next_id[0] += 1
        return o["id"]

    def fix(v):
        if isinstance(v, str) and v.split("/")[0] == root["name"] and v in paths:
            return {"id": ident(v)}
        if isinstance(v, dict) and isinstance(v.get("path"), str) and v["path"] in paths:
            return {"id": ident(v["path"]), "component": v["component"]}
        if isinstance(v, list):
            return [fix(e) for e in v]
        return v

    def walk(o):
        for c in o.get("components", []):
            for k in list(c.keys()):
                if k != "type":
                    c[k] = fix(c[k])
        for ch in o.get("children", []):
            walk(ch)

    walk(root)
    return root


def finish_parts(level, truck):
    for mod in part_modules():
        if hasattr(mod, "finish"):
            mod.finish(level, truck)


def main():
    truck_raw = truck_prefab()
    lvl = level1()
    finish_parts(lvl, truck_raw)
    truck = checked(refs_to_ids(truck_raw))
    checked(*lvl["objects"])
    (DATA / "prefabs/Truck.json").write_text(json.dumps(truck, indent=1) + "\n")
    (DATA / "scenes/Level1.json").write_text(json.dumps(lvl, separators=(",", ":")) + "\n")
    for si, st in enumerate(STAGES):
        c = st["course"]
        L = sum(math.hypot(c[i + 1][0] - c[i][0], c[i + 1][1] - c[i][1]) for i in range(len(c) - 1))
        print("stage %d \"%s\": %.0f m" % (si, st["title"], L))


if __name__ == "__main__":
    main()
