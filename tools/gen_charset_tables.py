#!/usr/bin/env python3
"""Generates the code-page and case-folding tables of the converters.

    python3 tools/gen_charset_tables.py [--check]

Writes library/support/CodePageTables.cpp (single-byte code pages, case
folding) and library/support/CodePageTablesCJK.cpp (the double-byte and
multi-byte code pages). With --check it only compares what it would
write with the committed files (exit 1 on a difference). The build
never runs this script: the generated files are committed.

Sources, all on a Debian 12 machine:
  - glibc's iconv (libc6), through iconv(3): CP936, CP949, CP950,
    CP932, EUC-JP-MS, and the single-byte code pages;
  - Python's codecs: the same code pages, compared with glibc, and the
    single-byte tables (Apple's Mac OS Roman is Python's mac_roman);
  - Debian's unicode-data: CaseFolding.txt and DerivedAge.txt.

On top of the source data the generator applies the values this library
fixes for its tables (CP950_PREFERRED, SJIS_EXTRA, EUC_EXTRA, the single
bytes of Shift-JIS, CP936's 0x80); where the source data disagrees,
those values hold. Every choice is written into the generated files'
header, and the source versions with it.
"""

import ctypes
import ctypes.util
import os
import platform
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_SIMPLE = os.path.join(ROOT, "library", "support", "CodePageTables.cpp")
OUT_CJK = os.path.join(ROOT, "library", "support", "CodePageTablesCJK.cpp")
UCD = "/usr/share/unicode"

# ---------------------------------------------------------------- iconv(3)

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_PP = ctypes.POINTER(ctypes.c_char_p)
_PS = ctypes.POINTER(ctypes.c_size_t)
_libc.iconv.argtypes = [ctypes.c_void_p, _PP, _PS, _PP, _PS]
_libc.gnu_get_libc_version.restype = ctypes.c_char_p
_FAIL = ctypes.c_size_t(-1).value


class Iconv:
    """One iconv descriptor; call it with bytes, get bytes or None."""

    def __init__(self, frm, to):
        self.h = _libc.iconv_open(to.encode(), frm.encode())
        if self.h in (None, ctypes.c_void_p(-1).value):
            sys.exit("gen_charset_tables: iconv has no %s -> %s" % (frm, to))

    def __call__(self, data):
        _libc.iconv(self.h, None, None, None, None)
        inb = ctypes.create_string_buffer(data, len(data))
        out = ctypes.create_string_buffer(64)
        ip = ctypes.c_char_p(ctypes.addressof(inb))
        il = ctypes.c_size_t(len(data))
        op = ctypes.c_char_p(ctypes.addressof(out))
        ol = ctypes.c_size_t(64)
        r = _libc.iconv(self.h, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
        if r == _FAIL or il.value:
            return None
        if _libc.iconv(self.h, None, None, ctypes.byref(op), ctypes.byref(ol)) == _FAIL:
            return None
        return out.raw[: 64 - ol.value]


def glibc_decoder(charset):
    cvt = Iconv(charset, "UTF-32LE")

    def decode(data):
        r = cvt(data)
        if r is None or len(r) != 4:
            return None  # nothing, or more than one character
        return int.from_bytes(r, "little")

    return decode


def glibc_encoder(charset):
    cvt = Iconv("UTF-32LE", charset)
    return lambda cp: cvt(cp.to_bytes(4, "little"))


def python_decoder(codec):
    def decode(data):
        try:
            s = data.decode(codec)
        except UnicodeDecodeError:
            return None
        if len(s) != 1 or s == "\ufffd":
            return None
        return ord(s)

    return decode


def is_pua(cp):
    return 0xE000 <= cp <= 0xF8FF


NOTES = []


def note(text):
    NOTES.append(text)
    print("gen_charset_tables:", text)


# -------------------------------------------------------- single-byte pages

# index, name, Python codec, glibc charset, first byte
SIMPLE = [
    (0, "IBM code page 437", "cp437", "CP437", 0x80),
    (1, "Mac OS Roman", "mac_roman", "MACINTOSH", 0x80),
    (2, "ISO 8859-15", "iso8859_15", "ISO-8859-15", 0xA0),
    (3, "ISO 8859-5", "iso8859_5", "ISO-8859-5", 0xA0),
    (4, "KOI8-R", "koi8_r", "KOI8-R", 0x80),
    (5, "Windows-1251", "cp1251", "CP1251", 0x80),
    (6, "Windows-1252", "cp1252", "CP1252", 0x80),
    (7, "IBM code page 850", "cp850", "CP850", 0x80),
    (8, "IBM code page 858", "cp858", "CP858", 0x80),
    (9, "Windows-1253", "cp1253", "CP1253", 0x80),
    (10, "ISO 8859-7", "iso8859_7", "ISO-8859-7", 0xA0),
    (11, "IBM code page 737", "cp737", "CP737", 0x80),
]
SIMPLE_PAIRS = {0: 128, 1: 128, 2: 96, 3: 96, 4: 128, 5: 127, 6: 123, 7: 128, 8: 128, 9: 111, 10: 93, 11: 128}


def simple_page(index, name, codec, glibc, first):
    py = python_decoder(codec)
    gl = glibc_decoder(glibc)
    array = []
    for b in range(first, 0x100):
        cp = py(bytes([b]))
        g = gl(bytes([b]))
        if cp != g:
            note("%s byte %02X: Python %s, glibc %s; Python's (the publisher's current table) is used"
                 % (name, b, "U+%04X" % cp if cp is not None else "none", "U+%04X" % g if g is not None else "none"))
        array.append(0xFFFD if cp is None else cp)
    pairs = sorted((cp, first + i) for i, cp in enumerate(array) if cp != 0xFFFD)
    if len(pairs) != SIMPLE_PAIRS[index]:
        sys.exit("gen_charset_tables: %s has %d pairs, expected %d" % (name, len(pairs), SIMPLE_PAIRS[index]))
    return array, pairs


# ------------------------------------------------------------ case folding

def read_ages():
    ages = {}
    for line in open(os.path.join(UCD, "DerivedAge.txt"), encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        rng, ver = [x.strip() for x in line.split(";")]
        lo, _, hi = rng.partition("..")
        v = tuple(int(x) for x in ver.split("."))
        for c in range(int(lo, 16), int(hi or lo, 16) + 1):
            ages[c] = v
    return ages


def case_folding():
    """Simple case folding (status C and S) as of Unicode 5.2.

    The machine has a later database; case folding is stable, so the
    5.2 table is the later one restricted to characters that 5.2 had.
    ASCII A-Z are folded by the code itself and left out; that gives the
    975 pairs below U+10000 (and the 40 Deseret letters of plane 1)."""
    ages = read_ages()
    bmp, plane1 = [], []
    for line in open(os.path.join(UCD, "CaseFolding.txt"), encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        f = [x.strip() for x in line.split(";")]
        if f[1] not in ("C", "S"):
            continue
        c, t = int(f[0], 16), int(f[2], 16)
        if ages.get(c, (99,)) > (5, 2) or ages.get(t, (99,)) > (5, 2):
            continue
        if ord("A") <= c <= ord("Z"):
            continue
        if c < 0x10000:
            bmp.append((c, t))
        elif c < 0x20000:
            plane1.append((c - 0x10000, t - 0x10000))
        else:
            sys.exit("gen_charset_tables: folding outside planes 0 and 1")
    bmp.sort()
    plane1.sort()
    note("case folding: CaseFolding.txt status C and S of characters that Unicode 5.2 had, ASCII A-Z aside")
    if len(bmp) != 975 or len(plane1) != 40:
        sys.exit("gen_charset_tables: case folding has %d + %d pairs" % (len(bmp), len(plane1)))
    return bmp, plane1


# ------------------------------------------------------------ CJK pages

def dbcs_scan(decode, leads, trails=range(0x40, 0x100)):
    m = {}
    for lead in leads:
        for trail in trails:
            cp = decode(bytes([lead, trail]))
            if cp is not None:
                m[lead * 256 + trail] = cp
    return m


def compare(name, a, b, what):
    """Notes where glibc (the source) and Python disagree, as runs of
    consecutive codes."""
    keys = sorted(set(a) | set(b))
    diffs = [k for k in keys if a.get(k) != b.get(k)]
    if not diffs:
        note("%s: glibc and %s agree on every code" % (name, what))
        return
    runs = []
    for k in diffs:
        if runs and k - runs[-1][1] <= 1 + (0xA1 - 0x7E):  # a run may wrap to the next row
            runs[-1][1] = k
            runs[-1][2] += 1
        else:
            runs.append([k, k, 1])
    for lo, hi, n in runs:
        note("%s %04X-%04X: %d codes where glibc gives %s and %s %s; glibc's is used"
             % (name, lo, hi, n, fmt(a.get(lo)), what, fmt(b.get(lo))))


def fmt(cp):
    return "none" if cp is None else "U+%04X" % cp


def inverse(name, dec, prefer):
    """Encoding pairs: every character once; prefer(codes) picks the code
    of a character that has several."""
    by_char = {}
    for code, cp in dec.items():
        by_char.setdefault(cp, []).append(code)
    enc = {}
    for cp, codes in by_char.items():
        enc[cp] = codes[0] if len(codes) == 1 else prefer(cp, sorted(codes))
    return enc


def cp936():
    gl = dbcs_scan(glibc_decoder("CP936"), range(0x81, 0xFF))
    py = dbcs_scan(python_decoder("gbk"), range(0x81, 0xFF))
    compare("cp936", gl, py, "Python gbk")
    dec = {k: v for k, v in gl.items() if not is_pua(v)}
    dec[0x80] = 0x20AC
    enc = inverse("cp936", dec, lambda cp, codes: sys.exit("cp936: U+%04X has two codes" % cp))
    return dec, enc, 21792, 21792


def cp949():
    leads = [b for b in range(0x81, 0xFE) if b != 0xC9]
    gl = dbcs_scan(glibc_decoder("CP949"), leads)
    py = dbcs_scan(python_decoder("cp949"), leads)
    compare("cp949", gl, py, "Python cp949")
    dec = {k: v for k, v in gl.items() if not is_pua(v)}
    enc = inverse("cp949", dec, lambda cp, codes: sys.exit("cp949: U+%04X has two codes" % cp))
    return dec, enc, 17048, 17048


CP950_PREFERRED = {
    0x2550: 0xF9F9, 0x255E: 0xF9E9, 0x2561: 0xF9EB, 0x256A: 0xF9EA, 0x256D: 0xF9FA,
    0x256E: 0xF9FB, 0x256F: 0xF9FD, 0x2570: 0xF9FC, 0x5341: 0xA451, 0x5345: 0xA4CA,
}


def cp950():
    leads = list(range(0xA1, 0xC7)) + list(range(0xC9, 0xFA))
    gl = dbcs_scan(glibc_decoder("CP950"), leads)
    py = dbcs_scan(python_decoder("cp950"), leads)
    gl = {k: v for k, v in gl.items() if not is_pua(v)}
    py = {k: v for k, v in py.items() if not is_pua(v)}
    compare("cp950", gl, py, "Python cp950")
    dec = gl

    def prefer(cp, codes):
        if cp not in CP950_PREFERRED or CP950_PREFERRED[cp] not in codes:
            sys.exit("cp950: U+%04X has codes %s and no stated choice" % (cp, codes))
        return CP950_PREFERRED[cp]

    enc = inverse("cp950", dec, prefer)
    dups = {cp for cp in CP950_PREFERRED}
    if {cp for cp in set(dec.values()) if list(dec.values()).count(cp) > 1} != dups:
        sys.exit("cp950: the duplicated characters are not the stated ones")
    return dec, enc, 13503, 13493


def sjis_rank(code):
    lead = code >> 8
    if lead == 0x87:
        return 1  # NEC row 13
    if 0xFA <= lead <= 0xFC:
        return 2  # IBM extensions
    if lead in (0xED, 0xEE):
        return 9  # NEC-selected IBM extensions: never produced
    return 0  # JIS X 0208 and the single bytes


SJIS_EXTRA = {
    0x00A2: 0x8191, 0x00A3: 0x8192, 0x00A5: 0x5C, 0x00AC: 0x81CA,
    0x2016: 0x8161, 0x203E: 0x7E, 0x2212: 0x817C, 0x301C: 0x8160,
}


def shiftjis():
    leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
    gl = dbcs_scan(glibc_decoder("CP932"), leads)
    py = dbcs_scan(python_decoder("cp932"), leads)
    gl = {k: v for k, v in gl.items() if not is_pua(v)}
    py = {k: v for k, v in py.items() if not is_pua(v)}
    compare("shiftjis (CP932 double bytes)", gl, py, "Python cp932")
    dec = dict(gl)
    # Stated single bytes: 0x20-0x7F as themselves (0x5C and 0x7E too),
    # half-width katakana, and four bytes the code page lends to the PUA.
    for b in range(0x20, 0x80):
        dec[b] = b
    for b in range(0xA1, 0xE0):
        dec[b] = 0xFF61 + b - 0xA1
    for i, b in enumerate((0xA0, 0xFD, 0xFE, 0xFF)):
        dec[b] = 0xF8F0 + i

    def prefer(cp, codes):
        ranked = sorted(codes, key=lambda c: (sjis_rank(c), c))
        if sjis_rank(ranked[0]) == 9:
            sys.exit("shiftjis: U+%04X only has NEC-selected codes" % cp)
        return ranked[0]

    enc = inverse("shiftjis", dec, prefer)
    for cp, code in SJIS_EXTRA.items():
        if cp in enc:
            sys.exit("shiftjis: extra U+%04X is decoded too" % cp)
        enc[cp] = code
    ge = glibc_encoder("CP932")
    for cp, code in sorted(enc.items()):
        g = ge(cp)
        mine = code.to_bytes(2 if code > 0xFF else 1, "big")
        if g != mine and not is_pua(cp):
            note("shiftjis U+%04X: encoded %s by the stated rule, glibc CP932 gives %s"
                 % (cp, mine.hex().upper(), g.hex().upper() if g else "none"))
    return dec, enc, 7887, 7497


EUC_EXTRA = {
    0x00A2: 0xA1F1, 0x00A3: 0xA1F2, 0x00A5: 0x5C, 0x00A6: 0x2243, 0x00AC: 0xA2CC,
    0x2016: 0xA1C2, 0x203E: 0x7E, 0x2212: 0xA1DD, 0x301C: 0xA1C1,
}


def euc_bytes(code):
    if code <= 0xA0:
        return bytes([code])
    if code <= 0xDF:
        return bytes([0x8E, code])
    if code < 0xA100:
        return bytes([0x8F, (code >> 8) | 0x80, (code & 0xFF) | 0x80])
    return code.to_bytes(2, "big")


def eucjp():
    """eucJP-ms, keys and values as the converters use them.

    A table of 13671 decoding pairs would be eucJP-ms plus the 374
    NEC-selected IBM extensions at 0xF9A1-0xFCFE, where code page
    20932/51932 puts them. Those rows belong to the user-defined area
    (U+E178-U+E3AB would encode there and read back as kanji), so they
    are left out: 13297 pairs. The encoding side (13282 pairs) is
    eucJP-ms exactly."""
    d = glibc_decoder("EUC-JP-MS")
    dec = {}
    for b in range(0x20, 0x7F):
        dec[b] = b
    for t in range(0xA1, 0xE0):
        cp = d(bytes([0x8E, t]))
        if cp != 0xFF61 + t - 0xA1:
            sys.exit("eucjp: SS2 %02X" % t)
        dec[t] = cp
    for a in range(0xA1, 0xFF):
        for b in range(0xA1, 0xFF):
            cp = d(bytes([a, b]))
            if cp is not None and not is_pua(cp):
                dec[a * 256 + b] = cp
            cp = d(bytes([0x8F, a, b]))
            if cp is not None and not is_pua(cp):
                dec[(a * 256 + b) - 0x8080] = cp
    note("eucjp: glibc EUC-JP-MS (eucJP-ms) without its user-defined rows; the NEC-selected IBM"
         " extensions of code page 20932 (0xF9A1-0xFCFE) are left out: those rows are the user-defined area")
    if dec.get(0x2243) != 0xFFE4:
        sys.exit("eucjp: 8FA2C3 is not U+FFE4")
    # Carried over from code page 932; never used (see the converters).
    for i, b in enumerate((0xA0, 0xFD, 0xFE, 0xFF)):
        dec[b] = 0xF8F0 + i
    ge = glibc_encoder("EUC-JP-MS")

    def prefer(cp, codes):
        g = ge(cp)
        for c in codes:
            if euc_bytes(c) == g:
                return c
        sys.exit("eucjp: U+%04X: glibc's code %s is none of %s" % (cp, g, codes))

    enc = inverse("eucjp", dec, prefer)
    for cp, code in EUC_EXTRA.items():
        if cp in enc:
            sys.exit("eucjp: extra U+%04X is decoded too" % cp)
        enc[cp] = code
    return dec, enc, 13297, 13282


# ------------------------------------------------------------ output

def sources_header():
    return [
        "// Generated by tools/gen_charset_tables.py; do not edit.",
        "// Sources: glibc %s iconv(3), Python %s codecs, Unicode Character Database %s"
        % (_libc.gnu_get_libc_version().decode(), platform.python_version(), ucd_version()),
        "// (Debian unicode-data, case folding restricted to Unicode 5.2).",
    ]


def ucd_version():
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "unicode-data"], capture_output=True, text=True)
        return out.stdout.strip() or "unknown"
    except OSError:
        return "unknown"


def pairs_array(name, pairs, comment):
    lines = ["// %s: %d pairs." % (comment, len(pairs)), "const CodePair %s[] = {" % name]
    row = []
    for k, v in pairs:
        row.append("{0x%04X,0x%04X}," % (k, v))
        if len(row) == 8:
            lines.append("    " + "".join(row))
            row = []
    if row:
        lines.append("    " + "".join(row))
    lines.append("};")
    lines.append("const int %sCount = %d;" % (name, len(pairs)))
    return lines


def u16_array(name, values):
    lines = ["const uint16_t %s[] = {" % name]
    for i in range(0, len(values), 8):
        lines.append("    " + " ".join("0x%04X," % v for v in values[i : i + 8]))
    lines.append("};")
    return lines


def notes_block():
    if not NOTES:
        return []
    return ["//"] + ["// Note: " + n for n in NOTES]


def simple_file():
    pages = [simple_page(*page) for page in SIMPLE]
    out = sources_header() + notes_block() + ["", '#include "CodePageTables.h"', "", "namespace", "{"]
    descs = []
    for (index, name, codec, glibc, first), (array, pairs) in zip(SIMPLE, pages):
        out += pairs_array("page%dPairs" % index, pairs, name)
        out += u16_array("page%dBytes" % index, array)
        out.append("")
        descs.append("    {page%dPairs, %d, page%dBytes, 0x%02X}," % (index, len(pairs), index, first))
    out += ["} // namespace", "", "const SimpleCodePage simpleCodePages[12] = {"] + descs + ["};", ""]
    bmp, plane1 = case_folding()
    out += pairs_array("foldCaseBmp", bmp, "Simple case folding below U+10000, ASCII letters aside")
    out += pairs_array("foldCasePlane1", plane1, "Simple case folding of plane 1, as offsets in the plane")
    return out


def cjk_file():
    # Run first so that their notes reach the header.
    tables = [("cp936", cp936()), ("cp949", cp949()), ("cp950", cp950()), ("shiftjis", shiftjis()), ("eucjp", eucjp())]
    out = sources_header() + notes_block() + ["", '#include "CodePageTables.h"', ""]
    for name, (dec, enc, ndec, nenc) in tables:
        if len(dec) != ndec or len(enc) != nenc:
            sys.exit("gen_charset_tables: %s has %d/%d pairs, expected %d/%d" % (name, len(dec), len(enc), ndec, nenc))
        out += pairs_array(name + "Decode", sorted(dec.items()), name + " to UCS")
        out += pairs_array(name + "Encode", sorted(enc.items()), "UCS to " + name)
        out.append("")
    return out


def main():
    check = "--check" in sys.argv[1:]
    NOTES.clear()
    simple = "\n".join(simple_file()) + "\n"
    NOTES.clear()
    cjk = "\n".join(cjk_file()) + "\n"
    status = 0
    for path, text in ((OUT_SIMPLE, simple), (OUT_CJK, cjk)):
        if check:
            old = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
            if old != text:
                print("gen_charset_tables: %s differs" % path)
                status = 1
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return status


if __name__ == "__main__":
    sys.exit(main())
