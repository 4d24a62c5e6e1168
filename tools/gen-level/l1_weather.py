"""Mud, water and weather for level 1, and the makers other levels use for theirs.

gen_level1.py calls the hooks at the bottom (wheel_components, stage_objects, canvas_objects,
canvas_components, level_objects, finish). The makers above them take world positions and a
ground-height function, so a level script with its own terrain can call them too:

    import l1_weather as W
    W.mud_patch("MudPatch0", (x, z), radius, ground=my_height)
    W.water_surface("Ford0", (x, z), (size_x, size_z), level_y)
    W.rain_zone("RainZone0", (x, y, z), (w, h, d), yaw)
    W.snow_cover("SnowRock0", (x, y, z), (sx, sy, sz))
    W.wind_source()
    W.canvas_objects(), W.canvas_components(): the screen splash and raindrops on "Canvas"
    W.truck_mud(truck, lumps=...): the wheels' and body's mud pieces on a truck prefab (a dict)

Units are metres; positions are world positions; yaw in degrees about +Y.
"""
import math

import gen_level1 as L

MUD_BROWN = (0.45, 0.32, 0.2, 1)

# ---- surfaces --------------------------------------------------------------------------------------


def grid(half_x, half_z, step, local_y, uv_tile=2.5, keep=None):
    """A flat-topped grid mesh (inline form) over [-half_x, half_x] x [-half_z, half_z], vertex
    heights from local_y(lx, lz). One vertex per grid corner (no seam copies), normals straight up
    (the mud and water editors leave normals alone), UVs in units of uv_tile metres. With keep,
    only the cells for which keep(corners) is true (corners: the cell's four (lx, lz)) are made,
    and only the vertices they use."""
    nx = int(round(2 * half_x / step)) + 1
    nz = int(round(2 * half_z / step)) + 1
    xs = [-half_x + ix * (2 * half_x) / (nx - 1) for ix in range(nx)]
    zs = [-half_z + iz * (2 * half_z) / (nz - 1) for iz in range(nz)]
    cells = [(ix, iz) for iz in range(nz - 1) for ix in range(nx - 1)
             if keep is None or keep([(xs[ix], zs[iz]), (xs[ix + 1], zs[iz]), (xs[ix], zs[iz + 1]), (xs[ix + 1], zs[iz + 1])])]
    used = set()
    for ix, iz in cells:
        used.update((iz * nx + ix, iz * nx + ix + 1, (iz + 1) * nx + ix, (iz + 1) * nx + ix + 1))
    index, verts, uvs = {}, [], []
    for iz in range(nz):
        for ix in range(nx):
            if keep is not None and iz * nx + ix not in used:
                continue
            index[iz * nx + ix] = len(index)
            lx, lz = xs[ix], zs[iz]
            verts.extend((round(lx, 4), round(local_y(lx, lz), 4), round(lz, 4)))
            uvs.append([round(lx / uv_tile, 4), round(lz / uv_tile, 4)])
    tris = []
    # Clockwise seen from above (the front, +Y): the order the stored grids use.
    for ix, iz in cells:
        i = iz * nx + ix
        tris.extend(index[k] for k in (i, i + nx + 1, i + 1, i, i + nx, i + nx + 1))
    return {"vertices": verts, "normals": [0, 1, 0] * len(index), "uv": uvs, "triangles": tris}


def to_world(centre, yaw):
    """Local (lx, lz) of an object at centre = (x, z) turned yaw degrees to world (x, z)."""
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    return lambda lx, lz: (centre[0] + c * lx + s * lz, centre[1] - s * lx + c * lz)


# A water cell whose every corner has the ground this far over the surface is left out: the ground
# hides it wherever it stands above the water, so the water's edge is where the banks meet it.
SHORE_MARGIN = 0.3


def shore_keep(centre, yaw, level_y, ground):
    """The grid's keep test for water over the ground `ground` (world heights) at level_y."""
    world = to_world(centre, yaw)
    return lambda corners: min(ground(*world(lx, lz)) for lx, lz in corners) < level_y + SHORE_MARGIN


def hollow_depth(d, radius, depth=0.35):
    """How far a mud hole's floor lies below the surrounding ground at distance d from its centre
    (the shape gen_level1's terrain digs)."""
    return depth * (1 - L.smoothstep(radius * 0.4, radius, d))


terrain_y = L.terrain_y  # level 1's ground as the game has it


def mud_patch(name, centre, radius, ground=None, hollow=0.35, lift=0.04, step=0.25):
    """A deformable mud patch over a round mud hole of the given radius, centred at (x, z).

    The drawn mud fills the hole up to the surrounding ground: `ground` gives the ground's height
    as the game draws it (the hole's floor, `hollow` metres deep in the middle; level 1's terrain
    by default), so a wheel that sinks digs a rut down toward the floor and pushes a ridge ahead of
    it. Outside the radius the grid's corners dip under the ground. The patch object sits at
    the mud's height in the middle: ridges fall off toward the patch's own origin height, so the
    origin has to be at the surface. The trigger volume the wheels meet covers the hole; the grip
    itself comes from the ground under it (the terrain's mud layer, or a collider with the "Mud"
    physics material that the caller puts there)."""
    ground = ground or terrain_y
    cx, cz = centre
    half = radius + 0.5

    def surface(x, z):
        d = math.hypot(x - cx, z - cz)
        if d <= radius:
            return ground(x, z) + hollow_depth(d, radius, hollow) + lift
        # Past the rim the grid dips under the ground within a step, so the drawn edge is where
        # each grid line crosses the ground (a round edge, not a staircase of whole cells). It
        # stays just under: a wheel at the rim raises its ridge from there, not from a pit.
        return ground(x, z) + max(lift - (d - radius) * 0.8, -0.12)

    y0 = surface(cx, cz)
    return L.obj(name, [
        L.comp("MeshFilter", mesh=grid(half, half, step, lambda lx, lz: surface(cx + lx, cz + lz) - y0)),
        L.comp("MeshRenderer", materials=[{"shader": "Standard", "color": [0.85, 0.78, 0.7, 1],
                                           "textures": {"_MainTex": "builtin:mud"}}]),
        L.comp("BoxCollider", isTrigger=True, center=[0, 0.2, 0], size=[2 * radius, 1.6, 2 * radius]),
        L.comp("VertexEditer"),
        L.comp("MudEsle"),
    ], pos=(cx, y0, cz), tag="Wheel")


def water_surface(name, centre, size, level_y, step=0.5, yaw=0.0, depth=2.5, ground=None, volume=None):
    """A water surface at world height level_y over a size = (x, z) rectangle centred at
    centre = (x, z). The body of a truck driving through it raises the water wherever its box
    lies in it. The trigger volume the body meets reaches `depth` metres below the surface and a
    metre above it. Where the ground stands above the water the terrain hides the mesh; with
    `ground` (world heights) the cells wholly under the banks are left out, so make the rectangle
    reach past the banks and the water ends where they meet it. The trigger volume covers
    `volume` = (x, z) (by default the whole rectangle): where a wading truck splashes."""
    sx, sz = size
    vx, vz = volume or size
    keep = shore_keep(centre, yaw, level_y, ground) if ground else None
    return L.obj(name, [
        L.comp("MeshFilter", mesh=grid(sx / 2, sz / 2, step, lambda lx, lz: 0.0, uv_tile=4, keep=keep)),
        L.comp("MeshRenderer", materials=[{"shader": "Transparent/Diffuse", "color": [0.25, 0.45, 0.6, 0.7],
                                           "renderQueue": 3000}]),
        L.comp("BoxCollider", isTrigger=True, center=[0, (1 - depth) / 2, 0], size=[vx, depth + 1, vz]),
        L.comp("VertexEditWater"),
        L.comp("WaterSplash", splashes=[L.S("splash1"), L.S("splash2")]),
    ], pos=(centre[0], level_y, centre[1]), rot=(0, yaw, 0), tag="Water")


# ---- weather ---------------------------------------------------------------------------------------


def still_water(name, centre, size, level_y, ground, yaw=0.0, step=2.0):
    """Plain water (no trigger, nothing deforms it) at level_y over a size = (x, z) rectangle,
    shaped to the banks as water_surface is with `ground`."""
    sx, sz = size
    keep = shore_keep(centre, yaw, level_y, ground)
    return L.obj(name, [
        L.comp("MeshFilter", mesh=grid(sx / 2, sz / 2, step, lambda lx, lz: 0.0, uv_tile=4, keep=keep)),
        L.comp("MeshRenderer", materials=[{"shader": "Transparent/Diffuse", "color": [0.25, 0.45, 0.6, 0.7],
                                           "renderQueue": 3000}]),
    ], pos=(centre[0], level_y, centre[1]), rot=(0, yaw, 0), tag="Water")


def rain_zone(name, pos, size, yaw=0.0):
    """A rain zone: while the truck is inside the box (size = (w, h, d), its bottom at pos) the
    screen gets raindrops."""
    w, h, d = size
    return L.obj(name, [L.comp("BoxCollider", isTrigger=True, center=[0, h / 2, 0], size=[w, h, d]),
                        L.comp("RainStarter")], pos=pos, rot=(0, yaw, 0))


def snow_cover(name, pos, scale, mesh="builtin:sphere", cover_time=5.0, auto_start=True,
               color=(0.5, 0.5, 0.52, 1), snow_color=(0.95, 0.97, 1, 1), yaw=0.0):
    """A snow-capable object (a rock by default): its material's "_SnowAmount" grows from 0 to 20
    over cover_time seconds once it starts (auto_start), in "_SnowColor"."""
    return L.obj(name, [
        L.comp("MeshFilter", mesh=mesh),
        L.comp("MeshRenderer", materials=[{"shader": "Snow", "color": list(color),
                                           "colors": {"_SnowColor": list(snow_color)}}]),
        L.comp("CoverAPI", coverTime=cover_time, autoStart=auto_start),
    ], pos=pos, rot=(0, yaw, 0), scale=scale)


def wind_source(name="Wind", pos=(0, 40, 0)):
    """The wind sound: silent while the truck is below 30 m, full from 45 m up (it follows the
    truck's world height, so where the source stands does not matter; it plays in 2D)."""
    return L.obj(name, [
        L.comp("AudioSource", clip=L.S("wind"), loop=True, playOnAwake=True, volume=0, spatialBlend=0),
        L.comp("WindSounder", mas=name),
    ], pos=pos)


# ---- the screen effects on "Canvas" --------------------------------------------------------------

SCREEN_FX = ("MudSplash", "Rain", "RainDrop")


def canvas_objects():
    return [
        # The full-screen splash: wiped away top to bottom by its fill.
        L.obj("MudSplash", [L.full_rect(),
                            L.comp("Image", color=[0.45, 0.32, 0.2, 0], sprite="builtin:mud", fillMethod=1,
                                   fillOrigin=1, fillAmount=0, raycastTarget=False)]),
        # Raindrops are placed in screen pixels from the centre of this container.
        L.obj("Rain", [L.full_rect()]),
        L.obj("RainDrop", [L.rect((0, 0), (48, 64)),
                           L.comp("Image", color=[1, 1, 1, 0], sprite="builtin:raindrop", raycastTarget=False),
                           L.comp("DropScript")], active=False),
    ]


def canvas_components():
    C = "Canvas"
    return [L.comp("WaterEffectEngine", RainCanvas=C + "/Rain", RainObj=C + "/RainDrop", Density=3,
                   MudSplash={"path": C + "/MudSplash", "component": "Image"}),
            # The rain zones' drumming on the cab roof, fading with the raindrops' Water.
            L.comp("RainOnCab", rainSound=L.S("rain_cab"))]


def under_controls(canvas):
    """Moves the screen effects to just above the camera drag area, so the splash and the drops
    cover the view but not the controls, panels and menus drawn after them."""
    kids = canvas.get("children", [])
    fx = [k for k in kids if k["name"] in SCREEN_FX]
    rest = [k for k in kids if k["name"] not in SCREEN_FX]
    at = next((i + 1 for i, k in enumerate(rest) if k["name"] == "CamDrag"), 0)
    canvas["children"] = rest[:at] + fx + rest[at:]


# ---- the truck ----------------------------------------------------------------------------------------

TYRE_MATERIAL = {"shader": "Blend 2 Textures", "color": [0.9, 0.9, 0.9, 1],
                 "textures": {"_MainTex": "builtin:tyre", "_BlendTex": "builtin:tyre_muddy"},
                 "floats": {"_Blend": 0.4}}


def mud_lumps():
    """The lump templates the wheels throw: switched off inside the truck, copied into the world.
    Each copy drops off after a while and is gone 3 s later (ChipScript)."""
    # The wheels scale a lump's root to 0.2..1 (a unit sphere would be a boulder), so the drawn
    # clod is a flattened half-size sphere under it.
    return L.obj("MudLumps", children=[
        L.obj("Lump", [L.comp("ChipScript")], [
            L.obj("Clod", [L.comp("MeshFilter", mesh="builtin:sphere"),
                           L.comp("MeshRenderer", materials=[{"color": list(MUD_BROWN),
                                                              "textures": {"_MainTex": "builtin:mud"}}])],
                  scale=(0.5, 0.3, 0.5)),
        ], active=False),
    ])


def find(o, path):
    """The child of o at a/b/c, or None."""
    for part in path.split("/"):
        o = next((ch for ch in o.get("children", []) if ch.get("name") == part), None)
        if o is None:
            return None
    return o


def truck_mud(truck, lumps=True, lump_wheels=("FL", "FR", "ML", "MR", "RL", "RR")):
    """Gives a truck prefab (a dict, as gen_level1 builds it: Wheels/<n> with TRK_WheelCollider,
    WheelModels/<n>_Model/Tyre) its mud pieces: the body applicator that works water, muddy-tyre
    materials, and the lump templates on the wheels named in lump_wheels. The wheel applicators
    themselves come through wheel_components()."""
    if not truck or any(c.get("type") == "WheelMudder" for c in truck.get("components", [])):
        return  # no truck, or it has its mud pieces already (the hook may see one truck twice)
    T = truck["name"]
    truck.setdefault("components", []).append(L.comp("WheelMudder", body=True))
    if lumps:
        truck.setdefault("children", []).append(mud_lumps())
    for w in (find(truck, "Wheels") or {}).get("children", []):
        n = w["name"]
        tyre = find(truck, "WheelModels/%s_Model/Tyre" % n)
        if tyre:
            for c in tyre.get("components", []):
                if c["type"] == "MeshRenderer":
                    c["materials"] = [dict(TYRE_MATERIAL)]
        if lumps and n in lump_wheels:
            for c in w.get("components", []):
                if c["type"] == "TRK_WheelCollider":
                    c["Camur"] = [T + "/MudLumps/Lump"]


# ---- level 1 ---------------------------------------------------------------------------------------

# Stage 2: a stream fords the track where it dips at the foot of the hill (the course point at
# z 39 lies 1 m below the water), and snow lies on rocks beside the crest, past the mud.
# The ford's pond: its water reaches past the banks (and is cut to them); a truck wades in "volume".
FORD = {"centre": (150.2, 39), "size": (26, 22), "volume": (22, 16), "level": 7.15}
SNOW_ROCKS = [((137.5, -70), 1.0), ((155, -52), 1.3), ((141.5, -40), 0.8)]


def course_segment(st, i):
    c = st["course"]
    a, b = c[i], c[i + 1]
    return ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2), L.course_dir(c, i), math.hypot(b[0] - a[0], b[1] - a[1])


def wheel_components(name):
    return [L.comp("WheelMudder"), L.comp("WheelSpray")]


def stage_objects(si, st, rng):
    out = [mud_patch("MudPatch%d" % k, centre, r) for k, (centre, r) in enumerate(st["mud"])]
    if si == 1:
        # Rain over the forest stretch from the mud hole to the clearing.
        (x, z), yaw, length = course_segment(st, 4)
        out.append(rain_zone("RainZone", (x, L.ground_y(x, z) - 2, z), (40, 14, 70), yaw))
    if si == 2:
        c = st["course"]
        i = min(range(len(c)), key=lambda j: math.hypot(c[j][0] - FORD["centre"][0], c[j][1] - FORD["centre"][1]))
        out.append(water_surface("Ford", FORD["centre"], FORD["size"], FORD["level"], yaw=L.course_dir(c, i),
                                 ground=terrain_y, volume=FORD["volume"]))
        for k, ((x, z), s) in enumerate(SNOW_ROCKS):
            out.append(snow_cover("SnowRock%d" % k, (x, terrain_y(x, z) + 0.45 * s, z),
                                  (2.2 * s, 1.6 * s, 2.6 * s), yaw=70 * k + 20))
    return out


def birds_source(name="Birds"):
    """The forest's birds by day: a quiet loop all over the level, heard flat (2D)."""
    return L.obj(name, [L.comp("AudioSource", clip=L.S("birds"), loop=True, playOnAwake=True, volume=0.35,
                               spatialBlend=0)])


def level_objects():
    return [wind_source(), birds_source()]


def finish(level, truck):
    # Clods from the front wheels only: in mud each wheel with templates makes a clod about every
    # other physics step, and six wheels would put some 150 objects a second into the world for
    # the same look of a trail.
    truck_mud(truck, lump_wheels=("FL", "FR"))
    for o in (level or {}).get("objects", []):
        if o.get("name") == "Canvas":
            under_controls(o)
