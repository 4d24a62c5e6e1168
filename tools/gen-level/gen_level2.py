#!/usr/bin/env python3
"""Writes level 2 (data/scenes/Level2.json), the timber trailer (data/prefabs/Trailer.json) and the
truck with the trailer hitched (data/prefabs/TimberTruck.json). Run from the repository root:

    python3 tools/gen-level/gen_level2.py

Level 2 is three stages on one terrain, like level 1 (its blocks come from gen_level1.py through
levels.py):
  0 Timber haul   the truck pulls a trailer of logs along a winding forest road; near the sawmill
                  the engine overheats and dies (the first truck stop), and the yard's tractor
                  takes over
  1 Deep mud      an old logging track with two deep mud holes that need all six wheels driven;
                  past the second the rear axle breaks and the truck is towed in
  2 River forest  a ford through the river, then a muddy slope in the forest (about 17 degrees) on
                  which even six driven wheels stall short of the crest: the winch pulls the truck
                  over from the trees at the top. Steeper and the winch's pull is not enough,
                  gentler and the truck climbs it alone; the autopilot's test checks it finishes
"""
import levels as L
from levels import ASPHALT, DIRT, GRASS, MUD  # noqa: F401

TRAILER_NAME = "TimberTrailer"

STAGES = [
    {   # Stage 0: up the valley, round the wide bend at its head, back down the other side; the
        # bends are wide for the trailer, and the truck stop comes on the way back.
        "title": "Timber haul",
        "course": [(-185, -205, 6, DIRT), (-185, -170, 6, DIRT), (-182, -135, 6.2, DIRT), (-186, -100, 6.5, DIRT),
                   (-184, -65, 6.8, DIRT), (-185, -30, 7.0, DIRT), (-186, 5, 7.2, DIRT), (-185, 40, 7.4, DIRT),
                   (-184, 70, 7.5, DIRT), (-180, 95, 7.6, DIRT), (-169, 113, 7.6, DIRT), (-150, 121, 7.6, DIRT),
                   (-131, 113, 7.6, DIRT), (-120, 95, 7.6, DIRT), (-116, 70, 7.4, DIRT), (-115, 40, 7.2, DIRT),
                   (-116, 10, 7.0, DIRT), (-115, -20, 6.8, DIRT), (-115, -50, 6.6, DIRT)],
        "ravine": None, "mud": [], "ponds": [], "cooling": (5, 6), "camtriggers": [3, 12],
        "lines": [(1, "d21", "radio"), (6, "d22", "kivro"), (13, "d23", "fesk")],
        "signs": [(8, 1), (14, -1)], "verge": [(2, 1, "log_stack"), (11, -1, "log_stack"), (16, -1, "log_stack")],
        "event": {"kind": 4, "at": 15, "t": 0.5, "line": "d24", "rescuer": "Tractor"},
        # The sawmill's yard on the left just before the stop: the shed, its fence either side of
        # the gate, the yard's second tractor.
        "places": [(15, 0.3, -1, 24, "Sawmill", 0), (15, 0.02, -1, 16, "Fence", 0), (15, 0.12, -1, 16, "Fence", 0),
                   (15, 0.5, -1, 16, "Fence", 0), (15, 0.6, -1, 16, "Fence", 0), (14, 0.8, -1, 19, "Tractor", 70)],
        "lead_in": 22,
    },
    {   # Stage 1: two deep mud holes on the logging track, a cooling spring between them, the
        # breakdown after the second.
        "title": "Deep mud",
        "course": [(0, -205, 6, DIRT), (0, -170, 6, DIRT), (3, -135, 6, DIRT), (6, -100, 5.8, MUD), (6, -70, 5.8, DIRT),
                   (2, -40, 5.8, MUD), (-2, -10, 6, DIRT), (-2, 20, 6.2, DIRT), (0, 50, 6.4, DIRT),
                   (2, 80, 6.5, DIRT)],
        "ravine": None, "mud": [((6, -90), 10), ((1, -30), 10)], "ponds": [((32, -5), 8)], "cooling": (4, 6),
        "camtriggers": [2, 6],
        "lines": [(1, "d25", "radio"), (2, "d26", "kivro"), (4, "d27", "fesk")],
        "signs": [(2, -1), (6, 1)], "verge": [(1, -1, "log_stack"), (6, -1, "rock")],
        "event": {"kind": "breakdown", "at": 7, "t": 0.3, "line": "d28", "rescuer": "TowTruck"},
        # The pond's outflow runs under the track in a culvert.
        "places": [(6, 0.2, 1, 0, "Culvert", 0)],
    },
    {   # Stage 2: the ford, then the forest and its muddy slope up to the trees (7 m up in 22 m).
        "title": "River forest",
        "course": [(150, -205, 6, DIRT), (150, -170, 6, DIRT), (152, -140, 5, DIRT), (152, -110, 4.6, DIRT),
                   (150, -80, 5.2, DIRT), (148, -50, 6.2, DIRT), (146, -25, 6.6, MUD), (146, -3, 13.3, MUD),
                   (147, 25, 13.8, DIRT), (150, 55, 13.8, DIRT)],
        "ravine": None, "mud": [((146, -13), 10)], "ponds": [], "cooling": (4, 6), "camtriggers": [1, 5],
        "river": {"at": 2, "t": 0.5, "width": 14, "water": 4.4, "ford": 0.5, "deep": 2.6},
        "forest": (4, 9, 5),
        "lines": [(1, "d29", "kivro"), (2, "d30", "fesk"), (5, "d31", "kivro"), (8, "d32", "radio")],
        "signs": [(1, 1), (5, -1)], "verge": [(4, 1, "rock"), (8, -1, "log_stack")],
    },
]


def main():
    scene = L.build_level("Level2", 2, STAGES, prices=[500, 650, 800], seed=21,
                          truck_prefabs={0: "prefabs/TimberTruck"})
    L.write_prefab(L.trailer_prefab(), "prefabs/Trailer.json")
    L.write_prefab(L.truck_with_trailer(TRAILER_NAME, "Level2"), "prefabs/TimberTruck.json")
    L.write_scene(scene, "scenes/Level2.json")
    L.report(STAGES)


if __name__ == "__main__":
    main()
