"""Faults the server can inject, each a list of scenario actions.

Frame faults corrupt one message (by default {func=release}) on its way
out; the client must then give up on the connection, so the server keeps
its side open and lets the client close first, except where the fault is
a close itself.
"""

import struct

from .wire import MAX_BODY, Message, encode_body, encode_message, encode_variable, raw_header


class FaultError(Exception):
    pass


def _body(msg):
    return encode_body((msg or Message.make("release")).pairs)


def bad_check(msg=None):
    f = bytearray(encode_message(msg or Message.make("release")))
    f[0] ^= 0xFF
    return bytes(f)


def length_short(msg=None):
    # Ten bytes is one below the smallest body a receiver accepts.
    body = encode_variable("func", "")
    return raw_header(len(body)) + body


def length_long(msg=None):
    return raw_header(MAX_BODY + 1) + _body(msg)


def huge_length(msg=None):
    return raw_header(MAX_BODY) + _body(msg)


def short_body(msg=None):
    body = _body(msg)
    return raw_header(len(body)) + body[:len(body) // 2]


def bad_terminator(msg=None):
    body = bytearray(_body(msg))
    body[-1] = 0x21
    return raw_header(len(body)) + bytes(body)


def bit31_length(msg=None):
    # A first variable whose length field has bit 31 set; the rest is sound.
    body = b"data\0" + struct.pack("<I", 0x80000001) + b"x\0" + _body(msg)
    return raw_header(len(body)) + body


def name_without_nul(msg=None):
    body = _body(msg) + b"trailingname"
    return raw_header(len(body)) + body


def _raw(builder, label, close=None):
    def make(arg, msg):
        acts = [{"raw": builder(msg).hex(), "label": label}]
        if close:
            acts.append(close)
        return acts
    return make


def _flush_storm(arg, msg):
    count = int(arg or 100)
    return [{"flush1": {"himark": "2000", "fseq": "60"}, "count": count}, "release"]


def _late_release(arg, msg):
    return [{"sleep": float(arg or 2)}, "release"]


def _drop_mid_transfer(arg, msg):
    path = arg or "dropped.txt"
    return [
        {"send": [["path", path], ["handle", "h1"], ["type", "0"], ["perms", "rw"],
                  ["func", "client-OpenFile"]]},
        {"send": [["handle", "h1"], ["data", "first half of the file\n"], ["func", "client-WriteFile"]]},
        "drop",
    ]


def _compress_mid(arg, msg):
    return [
        {"send": {"data": "before compression", "level": "0", "func": "client-OutputInfo"}},
        "compress1",
        {"send": {"data": "after compression", "level": "0", "func": "client-OutputInfo"}},
        "release",
    ]


FAULTS = {
    "bad-check": ("wrong check byte", _raw(bad_check, "bad-check")),
    "length-short": ("announced length 10", _raw(length_short, "length-short")),
    "length-long": ("announced length 0x1FFFFFFF", _raw(length_long, "length-long")),
    "huge-length": ("announce 0x1FFFFFFE bytes, send a few, close",
                    _raw(huge_length, "huge-length", "drop")),
    "short-body": ("announce more bytes than sent, then close", _raw(short_body, "short-body", "drop")),
    "bad-terminator": ("a variable whose closing byte is not NUL", _raw(bad_terminator, "bad-terminator")),
    "bit31-length": ("a variable length with bit 31 set", _raw(bit31_length, "bit31-length")),
    "name-without-nul": ("a name at the end of the body without NUL",
                         _raw(name_without_nul, "name-without-nul")),
    "missing-func": ("a message without func",
                     lambda arg, msg: [{"send": {"data": "no function here", "level": "0"}}]),
    "unknown-func": ("a func the client does not know",
                     lambda arg, msg: [{"send": {"func": arg or "client-NoSuchFunction"}}]),
    "duplicate-names": ("client-OutputInfo with data twice, then release",
                        lambda arg, msg: [{"send": [["data", "first"], ["level", "0"], ["data", "second"],
                                                    ["func", "client-OutputInfo"]]}, "release"]),
    "missing-required": ("client-Ack without its required confirm",
                         lambda arg, msg: [{"send": {"handle": "h1", "func": "client-Ack"}}]),
    "compress-mid": ("compress1 between two info lines, then release", _compress_mid),
    "flush-storm": ("ARG (100) flush1 messages in a row, then release", _flush_storm),
    "no-release": ("never send release", lambda arg, msg: []),
    "late-release": ("release after ARG (2) seconds", _late_release),
    "drop-mid-transfer": ("client-OpenFile of ARG (dropped.txt), one client-WriteFile, then close",
                          _drop_mid_transfer),
}

# These change how the whole server behaves rather than one answer.
OPTION_FAULTS = {
    "slow": "wait ARG (1) seconds before every answer",
    "no-close": "keep the connection open after the client's release2",
}


def actions(name, arg=None, msg=None):
    """Scenario actions for a named fault; msg is a Message or message data."""
    if name not in FAULTS:
        raise FaultError("unknown fault %r (known: %s)" % (name, ", ".join(sorted(FAULTS))))
    if msg is not None and not isinstance(msg, Message):
        from .scenario import parse_message
        msg = parse_message(msg)
    return FAULTS[name][1](arg, msg)
