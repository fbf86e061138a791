#!/usr/bin/env python3
"""Writes the character models (resources/Models), the materials of the look (resources/Materials)
and the effect prefabs (resources/Prefabs/Effects) that the levels and the main scene use.

Every model is a list of primitive parts placed on the bones of a skin; the physics bodies and
colliders stay as the levels make them. Run from anywhere; the output is committed and a run
rewrites it byte for byte.
"""
import json
import math
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
RES = ROOT / "resources"

SHAPES = {"Box": 0, "Sphere": 1, "Capsule": 2, "Cylinder": 3, "Cone": 4, "Dome": 5}
IDENTITY = [0.0, 0.0, 0.0, 1.0]


def r(v):
    """Rounded for stable, readable files."""
    return [round(float(x), 4) for x in v]


def axis_angle(axis, degrees):
    x, y, z = axis
    n = math.sqrt(x * x + y * y + z * z)
    h = math.radians(degrees) / 2
    s = math.sin(h) / n
    return [x * s, y * s, z * s, math.cos(h)]


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz]


def rotate(q, v):
    x, y, z, w = q
    p = qmul(qmul(q, [v[0], v[1], v[2], 0.0]), [-x, -y, -z, w])
    return p[:3]


def part(bone, shape, size, color, position=(0, 0, 0), rotation=IDENTITY, center=(0, 0, 0), tinted=False,
         swing=0.0, swing_phase=0.0, reach=-1, reach_point=(0, 0, 0), own_turn=False, longest=0.0):
    data = {"bone": bone, "shape": SHAPES[shape], "position": r(position), "rotation": r(rotation),
            "center": r(center), "size": r(size), "color": r(color), "tinted": tinted, "swing": float(swing),
            "swingPhase": float(swing_phase), "reach": reach, "reachPoint": r(reach_point), "ownTurn": own_turn}
    if longest:
        data["longest"] = float(longest)
    return data


WHITE = (1, 1, 1, 1)
SKIN = (0.96, 0.76, 0.6, 1)
STEEL = (0.78, 0.8, 0.84, 1)
LEATHER = (0.36, 0.22, 0.12, 1)
BOOT = (0.16, 0.12, 0.1, 1)
DARK_TEAM = (0.55, 0.55, 0.6, 1)  # times the side's colour: trousers a shade darker than the tunic
GOLD = (1.0, 0.8, 0.15, 1)
COAT = (0.62, 0.4, 0.22, 1)
MANE = (0.2, 0.12, 0.07, 1)
HOOF = (0.12, 0.1, 0.09, 1)
MUZZLE = (0.42, 0.27, 0.15, 1)
EYE = (0.05, 0.05, 0.05, 1)
WOOD = (0.5, 0.32, 0.16, 1)
HAMMER_HEAD = (1.0, 0.62, 0.1, 1)
BAND = (1.0, 0.95, 0.8, 1)


def soldier():
    """The humanoid ragdoll's bones: Hips, Spine, Head, LeftUpperArm, LeftLowerArm, RightUpperArm,
    RightLowerArm, LeftUpperLeg, LeftLowerLeg, RightUpperLeg, RightLowerLeg. Limbs hang down -y
    from their bone; the body faces +z."""
    parts = [
        part(0, "Box", (0.34, 0.2, 0.22), DARK_TEAM, tinted=True),
        part(1, "Box", (0.38, 0.42, 0.24), WHITE, center=(0, 0.2, 0), tinted=True),
        part(1, "Box", (0.39, 0.06, 0.25), LEATHER, center=(0, 0.02, 0)),
        part(2, "Sphere", (0.26, 0.28, 0.26), SKIN, center=(0, 0.04, 0)),
        part(2, "Dome", (0.31, 0.17, 0.31), STEEL, center=(0, 0.13, 0)),
        part(2, "Box", (0.05, 0.09, 0.26), WHITE, center=(0, 0.25, 0), tinted=True),
        part(2, "Sphere", (0.05, 0.05, 0.05), EYE, center=(-0.055, 0.05, 0.12)),
        part(2, "Sphere", (0.05, 0.05, 0.05), EYE, center=(0.055, 0.05, 0.12)),
    ]
    for upper, lower in ((3, 4), (5, 6)):
        parts.append(part(upper, "Capsule", (0.11, 0.34, 0.11), WHITE, center=(0, -0.15, 0), tinted=True))
        parts.append(part(lower, "Capsule", (0.095, 0.3, 0.095), SKIN, center=(0, -0.14, 0)))
    for upper, lower in ((7, 8), (9, 10)):
        parts.append(part(upper, "Capsule", (0.14, 0.48, 0.14), DARK_TEAM, center=(0, -0.22, 0), tinted=True))
        parts.append(part(lower, "Capsule", (0.12, 0.44, 0.12), DARK_TEAM, center=(0, -0.2, 0), tinted=True))
        parts.append(part(lower, "Box", (0.13, 0.1, 0.22), BOOT, center=(0, -0.42, 0.04)))
    # A shield on the left forearm. An armed soldier's weapon is a model of its own on the weapon's body,
    # so only the ones that can hurt show one.
    parts.append(part(4, "Cylinder", (0.42, 0.05, 0.42), WHITE, position=(-0.07, -0.14, 0.0),
                      rotation=axis_angle((0, 0, 1), 90), tinted=True))
    parts.append(part(4, "Cylinder", (0.16, 0.07, 0.16), STEEL, position=(-0.1, -0.14, 0.0),
                      rotation=axis_angle((0, 0, 1), 90)))
    return parts


def spear():
    """Bone 0: the spear's body at the blade, which is its striking point. It is carried at the ready,
    leaning forward, so it reads as a weapon from above as well as from behind; the shaft runs down and
    back from the blade past the soldier's hand."""
    ready = axis_angle((1, 0, 0), 35)
    return [
        part(0, "Cylinder", (0.05, 1.65, 0.05), WOOD, rotation=ready, center=(0, -0.62, 0)),
        part(0, "Cylinder", (0.075, 0.06, 0.075), STEEL, rotation=ready, center=(0, 0.2, 0)),
        part(0, "Cone", (0.13, 0.34, 0.13), STEEL, rotation=ready, center=(0, 0.38, 0)),
    ]


def rider(boss=False, armed=True):
    """Bones: 0 the rider's body (its centre), 1 the horse's hip, 2 the horse's chest and, when
    armed, 3 the hammer (its head; the grip is 1.2 back along its -x). The rider faces the horse's
    heading."""
    grip = (-1.2, 0, 0)
    parts = [
        part(0, "Box", (0.44, 0.5, 0.3), WHITE, center=(0, 0.06, 0), tinted=True),
        part(0, "Box", (0.45, 0.07, 0.31), LEATHER, center=(0, -0.17, 0)),
        part(0, "Sphere", (0.3, 0.32, 0.3), SKIN, center=(0, 0.52, 0)),
        part(0, "Dome", (0.36, 0.2, 0.36), STEEL, center=(0, 0.62, 0)),
        part(0, "Box", (0.07, 0.16, 0.34), WHITE, center=(0, 0.78, -0.02), tinted=True),
        part(0, "Sphere", (0.055, 0.055, 0.055), EYE, center=(-0.065, 0.54, 0.14)),
        part(0, "Sphere", (0.055, 0.055, 0.055), EYE, center=(0.065, 0.54, 0.14)),
        part(0, "Box", (0.5, 0.1, 0.34), WHITE, center=(0, 0.27, 0), tinted=True),
        # One hand holds the reins.
        part(0, "Capsule", (0.12, 1, 0.12), SKIN, position=(-0.26, 0.24, 0), reach=2, reach_point=(-0.1, 0.55, 0.55),
             longest=2.0),
    ]
    if armed:
        # The weapon arm reaches the hammer's grip.
        parts += [part(0, "Capsule", (0.12, 1, 0.12), SKIN, position=(0.26, 0.24, 0), reach=3, reach_point=grip,
                       own_turn=True, longest=1.5),
                  part(3, "Sphere", (0.15, 0.15, 0.15), SKIN, position=grip, own_turn=True)]
    else:
        parts.append(part(0, "Capsule", (0.12, 1, 0.12), SKIN, position=(0.26, 0.24, 0), reach=2,
                          reach_point=(0.1, 0.55, 0.55), longest=2.0))
    # Legs astride: thighs forward and out over the horse's flanks, shins down its sides.
    for side in (-1, 1):
        thigh = qmul(axis_angle((0, 0, 1), -side * 28), axis_angle((1, 0, 0), -70))
        hip = (side * 0.13, -0.2, 0.02)
        knee = [hip[i] + rotate(thigh, (0, -0.42, 0))[i] for i in range(3)]
        parts.append(part(0, "Capsule", (0.16, 0.46, 0.16), DARK_TEAM, position=hip, rotation=thigh,
                          center=(0, -0.21, 0), tinted=True))
        shin = axis_angle((0, 0, 1), -side * 12)
        parts.append(part(0, "Capsule", (0.14, 0.46, 0.14), DARK_TEAM, position=knee, rotation=shin,
                          center=(0, -0.2, 0), tinted=True))
        parts.append(part(0, "Box", (0.14, 0.11, 0.24), BOOT, position=knee, rotation=shin, center=(0, -0.42, 0.04)))
    if boss:
        # A crown above the helmet marks the leader.
        for k in range(5):
            a = math.radians(k * 72)
            parts.append(part(0, "Cone", (0.08, 0.16, 0.08), GOLD, center=(0.14 * math.sin(a), 0.82, 0.14 * math.cos(a))))
        parts.append(part(0, "Cylinder", (0.34, 0.06, 0.34), GOLD, center=(0, 0.75, 0)))
    return parts


def horse():
    """Bones: 0 chest, 1 hip, 2 head, 3 front foot, 4 back foot; the bodies do not turn, so the
    horse faces along the line from hip to chest. Legs swing from the hop."""
    parts = [
        part(0, "Capsule", (0.9, 1, 0.8), COAT, position=(0, 0.02, 0.05), reach=1, reach_point=(0, 0.02, -0.1),
             longest=1.6),
        part(0, "Sphere", (0.92, 0.86, 0.86), COAT, center=(0, 0.04, 0.18)),
        part(1, "Sphere", (0.96, 0.86, 0.88), COAT, center=(0, 0.06, -0.2)),
        part(0, "Capsule", (0.46, 1, 0.38), COAT, position=(0, 0.2, 0.38), reach=2, reach_point=(0, -0.02, -0.1),
             longest=0.6),
        part(2, "Box", (0.36, 0.4, 0.74), COAT, rotation=axis_angle((1, 0, 0), 30), center=(0, 0.02, 0.14)),
        part(2, "Box", (0.3, 0.28, 0.26), MUZZLE, rotation=axis_angle((1, 0, 0), 30), center=(0, -0.05, 0.5)),
        part(2, "Cone", (0.11, 0.24, 0.08), COAT, center=(-0.12, 0.3, -0.12)),
        part(2, "Cone", (0.11, 0.24, 0.08), COAT, center=(0.12, 0.3, -0.12)),
        part(2, "Sphere", (0.08, 0.08, 0.08), EYE, center=(-0.18, 0.1, 0.06)),
        part(2, "Sphere", (0.08, 0.08, 0.08), EYE, center=(0.18, 0.1, 0.06)),
        part(2, "Box", (0.12, 0.4, 0.7), MANE, rotation=axis_angle((1, 0, 0), -38), center=(0, 0.1, -0.42)),
        part(1, "Capsule", (0.2, 0.85, 0.24), MANE, position=(0, 0.22, -0.58), rotation=axis_angle((1, 0, 0), -150),
             center=(0, 0.38, 0)),
        # Saddle and blanket in the side's colour.
        part(0, "Box", (0.92, 0.06, 0.7), WHITE, center=(0, 0.45, -0.45), tinted=True),
        part(0, "Box", (0.46, 0.26, 0.46), LEATHER, center=(0, 0.58, -0.45)),
    ]
    # Legs: front pair on the chest, back pair on the hip, swinging in a gallop's order.
    for bone, z, phases in ((0, 0.2, (0, 35)), (1, -0.22, (180, 215))):
        for side, phase in zip((-1, 1), phases):
            pivot = (side * 0.27, -0.2, z)
            parts.append(part(bone, "Capsule", (0.17, 1.0, 0.19), COAT, position=pivot, center=(0, -0.45, 0),
                              swing=32, swing_phase=phase))
            parts.append(part(bone, "Box", (0.19, 0.14, 0.24), HOOF, position=pivot, center=(0, -0.93, 0.03),
                              swing=32, swing_phase=phase))
    return parts


def hammer():
    """Bone 0: the hammer's body at its head; the handle runs back along -x to the grip."""
    head = axis_angle((1, 0, 0), 90)
    return [
        part(0, "Cylinder", (0.62, 0.82, 0.62), HAMMER_HEAD, rotation=head, own_turn=True),
        part(0, "Cylinder", (0.66, 0.1, 0.66), BAND, rotation=head, center=(0, 0.3, 0), own_turn=True),
        part(0, "Cylinder", (0.66, 0.1, 0.66), BAND, rotation=head, center=(0, -0.3, 0), own_turn=True),
        part(0, "Cylinder", (0.1, 1.35, 0.1), WOOD, rotation=axis_angle((0, 0, 1), 90), center=(0, 0.72, 0),
             own_turn=True),
    ]


MATERIALS = {
    # The two sides: a strong blue for the player, a strong red for the enemies.
    "PlayerSide": {"color": [0.16, 0.45, 1.0, 1.0]},
    "EnemySide": {"color": [0.95, 0.2, 0.16, 1.0]},
    "BossSide": {"color": [0.55, 0.12, 0.7, 1.0]},
    "Mount": {"color": [1.0, 1.0, 1.0, 1.0]},
    # The fallen: everything a dull dark grey-brown.
    "Fallen": {"color": [0.32, 0.3, 0.3, 1.0], "tintsWholeModel": True},
    "Lawn": {"color": [0.46, 0.72, 0.32, 1.0], "pattern": 1},
    "Meadow": {"color": [0.42, 0.64, 0.3, 1.0], "pattern": 1},
    "Sparks": {"color": [1.0, 0.9, 0.35, 1.0], "unlit": True},
    "Puff": {"color": [0.86, 0.8, 0.68, 0.85]},
    "Confetti": {"color": [1.0, 1.0, 1.0, 1.0], "unlit": True},
    "Trail": {"color": [1.0, 0.95, 0.75, 0.55], "unlit": True},
    "Wood": {"color": [0.62, 0.42, 0.24, 1.0]},
    "Stone": {"color": [0.6, 0.6, 0.62, 1.0]},
}


def obj(name, components, children=()):
    return {"name": name, "layer": "Default", "active": True, "position": [0.0, 0.0, 0.0],
            "rotation": IDENTITY, "scale": [1.0, 1.0, 1.0], "components": components, "children": list(children)}


def burst(material, **fields):
    return dict({"type": "ParticleSystem", "material": f"Materials/{material}"}, **fields)


EFFECTS = {
    # A blow landing: bright sparks flying out of the body part.
    "HitBurst": burst("Sparks", count=18, shape=SHAPES["Box"], lifetime=[0.25, 0.45], speed=[4.0, 9.0],
                      spread=180.0, gravity=6.0, drag=3.0, startSize=0.16, endSize=0.03, spin=720.0,
                      colors=[[1.0, 0.95, 0.5, 1.0], [1.0, 0.7, 0.2, 1.0], [1.0, 1.0, 1.0, 1.0]]),
    # A kill: a ring of rainbow stars thrown up and out.
    "HitMagicalStars_Rainbow": burst("Sparks", count=26, shape=SHAPES["Sphere"], lifetime=[0.5, 0.8],
                                     speed=[4.0, 8.0], spread=75.0, gravity=9.0, drag=1.5, startSize=0.26,
                                     endSize=0.05, colors=[[1.0, 0.25, 0.3, 1.0], [1.0, 0.65, 0.1, 1.0],
                                                           [1.0, 0.95, 0.2, 1.0], [0.3, 0.9, 0.35, 1.0],
                                                           [0.25, 0.6, 1.0, 1.0], [0.75, 0.35, 1.0, 1.0]]),
    # A hard knock on something solid: a puff of dust.
    "ImpactDust": burst("Puff", count=10, shape=SHAPES["Sphere"], lifetime=[0.35, 0.6], speed=[1.0, 2.5],
                        spread=70.0, gravity=-0.5, drag=2.5, startSize=0.25, endSize=0.55),
    # A hop landing: dust kicked up under the hooves.
    "HoofDust": burst("Puff", count=7, shape=SHAPES["Sphere"], lifetime=[0.3, 0.5], speed=[0.8, 1.8],
                      spread=80.0, gravity=-0.3, drag=3.0, startSize=0.22, endSize=0.5),
    # Level complete: confetti raining over the whole screen, from behind the top bar.
    "ConfettiEffect": burst("Confetti", count=110, shape=SHAPES["Box"], lifetime=[2.6, 3.6], speed=[0.45, 0.8],
                            gravity=0.0, drag=0.0, startSize=0.16, endSize=0.14, spin=400.0, space=1,
                            screenTop=0.11,
                            colors=[[1.0, 0.3, 0.35, 1.0], [1.0, 0.8, 0.1, 1.0], [0.3, 0.85, 0.4, 1.0],
                                    [0.25, 0.6, 1.0, 1.0], [0.85, 0.4, 1.0, 1.0], [1.0, 1.0, 1.0, 1.0]]),
}


def dump(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(data, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")


def main():
    models = {"Soldier": soldier(), "Rider": rider(), "UnarmedRider": rider(armed=False),
              "BossRider": rider(boss=True), "UnarmedBossRider": rider(boss=True, armed=False), "Horse": horse(),
              "Hammer": hammer(), "Spear": spear()}
    for name, parts in models.items():
        dump(RES / "Models" / f"{name}.json", {"type": "SkinModel", "parts": parts})
    for name, fields in MATERIALS.items():
        dump(RES / "Materials" / f"{name}.json", dict({"type": "Material"}, **fields))
    for name, component in EFFECTS.items():
        dump(RES / "Prefabs" / "Effects" / f"{name}.json", {"type": "Prefab", "objects": [obj(name, [component])]})
    print("wrote models, materials and effects")


if __name__ == "__main__":
    main()
