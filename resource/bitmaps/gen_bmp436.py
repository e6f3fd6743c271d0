#!/usr/bin/env python3
"""Draws bmp436.png, the client workspace wizard's picture on its Tutorial
button: an open book in front of a workspace folder, with a dark outline
so that it reads on light and dark buttons alike.

Usage: gen_bmp436.py OUTFILE   (standard library only)
"""

import struct
import sys
import zlib

W, H = 48, 48
FOLDER, FOLDER_DARK = (230, 180, 60), (190, 140, 30)
PAGE, LINE, OUTLINE, SPINE = (250, 250, 245), (120, 140, 170), (40, 45, 60), (40, 90, 170)


def inside_folder(x, y):
    tab = 6 <= x <= 20 and 8 <= y <= 12
    body = 4 <= x <= 43 and 12 <= y <= 34
    return tab or body


def book(x, y):
    """The book's colour at (x, y), or None: two pages meeting at a spine."""
    if not (8 <= x <= 39 and 20 <= y <= 43):
        return None
    mid = 24
    # The pages sag towards the spine.
    top = 20 + (3 - abs(x - mid) // 6 if abs(x - mid) < 18 else 0)
    bottom = 43 - (1 if abs(x - mid) < 3 else 0)
    if y < top or y > bottom:
        return None
    if x in (8, 39) or y in (top, bottom):
        return OUTLINE
    if mid - 1 <= x <= mid:
        return SPINE
    # Lines of text on each page.
    if (y - top) % 4 == 2 and 11 <= x <= 36 and abs(x - mid) > 3:
        return LINE
    return PAGE


def pixel(x, y):
    c = book(x, y)
    if c:
        return c + (255,)
    if inside_folder(x, y):
        edge = not (inside_folder(x - 1, y) and inside_folder(x + 1, y) and
                    inside_folder(x, y - 1) and inside_folder(x, y + 1))
        if edge:
            return OUTLINE + (255,)
        return (FOLDER_DARK if y < 14 else FOLDER) + (255,)
    return (0, 0, 0, 0)


def png(rows):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    rows = [[pixel(x, y) for x in range(W)] for y in range(H)]
    with open(sys.argv[1], "wb") as out:
        out.write(png(rows))
