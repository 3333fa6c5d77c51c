#!/usr/bin/python3
"""Draws the pictures of the matchmaking screens into assets/images/matchmaking: the search
strip of the waiting room (player pictures in a column that repeats without a seam) and the
opponent picture the strip stops on.

Uses Pillow from the Debian package python3-pil (hence /usr/bin/python3) and the shapes of
make_menu_art.py, so the screens look like the menus.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_menu_art import SS, canvas, finish, person  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
OUT = os.path.join(ROOT, "images", "matchmaking")

TILE = 180
STRIP_COLOURS = [
    ((255, 214, 200, 255), (214, 70, 45, 255)),
    ((200, 236, 214, 255), (28, 146, 86, 255)),
    ((255, 236, 190, 255), (222, 150, 30, 255)),
    ((220, 208, 255, 255), (96, 62, 200, 255)),
]


def save(img, name):
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name + ".png")
    img.save(path, optimize=True)
    print(f"images/matchmaking/{name}.png: {img.size[0]}x{img.size[1]}, {os.path.getsize(path)} bytes")


def face(d, x0, y0, size, light, dark):
    s = size * SS
    d.ellipse((x0, y0, x0 + s - 1, y0 + s - 1), fill=(255, 255, 255, 255))
    d.ellipse((x0 + 6 * SS, y0 + 6 * SS, x0 + s - 6 * SS, y0 + s - 6 * SS), fill=light)
    person(d, x0 + s / 2, y0 + s * 0.52, s * 0.33, dark)


def strip():
    img, d = canvas(TILE, TILE * len(STRIP_COLOURS))
    for i, (light, dark) in enumerate(STRIP_COLOURS):
        face(d, 0, i * TILE * SS, TILE, light, dark)
    return finish(img, TILE, TILE * len(STRIP_COLOURS))


def opponent():
    img, d = canvas(TILE, TILE)
    face(d, 0, 0, TILE, (196, 226, 255, 255), (47, 128, 237, 255))
    return finish(img, TILE, TILE)


def main():
    save(strip(), "search_strip")
    save(opponent(), "opponent")


if __name__ == "__main__":
    main()
