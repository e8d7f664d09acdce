#!/usr/bin/env python3
"""Writes the templates of the world's moving objects under content/Prefabs/World.

OtherCar/: the oncoming and parked cars (sedans, vans, pick-ups, a bus), DynamicObject/: the
plane, the seagull flock and the single seagull that sits on the player's car, and
DynamicObject/People/: the people who walk along the chunks' pavements. All are low-poly models
built from primitives; a model looks along +z and stands on y = 0. Colours come from a fixed
seed, so running this again gives the same files. Commit what it writes.
"""
import json
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "Prefabs",
                    "World")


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


def group(name, position, children, rotation=None, components=None):
    node = {"name": name, "position": r3(position), "children": children}
    if rotation:
        node["rotation"] = r3(rotation)
    if components:
        node["components"] = components
    return node


def write(relative, node):
    path = os.path.join(ROOT, relative + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        json.dump(node, out, indent=1)
        out.write("\n")


GLASS = (0.25, 0.32, 0.4)
TYRE = (0.1, 0.1, 0.11)


def wheels(length, width, radius):
    parts = []
    for i, (x, z) in enumerate(((-1, 1), (1, 1), (-1, -1), (1, -1))):
        parts.append(part("Wheel%d" % i, "Cylinder",
                          (x * width / 2, radius, z * (length / 2 - radius * 1.4)),
                          (radius * 2, 0.35, radius * 2), TYRE, rotation=(0, 0, 90)))
    return parts


def other_car(name, kind, colour):
    if kind == "Sedan":
        length, width, body, cabin = 4.2, 1.8, 0.7, (2.2, 0.6, -0.2)
    elif kind == "Van":
        length, width, body, cabin = 4.8, 1.9, 1.0, (3.6, 0.9, -0.4)
    elif kind == "Pickup":
        length, width, body, cabin = 5.0, 1.9, 0.8, (1.6, 0.7, 0.9)
    else:  # Bus
        length, width, body, cabin = 10.0, 2.4, 1.4, (9.6, 1.2, 0.0)
    radius = 0.4 if kind != "Bus" else 0.55
    clearance = radius * 0.9
    cabin_len, cabin_h, cabin_z = cabin
    parts = [part("Body", "Box", (0, clearance + body / 2, 0), (width, body, length), colour)]
    top = clearance + body
    parts.append(part("Cabin", "Box", (0, top + cabin_h / 2, cabin_z),
                      (width * 0.92, cabin_h, cabin_len), colour))
    parts.append(part("Windscreen", "Box",
                      (0, top + cabin_h / 2, cabin_z + cabin_len / 2 + 0.01),
                      (width * 0.8, cabin_h * 0.75, 0.05), GLASS, shadows=False))
    for side in (-1, 1):
        parts.append(part("Window" + ("L" if side < 0 else "R"), "Box",
                          (side * (width * 0.46 + 0.01), top + cabin_h / 2, cabin_z),
                          (0.05, cabin_h * 0.6, cabin_len * 0.85), GLASS, shadows=False))
    for side in (-1, 1):
        parts.append(part("Lamp" + ("L" if side < 0 else "R"), "Box",
                          (side * width * 0.35, clearance + body * 0.6, length / 2 + 0.01),
                          (0.35, 0.18, 0.05), (1.0, 0.95, 0.75), shadows=False))
    parts += wheels(length, width, radius)
    return group(name, (0, 0, 0), parts)


def plane():
    white, stripe = (0.93, 0.94, 0.96), (0.2, 0.35, 0.7)
    return group("Plane01", (0, 0, 0), [
        part("Fuselage", "Cylinder", (0, 0, 0), (3.2, 24, 3.2), white, rotation=(90, 0, 0)),
        part("Nose", "Sphere", (0, 0, 12), (3.2, 3.2, 4), white),
        part("Cockpit", "Box", (0, 0.9, 11.5), (2.2, 0.7, 1.6), (0.2, 0.25, 0.3)),
        part("Stripe", "Box", (0, 0.4, 0), (3.3, 0.5, 22), stripe),
        part("Wings", "Box", (0, -0.4, 1), (30, 0.5, 4.5), white),
        part("EngineL", "Cylinder", (-6, -1.4, 2), (1.4, 3, 1.4), (0.6, 0.62, 0.66),
             rotation=(90, 0, 0)),
        part("EngineR", "Cylinder", (6, -1.4, 2), (1.4, 3, 1.4), (0.6, 0.62, 0.66),
             rotation=(90, 0, 0)),
        part("Tailplane", "Box", (0, 0.4, -11), (10, 0.4, 2.5), white),
        part("Fin", "Box", (0, 3, -11), (0.4, 5, 3), stripe),
    ])


def animator(controller, speed=1.0):
    node = {"type": "Animator", "m_Controller": controller}
    if speed != 1.0:
        node["m_Speed"] = round(speed, 3)
    return node


def limb(name, joint, mesh, length, scale, colour, down=True):
    # A pivot at the joint (hip, shoulder, wing root) with the limb's box hanging from it, so
    # the animation turns the limb about its joint, not about its middle.
    offset = (0, -length / 2, 0) if down else (length / 2 * (1 if joint[0] > 0 else -1), 0, 0)
    return group(name, joint, [part("Mesh", mesh, offset, scale, colour)])


def seagull(name, position=(0, 0, 0), speed=1.0):
    white, grey, beak = (0.96, 0.96, 0.95), (0.6, 0.62, 0.66), (0.95, 0.7, 0.2)
    # The wings flap (Animations/World/Seagull), and fold while the bird sits on the car.
    return group(name, position, [
        part("Body", "Sphere", (0, 0.25, 0), (0.35, 0.3, 0.8), white),
        part("Head", "Sphere", (0, 0.42, 0.38), (0.22, 0.22, 0.24), white),
        part("Beak", "Box", (0, 0.4, 0.55), (0.06, 0.05, 0.16), beak, shadows=False),
        limb("WingL", (-0.05, 0.3, 0), "Box", 0.8, (0.8, 0.04, 0.32), grey, down=False),
        limb("WingR", (0.05, 0.3, 0), "Box", 0.8, (0.8, 0.04, 0.32), grey, down=False),
        part("Tail", "Box", (0, 0.27, -0.45), (0.2, 0.04, 0.22), grey, shadows=False),
    ], components=[animator("Animations/World/Seagull", speed)])


def seagull_group(rng):
    # Seen from far below: each bird is scaled up so a flock reads against the sky.
    birds = []
    for i in range(5):
        bird = seagull("Seagull%d" % i, (rng.uniform(-8, 8), rng.uniform(-2, 2),
                                         -i * 3.5 + rng.uniform(-1, 1)),
                       speed=rng.uniform(0.8, 1.2))
        bird["scale"] = [3, 3, 3]
        birds.append(bird)
    return group("SeagullGroup", (0, 0, 0), birds)


def person(name, rng):
    skins = [(0.96, 0.8, 0.66), (0.78, 0.58, 0.42), (0.55, 0.38, 0.26), (0.98, 0.87, 0.76)]
    clothes = [(0.8, 0.2, 0.2), (0.2, 0.4, 0.75), (0.25, 0.6, 0.3), (0.9, 0.75, 0.2),
               (0.5, 0.3, 0.6), (0.95, 0.95, 0.95)]
    trousers = [(0.2, 0.22, 0.3), (0.35, 0.3, 0.25), (0.15, 0.15, 0.15), (0.4, 0.45, 0.55)]
    skin, shirt, legs = rng.choice(skins), rng.choice(clothes), rng.choice(trousers)
    # The spawner scales every person by 2, so the model is half a person's size.
    t = 0.5 * rng.uniform(0.9, 1.05)
    w = 0.5
    # Legs and arms swing about hips and shoulders in the walk (Animations/World/Walk).
    return group(name, (0, 0, 0), [
        limb("LegL", (-0.1 * w, 0.8 * t, 0), "Box", 0.8 * t, (0.14 * w, 0.8 * t, 0.16 * w), legs),
        limb("LegR", (0.1 * w, 0.8 * t, 0), "Box", 0.8 * t, (0.14 * w, 0.8 * t, 0.16 * w), legs),
        part("Torso", "Box", (0, 1.08 * t, 0), (0.42 * w, 0.56 * t, 0.24 * w), shirt),
        limb("ArmL", (-0.28 * w, 1.325 * t, 0), "Box", 0.55 * t,
             (0.11 * w, 0.55 * t, 0.13 * w), shirt),
        limb("ArmR", (0.28 * w, 1.325 * t, 0), "Box", 0.55 * t,
             (0.11 * w, 0.55 * t, 0.13 * w), shirt),
        part("Head", "Sphere", (0, 1.55 * t, 0), (0.28 * w, 0.3 * t, 0.28 * w), skin),
        part("Hair", "Sphere", (0, 1.65 * t, -0.03 * w), (0.29 * w, 0.16 * t, 0.28 * w),
             rng.choice([(0.15, 0.1, 0.05), (0.4, 0.25, 0.1), (0.85, 0.7, 0.35)]),
             shadows=False),
    ], components=[animator("Animations/World/Person")])


def main():
    rng = random.Random(3300)
    paints = [(0.8, 0.12, 0.1), (0.12, 0.3, 0.7), (0.9, 0.9, 0.88), (0.15, 0.15, 0.16),
              (0.95, 0.75, 0.1), (0.2, 0.55, 0.3), (0.6, 0.6, 0.62), (0.9, 0.45, 0.1)]
    kinds = ["Sedan", "Sedan", "Van", "Pickup", "Sedan", "Van", "Bus"]
    for i, kind in enumerate(kinds):
        write("OtherCar/OtherCar%d" % i, other_car("OtherCar%d" % i, kind, paints[i]))
    write("DynamicObject/Plane01", plane())
    write("DynamicObject/SeagullGroup", seagull_group(rng))
    write("DynamicObject/Seagull", seagull("Seagull"))
    for i in range(6):
        write("DynamicObject/People/Person%d" % i, person("Person%d" % i, rng))


if __name__ == "__main__":
    main()
