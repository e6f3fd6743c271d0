"""The server's TLS mode: a certificate made at start, the same exchange inside TLS."""

import os
import socket
import ssl
import stat
import tempfile
import unittest

from test_server import ServerProcess, finish, start_command
from wireclient import WireClient


class Tls(unittest.TestCase):
    def test_exchange_inside_tls_with_the_made_certificate(self):
        with tempfile.TemporaryDirectory() as d:
            cert, key = os.path.join(d, "cert.pem"), os.path.join(d, "key.pem")
            with ServerProcess("--tls-cert", cert, "--tls-key", key) as s:
                port = s.port()
                self.assertEqual(stat.S_IMODE(os.stat(key).st_mode), 0o600)
                ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
                ctx.load_verify_locations(cert)     # the made certificate is the one presented
                ctx.check_hostname = False
                c = WireClient()
                c.sock = ctx.wrap_socket(socket.create_connection(("127.0.0.1", port), timeout=5))
                s.clients.append(c)
                self.assertEqual(start_command(c).get("server2"), b"40")
                self.assertEqual(c.recv().func, "release")
                self.assertIsNone(finish(c))        # a clean TLS close
                self.assertEqual(s.wait(), 0)
                self.assertEqual([f.func for f in s.frames()], ["protocol", "user-depots", "release2"])

    def test_tls_switches_go_together(self):
        with ServerProcess("--tls-cert", "x.pem") as s:
            self.assertEqual(s.wait(), 2)


if __name__ == "__main__":
    unittest.main()
