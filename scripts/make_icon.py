#!/usr/bin/env python3
"""Draws the program's icon and writes it as an .ico file with nine images:
48, 32 and 16 pixels, each in 16 colours, 256 colours and 32-bit colour with alpha.

The picture is a closed archive box, tied with a band, on a transparent background.
Shapes are given in a 48-unit square and sampled 4x4 per pixel, so every size is drawn
from the same description; the palette images take the nearest palette colour."""
import struct
import sys

# (shape, colour) back to front; colours are (r, g, b).
BOX = (196, 132, 52)
BOX_DARK = (128, 78, 26)
LID = (226, 168, 80)
BAND = (40, 64, 160)
BAND_LIGHT = (96, 128, 224)
EDGE = (64, 36, 8)


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


SHAPES = [
    (lambda x, y: inside_round_rect(x, y, 4, 14, 44, 45, 3), EDGE),
    (lambda x, y: inside_round_rect(x, y, 6, 16, 42, 43, 2), BOX),
    (lambda x, y: 6 <= x <= 42 and 36 <= y <= 43, BOX_DARK),
    (lambda x, y: inside_round_rect(x, y, 2, 6, 46, 17, 3), EDGE),
    (lambda x, y: inside_round_rect(x, y, 4, 8, 44, 15, 2), LID),
    (lambda x, y: 20 <= x <= 28 and 6 <= y <= 45, BAND),
    (lambda x, y: 21 <= x <= 23 and 8 <= y <= 43, BAND_LIGHT),
    (lambda x, y: inside_round_rect(x, y, 17, 20, 31, 30, 2), BAND),
    (lambda x, y: inside_round_rect(x, y, 20, 23, 28, 27, 1), LID),
]


def render(size, samples=4):
    """Returns rows (top first) of (r, g, b, a) pixels."""
    rows = []
    scale = 48.0 / size
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    colour = None
                    for test, c in SHAPES:
                        if test(x, y):
                            colour = c
                    if colour:
                        hits += 1
                        for i in range(3):
                            acc[i] += colour[i]
            if hits:
                row.append(tuple(acc[i] // hits for i in range(3)) + (255 * hits // (samples * samples),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def palette256():
    pal = list(VGA16)
    levels = [0, 51, 102, 153, 204, 255]
    pal += [(r, g, b) for r in levels for g in levels for b in levels]
    pal += [(i * 10 + 8, i * 10 + 8, i * 10 + 8) for i in range(24)]
    return pal[:256]


def nearest(pal, c):
    return min(range(len(pal)), key=lambda i: sum((pal[i][k] - c[k]) ** 2 for k in range(3)))


def and_mask(rows):
    size = len(rows)
    stride = ((size + 31) // 32) * 4
    out = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bytes(bits)
    return out


def dib(rows, bpp):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, 0, 0, 0, 0, 0)
    if bpp == 32:
        pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
        return header + pixels + and_mask(rows)
    pal = VGA16 if bpp == 4 else palette256()
    table = b"".join(bytes((c[2], c[1], c[0], 0)) for c in pal)
    stride = ((size * bpp + 31) // 32) * 4
    data = b""
    cache = {}
    for row in reversed(rows):
        line = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] < 128:
                index = 0
            else:
                key = p[:3]
                if key not in cache:
                    cache[key] = nearest(pal, key)
                index = cache[key]
            if bpp == 8:
                line[x] = index
            else:
                line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        data += bytes(line)
    return header + table + data + and_mask(rows)


def main(path):
    images = []
    for size in (48, 32, 16):
        rows = render(size)
        for bpp in (4, 8, 32):
            images.append((size, bpp, dib(rows, bpp)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bpp, data in images:
        colours = 16 if bpp == 4 else 0
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, _, data in images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
