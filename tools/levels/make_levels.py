#!/usr/bin/env python3
"""Writes the combat level templates, their effect prefabs and materials under resources/.

Run from anywhere after building (it runs build/dev/apps/newgame-author); the output is committed,
and a test checks that a fresh run writes the same bytes. Each level is written out in full (no nested prefab
entries) so that the order of objects is ours: the goals first, then the fighters that command them. The foot soldiers are copies of
the humanoid ragdoll prefab (resources/Prefabs/Ragdoll.json) with the walker's overrides (resources/Prefabs/RagdollWalker.json)
and the soldier's parts added.
"""
import argparse
import copy
import hashlib
import json
import math
import subprocess
from pathlib import Path

import looks

ROOT = Path(__file__).resolve().parents[2]
SOURCE = ROOT / "resources"  # what the levels are built from
RES = SOURCE  # where they are written; --out moves it, to compare a fresh run with the committed files
AUTHOR = ROOT / "build" / "dev" / "apps" / "newgame-author"
IDENTITY = [0.0, 0.0, 0.0, 1.0]


def obj(name, components=(), children=(), position=(0, 0, 0), layer="Default", rotation=IDENTITY, active=True):
    return {"name": name, "layer": layer, "active": active, "position": [float(v) for v in position],
            "rotation": list(rotation), "scale": [1.0, 1.0, 1.0], "components": list(components),
            "children": list(children)}


def body(mass, gravity=True, drag=0.0, angular_drag=0.05, constraints=0):
    return {"type": "RigidBody", "mass": mass, "useGravity": gravity, "drag": drag, "angularDrag": angular_drag,
            "constraints": constraints}


def gains(p, i, d):
    # Shares of the largest gain, and that gain as the multiplier.
    top = max(p, i, d)
    return {"baseP": p / top, "baseI": i / top, "baseD": d / top, "multiplier": top}


def mesh(shape, size, color_material, center=(0, 0, 0)):
    shapes = {"Box": 0, "Sphere": 1, "Capsule": 2, "Cylinder": 3}
    return {"type": "MeshRenderer", "shape": shapes[shape], "size": list(size), "center": list(center),
            "material": color_material}


TYPES = {"Head": 0, "Spine": 1, "LeftShoulder": 8, "RightShoulder": 9, "HipCenter": 14, "LeftFoot": 17, "RightFoot": 18}


def goal_object(name, kind, position, children=()):
    # Pinned to their start height while hovering: a goal that is pushed every frame, or lands a
    # little low after a hop, would otherwise sink a little each time.
    return obj(name, [body(1, gravity=False), {"type": "PidGoal", "controlTargetType": TYPES[kind],
                                                "isForceReset": True}],
               children, position)


def dump(path, data):
    text = json.dumps(data, indent=2, ensure_ascii=False)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text + "\n", encoding="utf-8")


def rewrite_refs(node, old_root, new_prefix):
    """Re-roots the ragdoll prefab's object paths ("Ragdoll/Body/...") under the level."""
    if isinstance(node, dict):
        return {k: rewrite_refs(v, old_root, new_prefix) for k, v in node.items()}
    if isinstance(node, list):
        return [rewrite_refs(v, old_root, new_prefix) for v in node]
    if isinstance(node, str) and (node.startswith(old_root + "/") or node.startswith(old_root + "#")):
        return new_prefix + "/" + node
    return node


def find_child(node, name):
    for c in node["children"]:
        if c["name"] == name:
            return c
    raise KeyError(name)


def all_nodes(node):
    yield node
    for c in node["children"]:
        yield from all_nodes(c)


# ---------------------------------------------------------------------------------------------------
# Shared assets

MATERIALS = {
    "Dead": [0.35, 0.35, 0.38, 1.0],
    "Horse": [0.55, 0.36, 0.2, 1.0],
    "Rider": [0.2, 0.4, 0.85, 1.0],
    "Hammer": [0.75, 0.75, 0.8, 1.0],
    "Soldier": [0.8, 0.25, 0.2, 1.0],
    "EnemyRider": [0.55, 0.15, 0.5, 1.0],
    "Ground": [0.45, 0.6, 0.35, 1.0],
    "Spark": [1.0, 0.9, 0.3, 1.0],
    "Dust": [0.85, 0.8, 0.7, 1.0],
    "Fence": [0.6, 0.45, 0.3, 1.0],
    "Rock": [0.5, 0.5, 0.52, 1.0],
    "Crate": [0.7, 0.55, 0.3, 1.0],
}

EFFECTS = {
    # A blow landing on a body part: a bright flash that swells and is gone.
    "HitRagdollEffect": ("Spark", 0.3, 0.35, 3.0),
    # A hard knock of the hammer on anything solid: a puff of dust.
    "ImpactEffect": ("Dust", 0.25, 0.5, 2.5),
}


def write_assets():
    for name, color in MATERIALS.items():
        dump(RES / "Materials" / f"{name}.json", {"type": "Material", "color": color})
    for name, (material, size, seconds, grow) in EFFECTS.items():
        dump(RES / "Prefabs" / "Effects" / f"{name}.json", {"type": "Prefab", "objects": [obj(name, [
            mesh("Sphere", (size, size, size), f"Materials/{material}"),
            {"type": "EffectLifetime", "seconds": seconds, "endScale": grow, "destroyWhenDone": True},
        ])]})


# ---------------------------------------------------------------------------------------------------
# Fighters

HORSE_PARTS = [  # name, goal type, offset from the horse's centre, radius, mass
    ("Chest", "Spine", (0, 1.2, 0.55), 0.45, 30),
    ("Hip", "HipCenter", (0, 1.15, -0.55), 0.45, 30),
    ("Head", "Head", (0, 1.75, 1.15), 0.25, 8),
    ("FrontFoot", "LeftFoot", (0, 0.35, 0.55), 0.18, 4),
    ("BackFoot", "RightFoot", (0, 0.35, -0.55), 0.18, 4),
]
# Seconds between hops.
JUMP_INTERVAL = 0.5
HORSE_LAYER_MASK = 1 << 9  # "HorsePhysics"
# Gains per kilogram of a horse part: every part, a 4 kg foot as much as the 30 kg chest, answers its
# goal with the same swiftness and damping. One set of gains for all would leave the light parts with
# a damping term that overshoots by more each physics step, until they fly off.
HORSE_GAINS_PER_KG = (200.0, 0.0, 20.0)


# The horse's bulk, held at the chest so the pulls of the rider and the crowd cannot stretch it apart;
# the feet stay loose to kick.
HORSE_TIED_TO_CHEST = ("Hip", "Head")


def horse_gains(mass):
    p, i, d = HORSE_GAINS_PER_KG
    return gains(p * mass, i * mass, d * mass)


# Heavy enough that the crowd jostling the saddle does not knock the rider, and with it the
# hammer's grip, about.
RIDER_MASS = 40
RIDER_GAINS = gains(6000, 0, 600)
# A foot soldier hangs from goals like a puppet from its strings: bone, goal type, gains, rise of the goal
# over the bone's place in the ragdoll's pose (metres). Nothing turns the hips back upright and the
# joints' drives are too weak to hold the torso over them, so held at the hips alone the body folds and
# spins about them; the head holds the torso up, and the shoulders, turned with the heading, face it
# where it walks. The goals rise by what the body sags under its weight, so it stands at its full height;
# the shoulders' sit a little low, as an arm pulled up from the shoulder swings up to hang from the pull.
# All together the strings stay about as stiff as the hips' alone, which a blow has to beat.
SOLDIER_STRINGS = [
    ("Hips", "HipCenter", gains(1000, 0, 100), 0.25),
    ("Hips/Spine/Head", "Head", gains(600, 0, 60), 0.22),
    ("Hips/Spine/LeftUpperArm", "LeftShoulder", gains(100, 0, 10), 0.08),
    ("Hips/Spine/RightUpperArm", "RightShoulder", gains(100, 0, 10), 0.08),
]


# The player's hammer. Its body sits at the head; a ball joint ties the end of the handle to a grip
# at the horse's shoulder, and the joint's spring holds it upright, its head far above any soldier's
# reach. Circling the stick turns the rider, and with it the grip, about the pivot behind: the grip
# drags the hammer round so fast that it lays over and sweeps the ring about the horse at a
# standing soldier's chest height.
HAMMER = {"handle": 1.4, "mass": 3.0, "trigger": 0.3, "hand": (0.0, -0.9, 0.45), "damage": 25, "hitForce": 100.0,
          "inMount": False,
          # Holds the hammer up against its weight (41 N m lying flat) and steadies it against the
          # knocks of the gallop; the pull of a circling rider is several times stronger.
          "lean": 100.0,
          "drive": {"positionSpring": 200.0, "positionDamper": 20.0, "maximumForce": 3.4e38}}
# The goal the mount turns about: the hip's, behind the horse's centre, so the rider's hand swings
# through a wide circle. The pivot is that goal's own position: a pivot held at a fixed offset from
# another goal moves with the goal it turns, and a circled stick then slid the whole horse sideways
# at several metres a second.
PIVOT_PART = "Hip"
# Metres the rider's goal may drift from its place over the saddle before it is put back.
SADDLE_SLACK = 0.3


def weapon_object(name, fighter_path, side, kind, at, holder):
    """A swung or held weapon whose body sits at its striking end, tied to `holder` by a ball joint."""
    x, y, z = at
    if kind == "hammer":
        h = HAMMER
        hx, hy, hz = h["hand"]
        handle = h["handle"]
        # Standing straight up from the grip, held there by the joint's spring.
        position = (x + hx, y + hy + handle, z + hz)
        anchor = [0.0, -handle, 0.0]
        handle_rotation = IDENTITY
        handle_position = (0, -handle / 2, 0)
        mass, drag, gravity, trigger = h["mass"], 0.5, True, h["trigger"]
        damage, force, size = h["damage"], h["hitForce"], 0.45
        drive = h["drive"]
        # Tipping forward and back (about x) and to the sides (about z) is limited a little past
        # level, so a knock can never leave it hanging; turning about its own handle is locked.
        lean = h["lean"]
        swing = {"angularXMotion": 1, "angularYMotion": 0, "angularZMotion": 1,
                 "lowAngularXLimit": {"limit": -lean}, "highAngularXLimit": {"limit": lean},
                 "angularZLimit": {"limit": lean}}
    else:
        # A lance held level, pointing along the rider's heading: no gravity, so the joint only keeps
        # it with the rider while the mount turns it.
        reach = LANCE[kind]["reach"]
        position = (x + 0.3, y + 0.1, z + reach)
        anchor = [0.0, 0.0, -reach]
        handle_rotation = [0.70710678, 0.0, 0.0, 0.70710678]
        handle_position = (0, 0, -reach / 2)
        handle = reach
        mass, drag, gravity, trigger = 2.0, 2.0, False, LANCE[kind]["trigger"]
        damage, force, size = LANCE[kind]["damage"], LANCE[kind]["hitForce"], 0.3
        drive = {"positionSpring": 0.0, "positionDamper": 0.0, "maximumForce": 3.4e38}
        swing = {"angularXMotion": 2, "angularYMotion": 2, "angularZMotion": 2}
    path = f"{fighter_path}/{name}"
    return obj(name, [
        body(mass, gravity=gravity, drag=drag, angular_drag=1.0),
        {"type": "ConfigurableJoint", "connectedBody": holder, "anchor": anchor, "axis": [1.0, 0.0, 0.0],
         "secondaryAxis": [0.0, 1.0, 0.0], "xMotion": 0, "yMotion": 0, "zMotion": 0, **swing,
         "rotationDriveMode": 1, "angularXDrive": drive, "angularYZDrive": drive},
        {"type": "MeleeWeapon_Hammer", "hitEffectPrefab": "Prefabs/Effects/ImpactEffect",
         "hitEffectThreshold": 1.0, "ownershipType": 0 if side == "Player" else 1, "damage": damage,
         "hitForce": force, "hitSounds": [f"{path}/HitSound1#AudioSource", f"{path}/HitSound2#AudioSource"],
         "hitSoundsClips": ["Sounds/Hit1", "Sounds/Hit2", "Sounds/Hit3"],
         "hitRagdollEffectPrefab": "Prefabs/Effects/HitRagdollEffect"},
        mesh("Box", (size, size, size), "Materials/Hammer"),
    ], [
        obj("HeadTrigger", [{"type": "SphereCollider", "isTrigger": True, "radius": trigger}]),
        obj("Handle", [mesh("Cylinder", (0.08, handle, 0.08), "Materials/Hammer")],
            position=handle_position, rotation=handle_rotation),
        obj("HitSound1", [{"type": "AudioSource"}]),
        obj("HitSound2", [{"type": "AudioSource"}]),
    ], position=position)


# Enemy riders' lances: reach ahead of the rider (metres), the trigger at the tip, damage per blow.
LANCE = {
    "lance": {"reach": 1.9, "trigger": 0.3, "damage": 4, "hitForce": 6.0},
    "boss": {"reach": 2.3, "trigger": 0.4, "damage": 10, "hitForce": 10.0},
}


def mounted_fighter(root, prefix, at, side, man_material, weapon):
    """Goals and body of a rider on a horse at `at`. Returns (goals, fighter object, refs)."""
    x, z = at
    fighter_path = f"{root}/{prefix}"
    goal_path = f"{root}/Goals"
    # The horse's parts and the rider, held in formation; the rider (last) may stray while swinging.
    anchored = [f"{fighter_path}/Horse/{n}#RigidBody" for n, *_ in HORSE_PARTS] + [f"{fighter_path}/Rider/Body#RigidBody"]
    horse_goals = []
    for name, kind, (ox, oy, oz), _, _ in HORSE_PARTS:
        children = []
        if name == PIVOT_PART:
            # The pivot of the mount and the rider's anchor.
            children.append(obj("Pivot", [{"type": "PositionAnchor", "repositionDistance": 3.0,
                                           "enableDebugGizmos": False,
                                           "rigidbodiesToAnchor": [{"AnchorRigidbody": a, "IsRepositionSkip": False}
                                                                   for a in anchored],
                                           "ignoreRepositionForIndices": [len(anchored) - 1],
                                           "rotationLerpSpeed": 5.0}]))
        if name == "Chest":
            # The rider's goal keeps its place over the saddle. While the stick is circled it takes
            # no hops, so the pushes leave it behind as the horse's goals gallop on, and its PID
            # then hauls the rider metres off the horse against the saddle joint.
            children.append(obj("Saddle", [{"type": "PositionAnchor", "repositionDistance": SADDLE_SLACK,
                                            "enableDebugGizmos": False,
                                            "rigidbodiesToAnchor": [{"AnchorRigidbody": f"{goal_path}/{prefix}RiderSpine#RigidBody",
                                                                     "IsRepositionSkip": False}],
                                            "ignoreRepositionForIndices": [],
                                            "rotationLerpSpeed": 5.0}], position=(0, 0, -1.1)))
        horse_goals.append(goal_object(f"{prefix}Horse{name}", kind, (x + ox, oy, z + oz), children))
    rider_goal = goal_object(f"{prefix}RiderSpine", "Spine", (x, 2.2, z + 0.1))
    goals = horse_goals + [rider_goal]

    horse_parts = []
    chest = HORSE_PARTS[0][2]
    for name, kind, (ox, oy, oz), radius, mass in HORSE_PARTS:
        children = []
        if name == "Chest":
            # The horse's bulk, a box with upright sides from hip to shoulder height: a soldier
            # pushing in towards the rider stops at the horse's flank instead of squeezing between or
            # under the spheres or climbing them, and the fallen lying below it are left alone. It ignores the horses' layer, so it does not shove the horse's
            # own parts apart.
            children = [obj("Barrel", [{"type": "BoxCollider", "size": [1.3, 1.0, 2.6], "center": [0, 0.05, -0.55],
                                        "excludeLayers": HORSE_LAYER_MASK}], layer="HorsePhysics")]
        components = [
            body(mass, gravity=False, angular_drag=2.0, constraints=112),
            {"type": "SphereCollider", "radius": radius},
            {"type": "PidControlTarget", "pidGains": horse_gains(mass), "goal": f"{goal_path}/{prefix}Horse{name}#PidGoal",
             "controlTargetType": TYPES[kind]},
            mesh("Sphere", (2 * radius, 2 * radius, 2 * radius), "Materials/Horse"),
        ]
        if name in HORSE_TIED_TO_CHEST:
            # Tied by a ball joint at the chest's centre, the part keeps its distance and height from the
            # chest and swings round it as the mount turns: it turns about the upright only.
            components[0]["constraints"] = 80
            components.append({"type": "ConfigurableJoint", "connectedBody": f"{fighter_path}/Horse/Chest#RigidBody",
                               "anchor": [chest[0] - ox, chest[1] - oy, chest[2] - oz], "axis": [1.0, 0.0, 0.0],
                               "secondaryAxis": [0.0, 1.0, 0.0], "xMotion": 0, "yMotion": 0, "zMotion": 0,
                               "angularXMotion": 2, "angularYMotion": 2, "angularZMotion": 2,
                               "projectionMode": 1, "projectionDistance": 0.05})
        horse_parts.append(obj(name, components, children, position=(x + ox, oy, z + oz), layer="HorsePhysics"))
    horse = obj("Horse", [], horse_parts, layer="HorsePhysics")

    rider_body = obj("Body", [
        body(RIDER_MASS, angular_drag=2.0, constraints=112),
        {"type": "CapsuleCollider", "radius": 0.22, "height": 0.9, "direction": 1},
        {"type": "PidControlTarget", "pidGains": RIDER_GAINS, "goal": f"{goal_path}/{prefix}RiderSpine#PidGoal",
         "controlTargetType": TYPES["Spine"]},
        {"type": "FixedJoint", "connectedBody": f"{fighter_path}/Horse/Chest#RigidBody", "breakForce": 1e30,
         "breakTorque": 1e30},
        mesh("Capsule", (0.44, 0.9, 0.44), man_material),
    ], [obj("Head", [{"type": "SphereCollider", "radius": 0.16, "center": [0, 0, 0]},
                     mesh("Sphere", (0.32, 0.32, 0.32), man_material)], position=(0, 0.62, 0),
            layer="RagdollPhysics")], position=(x, 2.2, z + 0.1), layer="RagdollPhysics")
    rider = obj("Rider", [{"type": "DedazaVaduderMan", "colliders": []}], [rider_body], layer="RagdollPhysics")

    parts = [horse, rider]
    refs = {"horseBodies": [f"{fighter_path}/Horse/{n}#RigidBody" for n, *_ in HORSE_PARTS],
            "horseGoals": [f"{goal_path}/{prefix}Horse{n}#PidGoal" for n, *_ in HORSE_PARTS],
            "riderGoal": f"{goal_path}/{prefix}RiderSpine#PidGoal",
            "riderTarget": f"{fighter_path}/Rider/Body#PidControlTarget",
            "horseTargets": [f"{fighter_path}/Horse/{n}#PidControlTarget" for n, *_ in HORSE_PARTS],
            "pivot": f"{goal_path}/{prefix}Horse{PIVOT_PART}/Pivot",
            "joint": f"{fighter_path}/Rider/Body#FixedJoint",
            "riderBody": f"{fighter_path}/Rider/Body#RigidBody",
            "goalBodies": [f"{goal_path}/{prefix}Horse{n}#RigidBody" for n, *_ in HORSE_PARTS]
            + [f"{goal_path}/{prefix}RiderSpine#RigidBody"],
            "weapons": []}
    if weapon:
        name = "Hammer" if weapon == "hammer" else "Lance"
        parts.append(weapon_object(name, fighter_path, side, weapon, (x, 2.2, z + 0.1), refs["riderBody"]))
        refs["weapon"] = f"{fighter_path}/{name}#RigidBody"
        if weapon != "hammer" or HAMMER["inMount"]:
            refs["weapons"].append(refs["weapon"])
    return goals, parts, refs


# Foot soldiers. An armed one holds a short spear upright at its side, its point at the height of a
# rider in the saddle: it strikes once the soldier has pushed in against the horse beside the rider.
# An upright soldier keeps that point at the rider, so a charge through a crowd takes several touches a
# second: each one is light, and a crowd left alone still wears an idle rider down.
SOLDIER = {"health": 100, "movePower": 1.0}
SPEAR = {"point": (0.3, 1.05, 0.0), "trigger": 0.45, "damage": 2, "hitForce": 3.0}


def merge(into, changes):
    for key, value in changes.items():
        if isinstance(value, dict) and isinstance(into.get(key), dict):
            merge(into[key], value)
        else:
            into[key] = value


def apply_overrides(node, overrides):
    """Applies a prefab's overrides ("Body/Hips/Spine#ConfigurableJoint": fields) to a copied tree."""
    for target, fields in overrides.items():
        path, type_name = target.split("#")
        found = node
        for part in path.split("/"):
            found = find_child(found, part)
        merge(next(c for c in found["components"] if c["type"] == type_name), fields)


def soldier(root, ragdoll_prefab, walker_prefab, name, at, armed):
    """A foot soldier: the humanoid walker hung from its goals, and the fighter that steers them."""
    x, z = at
    ragdoll = copy.deepcopy(ragdoll_prefab["objects"][0])
    old_root = ragdoll["name"]
    fighter_path = f"{root}/Enemies/{name}"
    ragdoll = rewrite_refs(ragdoll, old_root, fighter_path)
    ragdoll["position"] = [0.0, 0.0, 0.0]
    # The walker's walk clip and damped drives: the bare ragdoll's springs ring on every step.
    apply_overrides(ragdoll, walker_prefab["objects"][0]["overrides"])
    body_node = find_child(ragdoll, "Body")
    hips = find_child(body_node, "Hips")
    strings = []
    for bone, kind, pid_gains, rise in SOLDIER_STRINGS:
        node, offset = body_node, [0.0, 0.0, 0.0]
        for part in bone.split("/"):
            node = find_child(node, part)
            offset = [a + b for a, b in zip(offset, node["position"])]
        goal_name = f"{name}{kind}"
        node["components"].append({"type": "PidControlTarget", "pidGains": pid_gains,
                                   "goal": f"{root}/Goals/{goal_name}#PidGoal", "controlTargetType": TYPES[kind]})
        strings.append((goal_name, kind, bone, (x + offset[0], offset[1] + rise, z + offset[2])))
    base = f"{fighter_path}/{old_root}"
    if armed:
        # A trigger of the hips' own body: the spear moves with the soldier and falls with it.
        spear_path = f"{base}/Body/Hips/Spear"
        hips["children"].append(obj("Spear", [
            {"type": "SphereCollider", "isTrigger": True, "radius": SPEAR["trigger"]},
            {"type": "MeleeWeapon_Hammer", "hitEffectPrefab": None, "hitEffectThreshold": 1.0, "ownershipType": 1,
             "damage": SPEAR["damage"], "hitForce": SPEAR["hitForce"], "hitSounds": [f"{spear_path}#AudioSource"],
             "hitSoundsClips": ["Sounds/Hit1"], "hitRagdollEffectPrefab": "Prefabs/Effects/HitRagdollEffect"},
            {"type": "AudioSource"},
        ], [obj("Shaft", [mesh("Cylinder", (0.05, 1.6, 0.05), "Materials/Hammer")], position=(0, -0.6, 0))],
            position=SPEAR["point"]))
    skin = find_child(body_node, "Skin")
    for c in skin["components"]:
        if c["type"] == "SkinnedMeshRenderer":
            c["material"] = "Materials/Soldier"
    parts = [n for n in all_nodes(body_node) if n["layer"] == "RagdollPhysics"]

    def path_of(target, node=body_node, prefix=f"{base}/Body"):
        for c in node["children"]:
            p = f"{prefix}/{c['name']}"
            if c is target:
                return p
            found = path_of(target, c, p)
            if found:
                return found
        return None

    part_bodies = [path_of(n) + "#RigidBody" for n in parts]
    fighter = obj(name, [
        {"type": "Enemy_Zako", "targetRigidbodies": [f"{base}/Body/Hips#RigidBody"],
         "deathRigidbodies": part_bodies, "ownership": 1, "health": SOLDIER["health"],
         "deadMaterial": "Materials/Dead",
         "skinnedMeshRenderer": f"{base}/Body/Skin#SkinnedMeshRenderer",
         "centerObjectRigidbody": f"{base}/Body/Hips#RigidBody", "pidManager": f"{fighter_path}#PidManager",
         "animator": f"{base}/VirtualBody#Animator", "activeRagdoll": f"{base}#ActiveRagdoll",
         "movePower": SOLDIER["movePower"]},
        {"type": "PidManager", "goalsRoot": None, "pidControlTargetRoot": None,
         "goals": [f"{root}/Goals/{g}#PidGoal" for g, _, _, _ in strings],
         "controlTargets": [f"{base}/Body/{bone}#PidControlTarget" for _, _, bone, _ in strings],
         "rotationAxisTransform": f"{root}/Goals/{strings[0][0]}/Pivot#Transform", "rotationLerpSpeed": 5.0},
    ], [ragdoll], position=(x, 0, z))
    # The heading turns the goals about the first one, the hips'.
    goals = [goal_object(g, kind, at, [obj("Pivot")] if i == 0 else []) for i, (g, kind, _, at) in enumerate(strings)]
    return goals, fighter, f"{base}/Body/Hips#Transform"


PLAYER = {"health": 200}
# Enemy riders by kind: health, push along the chase direction (metres per second), seconds between hops.
RIDERS = {
    "lance": {"health": 100, "movePower": 2.0, "jump": 0.6},
    "boss": {"health": 400, "movePower": 1.5, "jump": 0.5},
}
ARENA = 400.0
GROUND_DEPTH = 20.0


def prop(kind, index, at, size, angle=0.0):
    """A static obstacle on its own layer: a fence, a rock or a crate."""
    x, z = at
    w, h, d = size
    half = math.radians(angle) / 2
    names = {"fence": "Fence", "rock": "Rock", "crate": "Crate"}
    material = {"fence": "Materials/Fence", "rock": "Materials/Rock", "crate": "Materials/Crate"}[kind]
    return obj(f"{names[kind]}{index}", [{"type": "BoxCollider", "size": [w, h, d]}, mesh("Box", (w, h, d), material)],
               position=(x, h / 2, z), layer="Props", rotation=[0.0, math.sin(half), 0.0, math.cos(half)])


def level(root, path, soldiers, riders=(), props=()):
    """A level: the player at the origin facing +z, foot soldiers [(x, z, armed)], enemy riders
    [(x, z, kind)] and props [(kind, (x, z), size, angle)]."""
    ragdoll_prefab = json.loads((SOURCE / "Prefabs" / "Ragdoll.json").read_text(encoding="utf-8"))
    walker_prefab = json.loads((SOURCE / "Prefabs" / "RagdollWalker.json").read_text(encoding="utf-8"))

    goals, player_parts, p = mounted_fighter(root, "Player", (0, 0), "Player", "Materials/Rider", "hammer")
    player_path = f"{root}/Player"
    player = obj("Player", [
        {"type": "Player", "targetRigidbodies": [p["riderBody"]], "deathRigidbodies": [p["riderBody"]],
         "ownership": 0, "health": PLAYER["health"], "deadMaterial": "Materials/Dead", "skinnedMeshRenderer": None,
         "humanPidManager": f"{player_path}/HumanPid#PidManager", "horsePidManager": f"{player_path}/HorsePid#PidManager",
         "cavalry": f"{player_path}#Cavalry", "horseJumpTargetTypes": [TYPES["LeftFoot"], TYPES["RightFoot"]],
         "defaultJumpFrequency": JUMP_INTERVAL, "defaultJumpPower": 3.0, "defaultMovePower": 5.0,
         "positionAnchor": f"{p['pivot']}#PositionAnchor", "isInvincible": False,
         "horseWhinnyAudioSource": f"{player_path}/Whinny#AudioSource",
         "horseWhinnyClips": ["Sounds/Whinny1", "Sounds/Whinny2"], "fixedJoint": p["joint"],
         "runThreshold": 0.3, "whinnyCooldown": 3.0,
         "swingAudioSources": [f"{player_path}/Swing1#AudioSource", f"{player_path}/Swing2#AudioSource"],
         "swingAudioClip": "Sounds/Swing", "swingInterval": 0.2, "swingThingRigidbody": p["weapon"],
         "swingVelocityThreshold": 2.0},
        {"type": "Cavalry", "rotationAxisTransform": f"{p['pivot']}#Transform",
         "pidRigidbodies": p["goalBodies"] + p["horseBodies"] + [p["riderBody"]] + p["weapons"],
         "rotationLerpSpeed": 5.0},
    ], player_parts + [
        obj("HumanPid", [{"type": "PidManager", "goals": [p["riderGoal"]], "controlTargets": [p["riderTarget"]],
                          "rotationLerpSpeed": 5.0}]),
        obj("HorsePid", [{"type": "PidManager", "goals": p["horseGoals"], "controlTargets": p["horseTargets"],
                          "rotationLerpSpeed": 5.0}]),
        obj("Whinny", [{"type": "AudioSource"}]),
        obj("Swing1", [{"type": "AudioSource"}]),
        obj("Swing2", [{"type": "AudioSource"}]),
    ])

    enemies, members = [], [{"target": f"{player_path}/Rider/Body#Transform", "weight": 1.0, "radius": 2.5}]
    for k, (x, z, armed) in enumerate(soldiers):
        g, fighter, hips = soldier(root, ragdoll_prefab, walker_prefab, f"Zako{k + 1}", (x, z), armed)
        goals.extend(g)
        enemies.append(fighter)
        members.append({"target": hips, "weight": 1.0, "radius": 1.5})
    riders_paths = []
    for k, (x, z, kind) in enumerate(riders):
        prefix = f"{'BossRider' if kind == 'boss' else 'EnemyRider'}{k + 1}"
        spec = RIDERS[kind]
        e_goals, e_parts, e = mounted_fighter(f"{root}/Enemies", prefix, (x, z), "Enemy", "Materials/EnemyRider",
                                              kind)
        # Its goals live with the others, before every fighter; so do the goals its saddle holds.
        e_path = f"{root}/Enemies/{prefix}"
        fix = lambda s: s.replace(f"{root}/Enemies/Goals/", f"{root}/Goals/")
        goals.extend(json.loads(fix(json.dumps(e_goals))))
        e = {k2: ([fix(v) for v in vs] if isinstance(vs, list) else fix(vs)) for k2, vs in e.items()}
        e_parts = json.loads(fix(json.dumps(e_parts)))
        enemies.append(obj(prefix, [
            {"type": "Enemy_Cavalry", "targetRigidbodies": [e["riderBody"]], "deathRigidbodies": [e["riderBody"]],
             "ownership": 1, "health": spec["health"], "deadMaterial": "Materials/Dead",
             "centerObjectRigidbody": f"{e_path}/Horse/Chest#RigidBody",
             "humanPidManager": f"{e_path}/HumanPid#PidManager", "horsePidManager": f"{e_path}/HorsePid#PidManager",
             "cavalry": f"{e_path}#Cavalry", "horseJumpTargetTypes": [TYPES["LeftFoot"], TYPES["RightFoot"]],
             "defaultJumpFrequency": spec["jump"], "defaultJumpPower": 3.0, "defaultMovePower": spec["movePower"],
             "positionAnchor": f"{e['pivot']}#PositionAnchor", "fixedJoint": e["joint"]},
            {"type": "Cavalry", "rotationAxisTransform": f"{e['pivot']}#Transform",
             "pidRigidbodies": e["goalBodies"] + e["horseBodies"] + [e["riderBody"]] + e["weapons"],
             "rotationLerpSpeed": 5.0},
        ], e_parts + [
            obj("HumanPid", [{"type": "PidManager", "goals": [e["riderGoal"]], "controlTargets": [e["riderTarget"]]}]),
            obj("HorsePid", [{"type": "PidManager", "goals": e["horseGoals"], "controlTargets": e["horseTargets"]}]),
        ]))
        members.append({"target": f"{e_path}/Rider/Body#Transform", "weight": 1.0, "radius": 2.5})
        riders_paths.append(f"{e_path}/Rider")

    objects = [
        # The ground's collider is deep: a body shoved more than half way into a thin slab is pushed
        # out below it, and a soldier lying under the ground could never be reached.
        obj("Ground", [{"type": "BoxCollider", "size": [ARENA, GROUND_DEPTH, ARENA], "center": [0, 0.5 - GROUND_DEPTH / 2, 0]},
                       mesh("Box", (ARENA, 1, ARENA), "Materials/Ground")], position=(0, -0.5, 0)),
        obj("Joystick", [{"type": "Joystick", "deadZone": 0.0}]),
        obj("Props", [], [prop(kind, i + 1, at, size, angle) for i, (kind, at, size, angle) in enumerate(props)]),
        obj("Goals", [], goals),
        player,
        obj("Enemies", [{"type": "EnemyManager", "enemies": [], "level": f"{root}#Level"}], enemies),
        obj("CameraRig", [{"type": "TargetGroup", "members": members},
                          {"type": "CameraRig", "targetGroup": f"{root}/CameraRig#TargetGroup"},
                          {"type": "TargetGroupManager", "checkInterval": 0.5}]),
    ]
    data = {"type": "Prefab", "objects": [obj(root, [
        {"type": "Level", "IsInfinite": False},
        {"type": "CombatBot", "circleDistance": 3.0, "circleDegreesPerSecond": 540.0, "avoidDistance": 1.5,
         "giveUpSeconds": 4.0, "lanceClearance": 2.2},
    ], objects)]}
    dump(path, looks.dress_level(data))
    # The riders' colliders are told to ignore the horses by the rider's own authoring command.
    # The program also checks every reference in the level as it loads it: one that names nothing is
    # written out empty, so it is a fault of the generator.
    for rider in [f"{root}/Player/Rider"] + riders_paths:
        run = subprocess.run([str(AUTHOR), "set exclude collision", str(path), rider], check=True,
                             capture_output=True, text=True)
        output = run.stdout + run.stderr
        print(output, end="")
        if "warning" in output or "error" in output:
            raise SystemExit(f"{path}: the level holds a reference that names nothing (see above)")


# ---------------------------------------------------------------------------------------------------
# Formations, as lists of (x, z) from the player at the origin facing +z

def line(count, z, spacing=1.6, x=0.0):
    return [(x + (i - (count - 1) / 2) * spacing, z) for i in range(count)]


def ring(count, radius, centre=(0.0, 0.0), start=0.0):
    cx, cz = centre
    return [(cx + radius * math.sin(start + 2 * math.pi * i / count), cz + radius * math.cos(start + 2 * math.pi * i / count))
            for i in range(count)]


def block(columns, rows, centre, spacing=1.6):
    cx, cz = centre
    return [(cx + (c - (columns - 1) / 2) * spacing, cz + (r - (rows - 1) / 2) * spacing)
            for r in range(rows) for c in range(columns)]


def armed(points, every=1):
    """Soldiers at the points; every `every`th one carries a spear (0: none do)."""
    return [(round(x, 3), round(z, 3), every > 0 and i % every == 0) for i, (x, z) in enumerate(points)]


def riders(points, kind="lance"):
    return [(round(x, 3), round(z, 3), kind) for x, z in points]


def fence(at, length, angle=0.0):
    return ("fence", at, (length, 1.2, 0.25), angle)


def rock(at, size):
    return ("rock", at, (size, size * 0.8, size), 0.0)


def crate(at):
    return ("crate", at, (1.0, 1.0, 1.0), 0.0)


# The ladder: (name, soldiers, riders, props), in the order the level table plays them.
LADDER = [
    ("Welcome", armed(line(3, 10, spacing=4), every=0), [], []),
    ("FirstSpears", armed(line(4, 11, spacing=3), every=2), [], [rock((-8, 4), 2.0)]),
    # Lances behind the spearmen: a rider who stands still is run down, one who rides round them is not.
    ("Column", armed(block(4, 3, (0, 14)), every=1), riders([(-10, 22), (10, 22), (0, 30)]),
     [fence((6, 8), 6, 90), crate((-5, 6))]),
    ("Pikemen", armed(line(6, 12, spacing=2), every=2), [], [rock((4, 6), 1.6), rock((-4, 7), 1.8)]),
    ("FirstRider", armed(line(2, 10, spacing=4), every=0), riders([(0, 22)]), [fence((0, 16), 8)]),
    ("Boss1", armed(line(4, 10, spacing=3), every=0), riders([(0, 24)], "boss"), [rock((-6, 12), 2.2)]),
    ("Ring", armed(ring(8, 9), every=3), [], [crate((3, 3)), crate((-3, 4))]),
    ("TwoRiders", armed(line(4, 12), every=2), riders([(-8, 20), (8, 20)]),
     [fence((-4, 9), 5, 30), fence((4, 9), 5, -30)]),
    ("Ambush", armed(line(5, 0, x=-12, spacing=2) + line(5, 0, x=12, spacing=2), every=3), [], [rock((0, 8), 2.0)]),
    ("Boss2", armed(block(3, 3, (0, 12)), every=0), riders([(0, 26)], "boss"),
     [fence((-7, 14), 6, 90), fence((7, 14), 6, 90)]),
    ("Crowd", armed(block(4, 4, (0, 14)), every=5), [], [rock((-6, 6), 2.0), crate((6, 5)), crate((7, 6))]),
    ("Cavalry", armed(line(3, 10, spacing=3), every=3), riders([(-10, 18), (0, 24), (10, 18)]), [rock((0, 14), 2.5)]),
    ("Encircled", armed(ring(12, 10), every=3), riders([(0, -20)]), [crate((4, 0)), crate((-4, 1))]),
    ("Pincer", armed(block(3, 3, (-12, 6)) + block(3, 3, (12, 6)), every=4), riders([(0, 24)]),
     [fence((0, 12), 10)]),
    ("Boss3", armed(ring(10, 11), every=5), riders([(0, 26)], "boss"),
     [rock((-5, 10), 2.0), rock((5, 10), 2.0)]),
    ("Horde", armed(block(5, 4, (0, 16)), every=4), riders([(0, 30)]),
     [fence((-9, 10), 8, 60), fence((9, 10), 8, -60)]),
    ("CrossFire", armed(line(6, 0, x=-14, spacing=1.8) + line(6, 0, x=14, spacing=1.8) + line(6, 16), every=3),
     riders([(-10, 24), (10, 24)]), [rock((-6, 6), 1.8), rock((6, 6), 1.8), crate((0, 9))]),
    ("Gauntlet", armed(line(8, 10, x=-6, spacing=1.6) + line(8, 20, x=6, spacing=1.6), every=4),
     riders([(-8, 28), (8, 28), (0, 34)]), [fence((-2, 15), 10), fence((2, 25), 10)]),
    ("Siege", armed(ring(16, 12) + block(3, 3, (0, 24)), every=3), riders([(-16, 0), (16, 0)]),
     [crate((2, 5)), crate((-2, 5)), rock((0, -6), 2.4)]),
    ("Boss4", armed(block(5, 4, (0, 18)), every=0), riders([(0, 34)], "boss"),
     [fence((-10, 10), 8, 90), fence((10, 10), 8, 90), rock((0, 8), 2.0)]),
]

# Stress levels for the benchmarks: 6 armed riders and 30 armed soldiers per unit, all alive.
CROWDS = {"Crowd1x": 1, "Crowd2x": 2, "Crowd4x": 4}


def crowd(scale):
    soldiers, horsemen = [], []
    for k in range(scale):
        radius = 10 + 6 * k
        soldiers += ring(30, radius, start=0.1 * k)
        horsemen += ring(6, radius + 3, start=0.3 + 0.1 * k)
    return armed(soldiers), riders(horsemen)


def write_levels():
    entries = []
    for i, (name, soldiers, horsemen, props) in enumerate(LADDER, start=1):
        level(f"CombatLevel{i}", RES / "Levels" / f"Combat{i}.json", soldiers, horsemen, props)
        guid = hashlib.md5(f"Levels/Combat{i}".encode()).hexdigest()
        entries.append({"loadPath": f"Levels/Combat{i}", "guid": guid, "name": name})
    for name, scale in CROWDS.items():
        soldiers, horsemen = crowd(scale)
        level(f"{name}Level", RES / "Levels" / f"{name}.json", soldiers, horsemen)
    table = {"type": "LevelTable", "levelMetaDataList": [{"loadPath": e["loadPath"], "guid": e["guid"]} for e in entries]}
    dump(RES / "LevelTables" / "LevelTable.json", table)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, help="resource folder to write to (default: the source tree's)")
    parser.add_argument("--author", type=Path, help="the newgame-author program (default: the dev build's)")
    args = parser.parse_args()
    if args.out:
        RES = args.out
    if args.author:
        AUTHOR = args.author
    write_assets()
    write_levels()
    print("wrote combat levels, the level table, effects and materials")
