"""The server loop: one thread, non-blocking sockets or pipes, poll.

Everything runs on one thread so that a connection can keep reading
while it writes (the client may be streaming blocks while the server
waits for a flush2) and a timed action never blocks the others.
"""

import collections
import errno
import os
import select
import socket
import stat
import time

from .record import Recorder
from .scenario import Scenario
from .wire import Deflater, FrameReader, Inflater, Message, WireError, decode_body, encode_message

EXIT_OK = 0
EXIT_FAILED = 1      # a mismatch, or the client sent something broken
EXIT_IDLE = 3        # nothing happened for the idle timeout before the scenario ended

CLOSE_GRACE = 2.0    # how long a closing side waits for the client's own close
READ_SIZE = 65536


class SocketTransport:
    def __init__(self, sock):
        sock.setblocking(False)
        try:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        except OSError:
            pass
        self.sock = sock
        self.rfd = self.wfd = sock.fileno()

    def read(self):
        return self.sock.recv(READ_SIZE)

    def write(self, data):
        return self.sock.send(data)

    def shutdown_write(self):
        try:
            self.sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        self.wfd = None

    def close(self):
        self.sock.close()


class StdioTransport:
    def __init__(self, rfd=0, wfd=1):
        for fd in (rfd, wfd):
            os.set_blocking(fd, False)
        self.rfd = rfd
        self.wfd = wfd

    def read(self):
        return os.read(self.rfd, READ_SIZE)

    def write(self, data):
        return os.write(self.wfd, data)

    def shutdown_write(self):
        if self.wfd is None:
            return
        if stat.S_ISSOCK(os.fstat(self.wfd).st_mode):
            # One socket as stdin and stdout: closing fd 1 alone sends no FIN.
            with socket.socket(fileno=os.dup(self.wfd)) as s:
                try:
                    s.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
        os.close(self.wfd)
        self.wfd = None

    def close(self):
        self.shutdown_write()
        if self.rfd is not None:
            os.close(self.rfd)
            self.rfd = None


def _would_block(e):
    return e.errno in (errno.EAGAIN, errno.EWOULDBLOCK)


class Connection:
    # Functions the server answers by itself unless a step expects them.
    AUTO = {"protocol", "flush1", "flush2", "compress1", "compress2", "release2"}

    def __init__(self, server, cid, transport):
        self.server = server
        self.rec = server.recorder
        self.cid = cid
        self.transport = transport
        self.reader = FrameReader()
        self.inflater = None
        self.deflater = None
        self.out = bytearray()
        self.actions = collections.deque()
        self.wait_until = None
        self.waiting_flush = False
        self.flush_outstanding = 0
        self.seq = 0
        self.state = "open"          # then "ending" (output drains), "closing", "closed"
        self.end_kind = None
        self.end_reason = None
        self.closing_deadline = None
        self.session = server.engine.session() if server.engine else None

    # --- input -----------------------------------------------------------

    def on_readable(self):
        try:
            data = self.transport.read()
        except OSError as e:
            if _would_block(e):
                return
            self.finish("reset")
            return
        if not data:
            self.on_eof()
            return
        if self.state != "open":
            return      # after our close began, input is only drained
        try:
            self.consume(data)
        except WireError as e:
            self.fail("error", e.text)

    def on_eof(self):
        if self.state == "open":
            try:
                self.reader.finish()
            except WireError as e:
                self.rec.write("error", self.cid, e.text)
                self.server.failed = True
        self.finish(self.end_reason or "eof")

    def consume(self, data):
        if self.inflater:
            data = self.inflater.unpack(data)
        self.reader.feed(data)
        while self.state == "open":
            got = self.reader.next_frame()
            if got is None:
                return
            raw, body = got
            self.seq += 1
            compressed = self.inflater is not None
            try:
                pairs = decode_body(body)
            except WireError as e:
                self.rec.frame(self.cid, self.seq, raw, e.pairs, compressed)
                raise
            self.rec.frame(self.cid, self.seq, raw, pairs, compressed)
            self.handle(Message(pairs))

    def start_inflating(self):
        # What is left in the reader arrived after the switch: compressed.
        self.inflater = Inflater()
        self.reader.feed(self.inflater.unpack(self.reader.take_rest()))

    def handle(self, msg):
        func = msg.func
        if func is None:
            self.fail("error", "message %d has no func" % self.seq)
            return
        # Effects that hold whoever answers.
        if func == "flush2":
            self.flush_outstanding = max(0, self.flush_outstanding - 1)
        elif func in ("compress1", "compress2"):
            self.start_inflating()
        elif func == "protocol" and self.session:
            self.session.on_protocol(msg)

        sc = self.server.scenario
        head = sc.head()
        if head and head.takes_exactly(func, self.cid):
            reply = self.take_step(head, msg)
        elif func in self.AUTO:
            reply = self.auto_reply(func, msg)
        elif self.session and self.session.awaits(func):
            reply = self.session.resume(msg)
        elif head and head.takes(func, self.cid):
            reply = self.take_step(head, msg)
        elif self.session and func.startswith("user-"):
            self.rec.write("command", self.cid, self.seq, func)
            reply = self.session.start(msg)
        elif not sc.strict:
            reply = [{"op": "send", "msg": Message.make("release")}] if func.startswith("user-") else []
        else:
            expected = head.describe() if head else "no further message"
            self.mismatch(head, "got %s; expected %s" % (func, expected))
            return
        if self.session and self.session.crash:
            self.rec.write("error", self.cid, self.session.crash)
            self.server.failed = True
            self.session.crash = None
        if reply is None:
            return
        held = sc.command_delays.get(func[len("user-"):]) if func.startswith("user-") else None
        if held:
            reply = [{"op": "sleep", "seconds": held}] + list(reply)
        if func == "release2":
            self.server.saw_release2 = True
            if not sc.keep_open:
                reply = reply + [{"op": "close", "reason": "release2"}]
        self.queue(reply)

    def take_step(self, step, msg):
        self.rec.write("step", self.cid, self.seq, step.index, step.expect)
        self.server.scenario.next_step += 1
        wrong = step.mismatch(msg)
        if wrong:
            self.mismatch(step, "%s: %s" % (msg.func, wrong))
            return None
        return step.reply

    def auto_reply(self, func, msg):
        if func == "protocol":
            return [{"op": "protocol", "overrides": {}}]
        if func == "flush1":
            echo = [(n, v) for n, v in msg.pairs if n and n not in (b"func", b"data")]
            return [{"op": "send", "msg": Message(echo + [(b"func", b"flush2")])}]
        if func == "compress1":
            return [{"op": "compress2"}]
        return []

    def mismatch(self, step, text):
        self.rec.write("mismatch", self.cid, self.seq, step.index if step else "-", text)
        self.server.failed = True
        self.begin_end("close", "mismatch")

    def fail(self, event, text):
        self.rec.write(event, self.cid, text)
        self.server.failed = True
        self.begin_end("drop", "error")

    # --- actions ---------------------------------------------------------

    def queue(self, actions):
        # Called for every message, also with nothing to add: a flush2 may
        # be what the queued actions wait for.
        if actions:
            if self.server.scenario.delay:
                self.actions.append({"op": "sleep", "seconds": self.server.scenario.delay})
            self.actions.extend(actions)
        self.run_actions()

    def run_actions(self):
        # What the actions send goes out in one write when they stop, as a
        # server writes what it has ready, not a write per message.
        while self.actions and self.state == "open":
            if self.wait_until is not None:
                if time.monotonic() < self.wait_until:
                    break
                self.wait_until = None
            if self.waiting_flush:
                if self.flush_outstanding > 0:
                    break
                self.waiting_flush = False
            self.run_one(self.actions.popleft())
        self.on_writable()

    def run_one(self, act):
        op = act["op"]
        if op == "send":
            self.send(act["msg"])
        elif op == "protocol":
            self.send(self.server.scenario.protocol.with_overrides(act["overrides"]).message())
        elif op == "flush1":
            self.flush_outstanding += 1
            self.send(act["msg"])
        elif op == "wait_flush":
            self.waiting_flush = True
        elif op == "sleep":
            self.wait_until = time.monotonic() + act["seconds"]
        elif op == "raw":
            self.send_bytes(act["data"], act["label"])
        elif op in ("compress1", "compress2"):
            # Sent plain; everything after it goes out deflated.
            self.send(Message.make(op))
            self.deflater = Deflater()
        elif op in ("close", "drop"):
            self.begin_end(op, act.get("reason", op))
        else:
            raise AssertionError("unknown action %r" % op)

    def send(self, msg):
        self.send_bytes(encode_message(msg), msg.func or "(no func)")

    def send_bytes(self, data, label):
        self.rec.write("send", self.cid, label, int(self.deflater is not None))
        self.out += self.deflater.pack(data) if self.deflater else data

    # --- output and the end of the connection ------------------------------

    def on_writable(self):
        while self.out and self.transport.wfd is not None:
            try:
                n = self.transport.write(self.out)
            except OSError as e:
                if _would_block(e):
                    return
                self.finish("reset")
                return
            del self.out[:n]
        if not self.out and self.state == "ending":
            self.end_now()

    def begin_end(self, kind, reason):
        if self.state != "open":
            return
        self.actions.clear()
        self.state = "ending"
        self.end_kind = kind
        self.end_reason = reason
        self.on_writable()

    def end_now(self):
        if self.end_kind == "drop":
            self.finish(self.end_reason)
            return
        # Close our side, then give the client a moment to close its own,
        # so that no unread input turns the close into a reset.
        self.transport.shutdown_write()
        self.state = "closing"
        self.closing_deadline = time.monotonic() + CLOSE_GRACE

    def finish(self, reason):
        if self.state == "closed":
            return
        self.state = "closed"
        self.actions.clear()
        self.wait_until = None
        try:
            self.transport.close()
        except OSError:
            pass
        self.rec.write("close", self.cid, reason)
        self.server.connection_ended(self)

    def wanted(self):
        """{fd: poll mask} this connection waits for."""
        masks = {}
        if self.state == "closed":
            return masks
        if self.transport.rfd is not None:
            masks[self.transport.rfd] = select.POLLIN
        if self.out and self.transport.wfd is not None:
            masks[self.transport.wfd] = masks.get(self.transport.wfd, 0) | select.POLLOUT
        return masks

    def deadline(self):
        if self.state == "closing":
            return self.closing_deadline
        if self.state == "open" and self.actions and not self.waiting_flush:
            return self.wait_until
        return None

    def tick(self, now):
        if self.state == "closing" and now >= self.closing_deadline:
            self.finish(self.end_reason)
        elif self.state == "open" and self.wait_until is not None and now >= self.wait_until:
            self.run_actions()


class Server:
    def __init__(self, scenario=None, recorder=None, idle_timeout=10.0, engine=None):
        self.scenario = scenario or Scenario()
        self.engine = engine
        self.recorder = recorder or Recorder()
        self.idle_timeout = idle_timeout
        self.conns = []
        self.ended = 0
        self.failed = False
        self.saw_release2 = False
        self.listener = None
        self.stdio = False
        self.next_id = 1
        self.make_transport = SocketTransport     # the TLS mode puts its own here
        self.limit = self.scenario.connections
        if self.limit is None and not self.scenario.steps and engine is None:
            self.limit = 1
        self.stopped = None
        self.wake_r, self.wake_w = os.pipe()
        os.set_blocking(self.wake_w, False)

    def stop(self, reason="stopped"):
        """Ends the run from a signal handler or another thread."""
        self.stopped = reason
        try:
            os.write(self.wake_w, b"x")
        except OSError:
            pass

    def listen(self, host="127.0.0.1", port=0):
        """Binds and returns the port; call run() afterwards."""
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(8)
        self.listener.setblocking(False)
        port = self.listener.getsockname()[1]
        self.recorder.write("listen", host, port)
        if self.engine:
            self.engine.address = "%s:%d" % (host, port)
        return port

    def use_stdio(self, rfd=0, wfd=1):
        self.stdio = True
        self.recorder.write("accept", self.next_id, "stdio")
        self.add(StdioTransport(rfd, wfd))

    def add(self, transport):
        conn = Connection(self, self.next_id, transport)
        self.next_id += 1
        self.conns.append(conn)
        return conn

    def connection_ended(self, conn):
        if conn in self.conns:
            self.conns.remove(conn)
            self.ended += 1

    def accept(self):
        try:
            sock, peer = self.listener.accept()
        except OSError as e:
            if _would_block(e):
                return
            raise
        self.recorder.write("accept", self.next_id, "%s:%d" % peer[:2])
        self.add(self.make_transport(sock))

    def end_reason(self):
        """Why the server should stop now, or None to go on."""
        if self.stopped:
            return self.stopped
        if self.conns:
            return None
        if self.failed:
            return "failed"
        if self.stdio and self.ended:
            return "stdio closed"
        if self.limit is not None and self.ended >= self.limit:
            return "connections served"
        if self.scenario.steps and self.scenario.done() and self.ended:
            return "scenario done"
        return None

    def status(self):
        if self.failed:
            return EXIT_FAILED
        if self.scenario.steps and not self.scenario.done():
            return EXIT_FAILED
        return EXIT_OK

    def idle_status(self):
        # Idle after a finished scenario is fine: the client may keep a
        # connection open on purpose (or the server did, after release2).
        if self.failed:
            return EXIT_FAILED
        if self.scenario.done() and (self.ended or self.saw_release2):
            return EXIT_OK
        return EXIT_IDLE

    def run(self):
        last = time.monotonic()
        while True:
            reason = self.end_reason()
            if reason:
                return self.exit(self.status(), reason)
            now = time.monotonic()
            deadlines = [d for d in (c.deadline() for c in self.conns) if d is not None]
            if not deadlines and self.idle_timeout and now - last >= self.idle_timeout:
                return self.exit(self.idle_status(), "idle timeout")
            waits = [d - now for d in deadlines]
            if self.idle_timeout:
                waits.append(last + self.idle_timeout - now)
            timeout = max(0.0, min(waits)) if waits else None
            if self.poll(timeout):
                last = time.monotonic()
            now = time.monotonic()
            for c in list(self.conns):
                c.tick(now)

    def poll(self, timeout):
        """One round of I/O; true when anything happened."""
        poller = select.poll()
        poller.register(self.wake_r, select.POLLIN)
        owners = {}
        if self.listener is not None and not self.stdio:
            poller.register(self.listener.fileno(), select.POLLIN)
        for c in self.conns:
            for fd, mask in c.wanted().items():
                poller.register(fd, mask)
                owners[fd] = c
        events = poller.poll(None if timeout is None else timeout * 1000)
        for fd, mask in events:
            if fd == self.wake_r:
                os.read(self.wake_r, 64)
                continue
            if self.listener is not None and fd == self.listener.fileno():
                self.accept()
                continue
            c = owners[fd]
            if mask & select.POLLOUT and c.state != "closed":
                c.on_writable()
            if mask & (select.POLLIN | select.POLLHUP | select.POLLERR) and c.state != "closed" \
                    and fd == c.transport.rfd:
                c.on_readable()
            elif mask & (select.POLLHUP | select.POLLERR) and c.state != "closed":
                c.finish("reset")
        return bool(events)

    def exit(self, status, reason):
        for c in list(self.conns):
            c.finish("server exit")
        if self.listener is not None:
            self.listener.close()
        self.recorder.write("exit", status, reason)
        self.recorder.close()
        for fd in (self.wake_r, self.wake_w):
            os.close(fd)
        return status
