#!/usr/bin/env python3
"""Renders the toolbar and view strips of the language module and the
program icon from the Breeze icon theme, and the strips again from its
dark variant breeze-dark for dark desktops (Debian: breeze-icon-theme,
LGPL-3.0-or-later; rendering: rsvg-convert from librsvg2-bin).

Usage: gen_bitmaps.py [RESOURCE_DIR]     (default: resource)

Writes, under RESOURCE_DIR:
  bitmaps/bmp401.png  toolbar, 18 x 16 cells, with alpha
  bitmaps/bmp400.png  the same in 16 colours, magenta transparent
  bitmaps/bmp410.png  disabled menu items, 16 colours, magenta transparent
  bitmaps/bmp403.png  view sources, 24 x 16 cells, with alpha
  bitmaps/bmp402.png  the same in 16 colours, magenta transparent
  bitmaps/bmp480.png, bmp481.png, bmp482.png, bmp483.png
                      400-403 from the dark variant (light pictures for a
                      dark background)
  icons/hicolor/NxN/apps/quorl.png  the program icon (406)

The build never runs this: the strips are committed. Run it by hand when
a picture changes, then look at the contact sheet the strip test writes
(build/bitmap-contact-sheet.png).
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

THEME = "/usr/share/icons/breeze"
# The dark variant holds its own monochrome pictures; the coloured ones it
# lacks are the same in both and come from THEME.
DARK_THEME = "/usr/share/icons/breeze-dark"
DARK_OFFSET = 80  # bmp480-483 are 400-403 for a dark background
CONTEXTS = ("actions", "places", "devices", "mimetypes", "status", "emblems", "apps")

# Toolbar cells (18 x 16): cell, theme icon, what the button does.
TOOLBAR = [
    (0, "vcs-pull", "32788 sync the selection to head"),
    (1, "document-edit", "32785 open for edit"),
    (2, "list-add", "32922 add files"),
    (3, "edit-delete", "32786 mark for delete"),
    (4, "edit-undo", "32787 revert"),
    (5, "object-locked", "32791 lock"),
    (6, "object-unlocked", "32792 unlock"),
    (7, "bookmarks", "33055 bookmarks menu"),
    (8, "favorites", "33089 favorites menu"),
    (9, "vcs-commit", "32806 submit"),
    (10, "view-history", "413 file history"),
    (11, "vcs-diff", "404 diff against the have revision"),
    (12, "document-preview", "32888 view with the associated program"),
    (13, "document-edit-sign", "32929 edit with the associated program"),
    (14, "view-pim-tasks-pending", "32934 pending changelists pane"),
    (15, "view-calendar-list", "32943 submitted changelists pane"),
    (16, "vcs-branch", "32936 branches pane"),
    (17, "tag", "32942 labels pane"),
    (18, "computer", "32938 clients pane"),
    (19, "system-users", "32944 users pane"),
    (20, "flag", "32940 jobs pane"),
    (21, "configure", "32772 preferences"),
    (22, "network-server", "32771 server information"),
    (23, "view-filter", "pane toolbars: filter"),
    (24, "view-choose", "pane toolbars: view mode and options menu"),
    (25, "object-columns", "jobs pane: configure columns"),
    (26, "view-refresh", "pane toolbars: refresh"),
    (27, "edit-clear-all", "pane toolbars: clear the filter"),
    (28, "process-stop", "33109 cancel the running command"),
]
TOOLBAR_CELLS = 29

# View source cells (24 x 16). Kinds:
#   ("icon", name)            16-pixel icon in the middle of the cell;
#                             name@32 draws the theme's 32-pixel picture
#                             (the coloured one) at 16 pixels
#   ("icon", name, "faded")   the same, grey and paler
#   ("file", name[, style])   the same squeezed to a 10 x 16 page in
#                             columns 7-16, so that the marks at its
#                             sides leave it readable
#   ("badged", name, emblem)  icon with an 8-pixel emblem at its lower right
#   ("mark", emblem, corner)  8-pixel emblem alone in a corner of the cell
#   ("bar",)                  the bar that joins the two add marks
# Corners: own action top left, other clients' action top right, have
# state bottom left, lock bottom right; on accounts current bottom left,
# default bottom right. A mark touches at most one column of a file base.
TL, TR, BL, BR = (0, 0), (16, 0), (0, 8), (16, 8)
VIEW = [
    (0, ("icon", "folder-network@32"), "remote or spec depot (root)"),
    (1, ("icon", "network-server-database"), "depot (root)"),
    (2, ("icon", "folder@32"), "folder"),
    (3, ("icon", "computer"), "pending pane: this client's root"),
    (4, ("icon", "network-workgroup"), "pending pane: other clients' root"),
    (5, ("icon", "view-pim-tasks-pending"), "pending changelist of this client"),
    (6, ("icon", "view-pim-tasks-pending", "faded"), "pending changelist of another client"),
    (7, ("badged", "view-pim-tasks-pending", "user-identity"),
     "changelist of another user of this workspace"),
    (8, ("icon", "vcs-commit"), "submitted changelist"),
    (9, ("icon", "vcs-branch"), "branch"),
    (10, ("icon", "tag"), "label"),
    (11, ("icon", "flag"), "job"),
    (12, ("icon", "dialog-information"), "status level 0: information"),
    (13, ("icon", "dialog-ok-apply"), "status level 1: completed"),
    (14, ("icon", "dialog-warning"), "status level 2: warning"),
    (15, ("icon", "data-error"), "status level 3: error"),
    # 16: level 4 never reaches the status pane.
    (17, ("icon", "documentinfo"), "status level 5: summary"),
    (18, ("icon", "go-next", "faded"), "status level 6: continuation row"),
    (19, ("icon", "emblem-question"), "status level 7: other"),
    (20, ("icon", "computer"), "client (account base)"),
    (21, ("icon", "user-identity"), "user (account base)"),
    (22, ("file", "text-plain", "faded"), "0x001 have revision above head"),
    (23, ("file", "text-plain"), "0x002 text or symlink file"),
    (24, ("file", "application-octet-stream"), "0x004 file of another type"),
    (25, ("bar",), "0x020+0x100 added here and by another client"),
    (26, ("mark", "vcs-locally-modified", TL), "0x008 this client: edit or integrate"),
    (27, ("mark", "vcs-removed", TL), "0x010 this client: delete"),
    (28, ("mark", "vcs-added", TL), "0x020 this client: add, branch or import"),
    (29, ("mark", "vcs-added", TR), "0x100 another client: add, branch or import"),
    (30, ("mark", "vcs-locally-modified-unstaged", TR), "0x040 another client: edit or integrate"),
    (31, ("mark", "vcs-removed", TR), "0x080 another client: delete"),
    (32, ("mark", "emblem-locked", BR), "0x200 locked by this client"),
    (33, ("mark", "emblem-readonly", BR), "0x400 locked by another client"),
    (34, ("mark", "vcs-normal", BL), "0x800 workspace has the head revision"),
    (35, ("mark", "vcs-update-required", BL),
     "0x1000 workspace has an older revision, or needs resolving"),
    (36, ("mark", "emblem-checked", BL), "account: current client or user"),
    (37, ("mark", "emblem-favorite", BR), "account: default client or user"),
    # 38 takes no part in the composition.
    (39, ("icon", "folder-open@32"), "expanded folder"),
]
VIEW_CELLS = 40

# Program icon 406: the network folder, in colour at every size of the
# hicolor theme.
ICON = "folder-network"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

MAGENTA = (255, 0, 255)
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (0, 255, 255), (255, 255, 255),
]  # magenta left out: it is the transparent colour
SILVER = (192, 192, 192)
DARK_FACE = (53, 53, 53)  # a dark theme's window background, for the 16-colour blend
ADD_BLUE = (61, 174, 233)  # the theme's highlight blue, as in vcs-added


def find_svg(name, size, themes):
    """The theme file drawn for size pixels, else the nearest larger one;
    the first theme that has the icon at the chosen size wins."""
    sizes = [size] + sorted(s for s in (8, 12, 16, 22, 32, 48, 64, 96) if s > size)
    sizes += sorted((s for s in (8, 12, 16, 22, 32, 48, 64, 96) if s < size), reverse=True)
    for s in sizes:
        for theme in themes:
            for ctx in CONTEXTS:
                path = os.path.join(theme, ctx, str(s), name + ".svg")
                if os.path.exists(path):
                    return path
    raise SystemExit(f"gen_bitmaps: theme icon {name} not found under {', '.join(themes)}")


def read_png(path):
    """Pixels of an 8-bit RGBA, non-interlaced PNG as rows of [r, g, b, a]."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, head = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    w, h, depth, colour, _, _, interlace = head
    if depth != 8 or colour != 6 or interlace:
        raise SystemExit(f"gen_bitmaps: {path}: expected 8-bit RGBA")
    raw, stride, prev, rows = zlib.decompress(idat), w * 4, bytearray(w * 4), []
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([list(line[x * 4:x * 4 + 4]) for x in range(w)])
        prev = line
    return rows


def render(name, size, tmp, themes, width=None):
    """The icon at size pixels, or squeezed to width x size."""
    name, _, drawn = name.partition("@")
    width = width or size
    out = os.path.join(tmp, f"{os.path.basename(themes[0])}-{name}-{drawn}-{width}x{size}.png")
    source = find_svg(name, int(drawn) if drawn else size, themes)
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(size), "-o", out, source], check=True)
    return read_png(out)


def write_png(path, rows, alpha):
    w, h = len(rows[0]), len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for p in row:
            raw += bytes(p[:4] if alpha else p[:3])
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    head = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


def blank(w, h):
    return [[[0, 0, 0, 0] for _ in range(w)] for _ in range(h)]


def over(dst, src, x0, y0):
    """Draws src over dst at (x0, y0), straight alpha."""
    for y, row in enumerate(src):
        for x, s in enumerate(row):
            if s[3] == 0 or not (0 <= y0 + y < len(dst) and 0 <= x0 + x < len(dst[0])):
                continue
            d = dst[y0 + y][x0 + x]
            sa, da = s[3] / 255, d[3] / 255
            oa = sa + da * (1 - sa)
            for k in range(3):
                d[k] = round((s[k] * sa + d[k] * da * (1 - sa)) / oa)
            d[3] = round(oa * 255)


def styled(img, style):
    out = [[p[:] for p in row] for row in img]
    for row in out:
        for p in row:
            if style == "faded":
                # Grey and paler, but as opaque as before: it stays a
                # picture in the 16-colour strip too.
                grey = round(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2])
                p[0] = p[1] = p[2] = grey + (255 - grey) * 9 // 20
    return out


def toolbar_strip(tmp, themes):
    strip = blank(18 * TOOLBAR_CELLS, 16)
    for cell, name, _ in TOOLBAR:
        over(strip, render(name, 16, tmp, themes), cell * 18 + 1, 0)
    return strip


def view_strip(tmp, themes):
    strip = blank(24 * VIEW_CELLS, 16)
    for cell, spec, _ in VIEW:
        x = cell * 24
        if spec[0] == "icon":
            icon = render(spec[1], 16, tmp, themes)
            over(strip, styled(icon, spec[2]) if len(spec) > 2 else icon, x + 4, 0)
        elif spec[0] == "file":
            icon = render(spec[1], 16, tmp, themes, width=10)
            over(strip, styled(icon, spec[2]) if len(spec) > 2 else icon, x + 7, 0)
        elif spec[0] == "badged":
            over(strip, render(spec[1], 16, tmp, themes), x + 4, 0)
            over(strip, render(spec[2], 8, tmp, themes), x + 13, 8)
        elif spec[0] == "mark":
            dx, dy = spec[2]
            over(strip, render(spec[1], 8, tmp, themes), x + dx, dy)
        elif spec[0] == "bar":
            # Two rows in the add marks' blue above the page, joining both
            # top corners.
            for bx in range(8, 16):
                for by in (0, 1):
                    strip[by][x + bx] = list(ADD_BLUE) + [255]
    return strip


def nearest16(rgb):
    return min(PALETTE16, key=lambda c: 3 * (c[0] - rgb[0]) ** 2 + 4 * (c[1] - rgb[1]) ** 2
               + 2 * (c[2] - rgb[2]) ** 2)


def sixteen_colours(strip, face=SILVER):
    """Opaque enough pixels, blended on the face colour, to the nearest of
    the 16 colours; the rest magenta."""
    out = []
    for row in strip:
        line = []
        for p in row:
            if p[3] < 128:
                line.append(list(MAGENTA))
                continue
            a = p[3] / 255
            line.append(list(nearest16([round(p[k] * a + face[k] * (1 - a)) for k in range(3)])))
        out.append(line)
    return out


def menu_disabled(strip):
    """Grey pictures for disabled menu items: dark parts grey, light
    parts white, the rest magenta."""
    out = []
    for row in strip:
        line = []
        for p in row:
            if p[3] < 128:
                line.append(list(MAGENTA))
            else:
                lum = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]
                line.append([128, 128, 128] if lum < 170 else [255, 255, 255])
        out.append(line)
    return out


def main():
    if not shutil.which("rsvg-convert"):
        raise SystemExit("gen_bitmaps: rsvg-convert missing (apt-get install librsvg2-bin)")
    res = sys.argv[1] if len(sys.argv) > 1 else "resource"
    bitmaps = os.path.join(res, "bitmaps")
    os.makedirs(bitmaps, exist_ok=True)
    if not os.path.isdir(DARK_THEME):
        raise SystemExit(f"gen_bitmaps: {DARK_THEME} missing (apt-get install breeze-icon-theme)")
    with tempfile.TemporaryDirectory() as tmp:
        tool = toolbar_strip(tmp, (THEME,))
        write_png(os.path.join(bitmaps, "bmp401.png"), tool, True)
        write_png(os.path.join(bitmaps, "bmp400.png"), sixteen_colours(tool), False)
        write_png(os.path.join(bitmaps, "bmp410.png"), menu_disabled(tool), False)
        view = view_strip(tmp, (THEME,))
        write_png(os.path.join(bitmaps, "bmp403.png"), view, True)
        write_png(os.path.join(bitmaps, "bmp402.png"), sixteen_colours(view), False)
        dark = (DARK_THEME, THEME)
        tool = toolbar_strip(tmp, dark)
        write_png(os.path.join(bitmaps, f"bmp{401 + DARK_OFFSET}.png"), tool, True)
        write_png(os.path.join(bitmaps, f"bmp{400 + DARK_OFFSET}.png"), sixteen_colours(tool, DARK_FACE), False)
        view = view_strip(tmp, dark)
        write_png(os.path.join(bitmaps, f"bmp{403 + DARK_OFFSET}.png"), view, True)
        write_png(os.path.join(bitmaps, f"bmp{402 + DARK_OFFSET}.png"), sixteen_colours(view, DARK_FACE), False)
        for size in ICON_SIZES:
            folder = os.path.join(res, "icons", "hicolor", f"{size}x{size}", "apps")
            os.makedirs(folder, exist_ok=True)
            # Below 32 pixels the theme draws the folder in one colour: the
            # program icon keeps the coloured one.
            name = ICON + "@32" if size < 32 else ICON
            write_png(os.path.join(folder, "quorl.png"), render(name, size, tmp, (THEME,)), True)


if __name__ == "__main__":
    main()
