"""The levels' look, applied to each finished level tree: character models on the physics bodies,
the sides' colours, the dead look, the hammer's head and trail, shadows, the lawn, the props'
colours and the camera rig's framing. Visual only: bodies, colliders and joints stay as they are.

Objects are found by name: mounted fighters are objects with "Horse" and "Rider" children (and a
"Hammer" when armed), foot soldiers carry the ragdoll's "Skin" (and a weapon when armed), the ground is "Ground", props are
"Fence*", "Rock*" and "Crate*". The models come from tools/models/make_models.py.
"""

SOLDIER_SHADOW = 0.55
HORSE_SHADOW = 1.15
HORSE_PARTS = ["Chest", "Hip", "Head", "FrontFoot", "BackFoot"]
PROP_MATERIALS = {"Fence": "Materials/Wood", "Rock": "Materials/Stone", "Crate": "Materials/Wood"}
# A soldier's trunk: its legs touch the ground at every step, its trunk only when knocked down.
IMPACT_BONES = ("Hips", "Spine")
# Metres between a fence's posts.
FENCE_POST_SPACING = 1.6
# Wide enough that its edge never shows: the fog swallows it first.
GROUND_SIZE = 400.0


def _walk(node, path):
    yield node, path
    for child in node["children"]:
        yield from _walk(child, f"{path}/{child['name']}")


def _child(node, name):
    return next((c for c in node["children"] if c["name"] == name), None)


def _component(node, type_name):
    return next((c for c in node["components"] if c["type"] == type_name), None)


def _hide_meshes(node):
    for c in node["components"]:
        if c["type"] == "MeshRenderer":
            c["enabled"] = False


def _fighter(node):
    for type_name in ("Player", "Enemy_Cavalry", "Enemy_Zako"):
        found = _component(node, type_name)
        if found:
            return found
    return None


def _dress_mounted(node, path):
    horse, rider, hammer = _child(node, "Horse"), _child(node, "Rider"), _child(node, "Hammer")
    fighter = _fighter(node)
    enemy = fighter is not None and fighter["type"] != "Player"
    boss = "Boss" in node["name"]
    side = "Materials/BossSide" if boss else "Materials/EnemySide" if enemy else "Materials/PlayerSide"
    scale = 1.3 if boss else 1.0

    bones = [f"{path}/Horse/{name}#Transform" for name in HORSE_PARTS]
    for part in horse["children"]:
        _hide_meshes(part)
    horse["components"] += [
        {"type": "SkinnedMeshRenderer", "material": side, "rootBone": bones[0], "bones": bones,
         "model": "Models/Horse", "shadowRadius": HORSE_SHADOW * scale, "headingFrom": 1, "headingTo": 0,
         "scale": scale},
        {"type": "GallopLegs", "skin": f"{path}/Horse#SkinnedMeshRenderer", "body": bones[0]},
    ]

    for part, _ in _walk(rider, ""):
        _hide_meshes(part)
    rider_bones = [f"{path}/Rider/Body#Transform", bones[1], bones[0]]
    if hammer:
        rider_bones.append(f"{path}/Hammer#Transform")
    rider["components"].append(
        {"type": "SkinnedMeshRenderer", "material": side, "rootBone": rider_bones[0], "bones": rider_bones,
         "model": f"Models/{'' if hammer else 'Unarmed'}{'BossRider' if boss else 'Rider'}", "headingFrom": 1,
         "headingTo": 2,
         "scale": scale})
    body = _child(rider, "Body")
    if body and _component(body, "RigidBody"):
        # A rider thrown from the saddle lands in a puff of dust.
        body["components"].append({"type": "GroundImpact", "effect": "ImpactDust", "minimumSpeed": 5.0,
                                   "cooldown": 0.4})
    if fighter:
        fighter["skinnedMeshRenderer"] = f"{path}/Rider#SkinnedMeshRenderer"
        fighter["deadMaterial"] = "Materials/Fallen"

    if hammer:
        for part, _ in _walk(hammer, ""):
            _hide_meshes(part)
        hammer["components"] += [
            {"type": "SkinnedMeshRenderer", "rootBone": f"{path}/Hammer#Transform",
             "bones": [f"{path}/Hammer#Transform"], "model": "Models/Hammer"},
            {"type": "TrailRenderer", "material": "Materials/Trail", "duration": 0.22, "width": 0.7,
             "minimumSpeed": 5.0},
        ]
        # Its head is a trigger volume, so the weapon itself never feels the lawn: this does.
        hammer["components"].append({"type": "GroundImpact", "effect": "ImpactDust", "minimumSpeed": 6.0,
                                     "cooldown": 0.25, "fromTriggers": True})
        weapon = _component(hammer, "MeleeWeapon_Hammer")
        if weapon:
            weapon["hitRagdollEffectPrefab"] = "Prefabs/Effects/HitBurst"
            weapon["hitEffectPrefab"] = "Prefabs/Effects/ImpactDust"


def _dress_soldier(node, path):
    fighter = _fighter(node)
    for part, part_path in _walk(node, path):
        skin = _child(part, "Skin")
        renderer = skin and _component(skin, "SkinnedMeshRenderer")
        if renderer:
            renderer["material"] = "Materials/EnemySide"
            renderer["model"] = "Models/Soldier"
            renderer["shadowRadius"] = SOLDIER_SHADOW
        if _component(part, "MeleeWeapon_Hammer"):
            # The weapon's own body carries its model, so the spear is drawn where its blow lands.
            for weapon_part, _ in _walk(part, ""):
                _hide_meshes(weapon_part)
            part["components"].append({"type": "SkinnedMeshRenderer", "rootBone": f"{part_path}#Transform",
                                       "bones": [f"{part_path}#Transform"], "model": "Models/Spear"})
    if fighter:
        fighter["deadMaterial"] = "Materials/Fallen"


def _dust_on_landing(node):
    """A knocked soldier thuds down in a puff of dust where its trunk hits the ground."""
    for part, _ in _walk(node, ""):
        if part["name"] in IMPACT_BONES and _component(part, "RigidBody"):
            part["components"].append({"type": "GroundImpact", "effect": "ImpactDust", "minimumSpeed": 5.0,
                                       "cooldown": 0.4})


def _dress_fence(node):
    """A fence reads as posts and two rails rather than one long plank seen from above."""
    box = _component(node, "MeshRenderer")
    if not box or node["children"]:
        return
    length, height, _ = box["size"]
    box["enabled"] = False
    posts = max(2, round(length / FENCE_POST_SPACING) + 1)
    parts = []
    for i in range(posts):
        x = -length / 2 + 0.1 + i * (length - 0.2) / (posts - 1)
        parts.append((f"Post{i + 1}", [0.2, height, 0.2], [x, 0.0, 0.0]))
    for i, y in enumerate((-0.15 * height, 0.3 * height)):
        parts.append((f"Rail{i + 1}", [length, 0.16, 0.1], [0.0, y, 0.0]))
    for name, size, at in parts:
        node["children"].append({
            "name": name, "layer": node["layer"], "active": True, "position": at,
            "rotation": [0.0, 0.0, 0.0, 1.0], "scale": [1.0, 1.0, 1.0], "children": [],
            "components": [{"type": "MeshRenderer", "shape": 0, "size": size, "center": [0.0, 0.0, 0.0],
                            "material": PROP_MATERIALS["Fence"]}]})


# A rock's lumps: (name, size and place in shares of its box, material), all inside the box.
ROCK_LUMPS = [
    ("Boulder", (0.85, 1.0, 0.8), (-0.05, 0.0, 0.0), "Materials/Stone"),
    ("Side", (0.5, 0.6, 0.55), (0.22, -0.2, 0.15), "Materials/Rock"),
    ("Pebble", (0.35, 0.35, 0.35), (-0.3, -0.32, -0.28), "Materials/Rock"),
]


def _dress_rock(node):
    """A rock reads as rounded lumps of stone rather than a grey block."""
    box = _component(node, "MeshRenderer")
    if not box or node["children"]:
        return
    w, h, d = box["size"]
    box["enabled"] = False
    for name, (sx, sy, sz), (px, py, pz), material in ROCK_LUMPS:
        node["children"].append({
            "name": name, "layer": node["layer"], "active": True, "position": [px * w, py * h, pz * d],
            "rotation": [0.0, 0.0, 0.0, 1.0], "scale": [1.0, 1.0, 1.0], "children": [],
            "components": [{"type": "MeshRenderer", "shape": 1, "size": [sx * w, sy * h, sz * d],
                            "center": [0.0, 0.0, 0.0], "material": material}]})


def _dress_crate(node):
    """A crate reads as boards in a darker frame rather than a plain brown block."""
    box = _component(node, "MeshRenderer")
    if not box or node["children"]:
        return
    w, h, d = box["size"]
    box["enabled"] = False
    b = min(0.15, 0.12 * min(w, h, d))  # the frame's thickness
    parts = [("Boards", [w - b, h - b, d - b], [0.0, 0.0, 0.0], "Materials/Crate")]
    for i, (sx, sz) in enumerate(((-1, -1), (1, -1), (1, 1), (-1, 1))):
        parts.append((f"Post{i + 1}", [b, h, b], [sx * (w - b) / 2, 0.0, sz * (d - b) / 2], "Materials/Wood"))
    for level, y in (("Bottom", -(h - b) / 2), ("Top", (h - b) / 2)):
        for side in (-1, 1):
            parts.append((f"{level}X{side + 1}", [w, b, b], [0.0, y, side * (d - b) / 2], "Materials/Wood"))
            parts.append((f"{level}Z{side + 1}", [b, b, d], [side * (w - b) / 2, y, 0.0], "Materials/Wood"))
    for name, size, at, material in parts:
        node["children"].append({
            "name": name, "layer": node["layer"], "active": True, "position": at,
            "rotation": [0.0, 0.0, 0.0, 1.0], "scale": [1.0, 1.0, 1.0], "children": [],
            "components": [{"type": "MeshRenderer", "shape": 0, "size": size, "center": [0.0, 0.0, 0.0],
                            "material": material}]})


def _dress_camera(node, player_body):
    rig = _component(node, "CameraRig")
    if not rig:
        return
    rig.update({"focus": player_body, "focusScreenHeight": 0.3, "focusSlack": [0.16, 0.08], "focusSize": 3.0,
                "minimumFocusShare": 0.13,
                "margin": 0.1, "minimumDistance": 10.0, "smoothTime": 0.25, "zoomInTime": 0.8})


def dress_level(data):
    """Dresses a level template (the dict written to resources/Levels) in place."""
    root = data["objects"][0]
    base = root["name"]
    player_body = None
    for node, path in _walk(root, base):
        if _child(node, "Horse") and _child(node, "Rider"):
            _dress_mounted(node, path)
            if _component(node, "Player"):
                player_body = f"{path}/Rider/Body#Transform"
        elif _component(node, "Enemy_Zako"):
            _dress_soldier(node, path)
            _dust_on_landing(node)
        if node["name"] == "Ground":
            for c in node["components"]:
                if c["type"] == "MeshRenderer":
                    c["material"] = "Materials/Lawn"
                    c["size"] = [GROUND_SIZE, c["size"][1], GROUND_SIZE]
        if node["name"].startswith("Fence"):
            _dress_fence(node)
        if node["name"].startswith("Rock"):
            _dress_rock(node)
        if node["name"].startswith("Crate"):
            _dress_crate(node)
        for prefix, material in PROP_MATERIALS.items():
            if node["name"].startswith(prefix):
                for c in node["components"]:
                    if c["type"] == "MeshRenderer":
                        c["material"] = material
    if player_body:
        for node, _ in _walk(root, base):
            if node["name"] == "CameraRig":
                _dress_camera(node, player_body)
    return data
