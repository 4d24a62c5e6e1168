#!/usr/bin/env python3
"""Writes level 3 (data/scenes/Level3.json). Run from the repository root:

    python3 tools/gen-level/gen_level3.py

Level 3 is three stages on one terrain (blocks from gen_level1.py through levels.py):
  0 Rain ridge   a climb in a storm along a ravine to a ridge with a cooling spring, rain on the way
                 up and on the way down
  1 Snow pass    over a snowy pass (snow settles on the rocks and the trees while you drive); just
                 before the top the fuel line freezes (the second truck stop) and a tow truck comes
  2 Frozen ford  the winter finale: a wide ford in ice-cold water, a mud bank on the far side, then
                 a long snowy climb to the depot
"""
import levels as L
from levels import ASPHALT, DIRT, GRASS, MUD  # noqa: F401

STAGES = [
    {   # Stage 0: up along the ravine (on the right) in the rain, the spring on the ridge, down.
        "title": "Rain ridge",
        "course": [(-150, -205, 6, DIRT), (-150, -170, 6.5, DIRT), (-146, -140, 8, DIRT), (-140, -110, 10, DIRT),
                   (-138, -80, 12, DIRT), (-140, -50, 13, GRASS), (-146, -20, 12.5, GRASS), (-150, 10, 11, DIRT),
                   (-152, 40, 9, DIRT), (-150, 70, 8, DIRT)],
        "ravine": {"side": 1, "z": (-105, -25), "floor": 2.0},
        "mud": [], "ponds": [], "cooling": (5, 6), "camtriggers": [2, 7],
        "rain": [(1, 5), (6, 9)],
        "lines": [(1, "d33", "radio"), (3, "d34", "kivro"), (5, "d35", "fesk")],
        "signs": [(2, -1), (6, 1)], "verge": [(2, -1, "rock"), (7, -1, "rock")],
    },
    {   # Stage 1: the pass, snow on everything, the truck stop short of the top.
        "title": "Snow pass",
        "course": [(0, -205, 6, DIRT), (0, -170, 7, DIRT), (-4, -140, 9, GRASS), (-6, -110, 11.5, GRASS),
                   (-2, -80, 13.5, DIRT), (4, -50, 14.5, DIRT), (6, -20, 14, GRASS), (3, 10, 12.5, GRASS),
                   (0, 40, 11, GRASS), (0, 75, 10, DIRT)],
        "ravine": None, "mud": [((5, -40), 8)], "ponds": [], "cooling": (4, 6), "camtriggers": [2, 6],
        "snow": 28,
        "lines": [(1, "d36", "radio"), (3, "d37", "kivro")],
        "signs": [(2, 1), (5, -1)], "verge": [(1, 1, "rock"), (6, -1, "rock")],
        "event": {"kind": 16, "at": 7, "t": 0.3, "line": "d38", "rescuer": "TowTruck"},
    },
    {   # Stage 2: the ford, the mud bank, the climb to the depot.
        "title": "Frozen ford",
        "course": [(150, -205, 6, DIRT), (150, -170, 6, DIRT), (148, -140, 5, DIRT), (148, -110, 4.6, DIRT),
                   (150, -80, 5.4, MUD), (152, -50, 7, DIRT), (150, -20, 9, DIRT), (146, 10, 11, GRASS),
                   (146, 40, 12, GRASS), (150, 70, 12, DIRT)],
        "ravine": None, "mud": [((150, -74), 9)], "ponds": [], "cooling": (5, 6), "camtriggers": [2, 6],
        "river": {"at": 2, "t": 0.5, "width": 16, "water": 4.4, "ford": 0.55, "deep": 2.6},
        "snow": 22,
        "lines": [(1, "d39", "fesk"), (2, "d40", "kivro"), (4, "d41", "kivro"), (8, "d42", "radio")],
        "signs": [(1, -1), (4, 1)], "verge": [(5, 1, "rock"), (8, -1, "log_stack")],
        # The depot at the top of the climb, its fence along the road.
        "places": [(8, 0.75, 1, 22, "Depot", 0), (8, 0.45, 1, 15, "Fence", 0), (8, 0.55, 1, 15, "Fence", 0)],
    },
]


def main():
    scene = L.build_level("Level3", 3, STAGES, prices=[700, 850, 1000], seed=33, fog=(0.6, 0.64, 0.7), fog_end=30,
                          ambient=(0.42, 0.44, 0.5), sun=0.9, birds=False)
    L.write_scene(scene, "scenes/Level3.json", mesh_buffer=True)
    L.report(STAGES)


if __name__ == "__main__":
    main()
