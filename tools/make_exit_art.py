#!/usr/bin/python3
"""Draws the exit screen's pictures into assets/images/exit.

The look follows tools/make_pictures.py (the same colours, glossy pill buttons, white cards),
with an evening sky for the goodbye. Uses Pillow from the Debian package python3-pil. Shapes
are drawn four times larger and scaled down for smooth edges. The outputs are committed; run
this only to remake or restyle them.
"""
import os
import random

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
OUT = os.path.join(ROOT, "images", "exit")
BOLD_FONT = os.path.join(ROOT, "fonts", "DejaVuSans-Bold.ttf")
SS = 4

BLUE = (47, 128, 237)
CORAL = (255, 107, 74)
INK = (36, 40, 78)
DUSK_TOP = (72, 88, 206)
DUSK_MIDDLE = (190, 110, 200)
DUSK_BOTTOM = (255, 150, 110)


def save(img, name):
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name)
    img.save(path, optimize=True)
    print(f"{os.path.relpath(path, ROOT)}: {img.size[0]}x{img.size[1]}, {os.path.getsize(path)} bytes")


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def gradient(size, stops):
    """A top-to-bottom gradient through evenly spaced colour stops."""
    w, h = size
    column = Image.new("RGB", (1, h))
    for y in range(h):
        t = y / (h - 1) * (len(stops) - 1)
        i = min(int(t), len(stops) - 2)
        column.putpixel((0, y), lerp(stops[i], stops[i + 1], t - i))
    return column.resize((w, h))


def rounded_mask(size, radius):
    w, h = size
    mask = Image.new("L", (w * SS, h * SS), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, w * SS - 1, h * SS - 1), radius * SS, fill=255)
    return mask.resize((w, h), Image.LANCZOS)


def shape(fill, mask):
    if isinstance(fill, tuple):
        fill = Image.new("RGBA", mask.size, fill)
    layer = fill.convert("RGBA")
    layer.putalpha(mask)
    return layer


def place(img, layer, at=(0, 0)):
    full = Image.new("RGBA", img.size, (0, 0, 0, 0))
    full.paste(layer, at)
    return Image.alpha_composite(img, full)


def background():
    """An evening sky over the game's grid of dots, with a low sun and a few stars."""
    w, h = 720, 1280
    img = gradient((w, h), [DUSK_TOP, DUSK_MIDDLE, DUSK_BOTTOM]).convert("RGBA")
    glow = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(glow)
    d.ellipse((w // 2 - 320, h - 260, w // 2 + 320, h + 380), fill=(255, 214, 120, 120))
    glow = glow.filter(ImageFilter.GaussianBlur(60))
    img = Image.alpha_composite(img, glow)
    stars = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(stars)
    rng = random.Random(11)
    for _ in range(40):
        x, y = rng.randint(0, w), rng.randint(0, h // 3)
        r = rng.choice((1, 1, 2, 2, 3))
        d.ellipse((x - r, y - r, x + r, y + r), fill=(255, 255, 255, rng.randint(90, 200)))
    img = Image.alpha_composite(img, stars)
    dots = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(dots)
    step = 80
    for gy in range(step // 2, h, step):
        for gx in range(step // 2, w, step):
            d.ellipse((gx - 4, gy - 4, gx + 4, gy + 4), fill=(255, 255, 255, 30))
    img = Image.alpha_composite(img, dots)
    return img.convert("RGB")


def card():
    """The white card the promotion sits on, with a soft shadow below it."""
    w, h = 640, 600
    r = 44
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    img = place(img, shape((205, 216, 240, 255), rounded_mask((w, h), r)))
    inner = gradient((w - 16, h - 16), [(255, 255, 255), (240, 244, 252)])
    return place(img, shape(inner, rounded_mask((w - 16, h - 16), r - 8)), (8, 8))


def promotion_default():
    """Shown until a promotion arrives, and whenever none can: our own games, on a board."""
    w, h = 580, 435
    img = gradient((w, h), [(110, 205, 255), (92, 84, 214)]).convert("RGBA")
    img.putalpha(rounded_mask((w, h), 30))
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    cell = 70 * SS
    cols, rows = 4, 2
    ox = (w * SS - cols * cell) // 2
    oy = 60 * SS
    pt = lambda c, r: (ox + c * cell, oy + r * cell)
    for (c, r), colour in (((0, 0), BLUE), ((3, 1), CORAL), ((1, 1), BLUE)):
        x0, y0 = pt(c, r)
        d.rounded_rectangle((x0 + 8 * SS, y0 + 8 * SS, x0 + cell - 8 * SS, y0 + cell - 8 * SS), 12 * SS,
                            fill=lerp((255, 255, 255), colour, 0.45) + (255,))
    lines = [(((0, 0), (1, 0)), BLUE), (((0, 0), (0, 1)), BLUE), (((0, 1), (1, 1)), BLUE), (((1, 0), (1, 1)), BLUE),
             (((1, 1), (1, 2)), BLUE), (((1, 2), (2, 2)), BLUE), (((2, 1), (2, 2)), BLUE),
             (((3, 1), (4, 1)), CORAL), (((3, 2), (4, 2)), CORAL), (((4, 1), (4, 2)), CORAL),
             (((3, 1), (3, 2)), CORAL), (((2, 0), (3, 0)), CORAL)]
    for (a, b), colour in lines:
        d.line((pt(*a), pt(*b)), fill=colour + (255,), width=12 * SS)
    for r in range(rows + 1):
        for c in range(cols + 1):
            x, y = pt(c, r)
            rr = 11 * SS
            d.ellipse((x - rr, y - rr, x + rr, y + rr), fill=(255, 255, 255, 255))
            d.ellipse((x - rr + 4 * SS, y - rr + 4 * SS, x + rr - 4 * SS, y + rr - 4 * SS), fill=INK + (255,))
    font = ImageFont.truetype(BOLD_FONT, 50 * SS)
    small = ImageFont.truetype(BOLD_FONT, 28 * SS)
    for text, f, top in (("More puzzles", font, 262), ("from Tavo Studio", small, 330)):
        box = d.textbbox((0, 0), text, font=f, stroke_width=6 * SS)
        tx = (w * SS - (box[2] - box[0])) // 2 - box[0]
        d.text((tx, top * SS - box[1]), text, font=f, fill=(255, 255, 255, 255), stroke_width=6 * SS,
               stroke_fill=INK + (255,))
    return Image.alpha_composite(img, big.resize((w, h), Image.LANCZOS))


def button(face_top_colour, face_bottom_colour, base_colour, pressed):
    """A glossy pill button in the shared style; the pressed one sits lower and darker."""
    w, h = 300, 116
    lip = 11
    face_h = h - lip
    face_top = lip - 4 if pressed else 0
    base_h = h - face_top
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    img = place(img, shape(base_colour + (255,), rounded_mask((w, base_h), base_h // 2)), (0, face_top))
    top, bottom = face_top_colour, face_bottom_colour
    if pressed:
        top, bottom = lerp(top, base_colour, 0.35), lerp(bottom, base_colour, 0.35)
    img = place(img, shape(gradient((w, face_h), [top, bottom]), rounded_mask((w, face_h), face_h // 2)),
                (0, face_top))
    gloss_w, gloss_h = w - 40, face_h // 2 - 8
    gloss = shape((255, 255, 255, 255), rounded_mask((gloss_w, gloss_h), gloss_h // 2))
    gloss.putalpha(gloss.getchannel("A").point(lambda a: a * (70 if not pressed else 40) // 255))
    return place(img, gloss, (20, face_top + 8))


def main():
    save(background(), "background.png")
    save(card(), "card.png")
    save(promotion_default(), "promotion_default.png")
    for name, top, bottom, base in (("button_quit", (255, 140, 112), CORAL, (214, 70, 45)),
                                    ("button_back", (96, 168, 255), BLUE, (28, 86, 178))):
        save(button(top, bottom, base, False), name + ".png")
        save(button(top, bottom, base, True), name + "_pressed.png")


if __name__ == "__main__":
    main()
