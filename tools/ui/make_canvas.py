#!/usr/bin/env python3
"""Lays out the main scene's interface: rewrites the "Canvas" and "SoundControl" objects of
resources/Scenes/Main.json and leaves every other byte of the file as it is.

Every element is anchored to an edge or a corner of the screen; the file holds local positions
for the reference layout of 1080 x 1920 canvas units, which the canvas keeps as anchored positions
when the screen changes. Run from anywhere; the output is committed and a run rewrites it byte for byte.
An optional argument names another scene file to lay out in place.
"""
import json
import sys
from pathlib import Path

SCENE = Path(__file__).resolve().parents[2] / "resources" / "Scenes" / "Main.json"
REFERENCE = (1080.0, 1920.0)

INK = [0.08, 0.07, 0.1, 0.9]
WHITE = [1.0, 1.0, 1.0, 1.0]
GOLD = [1.0, 0.86, 0.35, 1.0]
BUTTON = [0.12, 0.12, 0.18, 0.6]


def dump(v, ind=0):
    """The scene files' own layout: objects and lists of objects open, lists of plain values on one line."""
    pad = "  " * ind
    if isinstance(v, dict):
        if not v:
            return "{}"
        items = [f"{pad}  {json.dumps(k, ensure_ascii=False)}: {dump(x, ind + 1)}" for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(v, list):
        if not v:
            return "[]"
        if all(not isinstance(x, (dict, list)) for x in v):
            return "[" + ", ".join(json.dumps(x, ensure_ascii=False) for x in v) + "]"
        return "[\n" + ",\n".join(pad + "  " + dump(x, ind + 1) for x in v) + "\n" + pad + "]"
    return json.dumps(v, ensure_ascii=False)


class El:
    """One interface element: a rectangle placed by anchors in its parent's rectangle."""

    def __init__(self, name, anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100),
                 active=True, layer="UI"):
        self.name, self.active, self.layer = name, active, layer
        self.anchor_min = list(map(float, anchor_min))
        self.anchor_max = list(map(float, anchor_max if anchor_max is not None else anchor_min))
        self.pivot = list(map(float, pivot))
        self.anchored = list(map(float, pos))
        self.size_delta = list(map(float, size))
        self.components = []
        self.children = []

    def add(self, component_type, **fields):
        self.components.append(dict(type=component_type, **fields))
        return self

    def child(self, element):
        self.children.append(element)
        return element

    def rect_size(self, parent_size):
        return [(self.anchor_max[i] - self.anchor_min[i]) * parent_size[i] + self.size_delta[i] for i in range(2)]

    def to_json(self, parent_size, parent_pivot):
        # Local position = anchor reference point in the parent's rectangle + anchored position.
        parent_min = [-parent_pivot[i] * parent_size[i] for i in range(2)]
        ref = []
        for i in range(2):
            lo = parent_min[i] + self.anchor_min[i] * parent_size[i]
            hi = parent_min[i] + self.anchor_max[i] * parent_size[i]
            ref.append(lo + (hi - lo) * self.pivot[i])
        position = [round(ref[i] + self.anchored[i], 3) for i in range(2)] + [0.0]
        size = self.rect_size(parent_size)
        rect = {"type": "RectTransform", "anchorMin": self.anchor_min, "anchorMax": self.anchor_max,
                "pivot": self.pivot, "sizeDelta": self.size_delta}
        return {
            "name": self.name,
            "layer": self.layer,
            "active": self.active,
            "position": [float(p) for p in position],
            "rotation": [0.0, 0.0, 0.0, 1.0],
            "scale": [1.0, 1.0, 1.0],
            "components": [rect] + self.components,
            "children": [c.to_json(size, self.pivot) for c in self.children],
        }


def stretch(name, active=True):
    return El(name, (0, 0), (1, 1), size=(0, 0), active=active)


def text(name, words, font_size, colour=WHITE, outline=5.0, align=1, **place):
    return El(name, **place).add("Text", color=colour, raycastTarget=False, text=words, fontSize=float(font_size),
                                 alignment=align, outlineColor=INK, outlineWidth=float(outline))


def image(name, sprite=None, colour=WHITE, raycast=False, **place):
    fields = {"color": colour, "raycastTarget": raycast}
    if sprite:
        fields["sprite"] = f"Sprites/{sprite}"
    return El(name, **place).add("Image", **fields)


def round_button(name, icon, icon_size, colour=BUTTON, **place):
    button = image(name, "Round", colour, raycast=True, **place).add("Button")
    button.child(image("Icon", icon, size=(icon_size, icon_size)))
    return button


def banner(name, words, colour):
    ribbon = image("Banner", None, colour, anchor_min=(0, 0.6), anchor_max=(1, 0.6), size=(0, 190))
    ribbon.child(text("Title", words, 104, outline=7, anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)))
    return ribbon


def canvas():
    root = El("Canvas", size=REFERENCE, layer="Default")
    root.add("Canvas").add("GraphicRaycaster")
    root.add("CanvasScaler", referenceResolution=list(REFERENCE), matchWidthOrHeight=1.0)
    root.add("UIControl", userInput="Canvas/InputArea#UserInput",
             levelCompleteAnimation="Canvas/LevelComplete#Animation",
             levelFailedAnimation="Canvas/LevelFailed#Animation",
             failedRetryButton="Canvas/LevelFailed/Retry#Button", pausedLayer="Canvas/Paused",
             soundControl="SoundControl#SoundControl", canvasScaler="Canvas#CanvasScaler")
    root.add("LevelHud", gameManager="GameManager#GameManager", levelText="Canvas/LevelText#Text",
             enemiesText="Canvas/EnemiesText#Text", healthBar="Canvas/HealthBar#RectTransform",
             healthFill="Canvas/HealthBar/Fill#Image", coins="Canvas/Coins#ResourceDisplay",
             rewardText="Canvas/LevelComplete/Reward#Text", healthBarHeight=1.1,
             enemyMarker="Canvas/EnemyMarker#RectTransform")
    root.add("TutorialHint", gameManager="GameManager#GameManager", hand="Canvas/Hand#TutorialHand",
             hint="Canvas/Hint")

    # The whole screen relays pointers to the game manager; presses in its lower 60 % also place
    # the stick under the thumb.
    area = root.child(stretch("InputArea"))
    area.layer = "Default"
    area.add("NonDrawingGraphic").add("UserInput").add("UserInputReceiver")
    area.add("Joystick", handle="Canvas/InputArea/Ring/Handle#RectTransform", floating=True, floatingRadius=150.0,
             ring="Canvas/InputArea/Ring#RectTransform", pressAreaTop=0.6, keyboard=True)
    ring = area.child(image("Ring", "JoystickBase", [1.0, 1.0, 1.0, 0.45], size=(300, 300)))
    ring.child(image("Handle", "JoystickKnob", [1.0, 1.0, 1.0, 0.9], size=(130, 130)))

    health = root.child(image("HealthBar", None, [0.08, 0.07, 0.1, 0.85], size=(170, 26)))
    health.child(image("Fill", None, [0.3, 0.85, 0.35, 1.0], anchor_min=(0, 0), anchor_max=(1, 1), pivot=(0, 0.5),
                       pos=(0, 0), size=(0, -8)))

    # Points at the nearest enemy off screen; the HUD places, turns and shows it.
    root.child(image("EnemyMarker", "EdgeArrow", [1.0, 0.32, 0.24, 1.0], active=False, size=(124, 124)))

    # Top bar: retry and mute in the left corner, the level in the middle, coins in the right corner.
    root.child(round_button("RetryButton", "RetryArrow", 80, anchor_min=(0, 1), pivot=(0, 1), pos=(28, -28),
                            size=(116, 116)))
    root.child(round_button("MuteButton", "Speaker", 70, anchor_min=(0, 1), pivot=(0, 1), pos=(160, -28),
                            size=(116, 116)))
    root.child(text("LevelText", "LEVEL 1", 84, outline=6, anchor_min=(0.5, 1), pivot=(0.5, 1), pos=(0, -34),
                    size=(460, 100)))
    root.child(text("EnemiesText", "", 52, [1.0, 0.93, 0.85, 1.0], outline=4, anchor_min=(0.5, 1), pivot=(0.5, 1),
                    pos=(0, -136), size=(640, 64)))
    # First level of a new player: the hand drags across the middle of the screen, under a hint line
    # that sits just above the hand, clear of the first soldiers.
    root.child(image("Hand", "HandDrag", active=False, size=(160, 200)).add("TutorialHand", image="Canvas/Hand#Image",
               tapSprite1="Sprites/HandUp", tapSprite2="Sprites/HandDown", dragSprite="Sprites/HandDrag"))
    root.child(text("Hint", "Drag to ride, circle to swing", 62, outline=5, active=False, anchor_min=(0.5, 0.535),
                    size=(1000, 80)))

    done = root.child(stretch("LevelComplete", active=False))
    done.add("Image", color=[0.1, 0.3, 0.12, 0.3], raycastTarget=False)
    done.add("Animation", clips=["Animations/Overlays/LevelCompleteIn"], defaultClip="LevelCompleteIn")
    done.child(banner("Banner", "LEVEL COMPLETE!", [0.98, 0.72, 0.15, 0.95]))
    done.child(text("Reward", "+0", 96, GOLD, outline=6, anchor_min=(0.5, 0.5), pivot=(1, 0.5), pos=(-8, 0),
                    size=(300, 120), align=2))
    done.child(image("RewardCoin", "Coin", anchor_min=(0.5, 0.5), pivot=(0, 0.5), pos=(8, 0), size=(100, 100)))

    failed = root.child(stretch("LevelFailed", active=False))
    failed.add("Image", color=[0.3, 0.04, 0.04, 0.4], raycastTarget=False)
    failed.add("Animation", clips=["Animations/Overlays/LevelFailedIn"], defaultClip="LevelFailedIn")
    failed.child(banner("Banner", "LEVEL FAILED", [0.86, 0.22, 0.2, 0.95]))
    failed.child(round_button("Retry", "RetryArrow", 170, [0.2, 0.55, 0.95, 1.0], anchor_min=(0.5, 0.45),
                              size=(250, 250)))
    failed.child(text("RetryLabel", "RETRY", 60, outline=5, anchor_min=(0.5, 0.45), pos=(0, -175), size=(400, 80)))

    # The counter lies over the overlays, so the coins paid fly and count in full view.
    coins = root.child(image("Coins", None, [0.08, 0.07, 0.1, 0.45], anchor_min=(1, 1), pivot=(1, 1), pos=(-28, -30),
                             size=(270, 110)))
    coins.add("ResourceDisplay", text="Canvas/Coins/Count#Text", shortageColor=[1.0, 0.4, 0.35, 1.0],
              iconTransform="Canvas/Coins/Icon#RectTransform", iconPrefab="Canvas/Coins/FlyingCoin#RectTransform")
    coins.child(image("Icon", "Coin", anchor_min=(0, 0.5), pivot=(0.5, 0.5), pos=(58, 0), size=(88, 88)))
    coins.child(text("Count", "0", 64, GOLD, outline=4, align=2, anchor_min=(1, 0.5), pivot=(1, 0.5), pos=(-18, 0),
                     size=(150, 80)))
    coins.child(image("FlyingCoin", "Coin", size=(72, 72), active=False))

    paused = root.child(stretch("Paused", active=False))
    paused.add("Image", color=[0.0, 0.0, 0.0, 0.55], raycastTarget=False)
    paused.child(text("Title", "PAUSED", 130, outline=7, anchor_min=(0.5, 0.55), size=(900, 160)))
    paused.child(text("Resume", "Tap or press a key to resume", 50, outline=4, anchor_min=(0.5, 0.47),
                      size=(1000, 80)))
    return root.to_json([0.0, 0.0], [0.5, 0.5])


def source(name, clip, volume, loop=False):
    return {"name": name, "layer": "Default", "active": True, "position": [0.0, 0.0, 0.0],
            "rotation": [0.0, 0.0, 0.0, 1.0], "scale": [1.0, 1.0, 1.0],
            "components": [{"type": "AudioSource", "clip": f"Sounds/{clip}", "volume": volume, "loop": loop}],
            "children": []}


def sound_control():
    return {
        "name": "SoundControl", "layer": "Default", "active": True, "position": [0.0, 0.0, 0.0],
        "rotation": [0.0, 0.0, 0.0, 1.0], "scale": [1.0, 1.0, 1.0],
        "components": [{
            "type": "SoundControl", "music": "SoundControl/Music#AudioSource",
            "levelCompleteJingle": "SoundControl/LevelComplete#AudioSource",
            "levelFailedJingle": "SoundControl/LevelFailed#AudioSource", "click": "SoundControl/Click#AudioSource",
            "muteButton": "Canvas/MuteButton#Button", "muteIcon": "Canvas/MuteButton/Icon#Image",
            "soundOnSprite": "Sprites/Speaker", "soundOffSprite": "Sprites/SpeakerMuted"}],
        "children": [source("Music", "Music", 0.3, True), source("LevelComplete", "LevelComplete", 0.7),
                     source("LevelFailed", "LevelFailed", 0.7), source("Click", "Click", 0.5)],
    }


def object_spans(text):
    """(start, end, object) of each entry of the scene's top-level "objects" list, as they lie in the text."""
    decoder = json.JSONDecoder()
    i = text.index("[", text.index('"objects"')) + 1
    spans = []
    while True:
        while text[i] in " \t\r\n,":
            i += 1
        if text[i] == "]":
            return spans
        obj, end = decoder.raw_decode(text, i)
        spans.append((i, end, obj))
        i = end


def main():
    # Only the interface's own objects are rewritten; the rest of the file keeps its bytes.
    scene_file = Path(sys.argv[1]) if len(sys.argv) > 1 else SCENE
    text = scene_file.read_text()
    made = {"Canvas": canvas(), "SoundControl": sound_control()}
    for start, end, obj in reversed(object_spans(text)):
        if obj.get("name") in made:
            text = text[:start] + dump(made[obj["name"]], 2) + text[end:]
    scene_file.write_text(text)


if __name__ == "__main__":
    main()
