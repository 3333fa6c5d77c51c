#!/usr/bin/env python3
"""Draws every picture of the match screen and the result screen.

Run from the repository root:  python3 tools/make_match_art.py [NAME ...]
With names (such as line_h_p2 box_p2), only those pictures are written.
Needs Python 3 with PIL (Debian: python3-pil). Writes assets/images/match/*.png and
assets/images/gameover/*.png. Everything is drawn four times larger and scaled down, so
edges come out smooth. Change the colours below to restyle the board.
"""

import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MATCH = os.path.join(ROOT, "assets", "images", "match")
GAMEOVER = os.path.join(ROOT, "assets", "images", "gameover")
SS = 4  # supersampling factor

# The two sides: the player in blue, the computer in coral.
P1 = (45, 127, 249)
P1_DARK = (24, 82, 186)
P1_LIGHT = (196, 221, 255)
P2 = (255, 107, 74)
P2_DARK = (196, 64, 38)
P2_LIGHT = (255, 212, 198)
GOLD = (255, 200, 61)
GOLD_DARK = (214, 146, 14)
INK = (52, 61, 82)
CREAM = (255, 248, 234)
PAPER = (243, 233, 214)
LEAF = (88, 178, 92)
LEAF_DARK = (52, 128, 60)
GREEN_BTN = (76, 190, 110)
RED_BTN = (235, 87, 87)
# A turn timer in its last seconds: a deep signal red, darker and cooler than the coral side.
WARN = (214, 20, 58)
WARN_DARK = (140, 8, 34)


def font(size, bold=True):
    names = ["DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"]
    places = [os.path.join(ROOT, "assets", "fonts"), "/usr/share/fonts/truetype/dejavu"]
    for place in places:
        for name in names:
            path = os.path.join(place, name)
            if os.path.exists(path):
                return ImageFont.truetype(path, size)
    sys.exit("make_match_art: DejaVu Sans not found in assets/fonts or /usr/share/fonts")


class Painter:
    """Draws like ImageDraw, but blends translucent ink over what is already there.

    PIL's own drawing replaces the pixels of an RGBA picture, ink alpha included, so a
    soft highlight would punch a see-through hole. Each call here draws on a clear layer
    and lays it over the picture.
    """

    def __init__(self, img):
        self.img = img

    def __getattr__(self, name):
        def call(*args, **kwargs):
            layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
            getattr(ImageDraw.Draw(layer), name)(*args, **kwargs)
            self.img.alpha_composite(layer)
        return call


def canvas(w, h, colour=(0, 0, 0, 0)):
    return Image.new("RGBA", (w * SS, h * SS), colour)


def finish(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def s(v):
    return int(round(v * SS))


def box(x0, y0, x1, y1):
    return [s(x0), s(y0), s(x1), s(y1)]


def rrect(d, b, r, fill=None, outline=None, width=0):
    d.rounded_rectangle(box(*b), radius=s(r), fill=fill, outline=outline, width=s(width) if width else 0)


def shade(c, f):
    return tuple(max(0, min(255, int(v * f))) for v in c[:3])


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def vertical_gradient(w, h, top, bottom):
    img = Image.new("RGBA", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w, y)], fill=mix(top, bottom, y / max(1, h - 1)) + (255,))
    return img


def drop_shadow(img, offset=(0, 6), blur=10, opacity=90):
    """Puts a soft shadow of the picture's shape under it (same size, drawn at SS)."""
    alpha = img.split()[3]
    shadow = Image.new("RGBA", img.size, (0, 0, 0, 0))
    mask = alpha.point(lambda a: a * opacity // 255)
    shadow.putalpha(mask)
    shadow = shadow.filter(ImageFilter.GaussianBlur(s(blur) / 2))
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.alpha_composite(shadow, (s(offset[0]), s(offset[1])))
    out.alpha_composite(img)
    return out


def text_centre(d, xy, text, size, fill, stroke=0, stroke_fill=None):
    f = font(s(size))
    d.text((s(xy[0]), s(xy[1])), text, font=f, fill=fill, anchor="mm",
           stroke_width=s(stroke), stroke_fill=stroke_fill)


# Palette sizes: most pictures need few colours; gradients and effects get more.
COLOURS = {"background": 128, "confetti": 64, "crack": 64, "fire_h": 64, "fire_v": 64}


# Pictures named on this script's command line are the only ones written (all of them
# without names, and always when another script draws with these helpers).
ONLY = set()


def save(img, folder, name):
    """Writes a 256-colour PNG with alpha: a quarter of the size, and the app ships small."""
    if ONLY and name not in ONLY:
        return
    os.makedirs(folder, exist_ok=True)
    img = img.convert("RGBA")
    # The faintest edge of a soft shadow would be rounded up to a visible palette colour,
    # drawing a box around the picture; it is dropped instead.
    r, g, b, a = img.split()
    img = Image.merge("RGBA", (r, g, b, a.point(lambda v: 0 if v < 14 else v)))
    small = img.quantize(colors=COLOURS.get(name, 96), method=Image.Quantize.LIBIMAGEQUANT, dither=Image.Dither.NONE)
    small.save(os.path.join(folder, name + ".png"), optimize=True)


# ---------------------------------------------------------------- shapes

def star(d, cx, cy, r_out, r_in, fill, points=5, rot=-90, outline=None, width=0):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / points)
        pts.append((s(cx + r * math.cos(a)), s(cy + r * math.sin(a))))
    d.polygon(pts, fill=fill, outline=outline, width=s(width) if width else 1)


def bolt(d, cx, cy, size, fill):
    k = size / 40.0
    pts = [(4, -20), (-10, 3), (-1, 3), (-5, 20), (11, -5), (1, -5), (6, -20)]
    d.polygon([(s(cx + x * k), s(cy + y * k)) for x, y in pts], fill=fill)


def bomb(d, cx, cy, r, body=(44, 48, 62), spark=True):
    # The fuse cap and fuse first, the round body over them.
    d.rounded_rectangle(box(cx + r * 0.35, cy - r * 1.05, cx + r * 0.85, cy - r * 0.55), radius=s(r * 0.12),
                        fill=shade(body, 1.3))
    d.line([(s(cx + r * 0.62), s(cy - r * 0.95)), (s(cx + r * 0.9), s(cy - r * 1.35)),
            (s(cx + r * 1.15), s(cy - r * 1.3))], fill=(150, 110, 70), width=s(r * 0.12), joint="curve")
    d.ellipse(box(cx - r, cy - r * 0.9, cx + r, cy + r * 1.1), fill=body)
    d.ellipse(box(cx - r * 0.6, cy - r * 0.55, cx - r * 0.15, cy - r * 0.1), fill=(255, 255, 255, 90))
    if spark:
        star(d, cx + r * 1.2, cy - r * 1.35, r * 0.45, r * 0.18, GOLD, points=6)
        star(d, cx + r * 1.2, cy - r * 1.35, r * 0.22, r * 0.09, (255, 250, 220), points=6)


def leaf_shape(d, cx, cy, length, width, angle, fill, vein):
    pts = []
    for i in range(41):
        t = i / 40.0
        x = (t - 0.5) * length
        y = math.sin(math.pi * t) * width / 2
        pts.append((x, y))
    for i in range(40, -1, -1):
        t = i / 40.0
        x = (t - 0.5) * length
        y = -math.sin(math.pi * t) * width / 2
        pts.append((x, y))
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)
    poly = [(s(cx + x * ca - y * sa), s(cy + x * sa + y * ca)) for x, y in pts]
    d.polygon(poly, fill=fill)
    x0, x1 = -0.45 * length, 0.45 * length
    d.line([(s(cx + x0 * ca), s(cy + x0 * sa)), (s(cx + x1 * ca), s(cy + x1 * sa))], fill=vein,
           width=max(1, s(length * 0.05)))


# ---------------------------------------------------------------- match screen

def background(w=360, h=640, seed=7):
    img = vertical_gradient(w, h, (74, 196, 206), (86, 190, 128)).resize((w * SS, h * SS))
    d = Painter(img)
    rnd = random.Random(seed)
    # Soft light spots and a few drifting leaves keep the garden feel without noise.
    for _ in range(18):
        x, y, r = rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(15, 55)
        d.ellipse(box(x - r, y - r, x + r, y + r), fill=(255, 255, 255, rnd.randint(10, 26)))
    for _ in range(14):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h)
        if 165 < y < 555 and 10 < x < 350:
            continue
        leaf_shape(d, x, y, rnd.uniform(15, 30), rnd.uniform(7, 12), rnd.uniform(0, 360),
                   (255, 255, 255, 40), (255, 255, 255, 20))
    return finish(img, w, h)


def board_card(w=680, h=680):
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (14, 10, w - 14, h - 18), 36, fill=CREAM + (255,))
    rrect(d, (14, 10, w - 14, h - 18), 36, outline=shade(PAPER, 0.9) + (255,), width=3)
    img = drop_shadow(img, offset=(0, 8), blur=14, opacity=110)
    return finish(img, w, h)


def dot():
    n = 28
    img = canvas(n, n)
    d = Painter(img)
    d.ellipse(box(2, 2, n - 2, n - 2), fill=INK + (255,))
    d.ellipse(box(7, 6, 14, 13), fill=(255, 255, 255, 110))
    return finish(img, n, n)


def free_line(horizontal):
    length, thick = 92, 8
    w, h = (length, thick) if horizontal else (thick, length)
    img = canvas(w, h)
    d = Painter(img)
    dash, gap = 10, 7
    pos = 4
    while pos + dash <= length - 2:
        if horizontal:
            rrect(d, (pos, 1.5, pos + dash, thick - 1.5), 2.5, fill=(196, 184, 160, 200))
        else:
            rrect(d, (1.5, pos, thick - 1.5, pos + dash), 2.5, fill=(196, 184, 160, 200))
        pos += dash + gap
    return finish(img, w, h)


def clipped(img, layer, mask_box, radius):
    """Lays layer over img, but only inside the rounded rectangle mask_box (in pixels /SS)."""
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(box(*mask_box), radius=s(radius), fill=255)
    alpha = layer.split()[3]
    layer.putalpha(Image.composite(alpha, Image.new("L", img.size, 0), mask))
    img.alpha_composite(layer)


def stripes(size, step, width, colour):
    """Diagonal bands across a clear layer of size (w, h) in pixels /SS."""
    w, h = size
    layer = Image.new("RGBA", (s(w), s(h)), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    x = -h
    while x < w + h:
        d.polygon([(s(x), s(h)), (s(x + width), s(h)), (s(x + width + h), 0), (s(x + h), 0)], fill=colour)
        x += step
    return layer


def drawn_line(horizontal, colour, dark, striped=False):
    """A drawn line. The computer's lines are striped across, so the two sides' lines differ
    by pattern as well as by colour."""
    length, thick = 112, 16
    w, h = (length, thick) if horizontal else (thick, length)
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (0, 0, w, h), thick / 2, fill=dark + (255,))
    rrect(d, (1.5, 1.5, w - 1.5, h - 2.5), thick / 2 - 1.5, fill=colour + (255,))
    if striped:
        band = stripes((length, thick), 13, 5, (255, 255, 255, 215))
        if not horizontal:
            band = band.transpose(Image.Transpose.ROTATE_90)
        clipped(img, band, (2.5, 2.5, w - 2.5, h - 3.5), thick / 2 - 2.5)
    if horizontal:
        rrect(d, (8, 3, w - 8, 6.5), 2, fill=(255, 255, 255, 110))
    else:
        rrect(d, (3, 8, 6.5, h - 8), 2, fill=(255, 255, 255, 110))
    return finish(img, w, h)


def focus_frame():
    """The keyboard focus: a dark frame with a white core, seen on either side's colour and on
    the board. Drawn as a nine-slice picture (corners of 20 pixels)."""
    n = 48
    img = canvas(n, n)
    d = Painter(img)
    rrect(d, (1, 1, n - 1, n - 1), 15, outline=(16, 20, 32, 255), width=8)
    rrect(d, (3.5, 3.5, n - 3.5, n - 3.5), 12.5, outline=(255, 255, 255, 255), width=3)
    return finish(img, n, n)


BOX = 100


def box_open():
    img = canvas(BOX, BOX)
    d = Painter(img)
    rrect(d, (4, 4, BOX - 4, BOX - 4), 12, fill=PAPER + (150,))
    return finish(img, BOX, BOX)


def box_taken(colour, light, dark, kind, hatched=False):
    """A taken box. The computer's boxes are hatched, so the sides differ by pattern too."""
    img = canvas(BOX, BOX)
    d = Painter(img)
    rrect(d, (3, 3, BOX - 3, BOX - 3), 14, fill=light + (255,))
    if hatched:
        clipped(img, stripes((BOX, BOX), 14, 4, colour + (120,)), (5, 5, BOX - 5, BOX - 5), 12)
    rrect(d, (3, 3, BOX - 3, BOX - 3), 14, outline=colour + (255,), width=4)
    rrect(d, (12, 10, BOX - 12, 26), 7, fill=(255, 255, 255, 90))
    cx, cy = BOX / 2, BOX / 2 + 2
    if kind == "plain":
        d.ellipse(box(cx - 17, cy - 17, cx + 17, cy + 17), fill=colour + (255,))
        d.ellipse(box(cx - 8, cy - 8, cx + 8, cy + 8), fill=light + (255,))
    elif kind == "power":
        d.ellipse(box(cx - 32, cy - 32, cx + 32, cy + 32), fill=GOLD + (255,))
        d.ellipse(box(cx - 32, cy - 32, cx + 32, cy + 32), outline=GOLD_DARK + (255,), width=s(3))
        star(d, cx, cy + 1, 24, 10, (255, 255, 255, 255))
        text_badge = "+2"
        text_centre(d, (BOX - 20, BOX - 16), text_badge, 15, dark + (255,))
    elif kind == "bomb":
        # A burst behind the bomb: it went off in this box.
        star(d, cx, cy, 40, 26, (255, 236, 180, 255), points=10)
        bomb(d, cx - 2, cy + 4, 20, spark=False)
        text_centre(d, (BOX - 20, BOX - 16), "-1", 15, (196, 40, 40, 255))
    return finish(img, BOX, BOX)


def marker(kind):
    n = 68
    img = canvas(n, n)
    d = Painter(img)
    c = n / 2
    if kind == "power":
        d.ellipse(box(4, 4, n - 4, n - 4), fill=GOLD + (255,))
        d.ellipse(box(4, 4, n - 4, n - 4), outline=GOLD_DARK + (255,), width=s(3))
        bolt(d, c, c, 40, (255, 255, 255, 255))
    else:
        d.ellipse(box(4, 4, n - 4, n - 4), fill=(255, 226, 220, 255))
        d.ellipse(box(4, 4, n - 4, n - 4), outline=(214, 70, 60, 255), width=s(3))
        bomb(d, c - 3, c + 4, 15)
    img = drop_shadow(img, offset=(0, 2), blur=4, opacity=80)
    return finish(img, n, n)


def badge(text, colour, dark):
    w, h = 96, 64
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (4, 4, w - 4, h - 6), 26, fill=dark + (255,))
    rrect(d, (4, 2, w - 4, h - 9), 26, fill=colour + (255,))
    text_centre(d, (w / 2, h / 2 - 3), text, 34, (255, 255, 255, 255), stroke=2, stroke_fill=dark + (255,))
    img = drop_shadow(img, offset=(0, 3), blur=5, opacity=90)
    return finish(img, w, h)


def fire_sheet(horizontal, frames=4):
    length, thick = 132, 44
    fw, fh = (length, thick) if horizontal else (thick, length)
    sheet = Image.new("RGBA", (fw * frames, fh), (0, 0, 0, 0))
    rnd = random.Random(11 if horizontal else 12)
    for f in range(frames):
        img = canvas(fw, fh)
        d = Painter(img)
        glow = canvas(fw, fh)
        g = Painter(glow)
        if horizontal:
            rrect(g, (8, thick / 2 - 10, length - 8, thick / 2 + 10), 10, fill=(255, 200, 80, 95))
        else:
            rrect(g, (thick / 2 - 10, 8, thick / 2 + 10, length - 8), 10, fill=(255, 200, 80, 95))
        glow = glow.filter(ImageFilter.GaussianBlur(s(6)))
        img.alpha_composite(glow)
        for _ in range(9):
            t = rnd.uniform(0.08, 0.92)
            off = rnd.uniform(-13, 13)
            r = rnd.uniform(2.5, 5.5)
            x, y = (t * length, thick / 2 + off) if horizontal else (thick / 2 + off, t * length)
            colour = rnd.choice([(255, 245, 200, 255), (255, 210, 90, 255), (255, 160, 60, 230)])
            star(d, x, y, r * 1.6, r * 0.6, colour, points=4, rot=rnd.uniform(0, 90))
        sheet.alpha_composite(finish(img, fw, fh), (f * fw, 0))
    return sheet


def crack_sheet(frames=5):
    n = 104
    sheet = Image.new("RGBA", (n * frames, n), (0, 0, 0, 0))
    rnd = random.Random(5)
    # Crack paths from the centre outwards; each frame draws a little more of them.
    paths = []
    for k in range(7):
        a = k * (2 * math.pi / 7) + rnd.uniform(-0.3, 0.3)
        pts = [(n / 2, n / 2)]
        r = 0
        while r < n * 0.48:
            r += rnd.uniform(7, 12)
            a += rnd.uniform(-0.45, 0.45)
            pts.append((n / 2 + r * math.cos(a), n / 2 + r * math.sin(a)))
        paths.append(pts)
    for f in range(frames):
        img = canvas(n, n)
        d = Painter(img)
        grow = (f + 1) / (frames - 1) if f < frames - 1 else 1.0
        fade = 255 if f < frames - 1 else 120
        flash = max(0, 200 - f * 60)
        if flash:
            d.ellipse(box(n / 2 - 30 - f * 6, n / 2 - 30 - f * 6, n / 2 + 30 + f * 6, n / 2 + 30 + f * 6),
                      fill=(255, 255, 255, flash // 2))
        for pts in paths:
            upto = max(2, int(len(pts) * min(1.0, grow)))
            seg = [(s(x), s(y)) for x, y in pts[:upto]]
            d.line(seg, fill=(70, 52, 40, fade), width=s(3.2), joint="curve")
            d.line(seg, fill=(255, 255, 255, fade // 2), width=s(1.2), joint="curve")
        for _ in range(f * 2):
            x, y = rnd.uniform(10, n - 10), rnd.uniform(10, n - 10)
            d.rectangle(box(x, y, x + 3, y + 3), fill=(90, 70, 50, fade))
        sheet.alpha_composite(finish(img, n, n), (f * n, 0))
    return sheet


def leaf_sheet(horizontal, frames=5):
    n = 40
    sheet = Image.new("RGBA", (n * frames, n), (0, 0, 0, 0))
    for f in range(frames):
        img = canvas(n, n)
        d = Painter(img)
        grow = 0.35 + 0.65 * f / (frames - 1)
        # A pair of leaves sprouting from the middle of the line.
        base_angle = -40 if horizontal else -130
        leaf_shape(d, n / 2 + 7 * grow, n / 2 - 6 * grow, 22 * grow, 11 * grow, base_angle, LEAF + (255,),
                   LEAF_DARK + (255,))
        leaf_shape(d, n / 2 - 6 * grow, n / 2 - 4 * grow, 16 * grow, 8 * grow, base_angle - 80,
                   shade(LEAF, 1.15) + (255,), LEAF_DARK + (255,))
        sheet.alpha_composite(finish(img, n, n), (f * n, 0))
    return sheet


def player_card(colour, light, dark):
    w, h = 330, 196
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (6, 6, w - 6, h - 8), 28, fill=(255, 255, 255, 245))
    rrect(d, (6, 6, w - 6, 58), 28, fill=colour + (255,))
    d.rectangle(box(6, 36, w - 6, 58), fill=colour + (255,))
    rrect(d, (6, 6, w - 6, h - 8), 28, outline=dark + (255,), width=3)
    img = drop_shadow(img, offset=(0, 6), blur=10, opacity=90)
    return finish(img, w, h)


def highlight(colour):
    w, h = 352, 218
    img = canvas(w, h)
    g = Painter(img)
    rrect(g, (10, 10, w - 10, h - 10), 34, outline=colour + (255,), width=9)
    img = img.filter(ImageFilter.GaussianBlur(s(3)))
    d = Painter(img)
    rrect(d, (10, 10, w - 10, h - 10), 34, outline=(255, 255, 255, 255), width=4)
    return finish(img, w, h)


def turn_tag(colour, dark, text):
    w, h = 170, 40
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (2, 2, w - 2, h - 2), 18, fill=dark + (255,))
    rrect(d, (2, 2, w - 2, h - 5), 18, fill=colour + (255,))
    text_centre(d, (w / 2, h / 2 - 2), text, 19, (255, 255, 255, 255))
    return finish(img, w, h)


def avatar_player():
    n = 104
    img = canvas(n, n)
    d = Painter(img)
    d.ellipse(box(2, 2, n - 2, n - 2), fill=P1_LIGHT + (255,))
    d.ellipse(box(2, 2, n - 2, n - 2), outline=P1 + (255,), width=s(5))
    d.ellipse(box(34, 20, 70, 56), fill=(255, 214, 170, 255))
    d.chord(box(18, 56, 86, 124), 180, 360, fill=P1 + (255,))
    d.ellipse(box(42, 34, 47, 39), fill=INK + (255,))
    d.ellipse(box(57, 34, 62, 39), fill=INK + (255,))
    d.arc(box(44, 38, 60, 50), 20, 160, fill=INK + (255,), width=s(2))
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).ellipse(box(2, 2, n - 2, n - 2), fill=255)
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.paste(img, (0, 0), mask)
    Painter(out).ellipse(box(2, 2, n - 2, n - 2), outline=P1 + (255,), width=s(5))
    return finish(out, n, n)


def avatar_comp():
    n = 104
    img = canvas(n, n)
    d = Painter(img)
    d.ellipse(box(2, 2, n - 2, n - 2), fill=P2_LIGHT + (255,))
    d.ellipse(box(2, 2, n - 2, n - 2), outline=P2 + (255,), width=s(5))
    d.line([(s(52), s(18)), (s(52), s(28))], fill=INK + (255,), width=s(3))
    d.ellipse(box(47, 12, 57, 22), fill=P2 + (255,))
    rrect(d, (24, 28, 80, 76), 14, fill=(236, 240, 246, 255), outline=INK + (255,), width=3)
    d.ellipse(box(34, 42, 46, 54), fill=P2 + (255,))
    d.ellipse(box(58, 42, 70, 54), fill=P2 + (255,))
    rrect(d, (38, 62, 66, 68), 3, fill=INK + (255,))
    rrect(d, (28, 80, 76, 100), 8, fill=P2 + (255,))
    return finish(img, n, n)


def bar(colour, dark, back=False):
    w, h = 280, 20
    img = canvas(w, h)
    d = Painter(img)
    if back:
        rrect(d, (0, 0, w, h), h / 2, fill=(225, 221, 212, 255))
        rrect(d, (0, 0, w, h), h / 2, outline=(200, 193, 180, 255), width=2)
    else:
        rrect(d, (2, 2, w - 2, h - 2), h / 2 - 2, fill=colour + (255,))
        rrect(d, (8, 4, w - 8, 8), 2, fill=(255, 255, 255, 120))
        rrect(d, (2, 2, w - 2, h - 2), h / 2 - 2, outline=dark + (255,), width=1.5)
    return finish(img, w, h)


def round_button(icon):
    n = 88
    img = canvas(n, n)
    d = Painter(img)
    d.ellipse(box(4, 6, n - 4, n - 2), fill=(30, 90, 110, 255))
    d.ellipse(box(4, 2, n - 4, n - 6), fill=(255, 255, 255, 255))
    if icon == "pause":
        rrect(d, (31, 25, 40, 59), 3, fill=INK + (255,))
        rrect(d, (48, 25, 57, 59), 3, fill=INK + (255,))
    return finish(img, n, n)


def wide_button(colour, w=360, h=100):
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (4, 10, w - 4, h - 2), 30, fill=shade(colour, 0.72) + (255,))
    rrect(d, (4, 4, w - 4, h - 10), 30, fill=colour + (255,))
    rrect(d, (18, 12, w - 18, 28), 8, fill=(255, 255, 255, 70))
    return finish(img, w, h)


def dim():
    return Image.new("RGBA", (8, 8), (10, 20, 30, 160))


def pause_card():
    w, h = 540, 560
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (10, 10, w - 10, h - 14), 40, fill=CREAM + (255,))
    rrect(d, (10, 10, w - 10, 120), 40, fill=P1 + (255,))
    d.rectangle(box(10, 80, w - 10, 120), fill=P1 + (255,))
    rrect(d, (10, 10, w - 10, h - 14), 40, outline=P1_DARK + (255,), width=4)
    img = drop_shadow(img, offset=(0, 10), blur=16, opacity=120)
    return finish(img, w, h)


def legend_pill():
    w, h = 640, 78
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (2, 2, w - 2, h - 2), 36, fill=(255, 255, 255, 150))
    return finish(img, w, h)


# ---------------------------------------------------------------- result screen

def banner(text, colour, dark, w=620, h=190):
    img = canvas(w, h)
    d = Painter(img)
    # Ribbon tails behind the band.
    for side in (0, 1):
        x0 = 0 if side == 0 else w - 110
        tail = [(x0 + (10 if side == 0 else 100), 70), (x0 + (110 if side == 0 else 0), 70),
                (x0 + (110 if side == 0 else 0), 160), (x0 + (10 if side == 0 else 100), 160),
                (x0 + (45 if side == 0 else 65), 115)]
        d.polygon([(s(x), s(y)) for x, y in tail], fill=shade(colour, 0.75) + (255,))
    rrect(d, (60, 40, w - 60, 150), 24, fill=dark + (255,))
    rrect(d, (60, 34, w - 60, 142), 24, fill=colour + (255,))
    rrect(d, (80, 44, w - 80, 62), 9, fill=(255, 255, 255, 80))
    text_centre(d, (w / 2, 90), text, 58, (255, 255, 255, 255), stroke=4, stroke_fill=dark + (255,))
    img = drop_shadow(img, offset=(0, 8), blur=12, opacity=110)
    return finish(img, w, h)


def result_card():
    w, h = 620, 380
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (10, 10, w - 10, h - 14), 40, fill=CREAM + (255,))
    rrect(d, (10, 10, w - 10, h - 14), 40, outline=shade(PAPER, 0.85) + (255,), width=4)
    d.line([(s(w / 2), s(60)), (s(w / 2), s(h - 60))], fill=shade(PAPER, 0.85) + (255,), width=s(3))
    img = drop_shadow(img, offset=(0, 10), blur=16, opacity=110)
    return finish(img, w, h)


def score_pill(colour):
    w, h = 240, 120
    img = canvas(w, h)
    d = Painter(img)
    rrect(d, (4, 4, w - 4, h - 4), 36, fill=colour + (40,))
    rrect(d, (4, 4, w - 4, h - 4), 36, outline=colour + (255,), width=4)
    return finish(img, w, h)


def trophy():
    w, h = 170, 180
    img = canvas(w, h)
    d = Painter(img)
    d.arc(box(8, 30, 60, 90), 90, 270, fill=GOLD_DARK + (255,), width=s(9))
    d.arc(box(110, 30, 162, 90), 270, 90, fill=GOLD_DARK + (255,), width=s(9))
    d.chord(box(30, -40, 140, 120), 0, 180, fill=GOLD + (255,))
    d.rectangle(box(30, 20, 140, 40), fill=GOLD + (255,))
    rrect(d, (75, 110, 95, 145), 4, fill=GOLD_DARK + (255,))
    rrect(d, (45, 142, 125, 170), 8, fill=shade(GOLD_DARK, 0.8) + (255,))
    star(d, 85, 62, 24, 10, (255, 255, 255, 230))
    img = drop_shadow(img, offset=(0, 6), blur=8, opacity=90)
    return finish(img, w, h)


def cloud():
    w, h = 220, 130
    img = canvas(w, h)
    d = Painter(img)
    for x, y, r in [(60, 80, 42), (110, 60, 52), (160, 82, 40), (110, 92, 40)]:
        d.ellipse(box(x - r, y - r, x + r, y + r), fill=(210, 222, 236, 255))
    return finish(img, w, h)


def confetti_sheet(cols=2, rows=2, fw=360, fh=300):
    frames = cols * rows
    sheet = Image.new("RGBA", (fw * cols, fh * rows), (0, 0, 0, 0))
    rnd = random.Random(21)
    colours = [P1, P2, GOLD, LEAF, (170, 100, 230), (255, 255, 255)]
    bits = []
    for _ in range(46):
        bits.append({
            "x": rnd.uniform(0, fw), "y": rnd.uniform(-fh, fh), "vy": rnd.uniform(0.6, 1.2) * fh / frames,
            "sway": rnd.uniform(4, 14), "phase": rnd.uniform(0, 6.28), "c": rnd.choice(colours),
            "w": rnd.uniform(5, 9), "h": rnd.uniform(9, 15), "spin": rnd.uniform(0, 6.28),
        })
    for f in range(frames):
        img = canvas(fw, fh)
        d = Painter(img)
        for b in bits:
            # Each piece falls one loop's height over the sheet, so the loop is seamless.
            y = (b["y"] + f * fh / frames + fh) % (fh * 1.0)
            x = b["x"] + math.sin(b["phase"] + f * 6.28 / frames) * b["sway"]
            a = b["spin"] + f * 6.28 / frames
            hw = b["w"] / 2
            hh = b["h"] / 2 * abs(math.cos(a)) + 1
            pts = [(-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh)]
            ca, sa = math.cos(a * 0.5), math.sin(a * 0.5)
            poly = [(s(x + px * ca - py * sa), s(y + px * sa + py * ca)) for px, py in pts]
            d.polygon(poly, fill=b["c"] + (255,))
        sheet.alpha_composite(finish(img, fw, fh), ((f % cols) * fw, (f // cols) * fh))
    return sheet


def main():
    save(background(), MATCH, "background")
    save(board_card(), MATCH, "board")
    save(dot(), MATCH, "dot")
    save(free_line(True), MATCH, "line_h_free")
    save(free_line(False), MATCH, "line_v_free")
    save(drawn_line(True, P1, P1_DARK), MATCH, "line_h_p1")
    save(drawn_line(False, P1, P1_DARK), MATCH, "line_v_p1")
    save(drawn_line(True, P2, P2_DARK, striped=True), MATCH, "line_h_p2")
    save(drawn_line(False, P2, P2_DARK, striped=True), MATCH, "line_v_p2")
    save(box_open(), MATCH, "box_open")
    for side, (c, light, dark) in {"p1": (P1, P1_LIGHT, P1_DARK), "p2": (P2, P2_LIGHT, P2_DARK)}.items():
        hatched = side == "p2"
        save(box_taken(c, light, dark, "plain", hatched), MATCH, "box_" + side)
        save(box_taken(c, light, dark, "power", hatched), MATCH, "box_" + side + "_power")
        save(box_taken(c, light, dark, "bomb", hatched), MATCH, "box_" + side + "_bomb")
    save(focus_frame(), MATCH, "focus")
    save(marker("bomb"), MATCH, "marker_bomb")
    save(marker("power"), MATCH, "marker_power")
    save(badge("+1", (72, 186, 98), (40, 130, 64)), MATCH, "badge_plus1")
    save(badge("-1", RED_BTN, (170, 50, 50)), MATCH, "badge_minus1")
    save(badge("+2", GOLD, GOLD_DARK), MATCH, "badge_plus2")
    save(fire_sheet(True), MATCH, "fire_h")
    save(fire_sheet(False), MATCH, "fire_v")
    save(crack_sheet(), MATCH, "crack")
    save(leaf_sheet(True), MATCH, "leaf_h")
    save(leaf_sheet(False), MATCH, "leaf_v")
    save(player_card(P1, P1_LIGHT, P1_DARK), MATCH, "card_p1")
    save(player_card(P2, P2_LIGHT, P2_DARK), MATCH, "card_p2")
    save(highlight(GOLD), MATCH, "highlight")
    save(turn_tag(GOLD, GOLD_DARK, "YOUR TURN"), MATCH, "turn_p1")
    save(turn_tag(GOLD, GOLD_DARK, "THINKING..."), MATCH, "turn_p2")
    save(avatar_player(), MATCH, "avatar_player")
    save(avatar_comp(), MATCH, "avatar_comp")
    save(bar(None, None, back=True), MATCH, "timer_back")
    save(bar(P1, P1_DARK), MATCH, "timer_p1")
    save(bar(P2, P2_DARK), MATCH, "timer_p2")
    save(bar(WARN, WARN_DARK), MATCH, "timer_warn")
    save(round_button("pause"), MATCH, "button_pause")
    save(dim(), MATCH, "dim")
    save(pause_card(), MATCH, "pause_card")
    save(wide_button(GREEN_BTN), MATCH, "button_green")
    save(wide_button(RED_BTN), MATCH, "button_red")
    save(legend_pill(), MATCH, "legend")

    save(banner("YOU WIN!", GOLD, GOLD_DARK), GAMEOVER, "banner_win")
    save(banner("YOU LOSE", (120, 136, 170), (76, 88, 120)), GAMEOVER, "banner_lose")
    save(result_card(), GAMEOVER, "card")
    save(score_pill(P1), GAMEOVER, "score_p1")
    save(score_pill(P2), GAMEOVER, "score_p2")
    save(trophy(), GAMEOVER, "trophy")
    save(cloud(), GAMEOVER, "cloud")
    save(confetti_sheet(), GAMEOVER, "confetti")
    save(wide_button(GREEN_BTN, 300, 100), GAMEOVER, "button_menu")
    save(wide_button(GOLD, 300, 100), GAMEOVER, "button_rate")


if __name__ == "__main__":
    ONLY.update(sys.argv[1:])
    main()
