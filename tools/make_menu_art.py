#!/usr/bin/python3
"""Draws the pictures of the login screen, the main menu, the mode selection and the privacy
page into assets/images/menu.

Uses Pillow from the Debian package python3-pil (hence /usr/bin/python3). Shapes are drawn
four times larger and scaled down for smooth edges. The outputs are committed; run this only
to remake or restyle them.
"""
import math
import os

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
OUT = os.path.join(ROOT, "images", "menu")
BOLD_FONT = os.path.join(ROOT, "fonts", "DejaVuSans-Bold.ttf")
SS = 4

WHITE = (255, 255, 255, 255)
INK = (36, 40, 78, 255)
BLUE = (47, 128, 237)
BLUE_DARK = (28, 86, 178)
CORAL = (255, 107, 74)
CORAL_DARK = (214, 70, 45)
GREEN = (46, 196, 120)
GREEN_DARK = (28, 146, 86)
PURPLE = (132, 94, 247)
PURPLE_DARK = (96, 62, 200)
TEAL = (32, 178, 196)
TEAL_DARK = (18, 130, 150)
GOLD = (255, 196, 61)
GOLD_DARK = (222, 150, 30)
GREY = (136, 146, 176)
GREY_DARK = (96, 104, 136)


def save(img, name):
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name + ".png")
    img.save(path, optimize=True)
    print(f"images/menu/{name}.png: {img.size[0]}x{img.size[1]}, {os.path.getsize(path)} bytes")


def canvas(w, h):
    img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def overlay(img, draw_fn):
    """Draws with transparency on top of img (plain drawing would punch see-through holes)."""
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    draw_fn(ImageDraw.Draw(layer))
    img.alpha_composite(layer)


def finish(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def pill_button(colour, dark, w=400, h=130):
    """A rounded button with a darker lip below and a soft shine on top."""
    img, d = canvas(w, h)
    r = (h - 14) * SS // 2
    d.rounded_rectangle((0, 10 * SS, w * SS - 1, h * SS - 1), r, fill=dark + (255,))
    d.rounded_rectangle((0, 0, w * SS - 1, (h - 12) * SS), r, fill=colour + (255,))
    shine = tuple(min(255, c + 45) for c in colour) + (150,)
    overlay(img, lambda o: o.rounded_rectangle((18 * SS, 10 * SS, w * SS - 18 * SS, (h // 2 - 6) * SS), r // 2,
                                               fill=shine))
    return finish(img, w, h)


def disc(colour, dark, size=112):
    img, d = canvas(size, size)
    s = size * SS
    d.ellipse((0, 6 * SS, s - 1, s - 1), fill=dark + (255,))
    d.ellipse((0, 0, s - 1, s - 7 * SS), fill=colour + (255,))
    return img, d, s


def icon(colour, dark, draw_glyph, size=112):
    img, d, s = disc(colour, dark, size)
    draw_glyph(d, s / 2, (s - 7 * SS) / 2, s * 0.3)
    return finish(img, size, size)


def speaker(d, cx, cy, r):
    w = SS * 3
    d.polygon([(cx - r, cy - r * 0.35), (cx - r * 0.5, cy - r * 0.35), (cx, cy - r * 0.85),
               (cx, cy + r * 0.85), (cx - r * 0.5, cy + r * 0.35), (cx - r, cy + r * 0.35)], fill=WHITE)
    return w


def glyph_sound_on(d, cx, cy, r):
    w = speaker(d, cx - r * 0.25, cy, r)
    for k in (0.55, 0.95):
        box = (cx - r * k, cy - r * k, cx + r * k + r * 0.2, cy + r * k)
        d.arc(box, -50, 50, fill=WHITE, width=w * 2)


def glyph_sound_off(d, cx, cy, r):
    w = speaker(d, cx - r * 0.3, cy, r)
    x0 = cx + r * 0.25
    d.line((x0, cy - r * 0.45, x0 + r * 0.8, cy + r * 0.45), fill=WHITE, width=w * 2)
    d.line((x0, cy + r * 0.45, x0 + r * 0.8, cy - r * 0.45), fill=WHITE, width=w * 2)


def glyph_text(text, scale=1.7):
    def draw(d, cx, cy, r):
        font = ImageFont.truetype(BOLD_FONT, int(r * scale))
        d.text((cx, cy), text, font=font, fill=WHITE, anchor="mm")
    return draw


def glyph_star(d, cx, cy, r):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r * 1.05 if i % 2 == 0 else r * 0.45
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    d.polygon(pts, fill=WHITE)


def glyph_grid(d, cx, cy, r):
    q = r * 0.42
    g = r * 0.12
    for dx in (-1, 1):
        for dy in (-1, 1):
            x = cx + dx * (q + g) - q
            y = cy + dy * (q + g) - q
            d.rounded_rectangle((x, y, x + 2 * q, y + 2 * q), q * 0.4, fill=WHITE)


def glyph_shield(d, cx, cy, r):
    d.polygon([(cx, cy - r), (cx + r * 0.85, cy - r * 0.6), (cx + r * 0.75, cy + r * 0.3), (cx, cy + r),
               (cx - r * 0.75, cy + r * 0.3), (cx - r * 0.85, cy - r * 0.6)], fill=WHITE)
    w = SS * 5
    d.line((cx - r * 0.35, cy, cx - r * 0.05, cy + r * 0.3, cx + r * 0.4, cy - r * 0.3), fill=(96, 104, 136, 255),
           width=w, joint="curve")


def glyph_trophy(d, cx, cy, r):
    d.pieslice((cx - r * 0.7, cy - r * 1.3, cx + r * 0.7, cy + r * 0.2), 0, 180, fill=WHITE)
    d.rectangle((cx - r * 0.7, cy - r * 0.9, cx + r * 0.7, cy - r * 0.55), fill=WHITE)
    w = SS * 4
    d.arc((cx - r * 1.05, cy - r * 0.85, cx - r * 0.35, cy - r * 0.05), 90, 270, fill=WHITE, width=w)
    d.arc((cx + r * 0.35, cy - r * 0.85, cx + r * 1.05, cy - r * 0.05), -90, 90, fill=WHITE, width=w)
    d.rectangle((cx - r * 0.12, cy + r * 0.1, cx + r * 0.12, cy + r * 0.6), fill=WHITE)
    d.rounded_rectangle((cx - r * 0.55, cy + r * 0.6, cx + r * 0.55, cy + r * 0.9), r * 0.1, fill=WHITE)


def glyph_power(d, cx, cy, r):
    w = SS * 6
    d.arc((cx - r * 0.85, cy - r * 0.75, cx + r * 0.85, cy + r * 0.95), -60, 240, fill=WHITE, width=w)
    d.line((cx, cy - r * 1.0, cx, cy + r * 0.05), fill=WHITE, width=w)


def glyph_share(d, cx, cy, r):
    pts = [(cx + r * 0.6, cy - r * 0.65), (cx - r * 0.6, cy), (cx + r * 0.6, cy + r * 0.65)]
    d.line(pts, fill=WHITE, width=SS * 5)
    for x, y in pts:
        d.ellipse((x - r * 0.32, y - r * 0.32, x + r * 0.32, y + r * 0.32), fill=WHITE)


def person(d, cx, cy, r, colour):
    d.ellipse((cx - r * 0.42, cy - r * 0.95, cx + r * 0.42, cy - r * 0.1), fill=colour)
    d.pieslice((cx - r * 0.85, cy - r * 0.05, cx + r * 0.85, cy + r * 1.6), 180, 360, fill=colour)


def glyph_person(d, cx, cy, r):
    person(d, cx, cy + r * 0.1, r, WHITE)


def glyph_people(d, cx, cy, r):
    person(d, cx - r * 0.45, cy + r * 0.15, r * 0.8, (214, 244, 226, 255))
    person(d, cx + r * 0.45, cy + r * 0.15, r * 0.8, WHITE)


def glyph_globe(d, cx, cy, r):
    w = SS * 4
    d.ellipse((cx - r, cy - r, cx + r, cy + r), outline=WHITE, width=w)
    d.ellipse((cx - r * 0.45, cy - r, cx + r * 0.45, cy + r), outline=WHITE, width=w)
    d.line((cx - r, cy, cx + r, cy), fill=WHITE, width=w)
    d.line((cx, cy - r, cx, cy + r), fill=WHITE, width=w)


def glyph_robot(d, cx, cy, r):
    d.rounded_rectangle((cx - r * 0.8, cy - r * 0.55, cx + r * 0.8, cy + r * 0.75), r * 0.25, fill=WHITE)
    d.line((cx, cy - r * 0.55, cx, cy - r * 0.95), fill=WHITE, width=SS * 4)
    d.ellipse((cx - r * 0.15, cy - r * 1.1, cx + r * 0.15, cy - r * 0.8), fill=WHITE)
    eye = (96, 104, 136, 255)
    for dx in (-0.35, 0.35):
        d.ellipse((cx + r * dx - r * 0.15, cy - r * 0.2, cx + r * dx + r * 0.15, cy + r * 0.1), fill=eye)
    d.rounded_rectangle((cx - r * 0.4, cy + r * 0.3, cx + r * 0.4, cy + r * 0.45), r * 0.07, fill=eye)


def glyph_plus(d, cx, cy, r):
    w = SS * 7
    d.line((cx - r * 0.7, cy, cx + r * 0.7, cy), fill=WHITE, width=w)
    d.line((cx, cy - r * 0.7, cx, cy + r * 0.7), fill=WHITE, width=w)


def glyph_key(d, cx, cy, r):
    w = SS * 6
    d.ellipse((cx - r * 0.95, cy - r * 0.45, cx - r * 0.05, cy + r * 0.45), outline=WHITE, width=w)
    d.line((cx - r * 0.1, cy, cx + r * 0.95, cy), fill=WHITE, width=w)
    d.line((cx + r * 0.6, cy, cx + r * 0.6, cy + r * 0.4), fill=WHITE, width=w)
    d.line((cx + r * 0.85, cy, cx + r * 0.85, cy + r * 0.3), fill=WHITE, width=w)


def glyph_back(d, cx, cy, r):
    w = SS * 7
    d.line((cx + r * 0.25, cy - r * 0.7, cx - r * 0.45, cy, cx + r * 0.25, cy + r * 0.7), fill=WHITE, width=w,
           joint="curve")


def avatar(size=180):
    img, d = canvas(size, size)
    s = size * SS
    d.ellipse((0, 0, s - 1, s - 1), fill=(255, 255, 255, 255))
    d.ellipse((6 * SS, 6 * SS, s - 6 * SS, s - 6 * SS), fill=(196, 214, 255, 255))
    person(d, s / 2, s * 0.52, s * 0.33, (90, 110, 190, 255))
    return finish(img, size, size)


def ring(size=200):
    img, d = canvas(size, size)
    s = size * SS
    d.ellipse((0, 0, s - 1, s - 1), outline=(255, 255, 255, 255), width=8 * SS)
    return finish(img, size, size)


def spinner(frames=12, size=96):
    """A sprite sheet of a turning ring of dots, for 'logging in...'."""
    sheet = Image.new("RGBA", (size * frames, size), (0, 0, 0, 0))
    for f in range(frames):
        img, d = canvas(size, size)
        s = size * SS
        for i in range(8):
            a = 2 * math.pi * i / 8 + 2 * math.pi * f / frames
            x = s / 2 + s * 0.34 * math.cos(a)
            y = s / 2 + s * 0.34 * math.sin(a)
            rr = s * (0.04 + 0.05 * i / 7)
            alpha = int(90 + 165 * i / 7)
            d.ellipse((x - rr, y - rr, x + rr, y + rr), fill=(255, 255, 255, alpha))
        sheet.paste(finish(img, size, size), (f * size, 0))
    return sheet


def card(colour, dark, w=600, h=170):
    """A wide rounded card for the mode choices."""
    img, d = canvas(w, h)
    r = 36 * SS
    d.rounded_rectangle((0, 10 * SS, w * SS - 1, h * SS - 1), r, fill=dark + (255,))
    d.rounded_rectangle((0, 0, w * SS - 1, (h - 12) * SS), r, fill=colour + (255,))
    return finish(img, w, h)


def main():
    save(pill_button(BLUE, BLUE_DARK), "button_blue")
    save(pill_button(GREEN, GREEN_DARK), "button_green")
    save(pill_button(CORAL, CORAL_DARK), "button_coral")
    save(pill_button(GREY, GREY_DARK), "button_grey")
    icons = {
        "icon_sound_on": (GREEN, GREEN_DARK, glyph_sound_on),
        "icon_sound_off": (GREY, GREY_DARK, glyph_sound_off),
        "icon_help": (PURPLE, PURPLE_DARK, glyph_text("?")),
        "icon_rate": (GOLD, GOLD_DARK, glyph_star),
        "icon_more": (TEAL, TEAL_DARK, glyph_grid),
        "icon_privacy": (GREY, GREY_DARK, glyph_shield),
        "icon_highscore": (GOLD, GOLD_DARK, glyph_trophy),
        "icon_exit": (CORAL, CORAL_DARK, glyph_power),
        "icon_share": (BLUE, BLUE_DARK, glyph_share),
        "icon_back": (PURPLE, PURPLE_DARK, glyph_back),
        "icon_person": (BLUE, BLUE_DARK, glyph_person),
        "icon_guest": (GREEN, GREEN_DARK, glyph_text("G", 1.5)),
        "mode_offline": (CORAL, CORAL_DARK, glyph_robot),
        "mode_random": (BLUE, BLUE_DARK, glyph_globe),
        "mode_friends": (GREEN, GREEN_DARK, glyph_people),
        "mode_create": (PURPLE, PURPLE_DARK, glyph_plus),
        "mode_join": (TEAL, TEAL_DARK, glyph_key),
    }
    for name, (c, dark, g) in icons.items():
        save(icon(c, dark, g), name)
    save(avatar(), "avatar_default")
    save(ring(), "avatar_ring")
    save(spinner(), "spinner")
    save(card((255, 255, 255), (200, 210, 240)), "card")


if __name__ == "__main__":
    main()
