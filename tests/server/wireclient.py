"""A bare client for the server's own tests: frames in, frames out."""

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
