#!/usr/bin/env python3
"""Screenshots of the models for docs/screenshots: each view is a small scene on flat grass (a
camera, the sun and what is shown), run as the game's first scene from a scratch copy of the data
folder, so nothing in data/ changes.

    python3 tools/gen-models/showroom.py [view ...]      (after building build/bin/truckgame)

Views: truck_front truck_side truck_behind trailer forest rocks crew head. PNGs go to docs/screenshots/
as models_<view>.png (1280 x 720, under Xvfb).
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
    }


# The sun comes from behind the camera's left shoulder in views that look back along -Z.
SUN = {"crew": [40, 150, 0], "truck_front": [40, 160, 0]}


def scene(name, objs):
    sun = SUN.get(name, [45, -35, 0])
    return {"name": "Boot", "settings": {"fog": {"enabled": True, "color": [0.6, 0.7, 0.8], "start": 60, "end": 300}},
            "objects": [{"name": "Sun", "rotation": sun, "components": [{"type": "Light"}]}, ground()] + objs}


def main(names):
    all_views = views()
    OUT.mkdir(parents=True, exist_ok=True)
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
            cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", str(ROOT / "build/bin/truckgame"), "--data", str(d),
                   "--width", "1280", "--height", "720", "--screenshot", str(out), "--frames", "30"]
            subprocess.run(cmd, check=True, env=dict(os.environ, ALSOFT_DRIVERS="null"))
            print(out)


if __name__ == "__main__":
    main(sys.argv[1:])
