#!/usr/bin/env python3
"""Writes the road chunk templates under content/Prefabs/World/Chunks and the chunk database.

Every chunk is 100 units long, centred on its own position: a strip of road (top at y = 0),
verges in the landscape's colour and scenery built from primitives on both sides. Each
landscape has several variants drawn from a fixed seed, so running this again gives the same
files. Run it after changing the look of a landscape and commit what it writes.
"""
import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
LENGTH = 100.0
VARIANTS = 4


def r3(values):
    return [round(v, 3) for v in values]


def part(name, mesh, position, scale, colour, rotation=None, shadows=True):
    node = {"name": name, "position": r3(position), "scale": r3(scale),
            "components": [{"type": "MeshRenderer", "m_Mesh": mesh,
                            "m_Material": {"m_Color": r3(list(colour) + [1.0])}}]}
    if rotation:
        node["rotation"] = r3(rotation)
    if not shadows:
        node["components"][0]["m_CastShadows"] = False
    return node


def group(name, position, children, rotation=None):
    node = {"name": name, "position": r3(position), "children": children}
    if rotation:
        node["rotation"] = r3(rotation)
    return node


def jitter(rng, colour, amount=0.06):
    return [min(1.0, max(0.0, c + rng.uniform(-amount, amount))) for c in colour]


def road(verge, asphalt=(0.22, 0.22, 0.24), line=(0.95, 0.9, 0.6)):
    parts = [part("Asphalt", "Box", (0, -0.5, 0), (20, 1, LENGTH), asphalt, shadows=False)]
    for i in range(4):
        z = -LENGTH / 2 + 12.5 + i * 25
        parts.append(part("Dash%d" % i, "Box", (0, 0.005, z), (0.25, 0.01, 10), line,
                          shadows=False))
    for side, x in (("Left", -40.0), ("Right", 40.0)):
        parts.append(part("Verge" + side, "Box", (x, -0.52, 0), (60, 1, LENGTH), verge,
                          shadows=False))
        parts.append(part("Far" + side, "Box", (x * 4.75, -0.6, 0), (320, 1, LENGTH), verge,
                          shadows=False))
    return parts


def sides(rng, count, near=16.0, far=60.0):
    """Spots beside the road, spread along the chunk, alternating sides."""
    spots = []
    for i in range(count):
        side = -1 if i % 2 == 0 else 1
        z = -LENGTH / 2 + (i + rng.uniform(0.2, 0.8)) * LENGTH / count
        spots.append((side * rng.uniform(near, far), z))
    return spots


def building(rng, name, x, z, palette, low, high, width=(10, 22)):
    w = rng.uniform(*width)
    d = rng.uniform(10, 20)
    h = rng.uniform(low, high)
    colour = jitter(rng, rng.choice(palette))
    parts = [part("Block", "Box", (0, h / 2, 0), (w, h, d), colour)]
    # Rows of windows on the side that faces the road.
    face = -math.copysign(1, x) * (w / 2 + 0.05)
    rows = int(h // 8)
    if rows > 0:
        parts.append(part("Windows", "Box", (face, h / 2, 0), (0.1, h * 0.8, d * 0.8),
                          [c * 0.55 for c in colour], shadows=False))
    return group(name, (x, 0, z), parts)


def tree(rng, name, x, z, crown, trunk=(0.4, 0.27, 0.15), scale=1.0):
    h = rng.uniform(4, 8) * scale
    c = jitter(rng, crown)
    return group(name, (x, 0, z), [
        part("Trunk", "Cylinder", (0, h / 2, 0), (0.6 * scale, h, 0.6 * scale), trunk),
        part("Crown", "Sphere", (0, h + 1.5 * scale, 0), (4 * scale, 4.5 * scale, 4 * scale), c),
        part("Top", "Sphere", (0, h + 4 * scale, 0), (2.6 * scale, 3 * scale, 2.6 * scale), c),
    ])


def pine(rng, name, x, z, needles, snow=None):
    h = rng.uniform(6, 11)
    parts = [part("Trunk", "Cylinder", (0, 1.5, 0), (0.7, 3, 0.7), (0.35, 0.24, 0.14))]
    for i in range(3):
        size = 5.0 - i * 1.4
        y = 3 + i * h / 4
        colour = snow if (snow and i == 2) else jitter(rng, needles, 0.04)
        parts.append(part("Tier%d" % i, "Box", (0, y, 0), (size, h / 3.5, size), colour,
                          rotation=(0, 45 * i, 0)))
    return group(name, (x, 0, z), parts)


def cactus(rng, name, x, z, colour=(0.3, 0.55, 0.25)):
    h = rng.uniform(3, 6)
    c = jitter(rng, colour, 0.04)
    parts = [part("Stem", "Cylinder", (0, h / 2, 0), (0.8, h, 0.8), c)]
    for side in (-1, 1):
        if rng.random() < 0.7:
            y = rng.uniform(h * 0.35, h * 0.7)
            parts.append(part("Arm", "Cylinder", (side * 0.9, y, 0), (0.5, 1.2, 0.5), c,
                              rotation=(0, 0, 90)))
            parts.append(part("ArmUp", "Cylinder", (side * 1.4, y + 0.8, 0), (0.5, 1.8, 0.5), c))
    return group(name, (x, 0, z), parts)


def rock(rng, name, x, z, colour, size=(2, 6)):
    s = rng.uniform(*size)
    return part(name, "Sphere", (x, s * 0.2, z), (s * rng.uniform(1, 1.6), s * 0.7, s),
                jitter(rng, colour), rotation=(0, rng.uniform(0, 180), 0))


def mountain(rng, name, x, z, colour, cap=None, size=(50, 110)):
    s = rng.uniform(*size)
    parts = [part("Peak", "Box", (0, 0, 0), (s, s, s), jitter(rng, colour, 0.04),
                  rotation=(45, rng.uniform(0, 90), 0))]
    if cap:
        parts.append(part("Cap", "Box", (0, s * 0.55, 0), (s * 0.3, s * 0.3, s * 0.3), cap,
                          rotation=(45, 20, 0)))
    return group(name, (x, 0, z), parts)


def city(rng):
    palette = [(0.55, 0.58, 0.62), (0.7, 0.68, 0.62), (0.42, 0.48, 0.58), (0.62, 0.52, 0.45)]
    parts = road((0.5, 0.5, 0.52))
    for i, (x, z) in enumerate(sides(rng, 8, 18, 30)):
        parts.append(building(rng, "Building%d" % i, x, z, palette, 20, 70))
    for i, (x, z) in enumerate(sides(rng, 4, 50, 90)):
        parts.append(building(rng, "Tower%d" % i, x, z, palette, 60, 140, (14, 26)))
    for i in range(4):
        side = -1 if i % 2 else 1
        parts.append(group("Lamp%d" % i, (side * 11, 0, -LENGTH / 2 + 12 + i * 25), [
            part("Pole", "Cylinder", (0, 3, 0), (0.25, 6, 0.25), (0.3, 0.3, 0.32)),
            part("Light", "Sphere", (0, 6.2, 0), (0.7, 0.5, 0.7), (1.0, 0.95, 0.75))]))
    return parts


def desert1(rng):
    parts = road((0.86, 0.74, 0.5), line=(0.98, 0.98, 0.98))
    for i, (x, z) in enumerate(sides(rng, 8, 14, 70)):
        parts.append(cactus(rng, "Cactus%d" % i, x, z))
    for i, (x, z) in enumerate(sides(rng, 6, 20, 90)):
        parts.append(rock(rng, "Rock%d" % i, x, z, (0.72, 0.5, 0.34)))
    for i, (x, z) in enumerate(sides(rng, 2, 140, 220)):
        h = rng.uniform(30, 60)
        parts.append(part("Mesa%d" % i, "Cylinder", (x, h / 2, z),
                          (rng.uniform(50, 90), h, rng.uniform(40, 70)),
                          jitter(rng, (0.75, 0.42, 0.28))))
    return parts


def forest(rng):
    parts = road((0.3, 0.55, 0.25))
    for i, (x, z) in enumerate(sides(rng, 16, 14, 80)):
        parts.append(tree(rng, "Tree%d" % i, x, z, (0.2, 0.48, 0.2), scale=rng.uniform(1, 1.6)))
    for i, (x, z) in enumerate(sides(rng, 6, 20, 60)):
        parts.append(rock(rng, "Bush%d" % i, x, z, (0.25, 0.45, 0.18), (2, 4)))
    return parts


def town(rng):
    walls = [(0.92, 0.88, 0.78), (0.85, 0.75, 0.65), (0.75, 0.82, 0.88), (0.95, 0.93, 0.9)]
    roofs = [(0.65, 0.25, 0.2), (0.35, 0.3, 0.3), (0.55, 0.35, 0.22)]
    parts = road((0.42, 0.62, 0.32))
    for i, (x, z) in enumerate(sides(rng, 8, 18, 40)):
        w, d, h = rng.uniform(8, 12), rng.uniform(8, 12), rng.uniform(5, 9)
        roof = jitter(rng, rng.choice(roofs))
        parts.append(group("House%d" % i, (x, 0, z), [
            part("Walls", "Box", (0, h / 2, 0), (w, h, d), jitter(rng, rng.choice(walls))),
            part("RoofA", "Box", (0, h + 1.2, -d / 4), (w + 0.6, 0.4, d * 0.6), roof,
                 rotation=(-30, 0, 0)),
            part("RoofB", "Box", (0, h + 1.2, d / 4), (w + 0.6, 0.4, d * 0.6), roof,
                 rotation=(30, 0, 0)),
            part("Door", "Box", (-math.copysign(w / 2 + 0.05, x), 1.2, 0), (0.1, 2.4, 1.4),
                 (0.4, 0.26, 0.16))]))
    for i, (x, z) in enumerate(sides(rng, 6, 45, 80)):
        parts.append(tree(rng, "Tree%d" % i, x, z, (0.28, 0.55, 0.22)))
    for side in (-1, 1):
        parts.append(part("Fence" + ("L" if side < 0 else "R"), "Box", (side * 13, 0.5, 0),
                          (0.15, 1, LENGTH), (0.9, 0.9, 0.88), shadows=False))
    return parts


def western(rng):
    wood = [(0.55, 0.36, 0.2), (0.62, 0.44, 0.26), (0.48, 0.3, 0.18)]
    parts = road((0.8, 0.6, 0.38), asphalt=(0.55, 0.42, 0.3), line=(0.85, 0.75, 0.55))
    for i, (x, z) in enumerate(sides(rng, 6, 18, 30)):
        w, h = rng.uniform(8, 14), rng.uniform(6, 10)
        c = jitter(rng, rng.choice(wood))
        parts.append(group("Saloon%d" % i, (x, 0, z), [
            part("Body", "Box", (0, h / 2, 0), (w, h, 10), c),
            part("Front", "Box", (-math.copysign(w / 2, x), h + 1, 0), (0.4, 2, 10.5), c),
            part("Porch", "Box", (-math.copysign(w / 2 + 1.2, x), 3, 0), (2.4, 0.3, 10),
                 [v * 0.8 for v in c])]))
    for i, (x, z) in enumerate(sides(rng, 6, 14, 70)):
        parts.append(cactus(rng, "Cactus%d" % i, x, z, (0.35, 0.5, 0.25)))
    for i, (x, z) in enumerate(sides(rng, 4, 12, 16)):
        parts.append(part("Barrel%d" % i, "Cylinder", (x, 0.6, z), (1, 1.2, 1),
                          (0.45, 0.3, 0.18)))
    for i, (x, z) in enumerate(sides(rng, 2, 150, 230)):
        h = rng.uniform(40, 80)
        parts.append(part("Butte%d" % i, "Box", (x, h / 2, z), (rng.uniform(40, 70), h, 40),
                          jitter(rng, (0.7, 0.38, 0.22))))
    return parts


def fireland(rng):
    parts = road((0.2, 0.12, 0.1), asphalt=(0.12, 0.1, 0.1), line=(1.0, 0.5, 0.1))
    for i, (x, z) in enumerate(sides(rng, 5, 16, 60)):
        parts.append(part("Lava%d" % i, "Box", (x, 0.02, z),
                          (rng.uniform(8, 18), 0.05, rng.uniform(8, 18)),
                          jitter(rng, (1.0, 0.42, 0.08)), shadows=False))
    for i, (x, z) in enumerate(sides(rng, 8, 14, 80)):
        parts.append(rock(rng, "Rock%d" % i, x, z, (0.18, 0.14, 0.13), (3, 8)))
    for i, (x, z) in enumerate(sides(rng, 4, 14, 40)):
        h = rng.uniform(3, 7)
        parts.append(group("Fire%d" % i, (x, 0, z), [
            part("Flame", "Sphere", (0, h / 2, 0), (1.5, h, 1.5), (1.0, 0.55, 0.1)),
            part("Core", "Sphere", (0, h / 3, 0), (0.9, h * 0.6, 0.9), (1.0, 0.9, 0.4))]))
    x = rng.choice((-1, 1)) * rng.uniform(150, 220)
    parts.append(group("Volcano", (x, 0, rng.uniform(-30, 30)), [
        part("Cone", "Box", (0, 0, 0), (110, 110, 110), (0.25, 0.15, 0.12),
             rotation=(45, 30, 0)),
        part("Glow", "Sphere", (0, 76, 0), (16, 6, 16), (1.0, 0.45, 0.1))]))
    return parts


def snowmountain(rng):
    white = (0.93, 0.95, 0.98)
    parts = road(white, asphalt=(0.3, 0.31, 0.34))
    for i, (x, z) in enumerate(sides(rng, 12, 14, 70)):
        parts.append(pine(rng, "Pine%d" % i, x, z, (0.16, 0.36, 0.26), snow=white))
    for i, (x, z) in enumerate(sides(rng, 3, 120, 220)):
        parts.append(mountain(rng, "Mountain%d" % i, x, z, (0.55, 0.58, 0.64), cap=white))
    for i, (x, z) in enumerate(sides(rng, 4, 15, 40)):
        parts.append(rock(rng, "Drift%d" % i, x, z, white, (2, 5)))
    return parts


def desert2(rng):
    parts = road((0.95, 0.85, 0.62), line=(0.98, 0.98, 0.98))
    for i, (x, z) in enumerate(sides(rng, 6, 25, 110)):
        s = rng.uniform(20, 45)
        parts.append(part("Dune%d" % i, "Sphere", (x, 0, z), (s * 1.8, s * 0.5, s),
                          jitter(rng, (0.93, 0.8, 0.55), 0.03), shadows=False))
    for i, (x, z) in enumerate(sides(rng, 6, 14, 40)):
        h = rng.uniform(7, 11)
        leaves = [part("Trunk", "Cylinder", (0, h / 2, 0), (0.5, h, 0.5), (0.55, 0.4, 0.25))]
        for k in range(4):
            leaves.append(part("Leaf%d" % k, "Box", (0, h, 0), (6, 0.2, 1.2),
                               (0.25, 0.55, 0.2), rotation=(0, 45 * k, -12)))
        parts.append(group("Palm%d" % i, (x, 0, z), leaves))
    if rng.random() < 0.6:
        x = rng.choice((-1, 1)) * rng.uniform(120, 200)
        s = rng.uniform(50, 80)
        parts.append(part("Pyramid", "Box", (x, 0, rng.uniform(-20, 20)), (s, s, s),
                          (0.85, 0.72, 0.45), rotation=(45, 45, 0)))
    return parts


def iceberg(rng):
    water = (0.2, 0.42, 0.62)
    parts = road(water, asphalt=(0.32, 0.34, 0.38))
    for side in (-1, 1):
        parts.append(part("Rail" + ("L" if side < 0 else "R"), "Box", (side * 10.5, 0.5, 0),
                          (0.4, 1, LENGTH), (0.85, 0.85, 0.9)))
    for i, (x, z) in enumerate(sides(rng, 8, 25, 130)):
        s = rng.uniform(8, 30)
        colour = jitter(rng, (0.86, 0.93, 0.98), 0.04)
        parts.append(group("Iceberg%d" % i, (x, 0, z), [
            part("Body", "Box", (0, s * 0.3, 0), (s, s * 0.9, s * 0.8), colour,
                 rotation=(rng.uniform(-15, 15), rng.uniform(0, 90), rng.uniform(-15, 15))),
            part("Peak", "Box", (s * 0.1, s * 0.75, 0), (s * 0.5, s * 0.6, s * 0.5), colour,
                 rotation=(30, rng.uniform(0, 90), 20))]))
    return parts


def scificity(rng):
    glow = [(0.2, 0.95, 1.0), (1.0, 0.3, 0.85), (0.6, 1.0, 0.4)]
    parts = road((0.14, 0.15, 0.2), asphalt=(0.08, 0.08, 0.1), line=(0.2, 0.95, 1.0))
    for i, (x, z) in enumerate(sides(rng, 8, 20, 70)):
        h = rng.uniform(40, 150)
        r = rng.uniform(6, 14)
        light = rng.choice(glow)
        children = [part("Shaft", "Cylinder", (0, h / 2, 0), (r, h, r),
                         jitter(rng, (0.3, 0.33, 0.4), 0.05))]
        for k in range(int(h // 30)):
            children.append(part("Ring%d" % k, "Cylinder", (0, 20 + k * 30, 0),
                                 (r * 1.15, 0.8, r * 1.15), light, shadows=False))
        children.append(part("Beacon", "Sphere", (0, h + r * 0.3, 0), (r * 0.7, r * 0.7, r * 0.7),
                             light))
        parts.append(group("Spire%d" % i, (x, 0, z), children))
    for side in (-1, 1):
        parts.append(part("Light" + ("L" if side < 0 else "R"), "Box", (side * 10.2, 0.1, 0),
                          (0.3, 0.2, LENGTH), glow[0], shadows=False))
    return parts


LANDSCAPES = [("City", city), ("Desert1", desert1), ("Forest", forest), ("Town", town),
              ("Western", western), ("FireLand", fireland), ("SnowMountain", snowmountain),
              ("Desert2", desert2), ("Iceberg", iceberg), ("SciFiCity", scificity)]
# Where people walk beside the road: the pavement's x in each landscape that has one.
PAVEMENTS = {"City": 10.8, "Town": 11.5, "Western": 10.8, "SciFiCity": 10.8}


def walkers(x):
    """Two generators that send people along both pavements, in opposite directions."""
    nodes = []
    for side, start in (("Left", 48), ("Right", -48)):
        px = -x if side == "Left" else x
        nodes.append({"name": "Walkers" + side, "components": [{
            "type": "DynamicObjectGenerator",
            "m_WayPoints": [[px, 0, start], [px, 0, -start]],
            "GeneratorInterval": [4, 10]}]})
    return nodes


ORDER = ["City", "Town", "Forest", "SnowMountain", "Iceberg", "Desert1", "Western", "Desert2",
         "FireLand", "SciFiCity"]


def main():
    folder = os.path.join(ROOT, "Prefabs", "World", "Chunks")
    os.makedirs(folder, exist_ok=True)
    paths = {}
    for number, (name, build) in enumerate(LANDSCAPES):
        paths[name] = []
        for variant in range(VARIANTS):
            rng = random.Random(number * 100 + variant)
            chunk = {"name": "%s%d" % (name, variant),
                     "components": [{"type": "ChunkData", "ChunkType": name}],
                     "children": build(rng)}
            if name in PAVEMENTS:
                chunk["children"] += walkers(PAVEMENTS[name])
            with open(os.path.join(folder, "%s%d.json" % (name, variant)), "w") as out:
                json.dump(chunk, out, indent=1)
                out.write("\n")
            paths[name].append("Prefabs/World/Chunks/%s%d" % (name, variant))
        # The first variants come twice, so a landscape lasts six chunks.
        paths[name] += paths[name][:2]
    database = {"ChunkPath": paths, "ChunkTypesOrder": ORDER}
    with open(os.path.join(ROOT, "Database", "ChunkDatabase.json"), "w") as out:
        json.dump(database, out, indent=2)
        out.write("\n")


if __name__ == "__main__":
    main()
