"""Frames, variables and compression of the Tessaryn wire.

A frame is a 5-byte header (check byte, then the body length as 4 bytes
little-endian) and a body that is nothing but variables:
name, NUL, value length (4 bytes LE, bit 31 clear), value, NUL.
"""

import struct
import zlib

MIN_BODY = 11
MAX_BODY = 0x1FFFFFFE
HEADER_SIZE = 5

PARTNER_ERROR = "RpcTransport: partner is not a Tessaryn client/server."
PARTIAL_ERROR = "RpcTransport: partial message read"


class WireError(Exception):
    """A frame or body the partner should never have sent.

    `pairs` holds the variables parsed before the fault, which the
    receiving side keeps.
    """

    def __init__(self, text, pairs=()):
        super().__init__(text)
        self.text = text
        self.pairs = list(pairs)


def to_bytes(value):
    """Values come from scenarios as text, numbers or bytes."""
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    if isinstance(value, bool):
        raise TypeError("a wire value cannot be a bool")
    if isinstance(value, int):
        return str(value).encode("ascii")
    if isinstance(value, str):
        return value.encode("utf-8")
    raise TypeError("a wire value cannot be %r" % (value,))


class Message:
    """One decoded body: an ordered list of (name, value) byte pairs.

    Names may repeat; lookups find the first, as the client's dictionary
    does. An empty name marks a positional argument.
    """

    def __init__(self, pairs=()):
        self.pairs = [(to_bytes(n), to_bytes(v)) for n, v in pairs]

    @classmethod
    def make(cls, func, *args, **named):
        """Positional args first, then named ones, then func last."""
        pairs = [(b"", a) for a in args]
        pairs += list(named.items())
        pairs.append((b"func", func))
        return cls(pairs)

    def get(self, name, default=None):
        key = to_bytes(name)
        for n, v in self.pairs:
            if n == key:
                return v
        return default

    def text(self, name, default=None):
        v = self.get(name)
        return default if v is None else v.decode("utf-8", "replace")

    def has(self, name):
        return self.get(name) is not None

    def getall(self, name):
        key = to_bytes(name)
        return [v for n, v in self.pairs if n == key]

    @property
    def func(self):
        return self.text("func")

    @property
    def args(self):
        return self.getall(b"")

    def named(self):
        """Named variables, first occurrence only, in order."""
        seen = {}
        for n, v in self.pairs:
            if n and n not in seen:
                seen[n] = v
        return seen

    def __eq__(self, other):
        return isinstance(other, Message) and self.pairs == other.pairs

    def __repr__(self):
        inner = ", ".join("%s=%r" % (n.decode("latin-1"), v) for n, v in self.pairs)
        return "Message(%s)" % inner


def encode_variable(name, value):
    name = to_bytes(name)
    value = to_bytes(value)
    if b"\0" in name:
        raise ValueError("a variable name cannot hold a NUL byte")
    if len(value) >= 0x80000000:
        raise ValueError("a value must be shorter than 2 GiB")
    return name + b"\0" + struct.pack("<I", len(value)) + value + b"\0"


def encode_body(pairs):
    return b"".join(encode_variable(n, v) for n, v in pairs)


def check_byte(length):
    b = struct.pack("<I", length)
    return b[0] ^ b[1] ^ b[2] ^ b[3]


def encode_header(length):
    """Header for a body of `length` bytes; refuses what no receiver accepts."""
    if length > MAX_BODY:
        raise ValueError("body of %d bytes is too large to send" % length)
    return raw_header(length)


def raw_header(length, check=None):
    """Header with any length and check byte: faults need the wrong ones."""
    if check is None:
        check = check_byte(length)
    return bytes([check & 0xFF]) + struct.pack("<I", length & 0xFFFFFFFF)


def frame(body):
    return encode_header(len(body)) + body


def encode_message(msg):
    if not isinstance(msg, Message):
        msg = Message(msg)
    return frame(encode_body(msg.pairs))


def decode_header(header):
    """Body length announced by a 5-byte header, or WireError."""
    check = header[0]
    (length,) = struct.unpack("<I", header[1:5])
    if check != check_byte(length) or length < MIN_BODY or length > MAX_BODY:
        raise WireError(PARTNER_ERROR)
    return length


def decode_body(body):
    """List of pairs, or WireError carrying those parsed before the fault."""
    pairs = []
    pos = 0
    end = len(body)
    while pos < end:
        nul = body.find(b"\0", pos)
        if nul < 0 or nul + 5 > end:
            raise WireError(PARTNER_ERROR, pairs)
        name = bytes(body[pos:nul])
        (vlen,) = struct.unpack("<I", body[nul + 1:nul + 5])
        start = nul + 5
        if vlen & 0x80000000 or start + vlen + 1 > end:
            raise WireError(PARTNER_ERROR, pairs)
        if body[start + vlen] != 0:
            raise WireError(PARTNER_ERROR, pairs)
        pairs.append((name, bytes(body[start:start + vlen])))
        pos = start + vlen + 1
    return pairs


def decode_message(data):
    """One whole frame (header and body) to a Message."""
    if len(data) < HEADER_SIZE:
        raise WireError(PARTIAL_ERROR)
    length = decode_header(data[:HEADER_SIZE])
    body = data[HEADER_SIZE:HEADER_SIZE + length]
    if len(body) < length:
        raise WireError(PARTIAL_ERROR)
    return Message(decode_body(body))


class FrameReader:
    """Cuts a byte stream into frames as bytes arrive.

    There is no resynchronisation: after a WireError the stream is dead.
    """

    def __init__(self):
        self._buf = bytearray()
        self._need = None

    def feed(self, data):
        self._buf += data

    def next_frame(self):
        """(raw frame bytes, body bytes), or None until more data comes."""
        if self._need is None:
            if len(self._buf) < HEADER_SIZE:
                return None
            self._need = decode_header(bytes(self._buf[:HEADER_SIZE]))
        total = HEADER_SIZE + self._need
        if len(self._buf) < total:
            return None
        raw = bytes(self._buf[:total])
        del self._buf[:total]
        self._need = None
        return raw, raw[HEADER_SIZE:]

    def take_rest(self):
        """Bytes not yet cut into frames: after a switch to inflating they
        were compressed and must go through the inflater first."""
        rest = bytes(self._buf)
        self._buf.clear()
        self._need = None
        return rest

    def finish(self):
        """End of stream: bytes left over are a cut-off frame."""
        if self._buf:
            raise WireError(PARTIAL_ERROR)


class Deflater:
    """Raw deflate, flushed in full after every piece so the peer can
    inflate it at once; the stream itself is never ended."""

    def __init__(self):
        self._z = zlib.compressobj(-1, zlib.DEFLATED, -15, 8, 0)

    def pack(self, data):
        return self._z.compress(data) + self._z.flush(zlib.Z_FULL_FLUSH)


class Inflater:
    def __init__(self):
        self._z = zlib.decompressobj(-15)

    def unpack(self, data):
        try:
            out = self._z.decompress(data)
        except zlib.error as e:
            raise WireError("compressed input is corrupt: %s" % e)
        if self._z.eof:
            # The stream must never end; whatever follows has no framing.
            raise WireError("compressed input ended its stream")
        return out
