#!/usr/bin/env python3
"""Draws the home-screen icons of the web app (a 2x2 dots-and-boxes board, one box taken by
each side) as PNG files: python3 make-icons.py OUT_DIR. The icons in site/ were made with it."""
import struct
import sys
import zlib


def png(path, size, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y, size)) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


BACK, WHITE, DOT = (18, 24, 48, 255), (255, 255, 255, 255), (30, 36, 72, 255)
BLUE, RED = (46, 132, 230, 255), (255, 110, 84, 255)
BLUE_BOX, RED_BOX = (198, 222, 250, 255), (255, 214, 204, 255)


def pixel(x, y, size):
    u, v = x / size, y / size
    # A white card with rounded corners on the dark backdrop (maskable: content in the middle 80 %).
    lo, hi, r = 0.18, 0.82, 0.06
    cx, cy = min(max(u, lo + r), hi - r), min(max(v, lo + r), hi - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
        return BACK
    pts = [0.3, 0.5, 0.7]
    t, d = 0.022, 0.04
    for px in pts:
        for py in pts:
            if (u - px) ** 2 + (v - py) ** 2 < d * d:
                return DOT
    def hline(y0, x0, x1):
        return abs(v - y0) < t and x0 <= u <= x1
    def vline(x0, y0, y1):
        return abs(u - x0) < t and y0 <= v <= y1
    if hline(0.3, 0.3, 0.5) or hline(0.5, 0.3, 0.5) or vline(0.3, 0.3, 0.5) or vline(0.5, 0.3, 0.5):
        return BLUE
    if hline(0.5, 0.5, 0.7) or hline(0.7, 0.5, 0.7) or vline(0.5, 0.5, 0.7) or vline(0.7, 0.5, 0.7):
        return RED
    if 0.3 < u < 0.5 and 0.3 < v < 0.5:
        return BLUE_BOX
    if 0.5 < u < 0.7 and 0.5 < v < 0.7:
        return RED_BOX
    return WHITE


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for size in (192, 512):
        png(f"{out}/icon-{size}.png", size, pixel)
