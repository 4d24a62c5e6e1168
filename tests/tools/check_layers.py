#!/usr/bin/env python3
"""The game/ folders form layers: a file may include headers of its own folder and of the folders
below it, never of a folder above. docs/ENGINE.md describes the layers; keep the list here and
there the same. Where a lower folder needs something of a higher one, it owns an interface that
the higher one implements (WheelDrive, AdGateStage, CrankPull, DashboardIcons).

Run by CTest; `check_layers.py [ROOT]` checks the tree at ROOT (default: this repository) and
prints one line per include that points upward."""
import re
import sys
from pathlib import Path

# Lowest first.
LAYERS = [
    "common",     # store keys, tags, bindings, the settings record, small helpers
    "ground",     # terrain materials, the wheel, mud, water, trees, weather
    "vehicle",    # the truck controller, its parts, the dashboard and the driving screen
    "camera",     # camera rigs, the driver's IK
    "winch",      # the winch, the tree search
    "signs",      # route signs
    "story",      # language, dialogue, tutorials, truck stops
    "options",    # the options page
    "ads",        # the ad gates
    "extras",     # menu dressing, rating, small pieces
    "flow",       # stage controller, menus, loading, saving, the boot hand-over
    "autopilot",  # the test driver on top of everything
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"game/([^/"]+)/', re.M)


def upward_includes(root: Path):
    rank = {name: i for i, name in enumerate(LAYERS)}
    faults = []
    game = root / "game"
    for folder in sorted(p for p in game.iterdir() if p.is_dir()):
        if folder.name not in rank:
            faults.append(f"game/{folder.name}: a folder the layer list does not name (add it to "
                          "tests/tools/check_layers.py and docs/ENGINE.md)")
            continue
        for f in sorted(folder.rglob("*")):
            if f.suffix not in (".h", ".cpp"):
                continue
            for n, line in enumerate(f.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                if target not in rank:
                    faults.append(f"{f.relative_to(root)}:{n}: includes game/{target}, which the layer list "
                                  "does not name")
                elif rank[target] > rank[folder.name]:
                    faults.append(f"{f.relative_to(root)}:{n}: game/{folder.name} includes game/{target}, "
                                  "a layer above it")
    return faults


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    faults = upward_includes(root)
    for f in faults:
        print(f)
    if faults:
        print(f"check_layers: {len(faults)} include(s) against the layer order "
              f"({' < '.join(LAYERS)})", file=sys.stderr)
        return 1
    print("check_layers: every game/ include points to its own folder or one below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
