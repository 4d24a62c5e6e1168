#!/usr/bin/env python3
"""Draws the driving screen's icons into data/textures/ui/*.png (RGBA, drawn from shapes).

    python3 tools/gen-level/gen_ui_textures.py
"""
import math
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parents[2] / "data/textures/ui"


def png(path, w, h, px):
    raw = b"".join(b"\x00" + bytes(px[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) \
        + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(data)


def draw(name, size, shade):
    """shade(u, v) -> (r, g, b, a) in 0..1 with u, v in -1..1 (v up)."""
    px = bytearray()
    for y in range(size):
        for x in range(size):
            # 2x2 supersampling keeps the edges soft.
            acc = [0.0] * 4
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    u = (x + sx) / size * 2 - 1
                    v = 1 - (y + sy) / size * 2
                    c = shade(u, v)
                    for i in range(4):
                        acc[i] += c[i] / 4
            px += bytes(int(max(0, min(1, c)) * 255 + 0.5) for c in acc)
    png(OUT / (name + ".png"), size, size, px)


NONE = (0, 0, 0, 0)


def ring(r0, r1, col):
    return lambda u, v: col if r0 <= math.hypot(u, v) <= r1 else NONE


def wheel(u, v):
    r = math.hypot(u, v)
    a = math.atan2(v, u)
    if 0.78 <= r <= 0.97:
        return (0.15, 0.15, 0.16, 1)
    if r <= 0.22:
        return (0.3, 0.3, 0.32, 1)
    # three spokes: left, right and down
    for ang in (0, math.pi, -math.pi / 2):
        d = abs(math.sin(a - ang)) * r
        if d < 0.09 and math.cos(a - ang) > 0 and r < 0.8:
            return (0.22, 0.22, 0.24, 1)
    if 0.74 <= r < 0.78 and v > 0.6:
        return (0.9, 0.2, 0.1, 1)  # top mark
    return NONE


def pedal(col):
    def f(u, v):
        if abs(u) < 0.62 and abs(v) < 0.92:
            stripe = (int((v + 1) * 6) % 2) == 0
            k = 0.85 if stripe else 1.0
            return (col[0] * k, col[1] * k, col[2] * k, 1)
        return NONE
    return f


def arrow(direction):
    def f(u, v):
        x = u * direction
        inside_head = x > -0.1 and abs(v) < (0.8 - (x + 0.1) * 0.9)
        inside_tail = -0.75 < x <= -0.1 and abs(v) < 0.28
        base = math.hypot(u, v) < 0.98
        if inside_head or inside_tail:
            return (1, 1, 1, 1)
        return (0.1, 0.1, 0.12, 0.75) if base else NONE
    return f


def handbrake(u, v):
    r = math.hypot(u, v)
    if r < 0.98 and r > 0.82:
        return (0.9, 0.2, 0.15, 1)
    if abs(u) < 0.12 and -0.55 < v < 0.55 or (abs(u + 0.0) < 0.45 and 0.45 < v < 0.6):
        return (1, 1, 1, 1)
    return (0.1, 0.1, 0.12, 0.75) if r < 0.82 else NONE


def knob(u, v):
    if abs(u) < 0.9 and abs(v) < 0.6:
        return (0.85, 0.85, 0.88, 1) if abs(v) > 0.12 else (0.3, 0.3, 0.3, 1)
    return NONE


def fan(u, v):
    r = math.hypot(u, v)
    a = math.atan2(v, u)
    if r < 0.18:
        return (1, 1, 1, 1)
    if r < 0.95 and (math.sin(3 * a + r * 2.2) > 0.35):
        return (1, 1, 1, 1)
    return NONE


def temp(u, v):
    if math.hypot(u, v + 0.55) < 0.3:
        return (1, 1, 1, 1)
    if abs(u) < 0.13 and -0.55 < v < 0.8:
        return (1, 1, 1, 1)
    if 0.15 < u < 0.45 and any(abs(v - t) < 0.04 for t in (0.65, 0.4, 0.15)):
        return (1, 1, 1, 1)
    return NONE


def marker(u, v):
    r = math.hypot(u, v)
    if 0.7 < r < 0.95 or r < 0.18:
        return (1, 1, 1, 1)
    if (abs(u) < 0.06 or abs(v) < 0.06) and 0.35 < r < 0.7:
        return (1, 1, 1, 1)
    return NONE


def hand(u, v):
    # a pointing finger over a fist
    if abs(u + 0.05) < 0.14 and -0.1 < v < 0.9:
        return (1, 0.92, 0.8, 1)
    if abs(u) < 0.45 and -0.8 < v < 0.05:
        return (1, 0.92, 0.8, 1)
    return NONE


def portrait(skin, hair, shirt):
    def f(u, v):
        if math.hypot(u, v - 0.2) < 0.45:
            if v > 0.45 and math.hypot(u, v - 0.2) > 0.25:
                return hair + (1,)
            if abs(v - 0.25) < 0.05 and 0.1 < abs(u) < 0.25:
                return (0.1, 0.1, 0.1, 1)
            return skin + (1,)
        if v < -0.25 and abs(u) < 0.8 - (v + 0.25) * -0.3:
            return shirt + (1,)
        return (0.15, 0.2, 0.25, 1)
    return f


def radio(u, v):
    if abs(u) < 0.6 and -0.8 < v < 0.4:
        if math.hypot(u + 0.2, v + 0.25) < 0.25:
            return (0.2, 0.2, 0.2, 1)
        return (0.35, 0.4, 0.3, 1)
    if 0.35 < u < 0.45 and 0.4 <= v < 0.95:
        return (0.2, 0.2, 0.2, 1)
    return (0.15, 0.2, 0.25, 1)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    draw("wheel", 128, wheel)
    draw("pedal_gas", 64, pedal((0.3, 0.75, 0.3)))
    draw("pedal_brake", 64, pedal((0.8, 0.3, 0.25)))
    draw("arrow_left", 64, arrow(-1))
    draw("arrow_right", 64, arrow(1))
    draw("handbrake", 64, handbrake)
    draw("knob", 32, knob)
    draw("fan", 64, fan)
    draw("temp", 64, temp)
    draw("marker", 64, marker)
    draw("hand", 32, hand)
    draw("kivro", 64, portrait((0.9, 0.72, 0.6), (0.3, 0.2, 0.1), (0.35, 0.45, 0.25)))
    draw("fesk", 64, portrait((0.85, 0.68, 0.55), (0.1, 0.1, 0.1), (0.25, 0.35, 0.6)))
    draw("radio", 64, radio)


if __name__ == "__main__":
    main()
