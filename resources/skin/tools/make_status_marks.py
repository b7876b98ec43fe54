#!/usr/bin/env python3
"""Draws the skin's status pictures: the battery and phone pictures of the device tabs' power
display (power/*.png) and the mark of a reassigned key (common/key_set_mark.png).

- power/powered.png, power/powering.png, power/power.png: the charge state a mouse reports
  (0 on battery, 1 charging, 2 full), a battery 16 x 16.
- power/Phone_type_iphone.png, _samsung, _other, _no_device: the phone a mouse pad reports on
  its charging pad, a phone 16 x 24.
- common/key_set_mark.png: a corner mark in the top right of a 24 x 24 picture, transparent
  elsewhere. The key buttons draw it over the whole key as a nine-grid whose top-right corner
  (10 x 10) keeps its size: corner='0,10,10,0'.
- common/choice_disabled.png: the veil of a disabled choice ("choice_style"), 4 x 4 of the
  choices' own background colour at three quarters cover, stretched over the whole control. Over
  an unchosen choice it changes nothing; over the chosen one it mutes the accent colour, so that
  the disabled text stays readable and the choice still shows.

Flat line art on a transparent background in the device icons' colours; the drawing helpers are
those of make_device_icons.py. Only the Python standard library is used. Run from anywhere:
    python3 resources/skin/tools/make_status_marks.py
"""
import os

from make_device_icons import NORMAL, SYNC_MARK, arc, circle, compose, coverage, dot, fill_rrect, line, rrect, write_png

DIM = (0x7F, 0x88, 0x96)
BOLT = (0xFF, 0xC2, 0x33)
MARK = (0xFF, 0xA5, 0x1F)


def triangle(p0, p1, p2):
    """Covered inside the triangle (any winding)."""

    def side(ax, ay, bx, by, x, y):
        return (bx - ax) * (y - ay) - (by - ay) * (x - ax)

    def covered(x, y):
        d = [side(*p0, *p1, x, y), side(*p1, *p2, x, y), side(*p2, *p0, x, y)]
        return min(d) >= 0 or max(d) <= 0

    return covered


# Batteries, 16 x 16: body and terminal, then what the state adds.

def battery():
    return [rrect(7.5, 8, 12, 8, 1.5), fill_rrect(14.6, 8, 1.8, 4, 0.6)]


BATTERIES = {
    "powered": [(battery(), NORMAL), ([fill_rrect(5.5, 8, 6, 4.4, 0.6)], SYNC_MARK)],
    "powering": [(battery(), NORMAL), ([line(9, 4.6, 6.4, 8.3, 1.5), line(6.4, 8.3, 8.8, 8.3, 1.5),
                                        line(8.8, 8.3, 6.2, 11.6, 1.5)], BOLT)],
    "power": [(battery(), NORMAL), ([fill_rrect(7.5, 8, 9.4, 4.4, 0.6)], SYNC_MARK)],
}


# Phones, 16 x 24: the body, then what tells them apart.

def phone():
    return [rrect(8, 12, 10, 20, 2)]


PHONES = {
    "iphone": [(phone() + [line(6.5, 4, 9.5, 4, 1.4), circle(8, 19, 1.3, 1.1)], NORMAL)],
    "samsung": [(phone() + [line(6.5, 4, 9.5, 4, 1.4), line(6, 19.5, 10, 19.5, 1.4)], NORMAL)],
    "other": [(phone() + [arc(8, 10, 2.2, 180, 225, 1.3), line(9.6, 11.6, 8, 13.2, 1.3), dot(8, 16.2, 0.9)],
               NORMAL)],
    "no_device": [(phone() + [line(2.5, 21.5, 13.5, 2.5, 1.3)], DIM)],
}

KEY_SET_MARK = [([triangle((14, 0), (24, 0), (24, 10))], MARK)]

CHOICE_BACKGROUND = (0x2C, 0x32, 0x3D)
CHOICE_VEIL_COVER = 0.75


def draw(path, size, layers):
    width, height = size
    write_png(path, compose([(coverage(shapes, width, height), colour) for shapes, colour in layers]))


def main():
    skin = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    power = os.path.join(skin, "power")
    os.makedirs(power, exist_ok=True)
    for name, layers in BATTERIES.items():
        draw(os.path.join(power, f"{name}.png"), (16, 16), layers)
    for name, layers in PHONES.items():
        draw(os.path.join(power, f"Phone_type_{name}.png"), (16, 24), layers)
    draw(os.path.join(skin, "common", "key_set_mark.png"), (24, 24), KEY_SET_MARK)
    veil = [[CHOICE_VEIL_COVER] * 4 for _ in range(4)]
    write_png(os.path.join(skin, "common", "choice_disabled.png"), compose([(veil, CHOICE_BACKGROUND)]))


if __name__ == "__main__":
    main()
