#!/usr/bin/env python3
"""Draws the quick chat of the online match: its button, its window and the picture messages.

Run from the repository root:  /usr/bin/python3 tools/make_chat_art.py
Needs Python 3 with PIL (Debian: python3-pil). Writes assets/images/chat/*.png with the
shapes, palette and saving of make_match_art.py. Each message is drawn twice, once in a
bubble of this player's blue (mine_N) and once in the opponent's coral (opp_N); N counts
from 1 in the order the chat window shows them.
"""

import math
import os

from make_match_art import (CREAM, GOLD, GOLD_DARK, INK, P1, P1_DARK, P1_LIGHT, P2, P2_DARK, P2_LIGHT, ROOT,
                            Painter, box, canvas, drop_shadow, finish, rrect, s, save, star, text_centre)

CHAT = os.path.join(ROOT, "assets", "images", "chat")
FACE = (255, 206, 84)
FACE_DARK = (222, 150, 30)
HEART = (236, 72, 96)
N = 96  # a message picture is N x N


def bubble(colour, light, dark):
    """A round speech bubble with its tail at the bottom left."""
    img = canvas(N, N)
    d = Painter(img)
    d.polygon([(s(18), s(70)), (s(10), s(92)), (s(38), s(78))], fill=dark + (255,))
    d.ellipse(box(4, 2, N - 4, N - 10), fill=dark + (255,))
    d.ellipse(box(7, 5, N - 7, N - 13), fill=light + (255,))
    return img, d


def face(d, mouth):
    cx, cy, r = N / 2, 44, 27
    d.ellipse(box(cx - r, cy - r, cx + r, cy + r), fill=FACE + (255,), outline=FACE_DARK + (255,), width=2)
    if mouth == "laugh":
        for ex in (-10, 10):
            d.arc(box(cx + ex - 6, cy - 12, cx + ex + 6, cy), 200, 340, fill=INK + (255,), width=3)
        d.chord(box(cx - 15, cy, cx + 15, cy + 18), 0, 180, fill=INK + (255,))
        d.chord(box(cx - 10, cy + 8, cx + 10, cy + 18), 0, 180, fill=HEART + (255,))
        return
    if mouth == "wow":
        for ex in (-10, 10):
            d.ellipse(box(cx + ex - 4, cy - 12, cx + ex + 4, cy - 2), fill=INK + (255,))
        d.ellipse(box(cx - 7, cy + 5, cx + 7, cy + 19), fill=INK + (255,))
        return
    if mouth == "wink":
        d.ellipse(box(cx - 14, cy - 11, cx - 6, cy - 3), fill=INK + (255,))
        d.line([(s(cx + 5), s(cy - 7)), (s(cx + 15), s(cy - 7))], fill=INK + (255,), width=s(3))
    else:
        for ex in (-10, 10):
            d.ellipse(box(cx + ex - 4, cy - 11, cx + ex + 4, cy - 3), fill=INK + (255,))
    d.arc(box(cx - 15, cy - 6, cx + 15, cy + 16), 20, 160, fill=INK + (255,), width=s(3))


def heart(d, cx, cy, r, fill):
    d.ellipse(box(cx - r, cy - r * 0.9, cx, cy + r * 0.1), fill=fill)
    d.ellipse(box(cx, cy - r * 0.9, cx + r, cy + r * 0.1), fill=fill)
    d.polygon([(s(cx - r * 0.97), s(cy - 0.25 * r)), (s(cx + r * 0.97), s(cy - 0.25 * r)), (s(cx), s(cy + r))], fill=fill)


def thumbs_up(d):
    cx, cy = N / 2, 46
    rrect(d, (cx - 22, cy - 4, cx - 10, cy + 22), 3, fill=P1_DARK + (255,))
    rrect(d, (cx - 10, cy - 6, cx + 20, cy + 22), 7, fill=FACE + (255,), outline=FACE_DARK + (255,), width=2)
    rrect(d, (cx - 6, cy - 28, cx + 6, cy - 2), 6, fill=FACE + (255,), outline=FACE_DARK + (255,), width=2)
    for y in (2, 9, 16):
        d.line([(s(cx + 4), s(cy + y)), (s(cx + 18), s(cy + y))], fill=FACE_DARK + (255,), width=s(2))


def wave(d):
    """An open hand: hello."""
    cx, cy = N / 2, 50
    d.ellipse(box(cx - 16, cy - 12, cx + 16, cy + 20), fill=FACE + (255,), outline=FACE_DARK + (255,), width=2)
    for i, a in enumerate((-50, -22, 0, 22)):
        x = cx + 6 * math.sin(math.radians(a)) + (i - 1.5) * 8
        rrect(d, (x - 4, cy - 34 + abs(a) / 4, x + 4, cy - 6), 4, fill=FACE + (255,), outline=FACE_DARK + (255,),
              width=2)
    rrect(d, (cx + 12, cy - 4, cx + 28, cy + 4), 4, fill=FACE + (255,), outline=FACE_DARK + (255,), width=2)
    for r in (30, 38):
        d.arc(box(cx - r - 6, cy - r - 10, cx + r - 6, cy + r - 10), 200, 240, fill=INK + (255,), width=s(2))


def text_message(d, text, colour):
    text_centre(d, (N / 2, 44), text, 26, colour + (255,), stroke=2, stroke_fill=(255, 255, 255, 255))


# The messages, in the order of the chat window (picture 1 first).
def draw_message(d, n):
    if n == 1:
        face(d, "smile")
    elif n == 2:
        thumbs_up(d)
    elif n == 3:
        face(d, "laugh")
    elif n == 4:
        heart(d, N / 2, 42, 26, HEART + (255,))
    elif n == 5:
        face(d, "wow")
    elif n == 6:
        star(d, N / 2, 44, 28, 12, GOLD + (255,), outline=GOLD_DARK + (255,), width=2)
    elif n == 7:
        wave(d)
    elif n == 8:
        text_message(d, "GG", INK)
    elif n == 9:
        face(d, "wink")
    elif n == 10:
        text_message(d, "Hi!", P1_DARK)


MESSAGES = 10


def message(n, colour, light, dark):
    img, d = bubble(colour, light, dark)
    draw_message(d, n)
    return finish(img, N, N)


def chat_button():
    n = 88
    img = canvas(n, n)
    d = Painter(img)
    d.ellipse(box(4, 6, n - 4, n - 2), fill=(30, 90, 110, 255))
    d.ellipse(box(4, 2, n - 4, n - 6), fill=(255, 255, 255, 255))
    d.ellipse(box(22, 20, n - 22, n - 32), fill=P1 + (255,))
    d.polygon([(s(30), s(48)), (s(26), s(62)), (s(42), s(52))], fill=P1 + (255,))
    for x in (34, 44, 54):
        d.ellipse(box(x - 3, 35, x + 3, 41), fill=(255, 255, 255, 255))
    return finish(img, n, n)


def window():
    w, h = 560, 420
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (10, 10, w - 10, h - 14), 40, fill=CREAM + (255,))
    rrect(d, (10, 10, w - 10, h - 14), 40, outline=P1_DARK + (255,), width=4)
    img = drop_shadow(img, offset=(0, 10), blur=16, opacity=120)
    return finish(img, w, h)


def close_button():
    n = 64
    img = canvas(n, n)
    d = Painter(img)
    d.ellipse(box(2, 2, n - 2, n - 2), fill=P2 + (255,))
    for a, b in (((20, 20), (44, 44)), ((44, 20), (20, 44))):
        d.line([(s(a[0]), s(a[1])), (s(b[0]), s(b[1]))], fill=(255, 255, 255, 255), width=s(6))
    return finish(img, n, n)


def main():
    for n in range(1, MESSAGES + 1):
        save(message(n, P1, P1_LIGHT, P1_DARK), CHAT, "mine_%d" % n)
        save(message(n, P2, P2_LIGHT, P2_DARK), CHAT, "opp_%d" % n)
    save(chat_button(), CHAT, "button")
    save(window(), CHAT, "window")
    save(close_button(), CHAT, "close")


if __name__ == "__main__":
    main()
