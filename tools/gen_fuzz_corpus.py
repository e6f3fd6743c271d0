#!/usr/bin/env python3
"""Writes the seed corpus of the frame and variable fuzz target
(tests/fuzz/corpus). An input is one mode byte (bit 0: the stream is
compressed) and then the bytes a peer sends."""

import os
import struct
import sys
import zlib


def var(name, value):
    return name + b"\0" + struct.pack("<I", len(value)) + value + b"\0"


def frame(body, length=None, check=None):
    n = struct.pack("<I", len(body) if length is None else length)
    c = n[0] ^ n[1] ^ n[2] ^ n[3] if check is None else check
    return bytes([c]) + n + body


def seeds():
    release = var(b"func", b"release")
    yield "release", b"\0" + frame(release)
    yield "smallest", b"\0" + frame(var(b"func", b"x"))
    yield "positional", b"\0" + frame(var(b"", b"a") + var(b"n", b"1") + var(b"", b"b") +
                                      var(b"bin", b"\0\x01\xff") + var(b"func", b"client-Echo")) + frame(release)
    yield "bad-check", b"\0" + frame(release, check=0xEE)
    yield "length-short", b"\0" + frame(var(b"func", b""), length=10)
    yield "huge-length", b"\0" + frame(release, length=0x1FFFFFFE)
    yield "bit31", b"\0" + frame(b"data\0" + struct.pack("<I", 0x80000001) + b"x\0" + var(b"func", b"r"))
    yield "bad-terminator", b"\0" + frame(release[:-1] + b"!")
    z = zlib.compressobj(-1, zlib.DEFLATED, -15, 8, 0)
    plain = frame(var(b"data", b"after compression" * 20) + var(b"func", b"client-OutputInfo")) + frame(release)
    yield "compressed", b"\x01" + z.compress(plain) + z.flush(zlib.Z_FULL_FLUSH)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fuzz", "corpus")
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
