"""A bare client for the server's own tests: frames in, frames out."""

import hashlib
import select
import socket
import time

from tessaryn_server.wire import Deflater, FrameReader, Inflater, Message, decode_body, encode_message


class WireClient:
    def __init__(self, port=None, rfile=None, wfile=None):
        """TCP to 127.0.0.1:port, or the pipes of a --stdio server."""
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5) if port else None
        self.rfile = rfile
        self.wfile = wfile
        self.reader = FrameReader()
        self.inflater = None
        self.deflater = None
        self.eof = False

    def send(self, *msgs):
        """Sends the messages in one write, deflated once compression is on."""
        data = b"".join(encode_message(m) for m in msgs)
        self.send_raw(self.deflater.pack(data) if self.deflater else data)

    def send_raw(self, data):
        if self.sock:
            self.sock.sendall(data)
        else:
            self.wfile.write(data)
            self.wfile.flush()

    def _read(self, timeout):
        fd = self.sock if self.sock else self.rfile
        if not select.select([fd], [], [], timeout)[0]:
            return None
        data = self.sock.recv(65536) if self.sock else self.rfile.read1(65536)
        if not data:
            self.eof = True
        return data

    def recv(self, timeout=5.0):
        """The next message, or None at end of stream or timeout.

        WireError propagates: that is what the client's decoder must see.
        """
        deadline = time.monotonic() + timeout
        while True:
            got = self.reader.next_frame()
            if got:
                return Message(decode_body(got[1]))
            if self.eof:
                self.reader.finish()
                return None
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            data = self._read(left)
            if data is None:
                return None
            self.reader.feed(self.inflater.unpack(data) if self.inflater and data else data)

    def start_inflating(self):
        # Bytes read past compress1 were already deflated.
        self.inflater = Inflater()
        self.reader.feed(self.inflater.unpack(self.reader.take_rest()))

    def start_deflating(self):
        self.deflater = Deflater()

    def close(self):
        if self.sock:
            self.sock.close()
        elif self.wfile:
            self.wfile.close()


def md5hex(data):
    return hashlib.md5(data if isinstance(data, bytes) else data.encode("utf-8")).hexdigest().upper()


class ClientUser:
    """Answers the client services a command may invoke, in memory.

    files: local path -> bytes (what OpenFile/WriteFile/CloseFile wrote,
    what SendFile reads). password: the password or ticket for
    client-Crypto. prompts: answers for client-Prompt, in order. form:
    the text client-InputData sends. merge: the mergeHow for
    client-CloseMerge (None declines). decline_acks: answer client-Ack
    with its decline.
    """

    def __init__(self, files=None, password="", prompts=(), form="", merge="merged", decline_acks=False):
        self.files = dict(files or {})
        self.password = password
        self.prompts = list(prompts)
        self.form = form
        self.merge = merge
        self.decline_acks = decline_acks
        self.tickets = {}         # user -> ticket from client-SetPassword
        self.merges = []          # (OpenMerge2/3 message, [(bits, data)])
        self.seen = []            # every message the server sent
        self._open = {}

    @staticmethod
    def confirm(msg, name, **extra):
        pairs = [(n, v) for n, v in msg.pairs if n and n not in (b"func", b"data")]
        pairs += list(extra.items())
        return Message(pairs + [("func", msg.get(name))])

    def answer(self, msg):
        """The messages to send back for one service request."""
        f = msg.func
        h = msg.get("handle")
        if f == "client-Crypto":
            secret = self.password
            if not (len(secret) == 32 and all(c in "0123456789ABCDEFabcdef" for c in secret)):
                secret = md5hex(secret)
            return [Message([("token", md5hex(msg.text("token") + secret)), ("func", msg.get("confirm"))])]
        if f == "client-Prompt":
            reply = self.prompts.pop(0) if self.prompts else ""
            if msg.has("noecho") or "pass" in msg.text("data", ""):
                reply = md5hex(reply)
            return [self.confirm(msg, "confirm", data=reply)]
        if f == "client-SetPassword":
            self.tickets[msg.text("user")] = msg.text("data")
        elif f in ("client-OpenFile", "client-OpenDiff"):
            self._open[h] = [msg.text("path"), bytearray()]
        elif f in ("client-WriteFile", "client-WriteDiff"):
            self._open[h][1] += msg.get("data", b"")
        elif f == "client-CloseFile":
            path, data = self._open.pop(h)
            if msg.has("commit"):
                self.files[path] = bytes(data)
        elif f == "client-DeleteFile":
            self.files.pop(msg.text("path"), None)
        elif f == "client-Ack":
            return [self.confirm(msg, "decline" if self.decline_acks else "confirm", syncTime="1700000000")]
        elif f == "client-InputData":
            return [self.confirm(msg, "confirm", data=self.form)]
        elif f == "client-SendFile":
            data = self.files.get(msg.text("path"))
            out = [self.confirm(msg, "open", fileSize=str(len(data or b"")))]
            if data is None:
                return out + [self.confirm(msg, "decline")]
            out += [Message([("data", data[i:i + 4096]), ("handle", h), ("func", msg.get("write"))])
                    for i in range(0, len(data), 4096)]
            return out + [self.confirm(msg, "confirm", digest=md5hex(data), time="1700000000")]
        elif f == "client-CheckFile":
            data = self.files.get(msg.text("path"))
            same = data is not None and msg.has("digest") and md5hex(data) == msg.text("digest")
            status = "missing" if data is None else "same" if same else "exists"
            return [self.confirm(msg, "confirm", status=status)]
        elif f in ("client-OpenMerge2", "client-OpenMerge3"):
            self.merges.append((msg, []))
        elif f == "client-WriteMerge":
            self.merges[-1][1].append((int(msg.text("bits")), msg.get("data")))
        elif f == "client-CloseMerge":
            if self.merge is None:
                return [self.confirm(msg, "mergeDecline")]
            return [self.confirm(msg, "mergeConfirm", mergeHow=self.merge, digest="")]
        return []

    def run(self, client, timeout=5.0):
        """Dispatches until release; returns the output messages (not the services)."""
        out = []
        while True:
            msg = client.recv(timeout)
            if msg is None:
                raise AssertionError("no release; got %r" % out)
            self.seen.append(msg)
            if msg.func in ("release", "release2"):
                return out
            if msg.func in ("client-Message", "client-OutputInfo", "client-OutputError", "client-FstatInfo",
                            "client-OutputText", "client-OutputBinary"):
                out.append(msg)
                continue
            replies = self.answer(msg)
            if replies:
                client.send(*replies)
