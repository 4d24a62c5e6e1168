#!/usr/bin/env python3
"""Every picture the README and docs/*.md show can be retaken by scripts/screenshots: each one they
reference is a name of `scripts/screenshots --list`, each listed name is referenced, and each
referenced file is there. Nothing is rendered."""
import re
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
# docs/screenshots/NAME.png, and the older renderer's docs/screenshots/before/NAME.png (the same
# rows, taken with GAME= an older build). A pattern such as models_<view>.png names no file.
PICTURE = re.compile(r"screenshots/((?:before/)?[A-Za-z0-9_-]+)\.png")


def referenced(root):
    """{"name" or "before/name": first file:line that shows it} over README.md and docs/*.md."""
    refs = {}
    for doc in [root / "README.md"] + sorted((root / "docs").glob("*.md")):
        if not doc.exists():
            continue
        for n, line in enumerate(doc.read_text(encoding="utf-8").splitlines(), 1):
            for m in PICTURE.finditer(line):
                refs.setdefault(m.group(1), "%s:%d" % (doc.relative_to(root), n))
    return refs


def listed(root):
    out = subprocess.run(["bash", str(root / "scripts/screenshots"), "--list"], capture_output=True, text=True,
                         check=True).stdout
    return [line.split()[0] for line in out.splitlines() if line.strip()]


def faults(root, refs, names):
    found = []
    for ref, where in sorted(refs.items()):
        name = ref.split("/")[-1]
        if name not in names:
            found.append("%s shows %s.png, which scripts/screenshots does not retake" % (where, ref))
        if not (root / "docs/screenshots" / (ref + ".png")).exists():
            found.append("%s shows docs/screenshots/%s.png, which is not there" % (where, ref))
    shown = {ref.split("/")[-1] for ref in refs}
    found += ["scripts/screenshots takes %s, which no document shows" % n for n in names if n not in shown]
    dupes = sorted({n for n in names if names.count(n) > 1})
    found += ["scripts/screenshots lists %s twice" % n for n in dupes]
    return found


class ScreenshotsTest(unittest.TestCase):
    def test_every_shown_picture_is_retaken_and_every_shot_is_shown(self):
        names = listed(ROOT)
        self.assertGreater(len(names), 0)
        self.assertEqual(faults(ROOT, referenced(ROOT), names), [])

    def test_an_unlisted_picture_a_missing_file_and_an_unshown_shot_are_named(self):
        with tempfile.TemporaryDirectory() as d:
            root = Path(d)
            (root / "docs/screenshots/before").mkdir(parents=True)
            for f in ["menu.png", "hand_made.png", "before/menu.png"]:
                (root / "docs/screenshots" / f).write_bytes(b"")
            (root / "README.md").write_text(
                "![](docs/screenshots/menu.png) ![](docs/screenshots/hand_made.png)\n"
                "writes `docs/screenshots/models_<view>.png`\n"
                "| before | ![](docs/screenshots/before/menu.png) | ![](docs/screenshots/before/gone.png) |\n")
            (root / "docs/RENDER.md").write_text("![](screenshots/l1_stage0.png)\n")
            found = faults(root, referenced(root), ["menu", "gone", "l1_stage0", "unshown", "menu"])
        self.assertEqual(sorted(found), sorted([
            "README.md:1 shows hand_made.png, which scripts/screenshots does not retake",
            "README.md:3 shows docs/screenshots/before/gone.png, which is not there",
            "docs/RENDER.md:1 shows docs/screenshots/l1_stage0.png, which is not there",
            "scripts/screenshots takes unshown, which no document shows",
            "scripts/screenshots lists menu twice",
        ]))


if __name__ == "__main__":
    unittest.main()
