#!/usr/bin/env python3
"""Draws the interface pictures into resources/Sprites/ as RGBA PNG files, each with its Sprite asset.

Run from anywhere; the output is committed. Deterministic: shapes are signed distance fields sampled
at pixel centres, so a run rewrites the same bytes. An optional argument names another output folder.
"""
import json
import math
import struct
import sys
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parents[2] / "resources" / "Sprites"

INK = (0.13, 0.11, 0.16)
WHITE = (1.0, 1.0, 1.0)


def png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) floats 0..1, top row first."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes(max(0, min(255, round(c * 255))) for c in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    path.write_bytes(data)


# Signed distances: negative inside, in pixels.
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def capsule(ax, ay, bx, by, r):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - r
    return d


def box(cx, cy, hw, hh, r=0.0):
    def d(x, y):
        qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def ring_arc(cx, cy, r, width, start_deg, end_deg):
    """A ring from start to end angle (degrees, counter-clockwise, y up) with round ends."""
    a0, a1 = math.radians(start_deg), math.radians(end_deg)

    def d(x, y):
        ang = math.atan2(cy - y, x - cx) % (2 * math.pi)
        lo, hi = a0 % (2 * math.pi), a1 % (2 * math.pi)
        inside = (lo <= ang <= hi) if lo <= hi else (ang >= lo or ang <= hi)
        if inside:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        ends = [(cx + r * math.cos(a), cy - r * math.sin(a)) for a in (a0, a1)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return d


def triangle(p0, p1, p2):
    pts = [p0, p1, p2]

    def d(x, y):
        best, sign = 1e9, 1.0
        inside = True
        for i in range(3):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % 3]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            cross = ex * wy - ey * wx
            if cross < 0:
                inside = False
        # The points are given clockwise on screen (y down), so every cross product is positive inside.
        return -best if inside else best
    return d


def cover(d):
    return max(0.0, min(1.0, 0.5 - d))


def render(size, layers):
    """layers: (shape, colour, outline width, outline colour), painted in order."""
    w, h = size
    rows = []
    for j in range(h):
        row = []
        for i in range(w):
            x, y = i + 0.5, j + 0.5
            r = g = b = a = 0.0
            for shape, colour, outline, ink in layers:
                d = shape(x, y)
                fill_a = cover(d + outline) if outline else cover(d)
                edge_a = cover(d) - fill_a if outline else 0.0
                for col, alpha in ((ink, edge_a), (colour, fill_a)):
                    if alpha <= 0:
                        continue
                    # Source over, with premultiplied sums.
                    r = col[0] * alpha + r * (1 - alpha)
                    g = col[1] * alpha + g * (1 - alpha)
                    b = col[2] * alpha + b * (1 - alpha)
                    a = alpha + a * (1 - alpha)
            row.append((r / a, g / a, b / a, a) if a > 0 else (0.0, 0.0, 0.0, 0.0))
        rows.append(row)
    return rows


def hand(pressed, drag):
    """A pointing hand, index finger up; pressed bends the finger and shows a ripple under it."""
    w, h = 160, 200
    tip_y = 40 if pressed else 14
    palm = box(88, 138, 40, 44, 22)
    index = capsule(70, 120, 70, tip_y + 16, 16)
    knuckles = union(circle(98, 104, 16), circle(124, 112, 15), circle(138, 122, 14))
    thumb = capsule(52, 150, 28, 118, 14)
    cuff = box(92, 190, 34, 12, 5)
    body = union(palm, index, knuckles, thumb)
    layers = []
    if pressed:
        layers.append((ring_arc(70, tip_y + 10, 26, 6, 0, 359.9), (1.0, 0.85, 0.3), 0, INK))
    if drag:
        layers.append((capsule(20, 28, 40, 12, 5), (1.0, 0.85, 0.3), 0, INK))
        layers.append((capsule(118, 28, 98, 12, 5), (1.0, 0.85, 0.3), 0, INK))
    layers.append((body, WHITE, 6, INK))
    layers.append((cuff, (0.35, 0.62, 0.95), 5, INK))
    return (w, h), layers


def retry_arrow():
    s = 128
    c = s / 2
    arc = ring_arc(c, c, 38, 16, 60, 350)
    # Arrow head at the arc's 60-degree end, pointing along the turn (counter-clockwise).
    ex, ey = c + 38 * math.cos(math.radians(60)), c - 38 * math.sin(math.radians(60))
    head = triangle((ex - 26, ey - 4), (ex + 12, ey - 22), (ex + 8, ey + 20))
    return (s, s), [(union(arc, head), WHITE, 0, INK)]


def edge_arrow():
    """An arrowhead pointing right (+x); the HUD turns it towards an enemy off screen and tints it."""
    s = 96
    head = triangle((86, 48), (16, 86), (16, 10))
    notch = triangle((36, 48), (0, 76), (0, 20))
    shape = subtract(head, notch)
    return (s, s), [(lambda x, y: shape(x, y) - 3, WHITE, 6, INK)]


def coin():
    s = 96
    c = s / 2
    gold, rim, shine = (1.0, 0.78, 0.18), (0.86, 0.52, 0.05), (1.0, 0.93, 0.55)
    star = star_shape(c, c + 1, 20, 9)
    return (s, s), [
        (circle(c, c, 44), rim, 5, INK),
        (circle(c, c, 33), gold, 0, INK),
        (star, shine, 0, INK),
    ]


def star_shape(cx, cy, outer, inner):
    pts = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = math.radians(90 + 36 * k)
        pts.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    tris = [triangle((cx, cy), pts[(k + 1) % 10], pts[k]) for k in range(10)]
    return union(*tris)


def disc(size, border, fill_alpha):
    c = size / 2
    return (size, size), [
        (circle(c, c, c - 2), (1.0, 1.0, 1.0), 0, INK),
        (circle(c, c, c - 2 - border), (fill_alpha, fill_alpha, fill_alpha), 0, INK),
    ]


def speaker(muted):
    s = 64
    body = union(box(18, 32, 7, 9, 2), triangle((16, 32), (36, 12), (36, 52)))
    layers = [(body, WHITE, 0, INK)]
    if muted:
        layers.append((union(capsule(42, 24, 56, 40, 3.5), capsule(42, 40, 56, 24, 3.5)), (1.0, 0.35, 0.3), 0, INK))
    else:
        layers.append((ring_arc(34, 32, 10, 5, -50, 50), WHITE, 0, INK))
        layers.append((ring_arc(34, 32, 20, 5, -50, 50), WHITE, 0, INK))
    return (s, s), layers


def joystick_base():
    s = 256
    c = s / 2
    return (s, s), [
        (circle(c, c, c - 3), (1.0, 1.0, 1.0), 0, INK),
        (circle(c, c, c - 12), (0.25, 0.25, 0.3), 0, INK),
    ]


def knob():
    s = 128
    c = s / 2
    return (s, s), [(circle(c, c, c - 3), (0.2, 0.2, 0.24), 0, INK), (circle(c, c, c - 10), WHITE, 0, INK)]


SPRITES = {
    "HandUp": lambda: hand(False, False),
    "HandDown": lambda: hand(True, False),
    "HandDrag": lambda: hand(False, True),
    "RetryArrow": retry_arrow,
    "Coin": coin,
    "EdgeArrow": edge_arrow,
    "Round": lambda: disc(128, 0, 1.0),
    "JoystickBase": joystick_base,
    "JoystickKnob": knob,
    "Speaker": lambda: speaker(False),
    "SpeakerMuted": lambda: speaker(True),
}


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else OUT
    out.mkdir(parents=True, exist_ok=True)
    for name, make in SPRITES.items():
        (w, h), layers = make()
        png(out / f"{name}.png", w, h, render((w, h), layers))
        asset = {"type": "Sprite", "texture": f"Sprites/{name}", "width": float(w), "height": float(h)}
        (out / f"{name}.json").write_text(json.dumps(asset, indent=2) + "\n")


if __name__ == "__main__":
    main()
