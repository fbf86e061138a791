#!/usr/bin/env python3
"""Writes the combat level templates, their effect prefabs and materials under resources/.

Run from anywhere after building (it runs build/dev/apps/newgame-author); the output is committed. Each level is written out in full (no nested prefab
entries) so that the order of objects is ours: the goals come first, because a goal's own per-frame
update must run before the fighter that kicks it in the same frame. The foot soldiers are copies of
the humanoid ragdoll prefab (resources/Prefabs/Ragdoll.json) with the soldier's parts added.
"""
import copy
import json
import subprocess
from pathlib import Path

import looks

ROOT = Path(__file__).resolve().parents[2]
RES = ROOT / "resources"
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


TYPES = {"Head": 0, "Spine": 1, "HipCenter": 14, "LeftFoot": 17, "RightFoot": 18}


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
# Seconds between hops: a little over half a second, so that at 60 frames and 50 physics steps a
# second the ticks do not all fall on the frame that has no physics step after it (a kick given
# then is undone by the goal's next update before it could lift the goal).
JUMP_INTERVAL = 0.51
HORSE_GAINS = gains(2500, 0, 300)
RIDER_GAINS = gains(900, 0, 90)
SOLDIER_GAINS = gains(9000, 3000, 900)


def mounted_fighter(root, prefix, at, side, man_material, hammer):
    """Goals and body of a rider on a horse at `at`. Returns (goals, fighter object, refs)."""
    x, z = at
    fighter_path = f"{root}/{prefix}"
    goal_path = f"{root}/Goals"
    # The horse's parts and the rider, held in formation; the rider (last) may stray while swinging.
    anchored = [f"{fighter_path}/Horse/{n}#RigidBody" for n, *_ in HORSE_PARTS] + [f"{fighter_path}/Rider/Body#RigidBody"]
    horse_goals = []
    for name, kind, (ox, oy, oz), _, _ in HORSE_PARTS:
        children = []
        if name == "Chest":
            # The pivot of the mount and the rider's anchor ride on the horse's main goal.
            children.append(obj("Pivot", [{"type": "PositionAnchor", "repositionDistance": 3.0,
                                           "enableDebugGizmos": False,
                                           "rigidbodiesToAnchor": [{"AnchorRigidbody": a, "IsRepositionSkip": False}
                                                                   for a in anchored],
                                           "ignoreRepositionForIndices": [len(anchored) - 1],
                                           "rotationLerpSpeed": 5.0}], position=(0, 0, -0.55)))
        horse_goals.append(goal_object(f"{prefix}Horse{name}", kind, (x + ox, oy, z + oz), children))
    rider_goal = goal_object(f"{prefix}RiderSpine", "Spine", (x, 2.2, z + 0.1))
    goals = horse_goals + [rider_goal]

    horse_parts = []
    for name, kind, (ox, oy, oz), radius, mass in HORSE_PARTS:
        horse_parts.append(obj(name, [
            body(mass, gravity=False, angular_drag=2.0, constraints=112),
            {"type": "SphereCollider", "radius": radius},
            {"type": "PidControlTarget", "pidGains": HORSE_GAINS, "goal": f"{goal_path}/{prefix}Horse{name}#PidGoal",
             "controlTargetType": TYPES[kind]},
            mesh("Sphere", (2 * radius, 2 * radius, 2 * radius), "Materials/Horse"),
        ], position=(x + ox, oy, z + oz), layer="HorsePhysics"))
    horse = obj("Horse", [], horse_parts, layer="HorsePhysics")

    rider_body = obj("Body", [
        body(6, angular_drag=2.0, constraints=112),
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
            "pivot": f"{goal_path}/{prefix}HorseChest/Pivot",
            "joint": f"{fighter_path}/Rider/Body#FixedJoint",
            "riderBody": f"{fighter_path}/Rider/Body#RigidBody",
            "goalBodies": [f"{goal_path}/{prefix}Horse{n}#RigidBody" for n, *_ in HORSE_PARTS]
            + [f"{goal_path}/{prefix}RiderSpine#RigidBody"]}

    if hammer:
        # The hammer's body sits at its head, so turning its position about the pivot swings the head;
        # a ball joint at the end of the handle ties it to the rider's hand and lets it hang and swing.
        reach = 1.6
        parts.append(obj("Hammer", [
            body(3, gravity=True, drag=0.5, angular_drag=1.0),
            {"type": "ConfigurableJoint", "connectedBody": f"{fighter_path}/Rider/Body#RigidBody",
             "anchor": [-(reach - 0.35), 0, 0], "xMotion": 0, "yMotion": 0, "zMotion": 0,
             "angularXMotion": 2, "angularYMotion": 2, "angularZMotion": 2},
            {"type": "MeleeWeapon_Hammer", "hitEffectPrefab": "Prefabs/Effects/ImpactEffect",
             "hitEffectThreshold": 1.0, "ownershipType": 0 if side == "Player" else 1, "damage": 25,
             "hitForce": 40.0, "hitSounds": [f"{fighter_path}/Hammer/HitSound1#AudioSource",
                                               f"{fighter_path}/Hammer/HitSound2#AudioSource"],
             "hitSoundsClips": ["Sounds/Hit1", "Sounds/Hit2", "Sounds/Hit3"],
             "hitRagdollEffectPrefab": "Prefabs/Effects/HitRagdollEffect"},
            mesh("Box", (0.45, 0.45, 0.45), "Materials/Hammer"),
        ], [
            obj("HeadTrigger", [{"type": "SphereCollider", "isTrigger": True, "radius": 0.8}]),
            obj("Handle", [mesh("Cylinder", (0.08, reach - 0.35, 0.08), "Materials/Hammer")],
                position=(-(reach - 0.35) / 2, 0, 0), rotation=[0.0, 0.0, 0.70710678, 0.70710678]),
            obj("HitSound1", [{"type": "AudioSource"}]),
            obj("HitSound2", [{"type": "AudioSource"}]),
        ], position=(x + reach, 2.2, z + 0.1)))
        refs["hammer"] = f"{fighter_path}/Hammer#RigidBody"
    return goals, parts, refs


def soldier(root, ragdoll_prefab, name, at):
    """A foot soldier: the humanoid ragdoll with the soldier's PID body part, goal and fighter."""
    x, z = at
    ragdoll = copy.deepcopy(ragdoll_prefab["objects"][0])
    old_root = ragdoll["name"]
    fighter_path = f"{root}/Enemies/{name}"
    ragdoll = rewrite_refs(ragdoll, old_root, fighter_path)
    ragdoll["position"] = [0.0, 0.0, 0.0]
    body_node = find_child(ragdoll, "Body")
    hips = find_child(body_node, "Hips")
    hips_height = hips["position"][1]
    hips["components"].append({"type": "PidControlTarget", "pidGains": SOLDIER_GAINS,
                               "goal": f"{root}/Goals/{name}Hips#PidGoal", "controlTargetType": TYPES["HipCenter"]})
    skin = find_child(body_node, "Skin")
    for c in skin["components"]:
        if c["type"] == "SkinnedMeshRenderer":
            c["material"] = "Materials/Soldier"
    virtual = find_child(ragdoll, "VirtualBody")
    for c in virtual["components"]:
        if c["type"] == "Animator":
            c["clip"] = "Animations/RagdollWalk"
    base = f"{fighter_path}/{old_root}"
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
         "deathRigidbodies": part_bodies, "ownership": 1, "health": 100, "deadMaterial": "Materials/Dead",
         "skinnedMeshRenderer": f"{base}/Body/Skin#SkinnedMeshRenderer",
         "centerObjectRigidbody": f"{base}/Body/Hips#RigidBody", "pidManager": f"{fighter_path}#PidManager",
         "animator": f"{base}/VirtualBody#Animator", "activeRagdoll": f"{base}#ActiveRagdoll", "movePower": 1.0},
        {"type": "PidManager", "goalsRoot": None, "pidControlTargetRoot": None,
         "goals": [f"{root}/Goals/{name}Hips#PidGoal"], "controlTargets": [f"{base}/Body/Hips#PidControlTarget"],
         "rotationAxisTransform": f"{fighter_path}/Pivot#Transform", "rotationLerpSpeed": 5.0},
    ], [obj("Pivot", position=(0, 0, 0)), ragdoll], position=(x, 0, z))
    goal = goal_object(f"{name}Hips", "HipCenter", (x, hips_height, z))
    return goal, fighter, f"{base}/Body/Hips#Transform"


def level(index, soldiers, enemy_rider=None):
    root = f"CombatLevel{index}"
    ragdoll_prefab = json.loads((RES / "Prefabs" / "Ragdoll.json").read_text(encoding="utf-8"))

    goals, player_parts, p = mounted_fighter(root, "Player", (0, 0), "Player", "Materials/Rider", hammer=True)
    player_path = f"{root}/Player"
    player = obj("Player", [
        {"type": "Player", "targetRigidbodies": [p["riderBody"]], "deathRigidbodies": [p["riderBody"]],
         "ownership": 0, "health": 100, "deadMaterial": "Materials/Dead", "skinnedMeshRenderer": None,
         "humanPidManager": f"{player_path}/HumanPid#PidManager", "horsePidManager": f"{player_path}/HorsePid#PidManager",
         "cavalry": f"{player_path}#Cavalry", "horseJumpTargetTypes": [TYPES["LeftFoot"], TYPES["RightFoot"]],
         "defaultJumpFrequency": JUMP_INTERVAL, "defaultJumpPower": 3.0, "defaultMovePower": 5.0,
         "positionAnchor": f"{p['pivot']}#PositionAnchor", "isInvincible": False,
         "horseWhinnyAudioSource": f"{player_path}/Whinny#AudioSource",
         "horseWhinnyClips": ["Sounds/Whinny1", "Sounds/Whinny2"], "fixedJoint": p["joint"],
         "runThreshold": 0.3, "whinnyCooldown": 3.0,
         "swingAudioSources": [f"{player_path}/Swing1#AudioSource", f"{player_path}/Swing2#AudioSource"],
         "swingAudioClip": "Sounds/Swing", "swingInterval": 0.2, "swingThingRigidbody": p["hammer"],
         "swingVelocityThreshold": 2.0},
        {"type": "Cavalry", "rotationAxisTransform": f"{p['pivot']}#Transform",
         "pidRigidbodies": p["goalBodies"] + p["horseBodies"] + [p["riderBody"], p["hammer"]],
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
    for k, at in enumerate(soldiers):
        g, fighter, hips = soldier(root, ragdoll_prefab, f"Zako{k + 1}", at)
        goals.append(g)
        enemies.append(fighter)
        members.append({"target": hips, "weight": 1.0, "radius": 1.5})
    if enemy_rider:
        prefix = "EnemyRider"
        e_goals, e_parts, e = mounted_fighter(f"{root}/Enemies", prefix, enemy_rider, "Enemy", "Materials/EnemyRider",
                                              hammer=False)
        # Its goals live with the others, before every fighter.
        goals.extend(e_goals)
        e_path = f"{root}/Enemies/{prefix}"
        fix = lambda s: s.replace(f"{root}/Enemies/Goals/", f"{root}/Goals/")
        e = {k: ([fix(v) for v in vs] if isinstance(vs, list) else fix(vs)) for k, vs in e.items()}
        e_parts = json.loads(fix(json.dumps(e_parts)))
        enemies.append(obj(prefix, [
            {"type": "Enemy_Cavalry", "targetRigidbodies": [e["riderBody"]], "deathRigidbodies": [e["riderBody"]],
             "ownership": 1, "health": 100, "deadMaterial": "Materials/Dead",
             "centerObjectRigidbody": f"{e_path}/Horse/Chest#RigidBody",
             "humanPidManager": f"{e_path}/HumanPid#PidManager", "horsePidManager": f"{e_path}/HorsePid#PidManager",
             "cavalry": f"{e_path}#Cavalry", "horseJumpTargetTypes": [TYPES["LeftFoot"], TYPES["RightFoot"]],
             "defaultJumpFrequency": JUMP_INTERVAL, "defaultJumpPower": 3.0, "defaultMovePower": 2.0,
             "positionAnchor": f"{e['pivot']}#PositionAnchor", "fixedJoint": e["joint"]},
            {"type": "Cavalry", "rotationAxisTransform": f"{e['pivot']}#Transform",
             "pidRigidbodies": e["goalBodies"] + e["horseBodies"] + [e["riderBody"]], "rotationLerpSpeed": 5.0},
        ], e_parts + [
            obj("HumanPid", [{"type": "PidManager", "goals": [e["riderGoal"]], "controlTargets": [e["riderTarget"]]}]),
            obj("HorsePid", [{"type": "PidManager", "goals": e["horseGoals"], "controlTargets": e["horseTargets"]}]),
        ]))
        members.append({"target": f"{e_path}/Rider/Body#Transform", "weight": 1.0, "radius": 2.5})

    objects = [
        obj("Ground", [{"type": "BoxCollider", "size": [60, 1, 60]}, mesh("Box", (60, 1, 60), "Materials/Ground")],
            position=(0, -0.5, 0)),
        obj("Joystick", [{"type": "Joystick", "deadZone": 0.0}]),
        obj("Goals", [], goals),
        player,
        obj("Enemies", [{"type": "EnemyManager", "enemies": [], "level": f"{root}#Level"}], enemies),
        obj("CameraRig", [{"type": "TargetGroup", "members": members},
                          {"type": "CameraRig", "targetGroup": f"{root}/CameraRig#TargetGroup"},
                          {"type": "TargetGroupManager", "checkInterval": 0.5}]),
    ]
    data = {"type": "Prefab", "objects": [obj(root, [
        {"type": "Level", "IsInfinite": False},
        {"type": "CombatBot", "circleDistance": 2.5, "circleDegreesPerSecond": 720.0},
    ], objects)]}
    path = RES / "Levels" / f"Combat{index}.json"
    dump(path, looks.dress_level(data))
    # The riders' colliders are told to ignore the horses by the rider's own authoring command.
    riders = [f"{root}/Player/Rider"] + ([f"{root}/Enemies/EnemyRider/Rider"] if enemy_rider else [])
    for rider in riders:
        subprocess.run([str(AUTHOR), "set exclude collision", str(path), rider], check=True)


if __name__ == "__main__":
    write_assets()
    level(1, [(0, 10)])
    level(2, [(-3, 8), (3, 9)])
    level(3, [(0, 8), (-4, 10)], enemy_rider=(5, 12))
    print("wrote combat levels, effects and materials")
