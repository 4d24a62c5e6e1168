"""The story's pieces of level 1: the two tutorials, the crew's and the radio's lines along the
courses, and the translated labels of the driving screen and its panels. gen_level1.py imports
this module and calls its hooks (see PART_MODULES there).

The makers at the top are meant for every level script: a line trigger, the two truck stops and
the breakdown, a point along a course, and the canvas pieces the tutorials and the labels need.
Levels 2 and 3 import them:

    from l1_story import dialogue_trigger, truck_stop, breakdown, along, story_panel, translate_labels

Positions are world metres; yaw is degrees about +Y (0 faces +Z), as the courses use.
"""
import math
import re
from pathlib import Path

import gen_level1 as g

LANG_XML = Path(__file__).resolve().parents[2] / "data" / "lang.xml"

# Label fonts (fontShow): `offroad` for English and Turkish, `bebas` for the other six. Both DejaVu
# faces carry every Latin, Turkish and Cyrillic letter the eight languages use.
FONT_OFFROAD = "DejaVuSans-Bold"
FONT_BEBAS = "DejaVuSansCondensed-Bold"


def english(key, default=""):
    """The English text of a key in data/lang.xml, used as a label's text until its translation
    arrives a moment after it appears (so an English player sees no change)."""
    try:
        xml = LANG_XML.read_text(encoding="utf-8")
    except OSError:
        return default
    block = re.search(r"<English>(.*?)</English>", xml, re.S)
    if block:
        m = re.search(r'name="%s">(.*?)</' % re.escape(key), block.group(1), re.S)
        if m:
            return m.group(1).replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">")
    return default


# ---- placing things along a course ----------------------------------------------------------------

def along(course, dist):
    """(x, z, yaw) of the point `dist` metres along a course of (x, z, ...) points; past the end,
    the last point. yaw is the direction of the segment there."""
    left = dist
    for a, b in zip(course, course[1:]):
        L = math.hypot(b[0] - a[0], b[1] - a[1])
        if L > 0 and left <= L:
            t = left / L
            return a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
        left -= L
    a, b = course[-2], course[-1]
    return b[0], b[1], math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def course_length(course):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(course, course[1:]))


def volume(name, comps, pos, yaw=0.0, size=(12, 6, 3), children=()):
    """A trigger box standing on the ground at pos = (x, z) or (x, y, z), across the road."""
    if len(pos) == 2:
        pos = (pos[0], g.ground_y(pos[0], pos[1]), pos[1])
    return g.obj(name, [g.comp("BoxCollider", isTrigger=True, size=list(size), center=[0, size[1] / 2, 0])]
                 + list(comps), children, pos=pos, rot=(0, yaw, 0))


# ---- dialogue and scripted events --------------------------------------------------------------

def dialogue_trigger(key, pos, yaw=0.0, speaker="radio", size=(12, 6, 3), name=None):
    """A line said once when the truck drives through: speaker "kivro", "fesk" or "radio"."""
    if speaker not in ("kivro", "fesk", "radio"):
        raise ValueError("speaker is kivro, fesk or radio, not %r" % speaker)
    return volume(name or "Line_" + key,
                  [g.comp("TextTrigger", s=key, Kivro=speaker == "kivro", Fesk=speaker == "fesk")], pos, yaw, size)


def truck_stop(kind, pos, yaw, smoke, then, size=(12, 6, 3), name=None):
    """A scripted stop: kind 4 (lines "t28" to "t32") or 16 ("t80" to "t84"). The engine dies,
    `smoke` (a template path, e.g. a prefab instance kept inactive in the level) is put on the
    truck, Fesk and Kivro talk, and 4 s after the last line `then` (an object, inactive here) is
    switched on: it carries the stage on (a finish volume, a line, a new start...)."""
    if kind == 4:
        c = g.comp("Stage4TruckStop", smoke=smoke)
    elif kind == 16:
        c = g.comp("Stage16TruckStop", uralsmoke=smoke)
    else:
        raise ValueError("truck stops are kind 4 or 16")
    then = dict(then, active=False)
    return volume(name or "TruckStop%d" % kind, [c], pos, yaw, size, [then])


def breakdown(pos, yaw, then, crash_sound=g.S("crash"), size=(12, 6, 3), name="Breakdown"):
    """The rear axle breaks: wheels collapse, the truck freezes, Fesk says "m29"; 9 s after the
    truck drives in, `then` (inactive here) is switched on."""
    then = dict(then, active=False)
    return volume(name, [g.comp("AudioSource", playOnAwake=False, spatialBlend=0),
                         g.comp("l2s6zilboz", crashSound=crash_sound)], pos, yaw, size, [then])


# ---- the canvas: dialogue panel fonts, labels, tutorial pointers ----------------------------------

def find(level, path):
    """The object at a path ("Canvas/Menu/Resume") in a level dict, or None."""
    names = path.split("/")
    objs = level["objects"] if isinstance(level, dict) and "objects" in level else [level]
    o = None
    for n in names:
        o = next((c for c in objs if c.get("name") == n), None)
        if o is None:
            return None
        objs = o.get("children", [])
    return o


def component(o, type_):
    return next((c for c in o.get("components", []) if c["type"] == type_), None)


def story_panel(level):
    """The label fonts on "InfoText" (its typeWriter, GetLang and fontShow come with the canvas)."""
    info = find(level, "Canvas/InfoText")
    fonts = component(info, "fontShow") if info else None
    if fonts is not None:
        fonts["offroad"] = FONT_OFFROAD
        fonts["bebas"] = FONT_BEBAS


# Label object (path in the level) -> its text key. The object is renamed to its key, as the label
# routine asks for the text under the label's own name.
LABELS = {
    "Canvas/Menu/Heading": "txtPaused",
    "Canvas/Menu/Resume/Label": "txtResume",
    "Canvas/Menu/Restart/Label": "txtRestart",
    "Canvas/Menu/MainMenu/Label": "txtMainMenu",
    "Canvas/Menu/OptionsButton/Label": "txtOptions",
    "Canvas/Menu/Reload/Label": "txtReload",
    "Canvas/Passed/Heading": "txtPassed",
    "Canvas/Passed/Collect/Label": "txtCollect",
    "Canvas/Passed/Double/Label": "txtDouble",
    "Canvas/Passed/NextLevel/Label": "txtNext",
    "Canvas/Failed/Heading": "txtFailed",
    "Canvas/WinchSearch/Label": "txtWinch",
    "Canvas/Wrench/Title": "txtPower",
}


def translate_labels(level, labels=LABELS):
    """Renames each label to its key, gives it a TranslateME and its English text meanwhile."""
    for path, key in labels.items():
        o = find(level, path)
        if o is None:
            continue
        o["name"] = key
        t = component(o, "Text")
        if t is not None:
            t["text"] = english(key, t.get("text", ""))
        if not component(o, "TranslateME"):
            o.setdefault("components", []).append(g.comp("TranslateME"))


def explanation(key, pos, size=(520, 40)):
    """A tutorial's explanation: a translated label, hidden until the tutorial shows it."""
    return g.obj(key, [g.rect(pos, size), g.text(english(key), 21, (1, 0.9, 0.35, 1)), g.comp("TranslateME")],
                 active=False)


def hand(name, size):
    # The pointers' local scale is set by the tutorials (the drive-selection one is stretched 2.7
    # times sideways, the winch one 2.3 times), so each template's rect is sized to come out as a
    # hand about 40 px across.
    return g.obj(name, [g.rect((0, 0), size), g.image((1, 1, 1, 0.95), "ui/hand", raycast=False),
                        g.comp("ImlecKaydirici", speed=90)])


def tutorial_ui(level):
    """Pointer templates, slide ends and explanations for both tutorials, on a level's canvas
    built by gen_level1.canvas(). The templates sit active inside an inactive holder: their copies
    come out active, and the templates themselves never run or show."""
    canvas = find(level, "Canvas")
    if canvas is None or find(level, "Canvas/TutorialPointers"):
        return
    canvas["children"].extend([
        g.obj("TutorialPointers", [g.full_rect()], [
            hand("GearHand", (56, 56)), hand("TorqHand", (21, 56)), hand("WinchHand", (24, 24)),
        ], active=False),
        explanation("tutotorqanlat", (60, 130), (560, 40)),
        explanation("tutohookanlat", (0, 200), (700, 40)),
    ])
    # The gear pointer climbs from park to drive on the right of the lever; the drive-selection one
    # slides from 2x6 to 6x6 under the selector; the winch one along the power slider to full.
    ends = [("Canvas/GearPanel", "TutoGearStart", (8, -105), "TutoGearEnd", (8, 95)),
            ("Canvas/TorqShift", "TorqTutoStart", (-45, -32), "TorqTutoTarget", (45, -32)),
            ("Canvas/Wrench/Power", "PowerTutoStart", (-165, -30), "PowerTutoTarget", (165, -30))]
    for parent, a, pa, b, pb in ends:
        p = find(level, parent)
        if p is not None:
            p.setdefault("children", []).extend([g.obj(a, [g.rect(pa, (10, 10))]), g.obj(b, [g.rect(pb, (10, 10))])])


def tracker(name, event, **params):
    return g.obj(name, [g.comp("AnalyticsEventTracker", eventName=event,
                               parameters=[{"name": k, "value": str(v)} for k, v in params.items()])])


def driving_tutorial(pos, yaw, level_no=1, size=(12, 6, 3)):
    """The driving tutorial on its volume, named "Tutorial_1": the drive selector fires the
    tracker on that name once the player has picked a drive; the child "Tutorial_1_StartEvent" is the
    tutorial's own start event."""
    C = "Canvas"
    t = g.comp("tutroail_1",
               Gear={"path": C + "/GearPanel/GearLever", "component": "Slider"},
               wrench={"path": C + "/Wrench/Power", "component": "Slider"},
               ceker={"path": C + "/TorqShift", "component": "Slider"},
               wrenchb={"path": C + "/WinchSearch", "component": "Button"},
               Handlegear=C + "/TutorialPointers/GearHand", HandleTorq=C + "/TutorialPointers/TorqHand",
               GearStartPos=C + "/GearPanel/TutoGearStart", GearEndPos=C + "/GearPanel/TutoGearEnd",
               torqtutostart=C + "/TorqShift/TorqTutoStart", torqtutotarget=C + "/TorqShift/TorqTutoTarget",
               torqanlat=C + "/tutotorqanlat", myevent={"path": "Tutorial_1_StartEvent", "component": "AnalyticsEventTracker"})
    o = volume("Tutorial_1", [t, g.comp("AnalyticsEventTracker", eventName="tutorial_1_drive_selected",
                                        parameters=[{"name": "level", "value": str(level_no)}])],
               pos, yaw, size, [tracker("Tutorial_1_StartEvent", "tutorial_1_start", level=level_no)])
    return o


def winch_tutorial(pos, yaw, size=(12, 6, 4)):
    """The winch tutorial on its volume: from there the winch button pulses until the player
    searches; hooked, a pointer runs along the power slider; full power opens level 2."""
    C = "Canvas"
    t = g.comp("tutorial_2",
               wrenchb={"path": C + "/WinchSearch", "component": "Button"},
               wrenchs={"path": C + "/Wrench/Power", "component": "Slider"},
               hook={"path": C, "component": "Hooker"}, searcher={"path": C, "component": "TreeHookFinder"},
               HookObj=C + "/TutorialPointers/WinchHand",
               objStart=C + "/Wrench/Power/PowerTutoStart", objTarget=C + "/Wrench/Power/PowerTutoTarget",
               hookShow=C + "/tutohookanlat")
    return volume("Tutorial_2", [t], pos, yaw, size)


# ---- level 1 ------------------------------------------------------------------------------------

# Per stage: (metres along the course or "end-N", key, speaker). The crew talk on the quiet parts,
# the radio calls at the start and near the end.
LINES = {
    0: [(12, "d01", "radio"), (45, "d02", "kivro")],
    1: [(15, "d03", "fesk"), (110, "d05", "kivro")],
    2: [(20, "d04", "radio"), ("end-35", "d07", "radio")],
}
DRIVING_TUTORIAL_AT = 160  # stage 0, metres along: where the asphalt gives way to the dirt track


def _dist(course, d):
    if isinstance(d, str) and d.startswith("end-"):
        return course_length(course) - float(d[4:])
    return d


def stage_objects(si, stage, rng):
    c = stage["course"]
    out = []
    for d, key, who in LINES.get(si, []):
        x, z, yaw = along(c, _dist(c, d))
        out.append(dialogue_trigger(key, (x, z), yaw, who))
    if si == 0:
        x, z, yaw = along(c, DRIVING_TUTORIAL_AT)
        out.append(driving_tutorial((x, z), yaw))
    if si == len(g.STAGES) - 1 and stage["mud"]:
        # In the middle of the mud on the crest, where the two anchor trees beyond it are in the
        # winch's reach (under 20 m from the hook point).
        (mx, mz), _ = stage["mud"][0]
        i = min(range(len(c)), key=lambda j: math.hypot(c[j][0] - mx, c[j][1] - mz))
        out.append(winch_tutorial((mx, mz), g.course_dir(c, i)))
    return out


def finish(level, truck):
    if level.get("name") != "Level1":
        return
    story_panel(level)
    translate_labels(level)
    tutorial_ui(level)
    # The driving tutorial starts by pointing at the lever, so level 1 starts parked: the player
    # puts the lever in drive (the autopilot does the same).
    lever = find(level, "Canvas/GearPanel/GearLever")
    slider = component(lever, "Slider") if lever else None
    if slider is not None:
        slider["value"] = 0
