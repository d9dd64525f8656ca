#!/usr/bin/python3
"""Draws the editor's four film strips (BG, BUTTON, KNOB, NEEDLE) at double resolution.

Usage: draw_skin.py [OUTPUT_DIR]   (default: the directory of this script)

Everything is drawn in logical pixels and rendered at 2 device pixels per logical pixel. Shapes are
antialiased analytically (coverage from signed distances), so the strips stay clean when the editor
scales them down to half size. Light comes from the top left on every element.
"""
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

S = 2  # device pixels per logical pixel
FONT_DIR = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"

# Geometry of the editor, logical pixels (top-left corners of the controls).
EDITOR_W, EDITOR_H = 997, 612
BG_W, BG_H = 998, 612
KNOB = 74
BUTTON = 42
NEEDLE_W, NEEDLE_H = 159, 96
KNOB_FRAMES, NEEDLE_FRAMES = 61, 81
KNOB_SWEEP_DEG = 140.0   # pointer from -140 deg (about seven o'clock) to +140 deg (about five o'clock)
NEEDLE_SWEEP_DEG = 48.0  # needle from -48 deg (frame 0) to +48 deg (frame 80), linear in gain
NEEDLE_LEN = 82.0        # pivot to tip, logical

BAND_CENTRES = (224.0, 499.0, 775.0)
NEEDLE_X = (143, 418, 695)
NEEDLE_Y = 25

KNOBS = {  # name: (x, y, legend)
    "lowAttack": (134, 213, "ATTACK"), "lowRelease": (240, 213, "RELEASE"),
    "lowInput": (134, 316, "INPUT"), "lowOutput": (240, 316, "OUTPUT"), "lowMix": (187, 420, "MIX"),
    "midAttack": (409, 213, "ATTACK"), "midRelease": (515, 213, "RELEASE"),
    "midInput": (409, 316, "INPUT"), "midOutput": (515, 316, "OUTPUT"), "midMix": (462, 420, "MIX"),
    "highAttack": (684, 213, "ATTACK"), "highRelease": (791, 213, "RELEASE"),
    "highInput": (684, 316, "INPUT"), "highOutput": (791, 316, "OUTPUT"), "highMix": (738, 420, "MIX"),
    "lowCrossover": (324, 368, "LOW X-OVER"), "highCrossover": (599, 368, "HIGH X-OVER"),
    "input": (324, 522, "INPUT"), "output": (599, 522, "OUTPUT"), "mix": (462, 522, "MIX"),
}
BUTTONS = {  # name: (x, y, legend)
    "lowSidechain": (133, 436, "SIDECHAIN"), "lowBypass": (271, 436, "ON"),
    "midSidechain": (408, 436, "SIDECHAIN"), "midBypass": (546, 436, "ON"),
    "highSidechain": (683, 436, "SIDECHAIN"), "highBypass": (822, 436, "ON"),
    "oversampling": (408, 538, "OVERSAMPLE"), "bypass": (546, 538, "ON"),
}
# Small end legends beside the knob scales: (min text, max text).
KNOB_RANGES = {
    "ATTACK": ("1", "50"), "RELEASE": ("100", "3k"), "INPUT": ("0", "40"), "OUTPUT": ("0", "40"),
    "MIX": ("0", "100"), "LOW X-OVER": ("50", "1.2k"), "HIGH X-OVER": ("1.2k", "12k"),
}
MASTER_RANGES = {"input": ("-20", "+20"), "output": ("-20", "+20"), "mix": ("0", "100")}


def rgb(hexstr):
    h = hexstr.lstrip("#")
    return np.array([int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)], dtype=np.float32)


def font(name, size_logical):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), int(round(size_logical * S)))


class Canvas:
    """A premultiplied RGBA float image addressed in logical pixels."""

    def __init__(self, w, h):
        self.w, self.h = w * S, h * S
        self.px = np.zeros((self.h, self.w, 4), dtype=np.float32)

    def grid(self, box=None):
        """Device-pixel centres of a box (logical x0, y0, x1, y1), in logical units, and its slice."""
        if box is None:
            x0, y0, x1, y1 = 0, 0, self.w, self.h
        else:
            x0 = max(0, int(math.floor(box[0] * S)))
            y0 = max(0, int(math.floor(box[1] * S)))
            x1 = min(self.w, int(math.ceil(box[2] * S)))
            y1 = min(self.h, int(math.ceil(box[3] * S)))
        xs = (np.arange(x0, x1, dtype=np.float32) + 0.5) / S
        ys = (np.arange(y0, y1, dtype=np.float32) + 0.5) / S
        X, Y = np.meshgrid(xs, ys)
        return X, Y, (slice(y0, y1), slice(x0, x1))

    def over(self, sl, colour, alpha):
        """Composites a straight colour (3-vector or HxWx3) with coverage alpha (HxW) over the slice."""
        if alpha.size == 0:
            return
        a = np.clip(alpha, 0.0, 1.0)[..., None].astype(np.float32)
        c = np.asarray(colour, dtype=np.float32)
        dst = self.px[sl]
        dst[..., :3] = dst[..., :3] * (1.0 - a) + c * a
        dst[..., 3:] = dst[..., 3:] * (1.0 - a) + a

    def over_image(self, sl, premult):
        a = premult[..., 3:]
        dst = self.px[sl]
        dst[...] = dst * (1.0 - a) + premult

    def to_image(self):
        a = self.px[..., 3:]
        straight = np.where(a > 1e-6, self.px[..., :3] / np.maximum(a, 1e-6), 0.0)
        out = np.concatenate([straight, a], axis=-1)
        return Image.fromarray(np.clip(out * 255.0 + 0.5, 0, 255).astype(np.uint8), "RGBA")


def cov(sdf):
    """Coverage of a device pixel from a signed distance in logical units (negative inside)."""
    return np.clip(0.5 - sdf * S, 0.0, 1.0)


def sd_circle(X, Y, cx, cy, r):
    return np.hypot(X - cx, Y - cy) - r


def sd_round_rect(X, Y, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r
    qx = np.abs(X - cx) - hx
    qy = np.abs(Y - cy) - hy
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - r


def sd_segment(X, Y, ax, ay, bx, by, half_width):
    px, py = X - ax, Y - ay
    dx, dy = bx - ax, by - ay
    t = np.clip((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0)
    return np.hypot(px - t * dx, py - t * dy) - half_width


def blurred(mask, radius_logical):
    """Gaussian blur of a float mask (device pixels)."""
    img = Image.fromarray(np.clip(mask * 255.0, 0, 255).astype(np.uint8), "L")
    img = img.filter(ImageFilter.GaussianBlur(radius_logical * S))
    return np.asarray(img, dtype=np.float32) / 255.0


def draw_text(canvas, text, cx, cy, fnt, colour, anchor="mm", spacing=0.0, alpha=1.0):
    """Text centred (by default) on a logical point; spacing adds logical pixels between letters."""
    if spacing == 0.0:
        layer = Image.new("L", (canvas.w, canvas.h), 0)
        ImageDraw.Draw(layer).text((cx * S, cy * S), text, font=fnt, fill=255, anchor=anchor)
    else:
        widths = [fnt.getlength(ch) for ch in text]
        total = sum(widths) + spacing * S * (len(text) - 1)
        x = cx * S - total / 2.0 if anchor[0] == "m" else cx * S
        layer = Image.new("L", (canvas.w, canvas.h), 0)
        d = ImageDraw.Draw(layer)
        for ch, wch in zip(text, widths):
            d.text((x, cy * S), ch, font=fnt, fill=255, anchor="l" + anchor[1])
            x += wch + spacing * S
    bbox = layer.getbbox()
    if not bbox:
        return
    x0, y0, x1, y1 = bbox
    mask = np.asarray(layer.crop(bbox), dtype=np.float32) / 255.0 * alpha
    canvas.over((slice(y0, y1), slice(x0, x1)), colour, mask)


def embossed_text(canvas, text, cx, cy, fnt, colour, spacing=0.0):
    """Legends printed on the panel: a faint dark line below lifts them off the metal."""
    draw_text(canvas, text, cx, cy + 0.6, fnt, rgb("#000000"), spacing=spacing, alpha=0.55)
    draw_text(canvas, text, cx, cy, fnt, colour, spacing=spacing)


# ----------------------------------------------------------------------------------------------- panel

def needle_angle(v):
    """Needle angle in radians from vertical for a normalised value (linear in gain)."""
    return math.radians(-NEEDLE_SWEEP_DEG + 2.0 * NEEDLE_SWEEP_DEG * v)


def draw_panel_base(c):
    X, Y, sl = c.grid()
    top, bottom = rgb("#34383e"), rgb("#202327")
    t = (Y / BG_H)[..., None]
    base = top * (1 - t) + bottom * t
    # Fine horizontal brushing: a fixed-seed noise, smeared along x.
    rng = np.random.default_rng(7)
    noise = rng.standard_normal((c.h, c.w)).astype(np.float32)
    img = Image.fromarray(np.clip(noise * 40 + 128, 0, 255).astype(np.uint8), "L")
    img = img.filter(ImageFilter.BoxBlur(0)).resize((c.w // 24, c.h), Image.BILINEAR).resize((c.w, c.h),
                                                                                            Image.BILINEAR)
    brush = (np.asarray(img, dtype=np.float32) - 128.0) / 128.0
    base = base * (1.0 + 0.035 * brush[..., None])
    c.over(sl, base, np.ones(X.shape, dtype=np.float32))

    # Master section: a slightly darker plate along the bottom, separated by a milled seam.
    seam = 516.0
    X, Y, sl = c.grid((0, seam, BG_W, BG_H))
    c.over(sl, rgb("#15171a"), np.full(X.shape, 0.28, dtype=np.float32))
    X, Y, sl = c.grid((0, seam - 1.5, BG_W, seam + 1.5))
    c.over(sl, rgb("#0b0c0e"), cov(np.abs(Y - (seam - 0.5)) - 0.5) * 0.9)
    c.over(sl, rgb("#ffffff"), cov(np.abs(Y - (seam + 0.7)) - 0.35) * 0.08)

    # Outer edge: a thin bevel around the whole panel.
    X, Y, sl = c.grid()
    d_in = sd_round_rect(X, Y, 0.5, 0.5, EDITOR_W - 0.5, BG_H - 0.5, 6.0)
    c.over(sl, rgb("#ffffff"), cov(np.abs(d_in + 1.0) - 0.5) * 0.05 * (Y < BG_H / 2))
    c.over(sl, rgb("#000000"), cov(-d_in - 0.0) * 0 + cov(np.abs(d_in + 0.5) - 0.5) * 0.6)


def draw_band_plate(c, cx):
    x0, x1, y0, y1 = cx - 98.0, cx + 98.0, 10.0, 512.0
    X, Y, sl = c.grid((x0 - 12, y0 - 12, x1 + 12, y1 + 14))
    d = sd_round_rect(X, Y, x0, y0, x1, y1, 10.0)
    shadow = blurred(cov(d - 0.0), 4.0)
    shadow = np.roll(shadow, int(2.5 * S), axis=0)
    c.over(sl, rgb("#000000"), shadow * 0.45)
    t = ((Y - y0) / (y1 - y0))[..., None]
    face = rgb("#3b4047") * (1 - t) + rgb("#2a2e33") * t
    c.over(sl, face, cov(d))
    # Lit top edge and a dark lower rim give the plate its thickness.
    rim = cov(np.abs(d + 0.75) - 0.6)
    c.over(sl, rgb("#ffffff"), rim * np.clip((y0 + 60 - Y) / 60.0, 0, 1) * 0.18)
    c.over(sl, rgb("#000000"), rim * np.clip((Y - (y1 - 80)) / 80.0, 0, 1) * 0.35)


def draw_meter_face(c, needle_x):
    px = needle_x + NEEDLE_W / 2.0  # pivot
    py = NEEDLE_Y + NEEDLE_H
    x0, x1, y0, y1 = needle_x - 8.0, needle_x + NEEDLE_W + 8.0, 17.0, 133.0
    # Bezel: a dark recess with an inner shadow, then the backlit face.
    X, Y, sl = c.grid((x0 - 6, y0 - 6, x1 + 6, y1 + 6))
    d_outer = sd_round_rect(X, Y, x0 - 3, y0 - 3, x1 + 3, y1 + 3, 9.0)
    c.over(sl, rgb("#0e0f11"), cov(d_outer))
    c.over(sl, rgb("#ffffff"), cov(np.abs(d_outer + 0.4) - 0.5) * np.clip((Y - (y1 - 30)) / 30.0, 0, 1) * 0.16)
    d = sd_round_rect(X, Y, x0, y0, x1, y1, 6.0)
    t = np.clip((Y - y0) / (y1 - y0), 0, 1)[..., None]
    glow = np.exp(-(((X - px) / 95.0) ** 2 + ((Y - (py - 40)) / 70.0) ** 2))[..., None]
    face = (rgb("#e9dfc2") * (1 - t) + rgb("#d8c9a0") * t) * (0.9 + 0.12 * glow)
    c.over(sl, np.clip(face, 0, 1), cov(d))
    inner = blurred(cov(-d - 0.0) * 0 + (1.0 - cov(d + 2.0)), 2.5) * cov(d)
    c.over(sl, rgb("#3a2c10"), inner * 0.55)

    ink = rgb("#262019")
    red = rgb("#b3321e")
    X, Y, sl = c.grid((x0, y0, x1, y1))
    r = np.hypot(X - px, Y - py)
    ang = np.arctan2(X - px, -(Y - py))  # from vertical, clockwise positive
    # Main arc from 20 dB (left) to 0 dB (right), the heavy-reduction stretch (6 to 20 dB) in red.
    a_lo, a_hi = needle_angle(0.1), needle_angle(1.0)
    a6 = needle_angle(10 ** (-6 / 20.0))
    arc_r = 71.0
    within = np.clip((ang - a_lo) * arc_r * S + 0.5, 0, 1) * np.clip((a_hi - ang) * arc_r * S + 0.5, 0, 1)
    c.over(sl, ink, cov(np.abs(r - arc_r) - 0.55) * within)
    red_band = np.clip((ang - a_lo) * 74 * S + 0.5, 0, 1) * np.clip((a6 - ang) * 74 * S + 0.5, 0, 1)
    c.over(sl, red, cov(np.abs(r - (arc_r + 2.6)) - 1.6) * red_band * 0.9)

    lbl = font("Roboto-Medium.ttf", 9.0)
    majors = [0, 1, 3, 6, 12, 20]
    minors = [2, 4, 5, 8, 10, 15]
    for db in majors + minors:
        a = needle_angle(10 ** (-db / 20.0))
        sa, ca = math.sin(a), math.cos(a)
        r0, r1 = (arc_r, arc_r + 8.5) if db in majors else (arc_r, arc_r + 5.0)
        hw = 0.75 if db in majors else 0.5
        colour = red if db >= 6 else ink
        d_tick = sd_segment(X, Y, px + sa * r0, py - ca * r0, px + sa * r1, py - ca * r1, hw)
        c.over(sl, colour, cov(d_tick))
        if db in majors:
            rl = arc_r + 15.5
            draw_text(c, str(db), px + sa * rl, py - ca * rl, lbl, colour)
    # The needle's rest point for 0 dB reads "0"; below the arc the face names what it shows.
    small = font("Roboto-Medium.ttf", 7.5)
    draw_text(c, "GAIN REDUCTION  dB", px, py - 34.0, small, ink, spacing=0.4)
    # Lower half of the pivot cover; the needle strip draws the upper half.
    X, Y, sl = c.grid((px - 14, py - 2, px + 14, y1))
    hub = sd_circle(X, Y, px, py, 10.0)
    c.over(sl, rgb("#000000"), blurred(cov(hub), 1.5) * 0.35 * (Y > py))
    c.over(sl, rgb("#1d1d1f"), cov(hub) * np.clip((Y - py) * S + 0.5, 0, 1))
    c.over(sl, rgb("#5a5a5e"), cov(np.abs(hub + 0.6) - 0.4) * np.clip((Y - py) * S + 0.5, 0, 1) * 0.6)


def draw_knob_scale(c, x, y, legend, ranges, big=False):
    cx, cy = x + KNOB / 2.0, y + KNOB / 2.0
    X, Y, sl = c.grid((cx - 44, cy - 44, cx + 44, cy + 44))
    dot = rgb("#c9ced6")
    n = 11
    for i in range(n):
        a = math.radians(-KNOB_SWEEP_DEG + 2.0 * KNOB_SWEEP_DEG * i / (n - 1))
        sa, ca = math.sin(a), math.cos(a)
        major = i in (0, n // 2, n - 1)
        r0, r1 = (34.0, 39.0) if major else (34.5, 37.0)
        d_tick = sd_segment(X, Y, cx + sa * r0, cy - ca * r0, cx + sa * r1, cy - ca * r1, 0.7 if major else 0.5)
        c.over(sl, dot, cov(d_tick) * (0.85 if major else 0.5))
    lo, hi = ranges
    small = font("Roboto-Regular.ttf", 7.0)
    for text, a in ((lo, -KNOB_SWEEP_DEG), (hi, KNOB_SWEEP_DEG)):
        ar = math.radians(a)
        draw_text(c, text, cx + math.sin(ar) * 43.0, cy - math.cos(ar) * 43.0 + 3.0, small, rgb("#8e959e"))
    fnt = font("Roboto-Medium.ttf", 9.5 if not big else 10.5)
    embossed_text(c, legend, cx, y + KNOB + 9.0, fnt, rgb("#d9dde3"), spacing=0.9)


def draw_button_well(c, x, y, legend):
    cx, cy = x + BUTTON / 2.0, y + BUTTON / 2.0
    X, Y, sl = c.grid((cx - 26, cy - 26, cx + 26, cy + 26))
    d = sd_circle(X, Y, cx, cy, 20.5)
    c.over(sl, rgb("#000000"), blurred(cov(d), 1.2) * 0.5)
    c.over(sl, rgb("#ffffff"), cov(np.abs(d - 0.8) - 0.5) * np.clip((Y - cy) / 20.0, 0, 1) * 0.12)
    fnt = font("Roboto-Medium.ttf", 8.5)
    embossed_text(c, legend, cx, y + BUTTON + 7.5, fnt, rgb("#d9dde3"), spacing=0.8)


def draw_band_title(c, cx, text):
    fnt = font("Roboto-Medium.ttf", 12.0)
    y = 160.0
    embossed_text(c, text, cx, y, fnt, rgb("#eef0f3"), spacing=3.0)
    half = fnt.getlength(text) / S / 2.0 + 3.0 * len(text) / 2.0 + 10.0
    X, Y, sl = c.grid((cx - 92, y - 2, cx + 92, y + 2))
    for sgn in (-1, 1):
        ax, bx = cx + sgn * half, cx + sgn * 84.0
        d = sd_segment(X, Y, min(ax, bx), y, max(ax, bx), y, 0.45)
        c.over(sl, rgb("#aab1ba"), cov(d) * 0.45)


def draw_product_name(c):
    title = font("Roboto-Light.ttf", 30.0)
    embossed_text(c, "TARVELO", 160.0, 556.0, title, rgb("#eef0f3"), spacing=7.0)
    sub = font("Roboto-Medium.ttf", 8.5)
    draw_text(c, "THREE-BAND DYNAMICS", 160.0, 582.0, sub, rgb("#e0a040"), spacing=2.6)
    X, Y, sl = c.grid((60, 567, 260, 571))
    d = sd_segment(X, Y, 70.0, 569.0, 250.0, 569.0, 0.4)
    c.over(sl, rgb("#aab1ba"), cov(d) * 0.35)


def draw_master_caption(c):
    fnt = font("Roboto-Medium.ttf", 8.5)
    draw_text(c, "MASTER", 836.0, 556.0, fnt, rgb("#aab1ba"), spacing=3.0)
    X, Y, sl = c.grid((760, 566, 912, 572))
    d = sd_segment(X, Y, 780.0, 569.0, 892.0, 569.0, 0.4)
    c.over(sl, rgb("#aab1ba"), cov(d) * 0.35)


def draw_background():
    c = Canvas(BG_W, BG_H)
    draw_panel_base(c)
    for cx in BAND_CENTRES:
        draw_band_plate(c, cx)
    for nx in NEEDLE_X:
        draw_meter_face(c, nx)
    for cx, name in zip(BAND_CENTRES, ("LOW", "MID", "HIGH")):
        draw_band_title(c, cx, name)
    for key, (x, y, legend) in KNOBS.items():
        ranges = MASTER_RANGES.get(key, KNOB_RANGES[legend])
        draw_knob_scale(c, x, y, legend, ranges, big=key in MASTER_RANGES)
    for x, y, legend in BUTTONS.values():
        draw_button_well(c, x, y, legend)
    draw_product_name(c)
    draw_master_caption(c)
    return c.to_image()


# ----------------------------------------------------------------------------------------------- knob

def draw_knob_frame(theta):
    c = Canvas(KNOB, KNOB)
    cx = cy = KNOB / 2.0
    X, Y, sl = c.grid()
    r = np.hypot(X - cx, Y - cy)
    phi = np.arctan2(X - cx, -(Y - cy))

    skirt = sd_circle(X, Y, cx, cy, 30.5)
    shadow = blurred(cov(skirt), 2.2)
    shadow = np.roll(shadow, int(2.0 * S), axis=0)
    c.over(sl, rgb("#000000"), shadow * 0.7)

    # Knurled skirt turning with the knob; its light stays fixed.
    light = 0.5 + 0.5 * np.cos(phi + math.radians(45))
    ridges = 0.5 + 0.5 * np.cos(40 * (phi - theta))
    skirt_col = (rgb("#1b1c1f") + rgb("#2e3035") * light[..., None] * 0.6
                 + rgb("#3a3c42") * (ridges * light)[..., None] * 0.35)
    c.over(sl, np.clip(skirt_col, 0, 1), cov(skirt))
    c.over(sl, rgb("#000000"), cov(np.abs(skirt + 0.4) - 0.5) * 0.6)

    # Bevel up to the cap.
    bevel = sd_circle(X, Y, cx, cy, 25.5)
    bev_t = np.clip((Y - (cy - 26)) / 52.0, 0, 1)[..., None]
    c.over(sl, rgb("#6b6f77") * (1 - bev_t) + rgb("#1e1f23") * bev_t, cov(bevel))

    # Cap: dark satin metal with a fixed conical sheen.
    cap = sd_circle(X, Y, cx, cy, 23.5)
    sheen = 0.5 * (np.cos(2 * (phi + math.radians(35))) ** 8) + 0.25 * (np.cos(phi + math.radians(45)) + 1) / 2
    radial = np.clip(r / 23.5, 0, 1)
    cap_col = rgb("#3d4046") + (rgb("#8f949c") - rgb("#3d4046")) * (sheen * (0.5 + 0.5 * radial))[..., None] * 0.55
    c.over(sl, np.clip(cap_col, 0, 1), cov(cap))
    c.over(sl, rgb("#ffffff"), cov(np.abs(cap + 0.3) - 0.35) * np.clip((cy - Y) / 24.0, 0, 1) * 0.35)

    # Pointer: a light line inset into the cap.
    sa, ca = math.sin(theta), math.cos(theta)
    p0, p1 = 9.0, 22.0
    ax, ay, bx, by = cx + sa * p0, cy - ca * p0, cx + sa * p1, cy - ca * p1
    groove = sd_segment(X, Y, ax, ay, bx, by, 2.1)
    c.over(sl, rgb("#0c0d0f"), cov(groove) * 0.8)
    line = sd_segment(X, Y, ax, ay, bx, by, 1.35)
    c.over(sl, rgb("#f4f1ea"), cov(line))
    # Tip of the pointer glints on the skirt's edge.
    tip = sd_segment(X, Y, cx + sa * 26.5, cy - ca * 26.5, cx + sa * 29.5, cy - ca * 29.5, 1.0)
    c.over(sl, rgb("#e0a040"), cov(tip) * 0.95)
    return c.to_image()


def draw_knob_strip():
    strip = Image.new("RGBA", (KNOB * S, KNOB * S * KNOB_FRAMES))
    for i in range(KNOB_FRAMES):
        theta = math.radians(-KNOB_SWEEP_DEG + 2.0 * KNOB_SWEEP_DEG * i / (KNOB_FRAMES - 1))
        strip.paste(draw_knob_frame(theta), (0, i * KNOB * S))
    return strip


# ----------------------------------------------------------------------------------------------- button

def draw_button_frame(lit):
    c = Canvas(BUTTON, BUTTON)
    cx = cy = BUTTON / 2.0
    X, Y, sl = c.grid()
    r = np.hypot(X - cx, Y - cy)
    ring = sd_circle(X, Y, cx, cy, 19.0)
    t = np.clip((Y - (cy - 19)) / 38.0, 0, 1)[..., None]
    c.over(sl, rgb("#7d828b") * (1 - t) + rgb("#23252a") * t, cov(ring))
    c.over(sl, rgb("#000000"), cov(np.abs(ring + 0.3) - 0.45) * 0.7)
    inner_ring = sd_circle(X, Y, cx, cy, 15.5)
    c.over(sl, rgb("#1c1d21") * (1 - t) + rgb("#50545b") * t, cov(inner_ring))
    lens = sd_circle(X, Y, cx, cy, 13.0)
    if lit:
        glow = np.exp(-(r / 9.0) ** 2)[..., None]
        col = rgb("#d96a12") + (rgb("#ffe2a0") - rgb("#d96a12")) * glow
    else:
        glow = np.exp(-(r / 11.0) ** 2)[..., None]
        col = rgb("#2b2219") + (rgb("#4a3b2a") - rgb("#2b2219")) * glow * 0.6
    c.over(sl, np.clip(col, 0, 1), cov(lens))
    # Glass: a soft specular highlight in the upper left.
    specular = np.exp(-(((X - (cx - 4.5)) / 6.0) ** 2 + ((Y - (cy - 5.5)) / 3.8) ** 2))
    c.over(sl, rgb("#ffffff"), specular * cov(lens) * (0.35 if lit else 0.22))
    c.over(sl, rgb("#000000"), cov(np.abs(lens + 0.3) - 0.4) * 0.6)
    if lit:
        halo = np.exp(-((r - 13.5) / 2.2) ** 2) * (r > 13.0) * cov(inner_ring)
        c.over(sl, rgb("#ffae40"), halo * 0.35)
    return c.to_image()


def draw_button_strip():
    strip = Image.new("RGBA", (BUTTON * S, BUTTON * S * 2))
    strip.paste(draw_button_frame(False), (0, 0))
    strip.paste(draw_button_frame(True), (0, BUTTON * S))
    return strip


# ----------------------------------------------------------------------------------------------- needle

NEEDLE_COLOURS = ("#c62d17", "#17181b", "#6d6e73", "#000000")
ALPHA_LEVELS = 63


def draw_needle_frame(angle):
    c = Canvas(NEEDLE_W, NEEDLE_H)
    px, py = NEEDLE_W / 2.0, float(NEEDLE_H)
    X, Y, sl = c.grid()
    sa, ca = math.sin(angle), math.cos(angle)
    tipx, tipy = px + sa * NEEDLE_LEN, py - ca * NEEDLE_LEN
    # A soft shadow cast down-right onto the face.
    shadow = sd_segment(X, Y, px + 1.2, py + 1.6, tipx + 1.2, tipy + 1.6, 0.9)
    c.over(sl, rgb(NEEDLE_COLOURS[3]), cov(shadow) * 0.25)
    body = sd_segment(X, Y, px, py, tipx, tipy, 0.75)
    c.over(sl, rgb(NEEDLE_COLOURS[0]), cov(body))
    hub = sd_circle(X, Y, px, py, 10.0)
    c.over(sl, rgb(NEEDLE_COLOURS[1]), cov(hub))
    c.over(sl, rgb(NEEDLE_COLOURS[2]), cov(np.abs(hub + 0.6) - 0.4) * 0.6)
    return c.px


def palette_needle_strip(frames):
    """Maps premultiplied RGBA frames onto a palette of the needle's few colours at 63 alpha levels.

    Entry 0 is the fully transparent one, so every pixel outside the needle is index 0."""
    base = np.stack([rgb(h) for h in NEEDLE_COLOURS])
    palette = [(0, 0, 0)]
    alphas = [0]
    for col in base:
        for j in range(1, ALPHA_LEVELS + 1):
            palette.append(tuple(int(round(v * 255)) for v in col))
            alphas.append(int(round(j * 255.0 / ALPHA_LEVELS)))
    px = np.concatenate(frames, axis=0)
    a = px[..., 3]
    straight = np.where(a[..., None] > 1e-6, px[..., :3] / np.maximum(a[..., None], 1e-6), 0.0)
    dist = ((straight[..., None, :] - base[None, None, :, :]) ** 2).sum(-1)
    k = np.argmin(dist, axis=-1)
    j = np.clip(np.rint(a * ALPHA_LEVELS), 0, ALPHA_LEVELS).astype(np.int32)
    index = np.where(j == 0, 0, 1 + k * ALPHA_LEVELS + (j - 1)).astype(np.uint8)
    img = Image.fromarray(index, "P")
    flat = [v for entry in palette for v in entry]
    img.putpalette(flat + [0] * (768 - len(flat)))
    return img, bytes(alphas)


def draw_needle_strip():
    frames = [draw_needle_frame(needle_angle(i / (NEEDLE_FRAMES - 1.0))) for i in range(NEEDLE_FRAMES)]
    return palette_needle_strip(frames)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    draw_background().save(os.path.join(out, "BG@2x.png"), optimize=True)
    draw_button_strip().save(os.path.join(out, "BUTTON@2x.png"), optimize=True)
    draw_knob_strip().save(os.path.join(out, "KNOB@2x.png"), optimize=True)
    needle, alphas = draw_needle_strip()
    needle.save(os.path.join(out, "NEEDLE@2x.png"), transparency=alphas, optimize=False)


if __name__ == "__main__":
    main()
