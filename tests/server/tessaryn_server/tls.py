"""TLS mode of the test server: every accepted connection runs inside TLS.

The certificate is made at test time: when the given certificate and key
files do not exist yet, a self-signed RSA certificate is made there with
the openssl command line (the key owner-only). A new pair of paths gives
a new key, which is how a test shows a server whose key changed.
"""

import errno
import os
import ssl
import subprocess

from .server import READ_SIZE, SocketTransport

_WOULD_BLOCK = (ssl.SSLWantReadError, ssl.SSLWantWriteError)


def make_certificate(cert, key, cn="localhost", days=2):
    """A self-signed 2048-bit RSA certificate and its key."""
    old = os.umask(0o077)
    try:
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                        "-keyout", key, "-out", cert, "-days", str(days), "-subj", "/CN=" + cn],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    finally:
        os.umask(old)
    os.chmod(key, 0o600)


def server_context(cert, key):
    if not (os.path.exists(cert) and os.path.exists(key)):
        make_certificate(cert, key)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    return ctx


def _blocked(what):
    return BlockingIOError(errno.EAGAIN, what)


class TlsSocketTransport(SocketTransport):
    """A SocketTransport whose reads and writes go through TLS; the server
    loop sees the same would-block errors as for a plain socket."""

    def __init__(self, sock, context):
        super().__init__(sock)
        self.sock = context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        self.rfd = self.wfd = self.sock.fileno()
        self.handshaken = False

    def _handshake(self):
        if self.handshaken:
            return
        try:
            self.sock.do_handshake()
        except _WOULD_BLOCK:
            raise _blocked("handshake")
        self.handshaken = True

    def read(self):
        self._handshake()
        chunks = []
        while True:
            try:
                data = self.sock.recv(READ_SIZE)
            except _WOULD_BLOCK:
                if chunks:
                    break
                raise _blocked("read")
            except (ssl.SSLEOFError, ssl.SSLZeroReturnError):
                data = b""
            if not data:
                break       # the end shows again on the next read
            chunks.append(data)
            # Records already decrypted are not seen by poll: take them now.
            if not self.sock.pending():
                break
        return b"".join(chunks)

    def write(self, data):
        if not self.handshaken:
            raise _blocked("handshake")
        try:
            return self.sock.send(data)
        except _WOULD_BLOCK:
            raise _blocked("write")

    def shutdown_write(self):
        if self.wfd is None:
            return
        if self.handshaken:
            try:
                self.sock.unwrap()      # close_notify: a clean end for the client
            except (ssl.SSLError, OSError):
                pass
        super().shutdown_write()


def transport_factory(cert, key):
    context = server_context(cert, key)
    return lambda sock: TlsSocketTransport(sock, context)
