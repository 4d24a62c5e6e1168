#!/usr/bin/env python3
"""The level generators against the registry: a misspelt component type or field stops a generator
with an error naming it, before any file is written. Run by CTest with SCENE_CHECK set to the built
scene-check."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools/gen-level"))
import gen_level1 as g  # noqa: E402


class GeneratorRegistryTest(unittest.TestCase):
    def test_known_types_and_fields_pass(self):
        sign = g.obj("Sign", [g.comp("Tabela", timer=1)], [g.obj("Foot", [g.comp("TabelaFoot")])])
        self.assertIs(g.checked(sign), sign)

    def test_misspelt_type_field_and_override_are_all_named(self):
        sign = g.obj("Sign", [g.comp("Tabella", timer=1)], [
            g.obj("Foot", [g.comp("TabelaFoot", colour=3)]),
            g.obj("Truck", prefab="prefabs/Truck", set=[{"component": "Rigidbody", "field": "mas", "value": 1}]),
        ])
        with self.assertRaises(SystemExit) as e:
            g.checked(sign)
        msg = str(e.exception)
        self.assertIn("3 faults", msg)
        self.assertIn("Sign: unknown component type 'Tabella'", msg)
        self.assertIn("Sign/Foot: TabelaFoot has no field 'colour'", msg)
        self.assertIn("Sign/Truck (override): Rigidbody has no field 'mas'", msg)

    def test_run_time_state_is_no_file_field(self):
        # The transform's world position is reachable at run time, never from a file.
        with self.assertRaises(SystemExit) as e:
            g.checked(g.obj("Box", [g.comp("Transform", position=[0, 0, 0])]))
        self.assertIn("Transform has no field 'position'", str(e.exception))

    def test_level_generator_writes_nothing_when_a_type_is_misspelt(self):
        outputs = [g.DATA / "prefabs/Truck.json", g.DATA / "scenes/Level1.json"]
        before = [p.stat().st_mtime_ns for p in outputs]
        real_prefab = g.truck_prefab

        def misspelt():
            truck = real_prefab()
            truck["components"].append(g.comp("CarFreeer"))
            return truck

        g.truck_prefab = misspelt
        try:
            with self.assertRaises(SystemExit) as e:
                g.main()
        finally:
            g.truck_prefab = real_prefab
        self.assertIn("unknown component type 'CarFreeer'", str(e.exception))
        self.assertEqual([p.stat().st_mtime_ns for p in outputs], before)


if __name__ == "__main__":
    unittest.main()
