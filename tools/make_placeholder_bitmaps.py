#!/usr/bin/env python3
"""Writes the placeholder images of the language module: the toolbar
strips (bmp400 16-colour, bmp401 with alpha, bmp410 disabled menu items)
and the view strips (bmp402 16-colour, bmp403 with alpha).

Every glyph is drawn from a few shapes in the 16 VGA colours, so the
16-colour strips differ from the alpha ones only in the background
(magenta there, transparent here). Run: tools/make_placeholder_bitmaps.py
resource/bitmaps"""
import os
import struct
import sys
import zlib

MAGENTA = (255, 0, 255)
BLACK, GREY, SILVER, WHITE = (0, 0, 0), (128, 128, 128), (192, 192, 192), (255, 255, 255)
RED, GREEN, BLUE = (255, 0, 0), (0, 160, 0), (0, 0, 255)
NAVY, MAROON, TEAL, OLIVE, PURPLE = (0, 0, 128), (128, 0, 0), (0, 128, 128), (128, 128, 0), (128, 0, 128)
YELLOW, CYAN = (255, 255, 0), (0, 255, 255)

# 3 x 5 digits for the numbered toolbar and plain view cells.
DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"]


class Strip:
    def __init__(self, cell, height, cells):
        self.cell, self.h, self.w = cell, height, cell * cells
        self.px = [[None] * self.w for _ in range(height)]

    def put(self, c, x, y, colour):
        if 0 <= x < self.cell and 0 <= y < self.h:
            self.px[y][c * self.cell + x] = colour

    def rect(self, c, x0, y0, x1, y1, colour, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge or fill:
                    self.put(c, x, y, colour if edge else fill)

    def disc(self, c, cx, cy, r, colour, fill):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    self.put(c, x, y, colour if d > (r - 1) ** 2 else fill)

    def number(self, c, n, x, y, colour):
        text = str(n)
        x -= 2 * (len(text) - 1)
        for i, ch in enumerate(text):
            bits = DIGITS[int(ch)]
            for k, b in enumerate(bits):
                if b == "1":
                    self.put(c, x + 4 * i + k % 3, y + k // 3, colour)

    def png(self, path, alpha):
        rows = []
        for row in self.px:
            line = bytearray([0])
            for p in row:
                if alpha:
                    line += bytes(p + (255,)) if p else bytes(4)
                else:
                    line += bytes(p if p else MAGENTA)
            rows.append(bytes(line))
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        head = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if alpha else 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
                    + chunk(b"IEND", b""))


TOOL_COLOURS = [NAVY, TEAL, MAROON, OLIVE, PURPLE, BLUE, GREEN, RED]


def toolbar(disabled):
    s = Strip(18, 16, 29)
    for i in range(29):
        if disabled:
            s.rect(i, 2, 1, 15, 14, GREY)
            s.number(i, i, 8, 5, GREY)
        else:
            colour = TOOL_COLOURS[i % len(TOOL_COLOURS)]
            s.rect(i, 2, 1, 15, 14, BLACK, colour)
            s.number(i, i, 8, 5, WHITE)
    # The cancel button reads as a stop sign.
    if not disabled:
        s.rect(28, 2, 1, 15, 14, MAROON, RED)
        for k in range(6):
            s.put(28, 6 + k, 5 + k, WHITE)
            s.put(28, 11 - k, 5 + k, WHITE)
    return s


def page(s, c, fill):
    # A file page in the middle of the cell, with a folded corner.
    s.rect(c, 8, 1, 15, 14, BLACK, fill)
    for k in range(3):
        s.put(c, 13 + k, 1 + k, GREY)


def view():
    s = Strip(24, 16, 40)
    plain = [SILVER, YELLOW, TEAL, NAVY, OLIVE, GREEN, PURPLE, BLUE, MAROON, CYAN,
             GREY, TEAL, BLUE, GREEN, YELLOW, RED, NAVY, OLIVE, GREY, PURPLE]
    for i in range(20):
        s.rect(i, 5, 1, 18, 14, BLACK, plain[i])
        s.number(i, i, 11, 5, BLACK if plain[i] in (YELLOW, CYAN, SILVER) else WHITE)
    # 20 client, 39 client base: a screen on a foot.
    for c, fill in ((20, CYAN), (39, TEAL)):
        s.rect(c, 5, 2, 18, 11, BLACK, fill)
        s.rect(c, 9, 12, 14, 14, BLACK, GREY)
    s.disc(21, 12, 5, 4, BLACK, YELLOW)     # user: a head and shoulders
    s.rect(21, 6, 10, 17, 14, BLACK, BLUE)
    page(s, 22, SILVER)                     # kind 0x001
    page(s, 23, WHITE)                      # text or symlink
    page(s, 24, YELLOW)                     # other file types
    s.rect(25, 9, 6, 14, 9, BLACK, PURPLE)  # added here and elsewhere
    s.rect(26, 0, 1, 5, 6, MAROON, RED)     # own edit: red block, top left
    for k in range(6):                      # own delete: a black cross
        s.put(27, k, 1 + k, BLACK)
        s.put(27, 5 - k, 1 + k, BLACK)
    s.rect(28, 0, 1, 5, 6, GREEN, GREEN)    # own add: green block
    s.rect(29, 18, 1, 23, 6, NAVY, CYAN)    # other add: top right
    s.rect(30, 18, 1, 23, 6, MAROON, YELLOW)  # other edit
    for k in range(6):                      # other delete
        s.put(31, 18 + k, 1 + k, MAROON)
        s.put(31, 23 - k, 1 + k, MAROON)
    s.rect(32, 18, 9, 23, 14, BLACK, OLIVE)   # locked here: bottom right
    s.rect(33, 18, 9, 23, 14, BLACK, RED)     # locked elsewhere
    s.disc(34, 3, 12, 3, BLACK, GREEN)        # head revision in the workspace
    s.disc(35, 3, 12, 3, BLACK, YELLOW)       # an older revision
    s.rect(36, 0, 11, 4, 15, BLACK, RED)      # current client or user
    s.rect(37, 19, 11, 23, 15, BLACK, GREEN)  # default client or user
    s.rect(38, 5, 1, 18, 14, GREY)
    return s


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resource/bitmaps"
    os.makedirs(out, exist_ok=True)
    toolbar(False).png(os.path.join(out, "bmp400.png"), False)
    toolbar(False).png(os.path.join(out, "bmp401.png"), True)
    toolbar(True).png(os.path.join(out, "bmp410.png"), False)
    view().png(os.path.join(out, "bmp402.png"), False)
    view().png(os.path.join(out, "bmp403.png"), True)


if __name__ == "__main__":
    main()
