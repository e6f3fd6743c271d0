#!/usr/bin/env python3
"""Draws the about box's logo as PNG files for the language module.

Usage: gen_about_bitmaps.py OUTDIR

bmp2005.png: 24-bit colour, for screens of 16 bits per pixel or more.
bmp2006.png: the same picture in 16 colours, for fewer bits per pixel.
Both are drawn here pixel by pixel (standard library only), so the
pictures can be made again without any drawing program.
"""

import math
import struct
import sys
import zlib
from pathlib import Path

WIDTH, HEIGHT = 112, 128

# The 16 colours of the classic palette; the small picture uses only these.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def logo_pixel(x, y):
    """The colour at (x, y): a blue ring with a tail (a "Q") on white."""
    cx, cy = WIDTH / 2, HEIGHT / 2 - 6
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    r = math.hypot(dx, dy)
    outer, inner = 46, 30
    # The tail: a thick stroke from the ring's lower right outwards.
    t = ((dx - 18) + (dy - 18)) / 2
    d = abs((dx - 18) - (dy - 18)) / math.sqrt(2)
    on_tail = -4 <= t <= 30 and d <= 7
    if inner <= r <= outer or on_tail:
        # Darker towards the bottom right.
        shade = min(max((dx + dy) / (2 * outer), -1), 1)
        return (int(40 - 30 * shade), int(110 - 50 * shade), int(220 - 30 * shade))
    if r < inner:
        return (232, 240, 252)
    return (255, 255, 255)


def nearest16(c):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(c, PALETTE16[i])))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(header, rows, extra=b""):
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    pixels = [[logo_pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]

    rgb_rows = [bytes(v for p in row for v in p) for row in pixels]
    (out / "bmp2005.png").write_bytes(png(struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0), rgb_rows))

    def packed(row):
        idx = [nearest16(p) for p in row]
        return bytes((idx[i] << 4) | idx[i + 1] for i in range(0, len(idx), 2))

    plte = chunk(b"PLTE", bytes(v for c in PALETTE16 for v in c))
    (out / "bmp2006.png").write_bytes(
        png(struct.pack(">IIBBBBB", WIDTH, HEIGHT, 4, 3, 0, 0, 0), [packed(r) for r in pixels], plte))


if __name__ == "__main__":
    main()
