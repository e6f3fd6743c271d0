"""The server end to end, started as a fixture would start it."""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

from tessaryn_server.record import read_frames, read_lines
from tessaryn_server.wire import PARTIAL_ERROR, PARTNER_ERROR, Message, WireError, encode_message
from wireclient import WireClient

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = os.path.join(HERE, "tessaryn_server")
RELEASE2 = bytes.fromhex("12 12 00 00 00 66 75 6E 63 00 08 00 00 00 72 65 6C 65 61 73 65 32 00")


def protocol_msg():
    return Message([("cmpfile", ""), ("client", "78"), ("wingui", "9"), ("specstring", "yes"),
                    ("enableStreams", ""), ("host", "box"), ("port", "1666"), ("sndbuf", "2048"),
                    ("rcvbuf", "2048"), ("func", "protocol")])


def user(cmd, *args, **named):
    named.setdefault("client", "ws")
    named.setdefault("os", "UNIX")
    return Message.make("user-" + cmd, *args, **named)


def running(pid):
    """True while pid runs; an ended process its new parent has not reaped
    yet counts as gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class ServerProcess:
    """The server as a subprocess with a port file and a record."""

    def __init__(self, *args, scenario=None, stdio=False, idle=5):
        self.dir = tempfile.TemporaryDirectory()
        self.record = os.path.join(self.dir.name, "record.txt")
        cmd = [sys.executable, PACKAGE, "--record", self.record, "--idle-timeout", str(idle)]
        if scenario is not None:
            path = os.path.join(self.dir.name, "scenario.json")
            with open(path, "w") as f:
                json.dump(scenario, f)
            cmd += ["--scenario", path]
        if stdio:
            cmd.append("--stdio")
        else:
            self.port_file = os.path.join(self.dir.name, "port")
            cmd += ["--port-file", self.port_file]
        self.proc = subprocess.Popen(cmd + list(args), stdin=subprocess.PIPE if stdio else subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.clients = []

    def port(self):
        deadline = time.monotonic() + 5
        while not os.path.exists(self.port_file):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("server did not start: %s" % self.proc.stderr.read())
            time.sleep(0.01)
        with open(self.port_file) as f:
            return int(f.read())

    def connect(self):
        self.clients.append(WireClient(self.port()))
        return self.clients[-1]

    def stdio_client(self):
        return WireClient(rfile=self.proc.stdout, wfile=self.proc.stdin)

    def wait(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        finally:
            self.proc.stdout.close()
            self.proc.stderr.close()
            if self.proc.stdin:
                self.proc.stdin.close()

    def frames(self):
        return read_frames(self.record)

    def events(self, name):
        return [f[1:] for f in read_lines(self.record) if f[0] == name.encode()]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for c in self.clients:
            c.close()
        if self.proc.poll() is None:
            self.proc.kill()
            self.wait()
        self.dir.cleanup()


def start_command(client, cmd="depots", *args, **named):
    """protocol + user-<cmd> in one write, as the client does; returns the server's protocol."""
    client.send(protocol_msg(), user(cmd, *args, **named))
    proto = client.recv()
    assert proto is not None and proto.func == "protocol", proto
    return proto


def finish(client):
    """release2, then what the server sends (None once it closed); then close as the client does."""
    client.send(Message.make("release2"))
    got = client.recv()
    client.close()
    return got


class Handshake(unittest.TestCase):
    def test_protocol_answer_release_and_close(self):
        with ServerProcess("--level", "33", "--security", "2", "--nocase", "--unicode", "--xfiles", "7") as s:
            c = s.connect()
            proto = start_command(c)
            self.assertEqual(proto.pairs, [(b"xfiles", b"7"), (b"server2", b"33"), (b"security", b"2"),
                                           (b"nocase", b""), (b"unicode", b""), (b"func", b"protocol")])
            self.assertEqual(c.recv().func, "release")
            self.assertIsNone(finish(c))          # the server closed its side
            self.assertTrue(c.eof)
            self.assertEqual(s.wait(), 0)
            frames = s.frames()
            self.assertEqual([f.func for f in frames], ["protocol", "user-depots", "release2"])
            self.assertEqual(frames[0].pairs, protocol_msg().pairs)
            self.assertEqual(frames[2].raw, RELEASE2)
            self.assertEqual(s.events("close"), [[b"1", b"release2"]])

    def test_old_server_announces_no_level(self):
        with ServerProcess("--level", "0") as s:
            c = s.connect()
            self.assertEqual(start_command(c).pairs, [(b"func", b"protocol")])
            c.recv()
            finish(c)
            self.assertEqual(s.wait(), 0)

    def test_stdio(self):
        with ServerProcess(stdio=True) as s:
            c = s.stdio_client()
            self.assertEqual(start_command(c).get("server2"), b"40")
            self.assertEqual(c.recv().func, "release")
            self.assertIsNone(finish(c))
            self.assertEqual(s.wait(), 0)
            self.assertEqual([f.func for f in s.frames()], ["protocol", "user-depots", "release2"])

    def test_idle_timeout_without_client(self):
        with ServerProcess(idle=0.3) as s:
            start = time.monotonic()
            self.assertEqual(s.wait(), 3)
            self.assertLess(time.monotonic() - start, 5)
            self.assertEqual(s.events("exit")[-1], [b"3", b"idle timeout"])


    def test_ends_when_its_parent_is_gone(self):
        # Started by a shell that exits once the server listens: the server
        # is left without the process that started it and must not stay.
        with tempfile.TemporaryDirectory() as d:
            port_file = os.path.join(d, "port")
            shell = subprocess.run(
                ["sh", "-c", '"$0" "$1" --idle-timeout 0 --port-file "$2" >/dev/null 2>&1 & '
                 'while [ ! -e "$2" ]; do sleep 0.05; done; echo $!',
                 sys.executable, PACKAGE, port_file],
                capture_output=True, text=True, check=True)
            pid = int(shell.stdout.strip())
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and running(pid):
                time.sleep(0.05)
            if running(pid):
                os.kill(pid, 9)
                self.fail("the server outlived its parent")

SYNC = {
    "protocol": {"level": 45},
    "steps": [
        {"expect": "user-sync", "args": ["//depot/a#1"], "vars": {"client": "ws", "progress": None},
         "reply": [
             {"send": {"code0": "285220516", "fmt0": "%depotFile% - added as %clientFile%",
                       "depotFile": "//depot/a", "clientFile": "/ws/a", "func": "client-Message"}},
             {"send": {"handle": "h1", "confirm": "srv-ack", "decline": "srv-nak", "func": "client-Ack"}}]},
        {"expect": "srv-ack", "vars": {"syncTime": True}, "reply": ["release"]},
        {"expect": "user-changes", "conn": 2, "reply": ["release"]},
    ],
}


class Scenarios(unittest.TestCase):
    def test_steps_over_two_connections(self):
        with ServerProcess(scenario=SYNC) as s:
            c = s.connect()
            self.assertEqual(start_command(c, "sync", "//depot/a#1").get("server2"), b"45")
            got = [c.recv(), c.recv()]
            self.assertEqual([m.func for m in got], ["client-Message", "client-Ack"])
            self.assertEqual(got[0].get("fmt0"), b"%depotFile% - added as %clientFile%")
            c.send(Message.make("srv-ack", handle="h1", confirm="srv-ack", syncTime="1700000000"))
            self.assertEqual(c.recv().func, "release")
            finish(c)
            c2 = s.connect()
            start_command(c2, "changes")
            self.assertEqual(c2.recv().func, "release")
            finish(c2)
            self.assertEqual(s.wait(), 0)
            self.assertEqual([e[2] for e in s.events("step")], [b"0", b"1", b"2"])
            self.assertEqual([(f.conn, f.func) for f in s.frames()][-3:],
                             [(2, "protocol"), (2, "user-changes"), (2, "release2")])

    def test_mismatches_fail_the_run(self):
        one = {"steps": [{"expect": "user-sync", "args": ["//depot/a#1"], "vars": {"client": "ws"},
                          "reply": ["release"]}]}
        rows = [
            ("other command", user("files")),
            ("other argument", user("sync", "//depot/b#1")),
            ("variable differs", user("sync", "//depot/a#1", client="other")),
        ]
        for label, msg in rows:
            with self.subTest(label), ServerProcess(scenario=one) as s:
                c = s.connect()
                c.send(protocol_msg(), msg)
                self.assertEqual(c.recv().func, "protocol")
                self.assertIsNone(c.recv())       # closed on the mismatch
                c.close()
                self.assertEqual(s.wait(), 1)
                self.assertEqual(len(s.events("mismatch")), 1)

    def test_command_after_the_last_step(self):
        with ServerProcess(scenario={"steps": [{"expect": "user-info", "reply": ["release"]}]}) as s:
            c = s.connect()
            start_command(c, "info")
            c.recv()
            c.send(user("depots"))
            self.assertIsNone(c.recv())
            c.close()
            self.assertEqual(s.wait(), 1)
            self.assertIn(b"no further message", s.events("mismatch")[0][3])

    def test_steps_left_over_fail(self):
        steps = {"steps": [{"expect": "user-info", "reply": ["release"]}, {"expect": "user-depots"}]}
        with ServerProcess("--connections", "1", scenario=steps) as s:
            c = s.connect()
            start_command(c, "info")
            c.recv()
            finish(c)
            self.assertEqual(s.wait(), 1)

    def test_compression_both_ways(self):
        scenario = {"steps": [
            {"expect": "user-a", "reply": ["compress1", {"send": {"data": "packed", "func": "client-OutputInfo"}},
                                           "release"]},
            {"expect": "user-b", "reply": ["release"]}]}
        with ServerProcess(scenario=scenario) as s:
            c = s.connect()
            start_command(c, "a")
            self.assertEqual(c.recv().func, "compress1")
            c.start_inflating()
            self.assertEqual(c.recv().get("data"), b"packed")
            self.assertEqual(c.recv().func, "release")
            # compress2 plain and the first deflated message in one write.
            c.start_deflating()
            c.send_raw(encode_message(Message.make("compress2")) + c.deflater.pack(encode_message(user("b"))))
            self.assertEqual(c.recv().func, "release")
            self.assertIsNone(finish(c))
            self.assertEqual(s.wait(), 0)
            self.assertEqual([(f.func, f.compressed) for f in s.frames()][2:],
                             [("compress2", False), ("user-b", True), ("release2", True)])
            sends = s.events("send")
            self.assertEqual([e[1:] for e in sends[1:3]], [[b"compress1", b"0"], [b"client-OutputInfo", b"1"]])

    def test_flush1_waits_for_flush2_and_client_flush1_is_answered(self):
        scenario = {"steps": [{"expect": "user-a", "reply": [
            {"flush1": {"himark": "2000", "fseq": "60"}, "count": 2, "wait": True}, "release"]}]}
        with ServerProcess(scenario=scenario) as s:
            c = s.connect()
            start_command(c, "a")
            for _ in range(2):
                m = c.recv()
                self.assertEqual((m.func, m.get("himark"), m.get("fseq")), ("flush1", b"2000", b"60"))
            self.assertIsNone(c.recv(0.3))            # holds the release back
            c.send(Message.make("flush2", himark="2000", fseq="60"))
            self.assertIsNone(c.recv(0.2))
            c.send(Message.make("flush2", himark="2000", fseq="60"),
                   Message([("himark", "9"), ("data", "x"), ("fseq", "1"), ("func", "flush1")]))
            self.assertEqual(c.recv().func, "release")
            self.assertEqual(c.recv().pairs, [(b"himark", b"9"), (b"fseq", b"1"), (b"func", b"flush2")])
            finish(c)
            self.assertEqual(s.wait(), 0)

    def test_broken_client_frame(self):
        with ServerProcess() as s:
            c = s.connect()
            c.send_raw(b"\x00\x11\0\0\0" + bytes(17))
            self.assertIsNone(c.recv())
            self.assertEqual(s.wait(), 1)
            self.assertEqual(s.events("error")[0], [b"1", PARTNER_ERROR.encode()])

    def test_bad_scenarios_are_refused(self):
        rows = [
            ("unknown key", {"stepz": []}),
            ("unknown action", {"steps": [{"expect": "user-a", "reply": ["dance"]}]}),
            ("unknown fault", {"steps": [{"expect": "user-a", "reply": [{"fault": "gremlins"}]}]}),
            ("step without expect", {"steps": [{"reply": []}]}),
            ("bad value", {"steps": [{"expect": "user-a", "reply": [{"send": {"a": [1]}}]}]}),
        ]
        for label, scenario in rows:
            with self.subTest(label), ServerProcess(scenario=scenario) as s:
                self.assertEqual(s.wait(), 2)


class Faults(unittest.TestCase):
    def run_fault(self, fault, *extra):
        s = ServerProcess("--fault", fault, *extra)
        self.addCleanup(s.__exit__)
        c = s.connect()
        start_command(c)
        return s, c

    def test_frame_faults(self):
        for fault, text in (("bad-check", PARTNER_ERROR), ("length-short", PARTNER_ERROR),
                            ("length-long", PARTNER_ERROR), ("bad-terminator", PARTNER_ERROR),
                            ("bit31-length", PARTNER_ERROR), ("name-without-nul", PARTNER_ERROR),
                            ("short-body", PARTIAL_ERROR), ("huge-length", PARTIAL_ERROR)):
            with self.subTest(fault):
                s, c = self.run_fault(fault)
                with self.assertRaises(WireError) as cm:
                    c.recv()
                self.assertEqual(cm.exception.text, text)
                c.close()                 # the client gives up: no release2
                self.assertEqual(s.wait(), 0)
                # The server drops the connection itself only where the fault is a close.
                reason = s.events("close")[0][1]
                if fault in ("short-body", "huge-length"):
                    self.assertEqual(reason, b"drop")
                else:
                    self.assertIn(reason, (b"eof", b"reset"))

    def test_message_faults(self):
        rows = [  # fault, what must arrive, as (func, {name: value}) checks
            ("missing-func", [(None, {"data": b"no function here"})]),
            ("unknown-func=client-Bogus", [("client-Bogus", {})]),
            ("duplicate-names", [("client-OutputInfo", {"data": b"first"}), ("release", {})]),
            ("missing-required", [("client-Ack", {"confirm": None})]),
            ("flush-storm=5", [("flush1", {"himark": b"2000"})] * 5 + [("release", {})]),
        ]
        for fault, expected in rows:
            with self.subTest(fault):
                s, c = self.run_fault(fault)
                for func, checks in expected:
                    m = c.recv()
                    self.assertEqual(m.func, func)
                    for name, value in checks.items():
                        self.assertEqual(m.get(name), value, name)
                self.assertIsNone(c.recv(0.2))
                if fault == "duplicate-names":
                    self.assertEqual(m.func, "release")
                finish(c)
                self.assertEqual(s.wait(), 0)

    def test_compress_mid_command(self):
        s, c = self.run_fault("compress-mid")
        self.assertEqual(c.recv().get("data"), b"before compression")
        self.assertEqual(c.recv().func, "compress1")
        c.start_inflating()
        self.assertEqual(c.recv().get("data"), b"after compression")
        self.assertEqual(c.recv().func, "release")

    def test_drop_mid_transfer(self):
        s, c = self.run_fault("drop-mid-transfer=sub/f.txt")
        m = c.recv()
        self.assertEqual((m.func, m.get("path"), m.get("handle")), ("client-OpenFile", b"sub/f.txt", b"h1"))
        self.assertEqual(c.recv().func, "client-WriteFile")
        self.assertIsNone(c.recv())
        self.assertTrue(c.eof)
        self.assertEqual(s.wait(), 0)

    def test_timing_faults(self):
        rows = [  # fault, seconds before the release, or None for never
            ("late-release=0.5", 0.5),
            ("no-release", None),
        ]
        for fault, delay in rows:
            with self.subTest(fault):
                s, c = self.run_fault(fault)
                start = time.monotonic()
                m = c.recv(2 if delay else 0.5)
                if delay is None:
                    self.assertIsNone(m)
                else:
                    self.assertEqual(m.func, "release")
                    self.assertGreaterEqual(time.monotonic() - start, delay - 0.05)

    def test_slow_server_delays_every_answer(self):
        s = ServerProcess("--fault", "slow=0.4")
        self.addCleanup(s.__exit__)
        c = s.connect()
        start = time.monotonic()
        start_command(c)
        self.assertGreaterEqual(time.monotonic() - start, 0.35)
        self.assertEqual(c.recv().func, "release")
        self.assertGreaterEqual(time.monotonic() - start, 0.75)

    def test_a_command_delay_holds_back_that_command_only(self):
        # From the switch and from the scenario: where waits, info does not.
        for args, scenario in ((("--delay-command", "where=0.6"), None),
                               ((), {"strict": False, "command_delays": {"where": 0.6}})):
            with self.subTest(args or scenario):
                s = ServerProcess("--connections", "2", *args, scenario=scenario)
                self.addCleanup(s.__exit__)
                c = s.connect()
                start_command(c, "info")
                start = time.monotonic()
                self.assertEqual(c.recv().func, "release")
                self.assertLess(time.monotonic() - start, 0.4)
                finish(c)
                c = s.connect()
                start_command(c, "where", "//depot/a")
                start = time.monotonic()
                self.assertEqual(c.recv(3).func, "release")
                self.assertGreaterEqual(time.monotonic() - start, 0.55)
                finish(c)
                self.assertEqual(s.wait(), 0)

    def test_bad_command_delay_is_refused(self):
        for bad in ("where", "=3", "where=soon"):
            with self.subTest(bad):
                proc = subprocess.run([sys.executable, PACKAGE, "--stdio", "--delay-command", bad],
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
                self.assertEqual(proc.returncode, 2, proc.stderr)

    def test_no_close_after_release2(self):
        s = ServerProcess("--fault", "no-close", idle=0.6)
        self.addCleanup(s.__exit__)
        c = s.connect()
        start_command(c)
        c.recv()
        c.send(Message.make("release2"))
        self.assertIsNone(c.recv(0.4))
        self.assertFalse(c.eof)
        self.assertEqual(s.wait(), 0)             # ends by the idle timeout
        self.assertEqual(s.events("exit")[-1], [b"0", b"idle timeout"])


if __name__ == "__main__":
    unittest.main()
