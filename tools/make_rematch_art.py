#!/usr/bin/env python3
"""Draws the rematch control of the online result screen.

Run from the repository root:  /usr/bin/python3 tools/make_rematch_art.py
Needs Python 3 with PIL (Debian: python3-pil). Writes assets/images/gameover/button_rematch.png
(this player's blue, with two turning arrows: again) and button_rematch_asked.png (the same,
muted, once this player has asked), with the shapes, palette and saving of make_match_art.py.
"""

from make_match_art import GAMEOVER, P1, Painter, box, canvas, finish, rrect, s, save, shade

W, H = 320, 100


def again_arrows(d, cx, cy, r, colour):
    """Two arcs chasing each other round a circle, each with its arrow head."""
    d.arc(box(cx - r, cy - r, cx + r, cy + r), 200, 340, fill=colour, width=s(6))
    d.arc(box(cx - r, cy - r, cx + r, cy + r), 20, 160, fill=colour, width=s(6))
    head = 9
    # The heads point along the way round, at the ends of the arcs (340 and 160 degrees).
    d.polygon([(s(cx + r * 0.94 - head), s(cy - r * 0.34 - head)), (s(cx + r * 0.94 + head), s(cy - r * 0.34 - 2)),
               (s(cx + r * 0.94 - 2), s(cy - r * 0.34 + head))], fill=colour)
    d.polygon([(s(cx - r * 0.94 + head), s(cy + r * 0.34 + head)), (s(cx - r * 0.94 - head), s(cy + r * 0.34 + 2)),
               (s(cx - r * 0.94 + 2), s(cy + r * 0.34 - head))], fill=colour)


def rematch_button(colour):
    img = canvas(W, H)
    d = Painter(img)
    rrect(d, (4, 10, W - 4, H - 2), 30, fill=shade(colour, 0.72) + (255,))
    rrect(d, (4, 4, W - 4, H - 10), 30, fill=colour + (255,))
    rrect(d, (18, 12, W - 18, 28), 8, fill=(255, 255, 255, 70))
    again_arrows(d, 36, 47, 15, (255, 255, 255, 235))
    return finish(img, W, H)


def main():
    save(rematch_button(P1), GAMEOVER, "button_rematch")
    save(rematch_button((128, 150, 186)), GAMEOVER, "button_rematch_asked")


if __name__ == "__main__":
    main()
