#!/usr/bin/env python3
"""Draws the device tab icons of the skin (common/device_ico/*.png).

The device tab picks "<key>_device_<state>.png" by the device's kind: keys kb (keyboard),
ms (mouse), hard_mp and soft_mp (mouse pads), hd (headset), hub and unknow; states normal,
selected, synchro_normal and synchro_selected. Each icon is flat line art on a transparent
background, the size of the tab's icon option (72 x 30; the picture is stretched to it), in light
grey, white when selected, with a small green mark in the synchro states.

Only the Python standard library is used. Run from anywhere:
    python3 resources/skin/tools/make_device_icons.py
"""
import math
import os
import struct
import zlib

WIDTH, HEIGHT = 72, 30
SAMPLES = 4  # per axis, for smooth edges
STROKE = 1.6

NORMAL = (0xC4, 0xCA, 0xD3)
SELECTED = (0xFF, 0xFF, 0xFF)
SYNC_MARK = (0x33, 0xCC, 0x66)


# Shapes: each is a function (x, y) -> True where the point is covered.

def _seg_dist(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    t = ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy) if (dx or dy) else 0.0
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


def line(x0, y0, x1, y1, width=STROKE):
    return lambda x, y: _seg_dist(x, y, x0, y0, x1, y1) <= width / 2


def _rrect_sdf(px, py, cx, cy, w, h, r):
    qx = abs(px - cx) - (w / 2 - r)
    qy = abs(py - cy) - (h / 2 - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def rrect(cx, cy, w, h, r, width=STROKE):
    return lambda x, y: abs(_rrect_sdf(x, y, cx, cy, w, h, r)) <= width / 2


def fill_rrect(cx, cy, w, h, r):
    return lambda x, y: _rrect_sdf(x, y, cx, cy, w, h, r) <= 0


def circle(cx, cy, r, width=STROKE):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def dot(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def arc(cx, cy, r, start, sweep, width=STROKE):
    """Degrees, screen orientation (y down): 0 right, 90 down, 270 up; sweeps clockwise."""
    ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (start, start + sweep)]

    def covered(x, y):
        a = math.degrees(math.atan2(y - cy, x - cx))
        if (a - start) % 360 <= sweep:
            return abs(math.hypot(x - cx, y - cy) - r) <= width / 2
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) <= width / 2

    return covered


# The glyphs, centred on (36, 15).

def keyboard():
    shapes = [rrect(36, 15, 38, 18, 2.5)]
    for row, (y, first, count) in enumerate(((10.5, 21.2, 8), (14.6, 23.3, 7))):
        for i in range(count):
            shapes.append(fill_rrect(first + i * 4.2, y, 2.4, 2.2, 0.5))
    shapes.append(line(27, 19.6, 45, 19.6, 2.0))
    return shapes


def mouse():
    return [
        rrect(36, 15, 14, 22, 7),
        line(29.5, 12, 42.5, 12),
        line(36, 4.5, 36, 12),
        line(36, 7, 36, 9, 2.2),
    ]


def small_mouse(cx, cy):
    return [rrect(cx, cy, 7, 10, 3.5, 1.3), line(cx, cy - 4.3, cx, cy - 1.6, 1.3)]


def hard_pad():
    return [rrect(36, 15, 40, 20, 1.5), rrect(36, 15, 35, 15, 0.8, 1.0)] + small_mouse(46, 15)


def soft_pad():
    return [rrect(36, 15, 40, 20, 5.5), line(20, 20.5, 32, 20.5, 1.2)] + small_mouse(46, 15)


def headset():
    return [
        arc(36, 17, 11, 180, 180),
        fill_rrect(25.5, 19.5, 5, 9, 2),
        fill_rrect(46.5, 19.5, 5, 9, 2),
        arc(31, 21, 5.5, 90, 80, 1.3),
        dot(31, 26.5, 1.3),
    ]


def hub():
    shapes = [circle(36, 15, 3.5)]
    for ex, ey in ((24, 8), (48, 8), (24, 22), (48, 22)):
        d = math.hypot(ex - 36, ey - 15)
        ux, uy = (ex - 36) / d, (ey - 15) / d
        shapes.append(line(36 + ux * 3.5, 15 + uy * 3.5, ex - ux * 2.2, ey - uy * 2.2))
        shapes.append(circle(ex, ey, 2.2, 1.4))
    return shapes


def unknown():
    return [
        rrect(36, 15, 22, 22, 4),
        arc(36, 11.5, 3.5, 180, 225),
        line(36 + 3.5 * math.cos(math.radians(45)), 11.5 + 3.5 * math.sin(math.radians(45)), 36, 16.5),
        line(36, 16.5, 36, 17.2),
        dot(36, 20.5, 1.2),
    ]


GLYPHS = {
    "kb": keyboard,
    "ms": mouse,
    "hard_mp": hard_pad,
    "soft_mp": soft_pad,
    "hd": headset,
    "hub": hub,
    "unknow": unknown,
}

SYNC_SHAPES = [arc(63, 8, 3.2, 150, 240, 1.5), dot(63, 8, 1.2)]


def coverage(shapes, width=WIDTH, height=HEIGHT):
    """Per pixel, the share of its samples that some shape covers (0..1)."""
    out = []
    step = 1.0 / SAMPLES
    for py in range(height):
        row = []
        for px in range(width):
            hits = 0
            for sy in range(SAMPLES):
                y = py + (sy + 0.5) * step
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) * step
                    if any(shape(x, y) for shape in shapes):
                        hits += 1
            row.append(hits / (SAMPLES * SAMPLES))
        out.append(row)
    return out


def compose(layers):
    """layers: (coverage, colour) drawn in order; returns RGBA rows."""
    rows = []
    height, width = len(layers[0][0]), len(layers[0][0][0])
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r = g = b = a = 0.0
            for cov, colour in layers:
                c = cov[y][x]
                if c <= 0:
                    continue
                # "over" on straight alpha
                na = c + a * (1 - c)
                r = (colour[0] * c + r * a * (1 - c)) / na
                g = (colour[1] * c + g * a * (1 - c)) / na
                b = (colour[2] * c + b * a * (1 - c)) / na
                a = na
            row += bytes((round(r), round(g), round(b), round(a * 255)))
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    """Writes straight-alpha RGBA rows (bytes of width * 4 each) as a PNG file."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]) // 4, len(rows), 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common", "device_ico")
    os.makedirs(folder, exist_ok=True)
    sync = coverage(SYNC_SHAPES)
    for key, glyph in GLYPHS.items():
        cov = coverage(glyph())
        variants = {
            "normal": [(cov, NORMAL)],
            "selected": [(cov, SELECTED)],
            "synchro_normal": [(cov, NORMAL), (sync, SYNC_MARK)],
            "synchro_selected": [(cov, SELECTED), (sync, SYNC_MARK)],
        }
        for state, layers in variants.items():
            write_png(os.path.join(folder, f"{key}_device_{state}.png"), compose(layers))


if __name__ == "__main__":
    main()
