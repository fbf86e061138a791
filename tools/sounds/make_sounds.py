#!/usr/bin/env python3
"""Synthesises the combat sounds into resources/Sounds/ as small mono 16-bit WAV files.

Run once from anywhere; the output is committed. Deterministic: the noise uses a fixed seed.
"""
import math
import random
import struct
import wave
from pathlib import Path

RATE = 22050
OUT = Path(__file__).resolve().parents[2] / "resources" / "Sounds"


def write(name, samples):
    OUT.mkdir(parents=True, exist_ok=True)
    with wave.open(str(OUT / f"{name}.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


def hit(seed, pitch):
    """A thud: a falling sine under a burst of noise, both dying away fast."""
    rng = random.Random(seed)
    n = int(RATE * 0.18)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-t * 28)
        tone = math.sin(2 * math.pi * pitch * (1 - 0.6 * t / 0.18) * t)
        out.append(0.8 * env * (0.6 * tone + 0.4 * rng.uniform(-1, 1)))
    return out


def whinny(seed, base):
    """A neigh: a vibrating tone that rises and falls, with a rough edge."""
    rng = random.Random(seed)
    n = int(RATE * 0.7)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        contour = base * (1 + 0.5 * math.sin(math.pi * t / 0.7))
        freq = contour * (1 + 0.06 * math.sin(2 * math.pi * 18 * t))
        phase += 2 * math.pi * freq / RATE
        env = min(1.0, t / 0.05) * math.exp(-t * 2.5)
        voice = math.sin(phase) + 0.35 * math.sin(2 * phase) + 0.2 * math.sin(3 * phase)
        out.append(0.35 * env * (voice + 0.15 * rng.uniform(-1, 1)))
    return out


def swing():
    """A whoosh: noise swelling and fading, smoothed into a low hiss."""
    rng = random.Random(7)
    n = int(RATE * 0.25)
    out, low = [], 0.0
    for i in range(n):
        t = i / RATE
        env = math.sin(math.pi * t / 0.25) ** 2
        low += (rng.uniform(-1, 1) - low) * (0.08 + 0.25 * env)
        out.append(0.9 * env * low)
    return out


if __name__ == "__main__":
    for k, pitch in enumerate((140, 180, 220)):
        write(f"Hit{k + 1}", hit(k + 1, pitch))
    write("Whinny1", whinny(11, 520))
    write("Whinny2", whinny(12, 600))
    write("Swing", swing())
    print(f"wrote sounds to {OUT}")
