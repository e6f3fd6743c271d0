"""The server's own encoder and decoder against the documented bytes."""

import struct
import unittest
import zlib

from tessaryn_server import faults
from tessaryn_server.record import escape, unescape
from tessaryn_server.wire import (MAX_BODY, PARTIAL_ERROR, PARTNER_ERROR, Deflater, FrameReader, Inflater,
                                  Message, WireError, check_byte, decode_body, decode_header,
                                  decode_message, encode_header, encode_message, raw_header)

RELEASE = bytes.fromhex("11 11 00 00 00 66 75 6E 63 00 07 00 00 00 72 65 6C 65 61 73 65 00")
RELEASE2 = bytes.fromhex("12 12 00 00 00 66 75 6E 63 00 08 00 00 00 72 65 6C 65 61 73 65 32 00")


class ByteExamples(unittest.TestCase):
    def test_documented_frames(self):
        for func, data in (("release", RELEASE), ("release2", RELEASE2)):
            with self.subTest(func=func):
                self.assertEqual(encode_message(Message.make(func)), data)
                self.assertEqual(decode_message(data), Message([(b"func", func.encode())]))

    def test_variable_layout(self):
        # Positional name is empty; the value is binary-safe; the closing NUL is not counted.
        msg = Message([("", b"a\0b"), ("func", "x")])
        self.assertEqual(encode_message(msg)[5:],
                         b"\0\x03\0\0\0a\0b\0" + b"func\0\x01\0\0\0x\0")

    def test_check_byte_is_xor_of_length_bytes(self):
        for length, check in ((0x11, 0x11), (0x01020304, 0x04), (0x1FFFFFFE, 0xFE ^ 0xFF ^ 0xFF ^ 0x1F),
                              (0x00FF00FF, 0x00)):
            with self.subTest(length=hex(length)):
                self.assertEqual(check_byte(length), check)
                self.assertEqual(raw_header(length)[0], check)


class Header(unittest.TestCase):
    def test_accepted_range(self):
        rows = [  # (length, check byte or None for the right one, accepted)
            (10, None, False),
            (11, None, True),
            (MAX_BODY, None, True),
            (MAX_BODY + 1, None, False),
            (0xFFFFFFFF, None, False),
            (0x11, 0x10, False),
        ]
        for length, check, ok in rows:
            with self.subTest(length=hex(length), check=check):
                header = raw_header(length, check)
                if ok:
                    self.assertEqual(decode_header(header), length)
                else:
                    with self.assertRaises(WireError) as cm:
                        decode_header(header)
                    self.assertEqual(cm.exception.text, PARTNER_ERROR)

    def test_sender_refuses_oversized_body(self):
        self.assertEqual(len(encode_header(MAX_BODY)), 5)
        with self.assertRaises(ValueError):
            encode_header(MAX_BODY + 1)

    def test_encoder_refuses_nul_in_name(self):
        with self.assertRaises(ValueError):
            encode_message(Message([("a\0b", "x")]))


class Body(unittest.TestCase):
    GOOD = b"one\0\x01\0\0\0A\0"

    def test_lookups(self):
        msg = Message(decode_body(encode_message(Message(
            [("", "arg1"), ("x", "first"), ("", "arg2"), ("x", "second"), ("func", "f")]))[5:]))
        self.assertEqual(msg.get("x"), b"first")
        self.assertEqual(msg.getall("x"), [b"first", b"second"])
        self.assertEqual(msg.args, [b"arg1", b"arg2"])
        self.assertEqual(msg.func, "f")
        self.assertIsNone(msg.get("missing"))

    def test_parse_errors_keep_earlier_variables(self):
        rows = [
            ("name without NUL", self.GOOD + b"name"),
            ("length field cut off", self.GOOD + b"name\0\x01\0"),
            ("bit 31 in the length", self.GOOD + b"n\0\x01\0\0\x80A\0"),
            ("value overruns the body", self.GOOD + b"n\0\x05\0\0\0AB\0"),
            ("closing byte not NUL", self.GOOD + b"n\0\x01\0\0\0A!"),
        ]
        for label, body in rows:
            with self.subTest(label):
                with self.assertRaises(WireError) as cm:
                    decode_body(body)
                self.assertEqual(cm.exception.text, PARTNER_ERROR)
                self.assertEqual(cm.exception.pairs, [(b"one", b"A")])
        self.assertEqual(decode_body(b""), [])


class Reader(unittest.TestCase):
    def test_byte_by_byte(self):
        r = FrameReader()
        got = []
        for b in RELEASE + RELEASE2:
            r.feed(bytes([b]))
            f = r.next_frame()
            if f:
                got.append(f[0])
        self.assertEqual(got, [RELEASE, RELEASE2])
        r.finish()

    def test_cut_off_frame_at_end(self):
        r = FrameReader()
        r.feed(RELEASE[:-1])
        self.assertIsNone(r.next_frame())
        with self.assertRaises(WireError) as cm:
            r.finish()
        self.assertEqual(cm.exception.text, PARTIAL_ERROR)


class Compression(unittest.TestCase):
    def test_each_piece_inflates_at_once(self):
        d = Deflater()
        a, b = d.pack(RELEASE), d.pack(RELEASE2)
        self.assertEqual(a[-4:], b"\0\0\xff\xff")
        z = zlib.decompressobj(-15)   # a plain raw inflater, as the peer has
        self.assertEqual(z.decompress(a), RELEASE)
        self.assertEqual(z.decompress(b), RELEASE2)

    def test_inflater_refuses_stream_end(self):
        c = zlib.compressobj(-1, zlib.DEFLATED, -15)
        ended = c.compress(RELEASE) + c.flush(zlib.Z_FINISH)
        with self.assertRaises(WireError):
            Inflater().unpack(ended)
        with self.assertRaises(WireError):
            Inflater().unpack(b"\xff\xff\xff\xff")


class FaultFrames(unittest.TestCase):
    """Each corrupt frame must trip a receiver in the documented way."""

    def test_receiver_errors(self):
        rows = [
            ("bad-check", PARTNER_ERROR), ("length-short", PARTNER_ERROR), ("length-long", PARTNER_ERROR),
            ("bad-terminator", PARTNER_ERROR), ("bit31-length", PARTNER_ERROR),
            ("name-without-nul", PARTNER_ERROR), ("short-body", PARTIAL_ERROR), ("huge-length", PARTIAL_ERROR),
        ]
        for name, text in rows:
            with self.subTest(name):
                data = bytes.fromhex(faults.actions(name)[0]["raw"])
                r = FrameReader()
                r.feed(data)
                with self.assertRaises(WireError) as cm:
                    f = r.next_frame()
                    if f:
                        decode_body(f[1])
                    r.finish()
                self.assertEqual(cm.exception.text, text)

    def test_corruption_targets_given_message(self):
        data = faults.bad_check(Message.make("client-Ack", confirm="x"))
        good = encode_message(Message.make("client-Ack", confirm="x"))
        self.assertEqual(data[1:], good[1:])
        self.assertNotEqual(data[0], good[0])
        (length,) = struct.unpack("<I", faults.length_long()[1:5])
        self.assertEqual(length, 0x1FFFFFFF)


class RecordEscaping(unittest.TestCase):
    def test_escape(self):
        self.assertEqual(escape(b"a b%\t\n\x00\x7f\xff~"), "a b%25%09%0A%00%7F%FF~")
        every = bytes(range(256))
        self.assertEqual(unescape(escape(every)), every)
        self.assertNotIn("\t", escape(every))
        self.assertEqual(unescape(""), b"")


if __name__ == "__main__":
    unittest.main()
