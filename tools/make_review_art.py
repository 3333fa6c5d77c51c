#!/usr/bin/python3
"""Draws the pictures of two players on one phone, the review and the recent matches into
assets/images/review: the mode card's icon, the neutral result banner, the round Review and
Recent buttons, and the marks the review lays on the board.

Uses Pillow from the Debian package python3-pil (hence /usr/bin/python3) and the shapes of
make_menu_art.py and make_match_art.py, so the new screens look like the others.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_match_art as match  # noqa: E402
from make_menu_art import (BLUE, BLUE_DARK, CORAL, CORAL_DARK, GOLD, GOLD_DARK, PURPLE,  # noqa: E402
                           PURPLE_DARK, SS, TEAL, TEAL_DARK, WHITE, canvas, finish, icon, person, pill_button)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
OUT = os.path.join(ROOT, "images", "review")


def save(img, name):
    match.save(img, OUT, name)
    path = os.path.join(OUT, name + ".png")
    print(f"images/review/{name}.png: {img.size[0]}x{img.size[1]}, {os.path.getsize(path)} bytes")


def glyph_two_players(d, cx, cy, r):
    # Two people with a phone between them.
    person(d, cx - r * 0.62, cy + r * 0.15, r * 0.72, (232, 222, 255, 255))
    person(d, cx + r * 0.62, cy + r * 0.15, r * 0.72, WHITE)
    d.rounded_rectangle((cx - r * 0.22, cy - r * 0.05, cx + r * 0.22, cy + r * 0.75), r * 0.08,
                        fill=(60, 44, 140, 255))
    d.rounded_rectangle((cx - r * 0.15, cy + r * 0.04, cx + r * 0.15, cy + r * 0.6), r * 0.04, fill=WHITE)


def glyph_magnifier(d, cx, cy, r):
    w = SS * 7
    d.ellipse((cx - r * 0.75, cy - r * 0.75, cx + r * 0.35, cy + r * 0.35), outline=WHITE, width=w)
    d.line((cx + r * 0.22, cy + r * 0.22, cx + r * 0.8, cy + r * 0.8), fill=WHITE, width=w + SS * 3)


def glyph_clock(d, cx, cy, r):
    w = SS * 6
    d.ellipse((cx - r * 0.85, cy - r * 0.85, cx + r * 0.85, cy + r * 0.85), outline=WHITE, width=w)
    d.line((cx, cy, cx, cy - r * 0.55), fill=WHITE, width=w)
    d.line((cx, cy, cx + r * 0.42, cy + r * 0.2), fill=WHITE, width=w)
    d.ellipse((cx - r * 0.12, cy - r * 0.12, cx + r * 0.12, cy + r * 0.12), fill=WHITE)


def glyph_arrow(left):
    def draw(d, cx, cy, r):
        k = -1 if left else 1
        pts = [(cx + k * r * 0.6, cy), (cx - k * r * 0.35, cy - r * 0.7), (cx - k * r * 0.35, cy + r * 0.7)]
        d.polygon(pts, fill=WHITE)
    return draw


def mark(colour, dark, size=56):
    """A round mark laid on a line of the board: a ring with a lighter middle."""
    img, d = canvas(size, size)
    s = size * SS
    d.ellipse((0, 0, s - 1, s - 1), fill=dark + (255,))
    d.ellipse((5 * SS, 5 * SS, s - 5 * SS, s - 5 * SS), fill=colour + (255,))
    d.ellipse((16 * SS, 16 * SS, s - 16 * SS, s - 16 * SS), fill=(255, 255, 255, 235))
    return finish(img, size, size)


def line_glow(horizontal, colour):
    """A soft band laid over a line of the board: the line just played or the best one."""
    w, h = (128, 36) if horizontal else (36, 128)
    img, d = canvas(w, h)
    d.rounded_rectangle((0, 0, w * SS - 1, h * SS - 1), min(w, h) * SS // 2, fill=colour + (150,))
    d.rounded_rectangle((6 * SS, 6 * SS, w * SS - 6 * SS, h * SS - 6 * SS), min(w, h) * SS // 2 - 6 * SS,
                        fill=colour + (235,))
    return finish(img, w, h)


def panel(w=660, h=250):
    img, d = canvas(w, h)
    d.rounded_rectangle((0, 8 * SS, w * SS - 1, h * SS - 1), 36 * SS, fill=(200, 210, 240, 255))
    d.rounded_rectangle((0, 0, w * SS - 1, (h - 8) * SS), 36 * SS, fill=(255, 255, 255, 255))
    return finish(img, w, h)


def main():
    save(icon(PURPLE, PURPLE_DARK, glyph_two_players), "mode_two")
    save(icon(PURPLE, PURPLE_DARK, glyph_magnifier), "icon_review")
    save(icon(TEAL, TEAL_DARK, glyph_clock), "icon_recent")
    save(icon(BLUE, BLUE_DARK, glyph_arrow(True), 100), "step_back")
    save(icon(BLUE, BLUE_DARK, glyph_arrow(False), 100), "step_forward")
    save(pill_button(PURPLE, PURPLE_DARK, 300, 100), "button_purple")
    save(match.banner("", (104, 92, 214), (70, 58, 168)), "banner_two")
    save(mark((235, 87, 87), (170, 50, 50)), "mark_lost")
    save(mark((255, 196, 61), (222, 150, 30)), "mark_control")
    save(line_glow(True, (255, 212, 0)), "last_h")
    save(line_glow(False, (255, 212, 0)), "last_v")
    save(line_glow(True, (46, 196, 120)), "best_h")
    save(line_glow(False, (46, 196, 120)), "best_v")
    save(panel(), "panel")
    save(panel(640, 96), "row")


if __name__ == "__main__":
    main()
