#!/usr/bin/env python3
"""Writes the AppleSingle/AppleDouble fixtures of the file tests into
tests/support/data/apple/. Numbers are big-endian, as the containers
have them. Run from the repository root; the output is committed."""

import os
import struct

OUT = os.path.join("tests", "support", "data", "apple")

SINGLE = 0x00051600
DOUBLE = 0x00051607
VERSION = 0x00020000


def container(magic, entries, version=VERSION, offsets=None):
    """entries: list of (id, bytes). Offsets follow the header unless given."""
    head = struct.pack(">II16sH", magic, version, b"\0" * 16, len(entries))
    at = 26 + 12 * len(entries)
    descriptors = b""
    for i, (entry_id, data) in enumerate(entries):
        offset = offsets[i] if offsets else at
        descriptors += struct.pack(">III", entry_id, offset, len(data))
        at += len(data)
    return head + descriptors + b"".join(data for _, data in entries)


def main():
    os.makedirs(OUT, exist_ok=True)
    finder = bytes(range(32))  # entry 9: Finder information
    resource = bytes((i * 7) & 0xFF for i in range(100))  # entry 2: resource fork
    data = b"hello"  # entry 1: data fork
    files = {
        # What a sender hands over.
        "single.as": container(SINGLE, [(9, finder), (2, resource), (1, data)]),
        # What the header file must hold after writing it.
        "header.ad": container(DOUBLE, [(9, finder), (2, resource)]),
        # What reading the pair back gives.
        "readback.as": container(SINGLE, [(9, finder), (2, resource), (1, data)]),
        "bad-version.as": container(SINGLE, [(1, data)], version=0x00010000),
        "bad-magic.as": container(0x00051601, [(1, data)]),
        "too-many.as": struct.pack(">II16sH", SINGLE, VERSION, b"\0" * 16, 1001),
        "trailing.as": container(SINGLE, [(2, resource), (1, data)]) + b"extra",
        "cut-entry.as": container(SINGLE, [(9, finder), (2, resource), (1, data)])[:26 + 36 + 32 + 40],
        "cut-descriptors.as": container(SINGLE, [(9, finder), (2, resource)])[:26 + 12 + 5],
        "missing-entry.as": container(SINGLE, [(9, finder), (2, resource)])[:26 + 24 + 32],
        # A header file that carries the data fork itself.
        "with-data.ad": container(SINGLE, [(2, resource), (1, b"inside")]),
        # Entries of length 0 at the end and offsets that are not checked.
        "empty-entries.as": container(DOUBLE, [(3, b"name"), (4, b""), (5, b"")], offsets=[0, 0, 0]),
        "empty-entries.ad": container(DOUBLE, [(3, b"name"), (4, b""), (5, b"")]),
    }
    for name, content in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
