#!/usr/bin/env python3
"""Draws the device pictures of the skin (device/*.png) and prints the buttons that go on them.

The device pages show a picture of each device on which every key and LED is a button
("DeviceKeyButton"). The buttons are transparent: the picture below them draws the device, its
keys and its LEDs unlit. Each LED button carries a light image ("lightimage"), a mask that the
program tints with the LED's colour at the LED's brightness; the keyboard's keys carry one too.

Pictures (straight-alpha PNG):
  key_light.png      a key's light: a lit rim and a fainter face (stretched with corner="6,6,6,6")
  led_dot.png        a round LED with its glow (headset, the pad's hub)
  led_bar.png        an LED segment of a light strip (stretched with corner="3,3,3,3")
  logo_light.png     the mouse's palm logo, lit
  hot.png            the hover mark of a transparent key (stretched with corner="5,5,5,5")
  mouse_top.png      the mouse from above, its front to the right: buttons, wheel, DPI keys, side
                     keys, logo, two LED strips
  mouse_bottom.png   the mouse from below, likewise: feet, sensor and the game-mode switch
  mousepad.png       the mouse pad: its surface, the hub with the logo LED, the lit edges
  headset.png        the headset from the front: the band with its LED, two cups with six LEDs each
and, for the check boxes of the device pages, ../Control/check_off.png and check_on.png.

The geometry below is the one source of the button positions: `--xml` prints the buttons of each
picture (pos relative to the picture's SelectPanel) for the device page layouts.

Only the Python standard library is used, with the PNG writer of make_device_icons.py beside it.
Run from anywhere:
    python3 resources/skin/tools/make_device_pictures.py [--xml]
"""
import math
import os
import sys

from make_device_icons import write_png

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "device")

# Colours of the unlit device (the skin's greys).
SHELL_DARK = (0x1E, 0x22, 0x29)
SHELL = (0x2A, 0x2F, 0x38)
SHELL_LIGHT = (0x3A, 0x41, 0x4D)
EDGE = (0x4A, 0x52, 0x60)
GROOVE = (0x10, 0x12, 0x16)
LED_OFF = (0x22, 0x26, 0x2E)
LED_RIM = (0x55, 0x5E, 0x6D)
MARK = (0x8B, 0x95, 0xA5)
WHITE = (0xFF, 0xFF, 0xFF)


# --- Signed distances (negative inside), after Inigo Quilez's 2D distance functions.

def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_rrect(x, y, cx, cy, w, h, r):
    qx = abs(x - cx) - (w / 2 - r)
    qy = abs(y - cy) - (h / 2 - r)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def sd_segment(x, y, x0, y0, x1, y1, r):
    dx, dy = x1 - x0, y1 - y0
    t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy) if (dx or dy) else 0.0
    t = max(0.0, min(1.0, t))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - r


def sd_egg(x, y, cx, front_y, front_r, back_y, back_r):
    """A vertical capsule whose front (top) and back circles have different radii."""
    px, py = abs(x - cx), y - front_y
    h = back_y - front_y
    b = (front_r - back_r) / h
    a = math.sqrt(max(0.0, 1.0 - b * b))
    k = -b * px + a * py  # along the tangent direction
    if k < 0.0:
        return math.hypot(px, py) - front_r
    if k > a * h:
        return math.hypot(px, py - h) - back_r
    return px * a + py * b - front_r


def coverage(d, soft=1.0):
    """Anti-aliased coverage of a shape from its distance."""
    return max(0.0, min(1.0, 0.5 - d / soft))


# --- Pictures: layers drawn "over" each other.

class Turn:
    """Draws a picture designed upright onto a panel turned a quarter to the right: the design's
    top (the mouse's front) points to the panel's right, its left side to the panel's top.
    scale: panel pixels per design unit; (x0, y0): the design point at the panel's top right."""

    def __init__(self, panel_width, scale, x0, y0):
        self.w, self.s, self.x0, self.y0 = panel_width, scale, x0, y0

    def design(self, px, py):
        return self.x0 + py / self.s, self.y0 + (self.w - px) / self.s

    def rect(self, l, t, r, b):
        """A design rectangle as the panel's rectangle (rounded)."""
        s = self.s
        return (round(self.w - (b - self.y0) * s), round((l - self.x0) * s),
                round(self.w - (t - self.y0) * s), round((r - self.x0) * s))


class Picture:
    def __init__(self, width, height, turn=None):
        self.w, self.h, self.turn = width, height, turn
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def layer(self, sdf, colour, alpha=1.0, soft=1.0, box=None):
        """Fills the shape sdf(x, y) with colour (an RGB triple or a function of x, y), both in
        design units; box limits the pixels (design units, upright pictures only)."""
        x0, y0, x1, y1 = box if box and not self.turn else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        scale = self.turn.s if self.turn else 1.0
        for y in range(y0, y1):
            row = self.px[y]
            for x in range(x0, x1):
                cx, cy = x + 0.5, y + 0.5
                if self.turn:
                    cx, cy = self.turn.design(cx, cy)
                c = coverage(sdf(cx, cy) * scale, soft) * alpha
                if c <= 0.0:
                    continue
                col = colour(cx, cy) if callable(colour) else colour
                r, g, b, a = row[x]
                na = c + a * (1 - c)
                row[x] = ((col[0] * c + r * a * (1 - c)) / na, (col[1] * c + g * a * (1 - c)) / na,
                          (col[2] * c + b * a * (1 - c)) / na, na)

    def write(self, name):
        rows = []
        for row in self.px:
            data = bytearray()
            for r, g, b, a in row:
                data += bytes((round(r), round(g), round(b), round(a * 255)))
            rows.append(bytes(data))
        write_png(os.path.join(FOLDER, name), rows)  # name may be a whole path


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def vertical_shade(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, (y - y0) / (y1 - y0))


# --- Masks that the program tints (white; only their alpha counts).

def key_light():
    p = Picture(24, 24)
    box = lambda x, y: sd_rrect(x, y, 12, 12, 24, 24, 5)
    p.layer(box, WHITE, 0.42)
    # The rim: the light that leaks round the keycap.
    p.layer(lambda x, y: max(box(x, y), -box(x, y) - 3.0), WHITE, 0.55, soft=2.0)
    p.write("key_light.png")


def led_dot():
    p = Picture(32, 32)
    for r, a in ((15.0, 0.22), (11.0, 0.35), (7.5, 0.85), (5.5, 1.0)):
        p.layer(lambda x, y, r=r: sd_circle(x, y, 16, 16, r), WHITE, a, soft=2.0)
    p.write("led_dot.png")


def led_bar():
    p = Picture(16, 16)
    p.layer(lambda x, y: sd_rrect(x, y, 8, 8, 16, 16, 3), WHITE, 0.5, soft=1.5)
    p.layer(lambda x, y: sd_rrect(x, y, 8, 8, 12, 12, 2), WHITE, 1.0, soft=1.5)
    p.write("led_bar.png")


def logo_shape(x, y, cx, cy, s, upright=True):
    """The brand's mark: a ring round a chevron, s the ring's outer radius. upright false draws it
    a quarter turned back, for a picture that is turned on its panel."""
    if not upright:
        x, y = cx - (y - cy), cy + (x - cx)
    ring = max(sd_circle(x, y, cx, cy, s), -sd_circle(x, y, cx, cy, s * 0.72))
    chevron = min(sd_segment(x, y, cx - s * 0.34, cy - s * 0.34, cx + s * 0.14, cy, s * 0.13),
                  sd_segment(x, y, cx + s * 0.14, cy, cx - s * 0.34, cy + s * 0.34, s * 0.13))
    return min(ring, chevron)


def logo_light():
    p = Picture(32, 32)
    p.layer(lambda x, y: logo_shape(x, y, 16, 16, 15) - 1.5, WHITE, 0.35, soft=2.0)
    p.layer(lambda x, y: logo_shape(x, y, 16, 16, 14), WHITE, 1.0)
    p.write("logo_light.png")


def hot():
    p = Picture(16, 16)
    p.layer(lambda x, y: sd_rrect(x, y, 8, 8, 16, 16, 5), WHITE, 0.16)
    p.layer(lambda x, y: max(sd_rrect(x, y, 8, 8, 16, 16, 5), -sd_rrect(x, y, 8, 8, 14, 14, 4)), WHITE, 0.35)
    p.write("hot.png")


# --- The check box of the device pages (Control/), unchecked and checked, 16 x 16.

CHECK_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Control")


def check_boxes():
    box = lambda x, y: sd_rrect(x, y, 8, 8, 14, 14, 3)
    off = Picture(16, 16)
    off.layer(box, (0x8B, 0x95, 0xA5))
    off.layer(lambda x, y: box(x, y) + 1.5, (0x2C, 0x32, 0x3D))
    off.write(os.path.join(CHECK_FOLDER, "check_off.png"))
    on = Picture(16, 16)
    on.layer(box, (0x00, 0xAA, 0xFF))
    on.layer(lambda x, y: min(sd_segment(x, y, 4.2, 8.3, 7, 11, 1.0), sd_segment(x, y, 7, 11, 11.8, 5.2, 1.0)), WHITE)
    on.write(os.path.join(CHECK_FOLDER, "check_on.png"))


# --- The mouse, designed upright (200 x 320 design units, the front up) and drawn turned on its
# SelectPanels of 296 x 167, the front to the right.

MOUSE_PANEL_W, MOUSE_PANEL_H = 296, 167
MOUSE_TURN = Turn(MOUSE_PANEL_W, 0.95, 100 - MOUSE_PANEL_H / 0.95 / 2, 10)
MOUSE_CX = 100.0
FRONT_Y, FRONT_R, BACK_Y, BACK_R = 88.0, 52.0, 236.0, 64.0


def mouse_body(x, y):
    return sd_egg(x, y, MOUSE_CX, FRONT_Y, FRONT_R, BACK_Y, BACK_R)


def mouse_half_width(y):
    """Half the body's width at y (by bisection on the distance)."""
    lo, hi = 0.0, 120.0
    for _ in range(40):
        mid = (lo + hi) / 2
        if mouse_body(MOUSE_CX + mid, y) < 0:
            lo = mid
        else:
            hi = mid
    return lo


BUTTON_LINE = 150.0  # where the two main buttons end and the palm begins

# Key buttons of the top view: key index -> rectangle (left, top, right, bottom).
MOUSE_TOP_KEYS = {
    0: (58, 40, 92, 146),    # left button
    1: (108, 40, 142, 146),  # right button
    2: (94, 54, 106, 92),    # wheel
    5: (94, 98, 106, 114),   # DPI up
    6: (94, 118, 106, 134),  # DPI down
    7: (90, 158, 110, 172),  # DPI cycle
}
# The side keys on the left edge, front to back: fire, M8, forward, back.
SIDE_KEYS = (10, 9, 3, 4)
SIDE_TOP, SIDE_LEN, SIDE_GAP = 66, 18, 5
LED_TOP, LED_LEN, LED_GAP, LED_COUNT = 176, 14, 3, 7  # the strips, front to back
LOGO = (84, 206, 116, 238)


def side_key_rect(i):
    top = SIDE_TOP + i * (SIDE_LEN + SIDE_GAP)
    edge = MOUSE_CX - mouse_half_width(top + SIDE_LEN / 2)
    return (round(edge - 6), top, round(edge + 6), top + SIDE_LEN)


def strip_rect(i, left):
    top = LED_TOP + i * (LED_LEN + LED_GAP)
    half = mouse_half_width(top + LED_LEN / 2)
    x = MOUSE_CX - half + 5 if left else MOUSE_CX + half - 5
    return (round(x - 3), top, round(x + 3), top + LED_LEN)


def mouse_top_buttons():
    """(name, userdata, tooltip, rect, light image) of every button on the top view, in the
    panel's pixels."""
    out = []
    for key, rc in MOUSE_TOP_KEYS.items():
        out.append((f"key_{key}", None, None, rc, None))
    for i, key in enumerate(SIDE_KEYS):
        out.append((f"key_{key}", None, None, side_key_rect(i), None))
    out.append(("logo_button", "light_14", "logo", LOGO, "logo"))
    # LEDs 0 to 6 down the left strip, 7 to 13 up the right one.
    for i in range(LED_COUNT):
        out.append((f"light_0_{i}", f"light_{i}", None, strip_rect(i, True), "bar"))
    for i in range(LED_COUNT):
        out.append((f"light_0_{7 + i}", f"light_{7 + i}", None, strip_rect(LED_COUNT - 1 - i, False), "bar"))
    return [(n, u, t, MOUSE_TURN.rect(*rc), li) for n, u, t, rc, li in out]


def shell_colour(x, y):
    # Light from the front left: brighter towards the front and the middle.
    t = (y - 30) / 270
    s = abs(x - MOUSE_CX + 10) / 70
    return mix(SHELL_LIGHT, SHELL_DARK, 0.35 * t + 0.45 * s * s)


def mouse_top():
    p = Picture(MOUSE_PANEL_W, MOUSE_PANEL_H, MOUSE_TURN)
    # Shadow, body and its edge.
    p.layer(lambda x, y: mouse_body(x - 2, y - 4) - 2, (0, 0, 0), 0.45, soft=6.0)
    p.layer(mouse_body, EDGE)
    p.layer(lambda x, y: mouse_body(x, y) + 1.5, shell_colour)
    # The two main buttons: split in the middle, ending in a curve over the palm.
    front = lambda x, y: max(mouse_body(x, y) + 1.5, y - (BUTTON_LINE - 0.004 * (x - MOUSE_CX) ** 2))
    p.layer(lambda x, y: max(front(x, y), -(abs(x - MOUSE_CX) - 7)), mix(SHELL_LIGHT, SHELL, 0.3))
    p.layer(lambda x, y: max(front(x, y), abs(abs(x - MOUSE_CX) - 7.5) - 0.8), GROOVE)
    p.layer(lambda x, y: max(mouse_body(x, y) + 2, abs(y - (BUTTON_LINE - 0.004 * (x - MOUSE_CX) ** 2)) - 0.8),
            GROOVE)
    # The wheel in its slot, the DPI keys and the DPI cycle key.
    p.layer(lambda x, y: sd_rrect(x, y, 100, 73, 12, 42, 5), GROOVE)
    p.layer(lambda x, y: sd_rrect(x, y, 100, 73, 8, 36, 4),
            lambda x, y: mix((0x60, 0x68, 0x76), (0x30, 0x35, 0x3F), abs(y - 73) / 18))
    for yy in range(58, 90, 4):
        p.layer(lambda x, y, yy=yy: sd_rrect(x, y, 100, yy, 7, 1, 0.4), (0x22, 0x26, 0x2E), 0.8, box=(94, yy - 2, 106, yy + 2))
    for key in (5, 6):
        l, t, r, b = MOUSE_TOP_KEYS[key]
        p.layer(lambda x, y, c=((l + r) / 2, (t + b) / 2): sd_rrect(x, y, c[0], c[1], 10, 14, 3), GROOVE)
        p.layer(lambda x, y, c=((l + r) / 2, (t + b) / 2): sd_rrect(x, y, c[0], c[1], 8, 12, 2.5), SHELL_LIGHT)
    p.layer(lambda x, y: sd_segment(x, y, 97, 103, 100, 100, 0.7), MARK, 0.9)
    p.layer(lambda x, y: sd_segment(x, y, 100, 100, 103, 103, 0.7), MARK, 0.9)
    p.layer(lambda x, y: sd_segment(x, y, 97, 127, 100, 130, 0.7), MARK, 0.9)
    p.layer(lambda x, y: sd_segment(x, y, 100, 130, 103, 127, 0.7), MARK, 0.9)
    p.layer(lambda x, y: sd_rrect(x, y, 100, 165, 18, 12, 6), GROOVE)
    p.layer(lambda x, y: sd_rrect(x, y, 100, 165, 16, 10, 5), SHELL_LIGHT)
    p.layer(lambda x, y: sd_circle(x, y, 100, 165, 2.2), MARK)
    # Side keys on the left edge.
    for i in range(len(SIDE_KEYS)):
        l, t, r, b = side_key_rect(i)
        cx, cy = (l + r) / 2, (t + b) / 2
        p.layer(lambda x, y, cx=cx, cy=cy: sd_rrect(x, y, cx, cy, 10, 17, 3.5), GROOVE)
        p.layer(lambda x, y, cx=cx, cy=cy: sd_rrect(x, y, cx, cy, 8, 15, 3), mix(SHELL_LIGHT, EDGE, 0.3))
    # The light strips, unlit, and the logo.
    for left in (True, False):
        for i in range(LED_COUNT):
            l, t, r, b = strip_rect(i, left)
            cx, cy = (l + r) / 2, (t + b) / 2
            p.layer(lambda x, y, cx=cx, cy=cy: sd_rrect(x, y, cx, cy, 7, 15, 3), GROOVE)
            p.layer(lambda x, y, cx=cx, cy=cy: sd_rrect(x, y, cx, cy, 5, 13, 2.5), LED_OFF)
    lcx, lcy = (LOGO[0] + LOGO[2]) / 2, (LOGO[1] + LOGO[3]) / 2
    p.layer(lambda x, y: logo_shape(x, y, lcx, lcy, 14 / MOUSE_TURN.s, upright=False), LED_RIM)
    # The cable leaving the front.
    p.layer(lambda x, y: sd_segment(x, y, 100, 0, 100, 36, 2.0), (0x15, 0x18, 0x1D))
    p.write("mouse_top.png")


GM_KEY = (86, 250, 114, 266)


def mouse_bottom():
    p = Picture(MOUSE_PANEL_W, MOUSE_PANEL_H, MOUSE_TURN)
    p.layer(lambda x, y: mouse_body(x - 2, y - 4) - 2, (0, 0, 0), 0.45, soft=6.0)
    p.layer(mouse_body, EDGE)
    p.layer(lambda x, y: mouse_body(x, y) + 1.5, vertical_shade(SHELL, SHELL_DARK, 30, 300))
    # Feet (PTFE skates).
    feet = lambda x, y: min(sd_rrect(x, y, 100, 48, 54, 10, 5),
                            sd_rrect(x, y, 100, 286, 80, 12, 6),
                            sd_rrect(x, y, 58, 180, 10, 60, 5),
                            sd_rrect(x, y, 142, 180, 10, 60, 5))
    p.layer(feet, (0xC9, 0xCE, 0xD6), 0.85)
    # The sensor window and its lens.
    p.layer(lambda x, y: sd_rrect(x, y, 100, 140, 30, 40, 8), GROOVE)
    p.layer(lambda x, y: sd_circle(x, y, 100, 140, 8), (0x30, 0x16, 0x16))
    p.layer(lambda x, y: sd_circle(x, y, 100, 140, 4), (0x70, 0x20, 0x20))
    # The game-mode switch in its recess.
    l, t, r, b = GM_KEY
    p.layer(lambda x, y: sd_rrect(x, y, (l + r) / 2, (t + b) / 2, 32, 20, 5), GROOVE)
    p.layer(lambda x, y: sd_rrect(x, y, (l + r) / 2, (t + b) / 2, 26, 14, 4), SHELL_LIGHT)
    p.write("mouse_bottom.png")


def mouse_bottom_buttons():
    return [("key_8", None, None, MOUSE_TURN.rect(*GM_KEY), None)]


# --- The mouse pad (its SelectPanel is 520 x 176).

PAD_W, PAD_H = 520, 176
PAD = (6, 10, 494, 166)  # the surface
PAD_SEG, PAD_SEG_GAP, PAD_SEG_LEFT = 57, 8, 24
HUB = (482, 60, 514, 116)  # on the right edge, the cable leaving to the right
HUB_LED = (498, 88)


def pad_segment(i, top):
    left = PAD_SEG_LEFT + i * (PAD_SEG + PAD_SEG_GAP)
    y = PAD[1] + 4 if top else PAD[3] - 4
    return (left, y - 4, left + PAD_SEG, y + 4)


def pad_buttons():
    x, y = HUB_LED
    out = [("light_0", None, None, (x - 12, y - 12, x + 12, y + 12), "dot")]
    for i in range(7):  # LEDs 1 to 7 along the far edge, 14 to 8 along the near one: pairs face
        out.append((f"light_{1 + i}", None, None, pad_segment(i, True), "bar"))
        out.append((f"light_{14 - i}", None, None, pad_segment(i, False), "bar"))
    return out


def mousepad():
    p = Picture(PAD_W, PAD_H)
    l, t, r, b = PAD
    cx, cy, w, h = (l + r) / 2, (t + b) / 2, r - l, b - t
    p.layer(lambda x, y: sd_rrect(x - 3, y - 4, cx, cy, w, h, 12) - 2, (0, 0, 0), 0.5, soft=6.0)
    p.layer(lambda x, y: sd_rrect(x, y, cx, cy, w, h, 12), EDGE)
    # The cloth: a faint diagonal weave.
    weave = lambda x, y: mix((0x1C, 0x20, 0x27), (0x23, 0x28, 0x30), 0.5 + 0.5 * math.sin((x + y) * 0.9))
    p.layer(lambda x, y: sd_rrect(x, y, cx, cy, w - 8, h - 8, 9), weave)
    # The stitched rim, with the LED strips of the two long edges.
    p.layer(lambda x, y: abs(sd_rrect(x, y, cx, cy, w - 8, h - 8, 9)) - 0.6, (0x3A, 0x41, 0x4D))
    for i in range(7):
        for top in (True, False):
            sl, st, sr, sb = pad_segment(i, top)
            c = ((sl + sr) / 2, (st + sb) / 2)
            p.layer(lambda x, y, c=c: sd_rrect(x, y, c[0], c[1], PAD_SEG + 2, 10, 3.5), GROOVE)
            p.layer(lambda x, y, c=c: sd_rrect(x, y, c[0], c[1], PAD_SEG, 8, 3), LED_OFF)
    # The hub: cable, housing and the logo LED.
    hl, ht, hr, hb = HUB
    hx, hy = HUB_LED
    p.layer(lambda x, y: sd_segment(x, y, hr - 4, hy, PAD_W, hy, 3), (0x15, 0x18, 0x1D))
    p.layer(lambda x, y: sd_rrect(x, y, (hl + hr) / 2, (ht + hb) / 2, hr - hl, hb - ht, 8), EDGE)
    p.layer(lambda x, y: sd_rrect(x, y, (hl + hr) / 2, (ht + hb) / 2, hr - hl - 3, hb - ht - 3, 7),
            vertical_shade(SHELL_LIGHT, SHELL_DARK, ht, hb))
    p.layer(lambda x, y: sd_circle(x, y, hx, hy, 8), GROOVE)
    p.layer(lambda x, y: sd_circle(x, y, hx, hy, 6.5), LED_OFF)
    p.write("mousepad.png")


# --- The headset (its SelectPanel is 380 x 176).

HS_W, HS_H = 380, 176
CUPS = ((96, 116), (284, 116))
CUP_R, RING_R = 52, 36
BAND_CX, BAND_CY, BAND_R = 190, 116, 104


def headset_leds():
    """LED index -> centre: 0 on the band, 1 to 6 round the left cup, 7 to 12 round the right,
    each ring clockwise from the top."""
    leds = {0: (BAND_CX, BAND_CY - BAND_R)}
    for cup, (cx, cy) in enumerate(CUPS):
        for k in range(6):
            a = math.radians(-90 + 60 * k)
            leds[1 + cup * 6 + k] = (cx + RING_R * math.cos(a), cy + RING_R * math.sin(a))
    return leds


def headset_buttons():
    out = []
    for led, (x, y) in sorted(headset_leds().items()):
        out.append((f"light_{led}", None, None, (round(x) - 10, round(y) - 10, round(x) + 10, round(y) + 10), "dot"))
    return out


def headset():
    p = Picture(HS_W, HS_H)
    band = lambda x, y: max(abs(sd_circle(x, y, BAND_CX, BAND_CY, BAND_R)) - 7, y - BAND_CY + 30)
    p.layer(lambda x, y: band(x - 2, y - 3) - 1, (0, 0, 0), 0.45, soft=5.0)
    p.layer(band, EDGE)
    p.layer(lambda x, y: band(x, y) + 1.5, vertical_shade(SHELL_LIGHT, SHELL, 8, 90))
    p.layer(lambda x, y: max(abs(sd_circle(x, y, BAND_CX, BAND_CY, BAND_R)) - 1.0, y - BAND_CY + 34), GROOVE, 0.7)
    for cx, cy in CUPS:
        # Yoke, cup, cushion edge, the LED ring's groove.
        p.layer(lambda x, y, cx=cx, cy=cy: sd_rrect(x, y, cx, cy - 52, 16, 30, 5), EDGE)
        p.layer(lambda x, y, cx=cx, cy=cy: sd_circle(x + 2, y + 3, cx, cy, CUP_R) - 2, (0, 0, 0), 0.45, soft=6.0)
        p.layer(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, CUP_R), EDGE)
        p.layer(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, CUP_R - 2),
                lambda x, y, cx=cx, cy=cy: mix(SHELL_LIGHT, SHELL_DARK, math.hypot(x - cx + 15, y - cy + 15) / 80))
        p.layer(lambda x, y, cx=cx, cy=cy: abs(sd_circle(x, y, cx, cy, RING_R)) - 6, GROOVE)
        p.layer(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, RING_R - 12), SHELL)
        p.layer(lambda x, y, cx=cx, cy=cy: logo_shape(x, y, cx, cy, 14), EDGE)
    for led, (x, y) in headset_leds().items():
        p.layer(lambda px, py, x=x, y=y: sd_circle(px, py, x, y, 6.5), LED_RIM)
        p.layer(lambda px, py, x=x, y=y: sd_circle(px, py, x, y, 5), LED_OFF)
    # The microphone boom from the left cup.
    p.layer(lambda x, y: sd_segment(x, y, 70, 150, 30, 168, 3.0), EDGE)
    p.layer(lambda x, y: sd_circle(x, y, 27, 169, 5), SHELL_LIGHT)
    p.write("headset.png")


# --- The buttons as the layouts write them.

# The mark of a key whose assignment is not its default (drawn by make_status_marks.py).
KEY_SET_MARK = "file='common/key_set_mark.png' corner='0,10,10,0'"

LIGHT_IMAGES = {
    "bar": "file='device/led_bar.png' corner='3,3,3,3'",
    "dot": "file='device/led_dot.png'",
    "logo": "file='device/logo_light.png'",
}


def print_buttons(title, buttons):
    print(f"<!-- {title} -->")
    for name, userdata, tooltip, (l, t, r, b), light in buttons:
        attrs = [f'name="{name}"']
        if name.startswith("key_"):
            attrs.append(f'keysetimage="{KEY_SET_MARK}"')
        if userdata:
            attrs.append(f'userdata="{userdata}"')
        if tooltip:
            attrs.append(f'tooltip="{tooltip}"')
        attrs.append(f'float="true" pos="{l},{t},{r},{b}"')
        if light:
            attrs.append(f'lightimage="{LIGHT_IMAGES[light]}"')
        else:
            attrs.append('hotimage="file=\'device/hot.png\' corner=\'5,5,5,5\'"')
        print(f"<DeviceKeyButton {' '.join(attrs)} />")


def main():
    if "--xml" in sys.argv:
        print_buttons("mouse_top.png, 296 x 167", mouse_top_buttons())
        print_buttons("mouse_bottom.png, 296 x 167", mouse_bottom_buttons())
        print_buttons("mousepad.png, 520 x 176", pad_buttons())
        print_buttons("headset.png, 380 x 176", headset_buttons())
        return
    os.makedirs(FOLDER, exist_ok=True)
    for draw in (key_light, led_dot, led_bar, logo_light, hot, check_boxes, mouse_top, mouse_bottom, mousepad,
                 headset):
        draw()


if __name__ == "__main__":
    main()
