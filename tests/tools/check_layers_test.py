#!/usr/bin/env python3
"""The include layers of game/ (tests/tools/check_layers.py): the repository keeps them, and the
check does see an include that points upward or a folder it does not know."""
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_layers  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]


class LayersTest(unittest.TestCase):
    def test_the_repository_keeps_its_layers(self):
        self.assertEqual(check_layers.upward_includes(ROOT), [])

    def test_an_upward_include_and_an_unlisted_folder_are_named(self):
        with tempfile.TemporaryDirectory() as d:
            root = Path(d)
            files = {
                "game/ground/Wheel.cpp": '#include "game/ground/Wheel.h"\n#include "game/common/Tags.h"\n',
                "game/ground/Wheel.h": '#pragma once\n  #  include "game/vehicle/Truck.h"\n',
                "game/vehicle/Truck.h": '#pragma once\n#include "game/ground/Wheel.h"\n',
                "game/radio/Radio.cpp": '#include "engine/core/Log.h"\n',
            }
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text)
            faults = check_layers.upward_includes(root)
        self.assertEqual(len(faults), 2, faults)
        self.assertIn("game/ground/Wheel.h:2: game/ground includes game/vehicle, a layer above it", faults)
        self.assertTrue(any(f.startswith("game/radio: a folder the layer list does not name") for f in faults), faults)


if __name__ == "__main__":
    unittest.main()
