"""The record of a run: one line per event, fields split by tabs.

Every field is escaped the same way: bytes below 0x20, 0x7F and above,
and '%' itself are written as %XX (two upper-case hex digits); the rest
stands as it is. A C++ fixture needs only getline on '\\t' and a %XX
decoder. Lines are flushed as they are written, so a test may read the
file while the server still runs.

Events (fields after the event name):
  listen   host port
  accept   conn peer
  frame    conn seq func compressed(0/1) rawhex
  var      conn seq index name value        (one line per variable, in order)
  step     conn seq step-index expect
  mismatch conn seq step-index text
  send     conn func-or-fault compressed(0/1)
  error    conn text
  close    conn reason
  exit     status reason
"""

import threading


def escape(value):
    if isinstance(value, str):
        value = value.encode("utf-8")
    out = []
    for b in value:
        if b < 0x20 or b >= 0x7F or b == 0x25:
            out.append("%%%02X" % b)
        else:
            out.append(chr(b))
    return "".join(out)


def unescape(text):
    out = bytearray()
    i = 0
    raw = text.encode("ascii")
    while i < len(raw):
        if raw[i] == 0x25:
            out.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return bytes(out)


class Recorder:
    """Writes events to a file (or nowhere) and keeps them in memory."""

    def __init__(self, path=None):
        self._file = open(path, "w", encoding="ascii", newline="\n") if path else None
        self._lock = threading.Lock()
        self.events = []

    def write(self, event, *fields):
        line = "\t".join([event] + [escape(f if isinstance(f, (bytes, bytearray)) else str(f))
                                    for f in fields])
        with self._lock:
            self.events.append(line)
            if self._file:
                self._file.write(line + "\n")
                self._file.flush()

    def frame(self, conn, seq, raw, pairs, compressed):
        func = next((v for n, v in pairs if n == b"func"), b"")
        self.write("frame", conn, seq, func, int(compressed), raw.hex())
        for i, (n, v) in enumerate(pairs):
            self.write("var", conn, seq, i, n, v)

    def close(self):
        if self._file:
            self._file.close()
            self._file = None


class RecordedFrame:
    def __init__(self, conn, seq, func, compressed, raw):
        self.conn = conn
        self.seq = seq
        self.func = func
        self.compressed = compressed
        self.raw = raw
        self.pairs = []

    def get(self, name, default=None):
        if isinstance(name, str):
            name = name.encode("utf-8")
        return next((v for n, v in self.pairs if n == name), default)

    @property
    def args(self):
        return [v for n, v in self.pairs if n == b""]


def read_lines(path):
    """Every event as a list of decoded byte fields (event name first)."""
    with open(path, encoding="ascii") as f:
        return [[unescape(x) for x in line.rstrip("\n").split("\t")] for line in f if line.strip()]


def read_frames(path):
    """The client's frames, in the order they came, with their variables."""
    frames = []
    by_key = {}
    for fields in read_lines(path):
        if fields[0] == b"frame":
            fr = RecordedFrame(int(fields[1]), int(fields[2]), fields[3].decode("utf-8", "replace"),
                               fields[4] == b"1", bytes.fromhex(fields[5].decode("ascii")))
            frames.append(fr)
            by_key[(fr.conn, fr.seq)] = fr
        elif fields[0] == b"var":
            by_key[(int(fields[1]), int(fields[2]))].pairs.append((fields[4], fields[5]))
    return frames
