#!/usr/bin/env python3
"""Screenshots of the models for docs/screenshots: each view is a small scene on flat grass (a
camera, the sun and what is shown), run as the game's first scene from a scratch copy of the data
folder, so nothing in data/ changes.

    python3 tools/gen-models/showroom.py [--out DIR] [view ...]   (after building build/bin/truckgame)

Views: truck_front truck_side truck_behind trailer forest rocks crew head tractor towtruck props yard
far_trees menu. PNGs go to docs/screenshots/ (or DIR) as models_<view>.png (1280 x 720, under Xvfb).
Each run starts from a fresh preference store with a fixed seed at the top quality, so a view comes
out the same every time. GAME=path runs another game binary; XVFB_SERVER=N makes Xvfb try display
N first (scripts/screenshots gives each of its parallel shots its own).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DATA = ROOT / "data"
OUT = ROOT / "docs/screenshots"
GAME = Path(os.environ.get("GAME", ROOT / "build/bin/truckgame"))


def camera(pos, rot):
    return {"name": "Main Camera", "tag": "MainCamera", "position": list(pos), "rotation": list(rot),
            "components": [{"type": "Camera", "farClipPlane": 400, "fieldOfView": 50,
                            "clearColor": [0.58, 0.7, 0.84, 1]}]}


def ground():
    return {"name": "Ground", "position": [0, -0.5, 0], "scale": [200, 1, 200],
            "components": [{"type": "MeshFilter", "mesh": "builtin:cube"},
                           {"type": "MeshRenderer", "materials": [{"color": [0.45, 0.55, 0.3, 1],
                                                                   "textures": {"_MainTex": "builtin:grass"}}]},
                           {"type": "BoxCollider", "sharedMaterial": "Grass"}]}


def truck(prefab="prefabs/Truck"):
    # The truck stands on its wheels: wheel centres 0.6 m below its origin, radius 0.55.
    return {"prefab": prefab, "name": "Truck", "position": [0, 1.15, 0]}


def model(name, path, pos, yaw=0, scale=1):
    return {"name": name, "position": list(pos), "rotation": [0, yaw, 0], "scale": [scale] * 3, "model": path}


def part_obj(name, node, pos, yaw=0):
    return {"name": name, "position": list(pos), "rotation": [0, yaw, 0],
            "components": [{"type": "MeshFilter", "mesh": node}, {"type": "MeshRenderer", "materials": [node]}]}


def views():
    forest = []
    kinds = ["models/Spruce", "models/Birch", "models/Broadleaf"]
    for i in range(27):
        x, z = (i % 9) * 4.5 - 18 + (i // 9) * 1.7, 14 + (i // 9) * 6 + (i * 7 % 5)
        forest.append(model("Tree%d" % i, kinds[i % 3], (x, 0, z), yaw=i * 47, scale=0.9 + (i * 13 % 5) * 0.07))
    rocks = [model("Rock%d" % i, "models/Rock%d" % (i % 4 + 1), (i * 2.6 - 6, 0, 6 + (i % 2) * 1.5), yaw=i * 61,
                   scale=0.8 + (i % 3) * 0.5) for i in range(6)]
    return {
        "truck_front": [camera((4.6, 2.4, 9.2), (8, 208, 0)), truck()],
        "truck_side": [camera((-10, 1.9, -0.3), (4, 90, 0)), truck()],
        "truck_behind": [camera((-4.5, 3.0, -9.5), (10, 25, 0)), truck()],
        "trailer": [camera((-11, 4.5, -18), (12, 42, 0)), truck("prefabs/TimberTruck")],
        "forest": [camera((0, 2.2, -4), (2, 0, 0))] + forest,
        "rocks": [camera((0, 1.6, -2.5), (12, 0, 0))] + rocks + [{"name": "Logs", "position": [3, 0, 9], "rotation": [0, 70, 0],
                                                     "components": [{"type": "MeshFilter", "mesh": "models/Log#LogStack"},
                                                                    {"type": "MeshRenderer", "materials": ["models/Log#LogStack"]}]}],
        "crew": [camera((0, 1.5, 3.2), (6, 180, 0)),
                 {"name": "Fesk", "position": [-0.5, 0, 0], "rotation": [0, 15, 0],
                  "components": [{"type": "Animator", "height": 1.75, "figureModel": "models/Fesk"}]},
                 {"name": "Kivro", "position": [0.5, 0, 0], "rotation": [0, -15, 0],
                  "components": [{"type": "Animator", "height": 1.72, "figureModel": "models/Kivro"}]}],
        # The driver's eye in the cab: the head camera's place, looking ahead.
        "head": [camera((-0.5, 2.17, 2.2), (6, 0, 0)), truck()],
        "tractor": [camera((5.5, 2.4, 6.5), (10, 220, 0)), model("Tractor", "models/Tractor", (0, 0, 0), yaw=-20)],
        "towtruck": [camera((7.5, 3.0, -8.5), (10, -40, 0)), model("TowTruck", "models/TowTruck", (0, 0, 0), yaw=10)],
        "props": [camera((0, 1.6, -4.5), (8, 0, 0)),
                  model("Fence", "models/Fence", (-3.2, 0, 2.5), yaw=10), model("Fence2", "models/Fence", (0, 0, 3.2)),
                  model("Culvert", "models/Culvert", (4.5, 0, 8), yaw=70),
                  part_obj("Post", "models/Sign#Post", (-1.2, 0.9, 1.0)), part_obj("Board", "models/Sign#Board", (-1.2, 2.05, 1.0)),
                  part_obj("Stump", "models/Chips#Stump", (1.2, 0, 0.5)), part_obj("Break", "models/Chips#StumpBreak", (1.2, 0, 0.5)),
                  part_obj("Chip1", "models/Chips#Chip1", (0.6, 0.05, -0.2)), part_obj("Chip2", "models/Chips#Chip2", (0.8, 0.05, -0.6)),
                  {"prefab": "prefabs/Crow", "name": "Crow", "position": [0.3, 0.0, -1.8], "rotation": [0, 200, 0],
                   "scale": [2, 2, 2]},
                  {"prefab": "prefabs/MenuSign", "name": "MenuSign", "position": [2.8, 0, 3.5], "rotation": [0, -15, 0]}],
        "yard": [camera((0, 5, -26), (8, 0, 0)), model("Sawmill", "models/Sawmill", (-9, 0, 0), yaw=180),
                 model("Depot", "models/Depot", (9, 0, 0), yaw=160), model("Tractor", "models/Tractor", (-4, 0, -7), yaw=120)],
        "far_trees": [camera((0, 4, -60), (3, 0, 0))] + [
            dict(model("Far%d" % i, ["models/Spruce", "models/Birch", "models/Broadleaf"][i % 3], ((i % 8) * 5 - 18, 0, 10 + (i // 8) * 30)))
            for i in range(24)],
        "menu": [],  # the menu scene's own objects (menu_clearing)
    }


# The sun comes from behind the camera's left shoulder in views that look back along -Z.
SUN = {"crew": [40, 150, 0], "truck_front": [40, 160, 0]}
# The menu's crow lands on the sign half a second after the scene starts; give it time to settle.
FRAMES = {"menu": 150}


def menu_clearing():
    """The main menu's own clearing (its ground, trees, sign, crow and Fesk, its sun and fog) without
    the menu's canvas and music, seen from closer than the menu's camera."""
    menu = json.loads((DATA / "scenes/Menu.json").read_text())
    objs = [o for o in menu["objects"] if o["name"] not in ("Main Camera", "Canvas", "Music", "EventSystem")]
    cam = camera((0.9, 1.55, -3.4), (8, -8, 0))
    cam["components"][0].update(farClipPlane=60, clearColor=[0.62, 0.72, 0.8, 1])
    return {"name": "Boot", "settings": menu["settings"], "objects": [cam] + objs}


def scene(name, objs):
    if name == "menu":
        return menu_clearing()
    sun = SUN.get(name, [45, -35, 0])
    return {"name": "Boot", "settings": {"fog": {"enabled": True, "color": [0.6, 0.7, 0.8], "start": 60, "end": 300}},
            "objects": [{"name": "Sun", "rotation": sun, "components": [{"type": "Light"}]}, ground()] + objs}


def main(names):
    global OUT
    if names[:1] == ["--out"]:
        OUT, names = Path(names[1]), names[2:]
    all_views = views()
    unknown = [n for n in names if n not in all_views]
    if unknown:
        sys.exit("showroom: no view %s (views: %s)" % (", ".join(unknown), " ".join(all_views)))
    OUT.mkdir(parents=True, exist_ok=True)
    # The top quality, where the game knows the option.
    helptext = subprocess.run([str(GAME), "--help"], capture_output=True, text=True).stdout
    quality = ["--quality", "3"] if "--quality" in helptext else []
    xvfb = ["xvfb-run", "-a"] + (["-n", os.environ["XVFB_SERVER"]] if os.environ.get("XVFB_SERVER") else [])
    for name in names or list(all_views):
        with tempfile.TemporaryDirectory() as tmp:
            d = Path(tmp) / "data"
            d.mkdir()
            for e in DATA.iterdir():
                if e.name != "scenes":
                    os.symlink(e, d / e.name)
            (d / "scenes").mkdir()
            for e in (DATA / "scenes").iterdir():
                if e.name != "Boot.json":
                    os.symlink(e, d / "scenes" / e.name)
            (d / "scenes/Boot.json").write_text(json.dumps(scene(name, all_views[name])))
            out = OUT / ("models_%s.png" % name)
            cmd = xvfb + ["-s", "-screen 0 1280x720x24", str(GAME), "--data", str(d), "--prefs", str(Path(tmp) / "prefs.db"),
                          "--seed", "7"] + quality + ["--width", "1280", "--height", "720", "--screenshot", str(out),
                                                     "--frames", str(FRAMES.get(name, 30))]
            subprocess.run(cmd, check=True, env=dict(os.environ, ALSOFT_DRIVERS="null"))
            print(out)


if __name__ == "__main__":
    main(sys.argv[1:])
