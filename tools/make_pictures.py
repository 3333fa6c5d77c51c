#!/usr/bin/python3
"""Draws the pictures of the first screen and the shared UI pieces into assets/images.

Uses Pillow from the Debian package python3-pil (hence /usr/bin/python3). Shapes are drawn
four times larger and scaled down, which gives smooth edges. The outputs are committed; run
this only to remake or restyle them.
"""
import os
import random

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
IMAGES = os.path.join(ROOT, "images")
BOLD_FONT = os.path.join(ROOT, "fonts", "DejaVuSans-Bold.ttf")
SS = 4  # supersampling factor

# The game's colours: one per side, and the sky of the menus.
BLUE = (47, 128, 237)
BLUE_DARK = (28, 86, 178)
CORAL = (255, 107, 74)
CORAL_DARK = (214, 70, 45)
SKY_TOP = (110, 205, 255)
SKY_BOTTOM = (92, 84, 214)
INK = (36, 40, 78)


def save(img, *parts):
    path = os.path.join(IMAGES, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=True)
    print(f"{os.path.relpath(path, ROOT)}: {img.size[0]}x{img.size[1]}, {os.path.getsize(path)} bytes")


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def vertical_gradient(size, top, bottom):
    w, h = size
    column = Image.new("RGB", (1, h))
    for y in range(h):
        column.putpixel((0, y), lerp(top, bottom, y / (h - 1)))
    return column.resize((w, h))


def rounded_mask(size, radius, inset=0):
    w, h = size
    mask = Image.new("L", (w * SS, h * SS), 0)
    ImageDraw.Draw(mask).rounded_rectangle(
        (inset * SS, inset * SS, (w - inset) * SS - 1, (h - inset) * SS - 1), radius * SS, fill=255)
    return mask.resize((w, h), Image.LANCZOS)


def shape(fill, mask):
    """fill (a colour or an image) cut out by mask, as a layer for alpha_composite."""
    if isinstance(fill, tuple):
        fill = Image.new("RGBA", mask.size, fill)
    layer = fill.convert("RGBA")
    layer.putalpha(mask)
    return layer


def place(img, layer, at=(0, 0)):
    """Composites layer onto img at a position (layers may be smaller than img)."""
    full = Image.new("RGBA", img.size, (0, 0, 0, 0))
    full.paste(layer, at)
    return Image.alpha_composite(img, full)


def background():
    """The splash sky: a soft gradient, light bubbles and a faint grid of dots."""
    w, h = 720, 1280
    img = vertical_gradient((w, h), SKY_TOP, SKY_BOTTOM).convert("RGBA")
    glow = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(glow)
    rng = random.Random(7)
    for _ in range(14):
        r = rng.randint(60, 190)
        x, y = rng.randint(-60, w + 60), rng.randint(-60, h + 60)
        d.ellipse((x - r, y - r, x + r, y + r), fill=(255, 255, 255, rng.randint(14, 30)))
    glow = glow.filter(ImageFilter.GaussianBlur(18))
    img = Image.alpha_composite(img, glow)
    dots = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(dots)
    step = 80
    for gy in range(step // 2, h, step):
        for gx in range(step // 2, w, step):
            d.ellipse((gx - 4, gy - 4, gx + 4, gy + 4), fill=(255, 255, 255, 34))
    img = Image.alpha_composite(img, dots)
    return img.convert("RGB")


def logo():
    """A little board, three dots by four, with lines of both sides and two won boxes, under
    the title."""
    w, h = 600, 560
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    cell = 130 * SS
    cols, rows = 3, 2
    ox = (w * SS - cols * cell) // 2
    oy = 40 * SS
    pt = lambda c, r: (ox + c * cell, oy + r * cell)

    # The board's card, with a soft shadow.
    card = (ox - 50 * SS, oy - 40 * SS, ox + cols * cell + 50 * SS, oy + rows * cell + 40 * SS)
    shadow = Image.new("RGBA", big.size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rounded_rectangle(
        (card[0], card[1] + 14 * SS, card[2], card[3] + 14 * SS), 46 * SS, fill=(20, 16, 70, 90))
    shadow = shadow.filter(ImageFilter.GaussianBlur(10 * SS))
    big = Image.alpha_composite(big, shadow)
    d = ImageDraw.Draw(big)
    d.rounded_rectangle(card, 46 * SS, fill=(255, 255, 255, 255))
    d.rounded_rectangle(card, 46 * SS, outline=(214, 225, 246, 255), width=5 * SS)

    # Won boxes, tinted in their side's colour.
    def fill_box(c, r, colour):
        x0, y0 = pt(c, r)
        d.rounded_rectangle((x0 + 12 * SS, y0 + 12 * SS, x0 + cell - 12 * SS, y0 + cell - 12 * SS),
                            18 * SS, fill=lerp((255, 255, 255), colour, 0.3) + (255,))
    fill_box(0, 0, BLUE)
    fill_box(2, 1, CORAL)

    # Drawn lines: each side's colour, thick and round-ended.
    def line(a, b, colour):
        d.line((pt(*a), pt(*b)), fill=colour + (255,), width=18 * SS)
        for p in (pt(*a), pt(*b)):
            r = 9 * SS
            d.ellipse((p[0] - r, p[1] - r, p[0] + r, p[1] + r), fill=colour + (255,))
    for a, b in [((0, 0), (1, 0)), ((0, 0), (0, 1)), ((0, 1), (1, 1)), ((1, 0), (1, 1)), ((2, 0), (3, 0))]:
        line(a, b, BLUE)
    for a, b in [((2, 1), (3, 1)), ((2, 2), (3, 2)), ((3, 1), (3, 2)), ((2, 1), (2, 2)), ((1, 2), (2, 2))]:
        line(a, b, CORAL)

    # Dots on top of the lines.
    for r in range(rows + 1):
        for c in range(cols + 1):
            x, y = pt(c, r)
            rr = 17 * SS
            d.ellipse((x - rr, y - rr + 3 * SS, x + rr, y + rr + 3 * SS), fill=(20, 24, 60, 70))
            d.ellipse((x - rr, y - rr, x + rr, y + rr), fill=INK + (255,))
            hl = 6 * SS
            d.ellipse((x - hl - 5 * SS, y - hl - 5 * SS, x + hl - 5 * SS, y + hl - 5 * SS), fill=(120, 128, 190, 255))

    # The title, white with a dark outline so it reads on any sky.
    font = ImageFont.truetype(BOLD_FONT, 84 * SS)
    for text, colour, top in (("DOTS", BLUE, 370), ("& BOXES", CORAL, 462)):
        box = d.textbbox((0, 0), text, font=font, stroke_width=10 * SS)
        tx = (w * SS - (box[2] - box[0])) // 2 - box[0]
        ty = top * SS - box[1]
        d.text((tx, ty + 8 * SS), text, font=font, fill=(20, 16, 70, 110), stroke_width=10 * SS,
               stroke_fill=(20, 16, 70, 110))
        d.text((tx, ty), text, font=font, fill=(255, 255, 255, 255), stroke_width=10 * SS,
               stroke_fill=colour + (255,))
    return big.resize((w, h), Image.LANCZOS)


def button(pressed):
    """A glossy pill button; the pressed one sits lower and darker on the same base."""
    w, h = 400, 130
    lip = 12
    face_h = h - lip
    # Pressed, the face sinks by most of the lip's depth and a thin edge stays below it.
    face_top = lip - 4 if pressed else 0
    base_h = h - face_top
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    img = place(img, shape((205, 110, 20, 255), rounded_mask((w, base_h), base_h // 2)), (0, face_top))
    top, bottom = ((255, 176, 58), (247, 134, 34)) if pressed else ((255, 214, 92), (255, 150, 40))
    face = vertical_gradient((w, face_h), top, bottom)
    img = place(img, shape(face, rounded_mask((w, face_h), face_h // 2)), (0, face_top))
    # A soft gloss on the upper half of the face.
    gloss_w, gloss_h = w - 44, face_h // 2 - 8
    gloss = shape((255, 255, 255, 255), rounded_mask((gloss_w, gloss_h), gloss_h // 2))
    gloss.putalpha(gloss.getchannel("A").point(lambda a: a * (70 if not pressed else 40) // 255))
    return place(img, gloss, (22, face_top + 8))


def panel():
    """A white card for dialogs and lists, with a light rim."""
    w, h = 640, 800
    r = 48
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    img = place(img, shape((205, 216, 240, 255), rounded_mask((w, h), r)))
    inner = vertical_gradient((w - 16, h - 16), (255, 255, 255), (240, 244, 252))
    return place(img, shape(inner, rounded_mask((w - 16, h - 16), r - 8)), (8, 8))


def white():
    return Image.new("RGBA", (8, 8), (255, 255, 255, 255))


def main():
    save(background(), "splash", "background.png")
    save(logo(), "splash", "logo.png")
    save(button(False), "ui", "button.png")
    save(button(True), "ui", "button_pressed.png")
    save(panel(), "ui", "panel.png")
    save(white(), "ui", "white.png")


if __name__ == "__main__":
    main()
