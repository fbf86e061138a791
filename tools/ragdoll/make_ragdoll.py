#!/usr/bin/env python3
"""Writes the humanoid ragdoll prefab, its avatar and its walk cycle into resources/.

Run once by hand from the repository root, then turn the ragdoll active:

    python3 tools/ragdoll/make_ragdoll.py
    build/dev/apps/newgame-author MakeActiveRagdoll resources/Prefabs/Ragdoll.json

The ragdoll stands with its feet at y = 0, facing +z. Every bone starts with no local rotation, so a
clip's key is the bone's local rotation itself. The prefab RagdollWalker nests the ragdoll, gives
its virtual body the walk clip and damps its joint drives.
"""

import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
RES = os.path.join(ROOT, "resources")
PREFAB = "Ragdoll"
AVATAR = "Animations/RagdollAvatar"
WALK = "Animations/RagdollWalk"
BODY_PATH = PREFAB + "/Body"

# name, parent, local position, mass kg, collider, joint limits (low twist, high twist, swing 1, swing 2) in degrees.
# Twist is about +x as the joints measure it, opposite to the bone's own turn: a positive twist bends the bone
# forward. Swing 1 is about +z, swing 2 along the limb.
BONES = [
    ("Hips", None, (0, 1.0, 0), 10, ("box", (0, 0, 0), (0.30, 0.20, 0.18)), None),
    ("Spine", "Hips", (0, 0.1, 0), 12, ("box", (0, 0.2, 0), (0.32, 0.40, 0.18)), (-20, 20, 15, 15)),
    ("Head", "Spine", (0, 0.45, 0), 5, ("sphere", (0, 0.12, 0), 0.11), (-30, 30, 20, 30)),
    ("LeftUpperArm", "Spine", (-0.24, 0.35, 0), 2, ("capsule", (0, -0.15, 0), 0.05, 0.30), (-45, 90, 60, 30)),
    ("LeftLowerArm", "LeftUpperArm", (0, -0.3, 0), 1.5, ("capsule", (0, -0.14, 0), 0.045, 0.28), (-5, 120, 10, 20)),
    ("RightUpperArm", "Spine", (0.24, 0.35, 0), 2, ("capsule", (0, -0.15, 0), 0.05, 0.30), (-45, 90, 60, 30)),
    ("RightLowerArm", "RightUpperArm", (0, -0.3, 0), 1.5, ("capsule", (0, -0.14, 0), 0.045, 0.28), (-5, 120, 10, 20)),
    ("LeftUpperLeg", "Hips", (-0.1, -0.08, 0), 7, ("capsule", (0, -0.225, 0), 0.07, 0.45), (-30, 80, 30, 20)),
    ("LeftLowerLeg", "LeftUpperLeg", (0, -0.45, 0), 4, ("capsule", (0, -0.225, 0), 0.06, 0.45), (-120, 5, 10, 5)),
    ("RightUpperLeg", "Hips", (0.1, -0.08, 0), 7, ("capsule", (0, -0.225, 0), 0.07, 0.45), (-30, 80, 30, 20)),
    ("RightLowerLeg", "RightUpperLeg", (0, -0.45, 0), 4, ("capsule", (0, -0.225, 0), 0.06, 0.45), (-120, 5, 10, 5)),
]


def bone_path(name):
    """Path of a bone below the ragdoll's body object."""
    parents = {b[0]: b[1] for b in BONES}
    parts = [name]
    while parents[parts[0]]:
        parts.insert(0, parents[parts[0]])
    return "/".join(parts)


def collider(shape):
    kind, center = shape[0], list(shape[1])
    if kind == "box":
        return {"type": "BoxCollider", "center": center, "size": list(shape[2])}
    if kind == "sphere":
        return {"type": "SphereCollider", "center": center, "radius": shape[2]}
    return {"type": "CapsuleCollider", "center": center, "radius": shape[2], "height": shape[3], "direction": 1}


def limit(degrees):
    return {"limit": degrees, "bounciness": 0, "contactDistance": 0}


def bone_entry(name, parent, position, mass, shape, limits):
    components = [{"type": "RigidBody", "mass": mass, "angularDrag": 0.05}, collider(shape)]
    if limits:
        low, high, swing1, swing2 = limits
        components.append({
            "type": "CharacterJoint",
            "connectedBody": BODY_PATH + "/" + bone_path(parent) + "#RigidBody",
            "anchor": [0, 0, 0],
            "axis": [1, 0, 0],
            "swingAxis": [0, 0, 1],
            "lowTwistLimit": limit(low),
            "highTwistLimit": limit(high),
            "swing1Limit": limit(swing1),
            "swing2Limit": limit(swing2),
        })
    return {
        "name": name, "layer": "RagdollPhysics", "active": True,
        "position": list(position), "rotation": [0, 0, 0, 1], "scale": [1, 1, 1],
        "components": components, "children": [],
    }


def plain(name, components, children):
    return {"name": name, "layer": "Default", "active": True, "position": [0, 0, 0], "rotation": [0, 0, 0, 1],
            "scale": [1, 1, 1], "components": components, "children": children}


def ragdoll_prefab():
    entries = {}
    roots = []
    for bone in BONES:
        entries[bone[0]] = bone_entry(*bone)
        if bone[1]:
            entries[bone[1]]["children"].append(entries[bone[0]])
        else:
            roots.append(entries[bone[0]])
    skin = plain("Skin", [{
        "type": "SkinnedMeshRenderer",
        "rootBone": BODY_PATH + "/Hips#Transform",
        "bones": [BODY_PATH + "/" + bone_path(b[0]) + "#Transform" for b in BONES],
        "thickness": 0.12,
    }], [])
    body = plain("Body", [{"type": "Animator", "avatar": AVATAR}], [skin] + roots)
    root = plain(PREFAB, [{"type": "ActiveRagdoll", "_ragdollBody": BODY_PATH}], [body])
    return {"type": "Prefab", "objects": [root]}


def turn_x(degrees):
    half = math.radians(degrees) / 2
    return [round(math.sin(half), 6), 0.0, 0.0, round(math.cos(half), 6)]


def turn_y(degrees):
    half = math.radians(degrees) / 2
    return [0.0, round(math.sin(half), 6), 0.0, round(math.cos(half), 6)]


# One stride every 1.2 s, keys every quarter; the right side runs half a stride behind the left.
WALK_LENGTH = 1.2
HIP = [-25, 0, 25, 0]       # forward at 0 s, back at 0.5 s
KNEE = [5, 5, 30, 40]       # bends while the leg swings through
SHOULDER = [20, 0, -20, 0]  # against the leg of its side
ELBOW = [-10, -15, -25, -15]
SPINE = [-4, 0, 4, 0]       # the torso turns a little with the stride


def track(path, angles, turn, shift=0):
    keys = []
    count = len(angles)
    for i in range(count):
        keys.append({"time": WALK_LENGTH * i / count, "rotation": turn(angles[(i + shift) % count])})
    return {"path": path, "keys": keys}


def walk_clip():
    half = len(HIP) // 2
    tracks = [
        track(bone_path("Spine"), SPINE, turn_y),
        track(bone_path("Head"), [-a for a in SPINE], turn_y),
        track(bone_path("LeftUpperLeg"), HIP, turn_x),
        track(bone_path("LeftLowerLeg"), KNEE, turn_x),
        track(bone_path("RightUpperLeg"), HIP, turn_x, half),
        track(bone_path("RightLowerLeg"), KNEE, turn_x, half),
        track(bone_path("LeftUpperArm"), SHOULDER, turn_x),
        track(bone_path("LeftLowerArm"), ELBOW, turn_x),
        track(bone_path("RightUpperArm"), SHOULDER, turn_x, half),
        track(bone_path("RightLowerArm"), ELBOW, turn_x, half),
    ]
    return {"type": "AnimatorClip", "length": WALK_LENGTH, "tracks": tracks}


def avatar():
    return {"type": "Avatar", "bones": [bone_path(b[0]) for b in BONES]}


# Drive dampers of the walker, newton metre seconds per radian. The conversion leaves the drives undamped,
# and undamped springs keep ringing around the walk; these settle each bone within a step or two.
DAMPERS = {
    "Spine": 20, "Head": 2,
    "LeftUpperArm": 2, "LeftLowerArm": 0.5, "RightUpperArm": 2, "RightLowerArm": 0.5,
    "LeftUpperLeg": 10, "LeftLowerLeg": 3, "RightUpperLeg": 10, "RightLowerLeg": 3,
}


def walker_prefab():
    overrides = {"VirtualBody#Animator": {"clip": WALK}}
    for name, damper in DAMPERS.items():
        drive = {"positionDamper": damper}
        overrides["Body/" + bone_path(name) + "#ConfigurableJoint"] = {"angularXDrive": drive, "angularYZDrive": drive}
    return {"type": "Prefab", "objects": [{
        "prefab": "Prefabs/" + PREFAB, "name": "RagdollWalker", "layer": "Default", "active": True,
        "position": [0, 0, 0], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1],
        "overrides": overrides,
    }]}


def write(relative, data):
    path = os.path.join(RES, relative + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(data, out, indent=2, ensure_ascii=False)
        out.write("\n")
    print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    write("Prefabs/" + PREFAB, ragdoll_prefab())
    write("Prefabs/RagdollWalker", walker_prefab())
    write(AVATAR, avatar())
    write(WALK, walk_clip())
