#!/usr/bin/env python3
"""Synthesises the combat sounds into resources/Sounds/ as small mono 16-bit WAV files.

Run once from anywhere; the output is committed. Deterministic: the noise uses a fixed seed. An optional
argument names another output folder.
"""
import math
import random
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
OUT = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "resources" / "Sounds"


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


def note_freq(semitones_from_a4):
    return 440.0 * 2 ** (semitones_from_a4 / 12)


def pluck(freq, length, level, bright=0.5):
    """A plucked note: a few harmonics that die away, with a soft attack so it does not click."""
    n = int(RATE * length)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / 0.004) * math.exp(-t * 5.0) * min(1.0, (length - t) / 0.01)
        v = math.sin(2 * math.pi * freq * t) + bright * 0.5 * math.sin(4 * math.pi * freq * t) \
            + bright * 0.25 * math.sin(6 * math.pi * freq * t)
        out.append(level * env * v)
    return out


def mix_into(track, start, samples):
    for i, v in enumerate(samples):
        if start + i < len(track):
            track[start + i] += v


def music():
    """A light, loopable tune: 8 bars at 120 beats a minute over a bass line, 16 s, quiet under the game."""
    beat = RATE // 2
    bars = 8
    track = [0.0] * (beat * 4 * bars)
    # Chords per bar (semitones from A4): C, G, A minor, F, twice.
    roots = [-21, -14, -24, -16] * 2
    melody = [3, 7, 10, 7, 5, 2, 7, 5, 0, 3, 7, 3, 8, 5, 0, 5,
              3, 7, 10, 12, 10, 7, 5, 2, 0, 3, 7, 3, 8, 7, 5, 3]
    for bar, root in enumerate(roots):
        for b in range(4):
            start = (bar * 4 + b) * beat
            mix_into(track, start, pluck(note_freq(root), 0.45, 0.28, 0.2))
            if b % 2 == 1:
                mix_into(track, start, pluck(note_freq(root + 19), 0.3, 0.12, 0.6))
        for k in range(4):
            idx = (bar * 4 + k) % len(melody)
            start = (bar * 4 + k) * beat
            mix_into(track, start, pluck(note_freq(melody[idx]), 0.42, 0.16, 0.8))
    # The last notes ring into the start again, so the seam is not heard.
    return [max(-0.5, min(0.5, v)) for v in track]


def jingle(notes, step, level, tail):
    out = [0.0] * int(RATE * (step * len(notes) + tail))
    for k, semis in enumerate(notes):
        for s in (semis if isinstance(semis, tuple) else (semis,)):
            length = tail if k == len(notes) - 1 else step * 1.5
            mix_into(out, int(RATE * step * k), pluck(note_freq(s), length, level, 0.7))
    return out


def click():
    """A short tick for buttons."""
    n = int(RATE * 0.04)
    return [0.5 * math.exp(-i / RATE * 160) * math.sin(2 * math.pi * 1800 * i / RATE) for i in range(n)]


if __name__ == "__main__":
    for k, pitch in enumerate((140, 180, 220)):
        write(f"Hit{k + 1}", hit(k + 1, pitch))
    write("Whinny1", whinny(11, 520))
    write("Whinny2", whinny(12, 600))
    write("Swing", swing())
    write("Music", music())
    write("LevelComplete", jingle([3, 7, 10, (15, 10, 7)], 0.12, 0.3, 0.9))
    write("LevelFailed", jingle([7, 6, 5, (4, -5)], 0.22, 0.3, 0.9))
    write("Click", click())
    print(f"wrote sounds to {OUT}")
