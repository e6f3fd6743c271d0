"""Scenarios: what the client must send, and what the server answers.

A scenario is plain data (a JSON file, or the same shape built in
Python):

    {
      "protocol": {"level": 40, "security": 1, "nocase": true,
                   "unicode": false, "xfiles": 7, "server": null,
                   "extra": {"name": "value"}},
      "strict": true,          # an unexpected message is a mismatch
      "delay": 0,              # seconds before every answer
      "command_delays": {},    # seconds before the answer to a command:
                               # {"where": 20} holds back user-where's
      "keep_open": false,      # do not close after the client's release2
      "connections": null,     # end after this many connections
      "depot": null,           # "demo" or depot data (see depot.py): commands
                               # no step takes run on it
      "steps": [
        {"expect": "user-sync",            # fnmatch pattern on func
         "args": ["//depot/a#1"],          # positional values, exact
         "vars": {"client": "ws", "tag": true, "progress": null},
                                           # text: equal; true: present;
                                           # null: absent
         "conn": 1,                        # only on this connection
         "reply": [ACTION, ...]}
      ]
    }

Actions:
    "release" | "release2" | "protocol" | "compress1" | "close" | "drop"
    {"send": MESSAGE}        MESSAGE: {"name": value, ...} in order, or
                             [["name", value], ...] for positional ("")
                             or repeated names
    {"protocol": {overrides of the protocol settings}}
    {"sleep": seconds}
    {"flush1": {"himark": "2000", "fseq": "60"}, "count": 1, "wait": false}
    {"raw": "hex bytes"}     any bytes, unframed
    {"fault": NAME, "arg": ..., "msg": MESSAGE}   see faults.FAULTS

A value is text (sent as UTF-8), a number (sent in decimal), bytes (from
Python), or {"hex": "..."}.

The server answers these itself unless the head step expects exactly that
function: "protocol" (with its own protocol message), "flush1" (flush2),
"compress1" (compress2), and "release2" (it closes). "flush2" and
"compress2" always take effect but need no step. Without a matching step,
a non-strict scenario answers every "user-*" command with "release".
"""

import fnmatch
import json

from . import faults
from .wire import Message, to_bytes


class ScenarioError(Exception):
    pass


def parse_value(value):
    if isinstance(value, dict):
        if set(value) != {"hex"}:
            raise ScenarioError("a value object takes only 'hex': %r" % (value,))
        return bytes.fromhex(value["hex"])
    try:
        return to_bytes(value)
    except TypeError as e:
        raise ScenarioError(str(e))


def parse_message(item):
    if isinstance(item, Message):
        return item
    if isinstance(item, dict):
        items = list(item.items())
    elif isinstance(item, (list, tuple)):
        items = []
        for pair in item:
            if not isinstance(pair, (list, tuple)) or len(pair) != 2:
                raise ScenarioError("a message pair is [name, value]: %r" % (pair,))
            items.append(pair)
    else:
        raise ScenarioError("a message is an object or a list of pairs: %r" % (item,))
    return Message((parse_value(n), parse_value(v)) for n, v in items)


class ProtocolConfig:
    """What the server announces in its own "protocol" message."""

    FIELDS = ("level", "server", "security", "nocase", "unicode", "xfiles", "extra")

    def __init__(self, level=40, server=None, security=None, nocase=False, unicode=False,
                 xfiles=None, extra=None):
        self.level = level
        self.server = server
        self.security = security
        self.nocase = nocase
        self.unicode = unicode
        self.xfiles = xfiles
        self.extra = extra or {}

    @classmethod
    def from_data(cls, data):
        unknown = set(data) - set(cls.FIELDS)
        if unknown:
            raise ScenarioError("unknown protocol settings: %s" % ", ".join(sorted(unknown)))
        return cls(**data)

    def with_overrides(self, data):
        merged = {f: getattr(self, f) for f in self.FIELDS}
        merged.update(data)
        return ProtocolConfig.from_data(merged)

    def message(self):
        pairs = []
        if self.xfiles is not None:
            pairs.append(("xfiles", self.xfiles))
        if self.server is not None:
            pairs.append(("server", self.server))
        # Level 0 is an old server: it announces no level at all.
        if self.level:
            pairs.append(("server2", self.level))
        if self.security is not None:
            pairs.append(("security", self.security))
        if self.nocase:
            pairs.append(("nocase", ""))
        if self.unicode:
            pairs.append(("unicode", ""))
        pairs += list(self.extra.items())
        pairs.append(("func", "protocol"))
        return Message((n, parse_value(v)) for n, v in pairs)


SIMPLE_ACTIONS = {"release", "release2", "protocol", "compress1", "close", "drop"}


def parse_actions(items):
    """A reply list to a flat list of action dicts {"op": ...}."""
    if not isinstance(items, list):
        raise ScenarioError("a reply is a list of actions: %r" % (items,))
    out = []
    for item in items:
        out += parse_action(item)
    return out


def parse_action(item):
    if isinstance(item, str):
        if item in ("release", "release2"):
            return [{"op": "send", "msg": Message.make(item)}]
        if item in SIMPLE_ACTIONS:
            return [{"op": item}]
        raise ScenarioError("unknown action %r" % item)
    if not isinstance(item, dict):
        raise ScenarioError("an action is a name or an object: %r" % (item,))
    if "send" in item:
        return [{"op": "send", "msg": parse_message(item["send"])}]
    if "protocol" in item:
        return [{"op": "protocol", "overrides": dict(item["protocol"])}]
    if "sleep" in item:
        return [{"op": "sleep", "seconds": float(item["sleep"])}]
    if "raw" in item:
        raw = item["raw"]
        return [{"op": "raw", "data": raw if isinstance(raw, bytes) else bytes.fromhex(raw),
                 "label": item.get("label", "raw")}]
    if "flush1" in item:
        msg = dict(item["flush1"])
        msg["func"] = "flush1"
        out = [{"op": "flush1", "msg": parse_message(msg)}] * int(item.get("count", 1))
        if item.get("wait"):
            out.append({"op": "wait_flush"})
        return out
    if "fault" in item:
        try:
            return parse_actions(faults.actions(item["fault"], item.get("arg"), item.get("msg")))
        except faults.FaultError as e:
            raise ScenarioError(str(e))
    raise ScenarioError("unknown action %r" % (item,))


class Step:
    def __init__(self, index, data):
        if not isinstance(data, dict) or "expect" not in data:
            raise ScenarioError("step %d needs 'expect'" % index)
        unknown = set(data) - {"expect", "args", "vars", "conn", "reply"}
        if unknown:
            raise ScenarioError("step %d: unknown keys %s" % (index, ", ".join(sorted(unknown))))
        self.index = index
        self.expect = data["expect"]
        self.args = None if data.get("args") is None else [parse_value(a) for a in data["args"]]
        self.vars = {}
        for name, want in (data.get("vars") or {}).items():
            self.vars[to_bytes(name)] = want if want is None or want is True else parse_value(want)
        self.conn = data.get("conn")
        self.reply = parse_actions(data.get("reply", []))

    def takes(self, func, conn):
        """Whether this step is meant for that message at all."""
        return fnmatch.fnmatchcase(func or "", self.expect) and (self.conn is None or self.conn == conn)

    def takes_exactly(self, func, conn):
        return self.expect == func and (self.conn is None or self.conn == conn)

    def mismatch(self, msg):
        """None when msg fits the step's args and vars, else what differs."""
        if self.args is not None and msg.args != self.args:
            return "args %r, expected %r" % (msg.args, self.args)
        for name, want in self.vars.items():
            got = msg.get(name)
            if want is None and got is not None:
                return "%s=%r present, expected absent" % (name.decode(), got)
            if want is True and got is None:
                return "%s missing" % name.decode()
            if want is not None and want is not True and got != want:
                return "%s=%r, expected %r" % (name.decode(), got, want)
        return None

    def describe(self):
        return "%s on connection %s" % (self.expect, self.conn) if self.conn else self.expect


class Scenario:
    KEYS = {"protocol", "strict", "delay", "command_delays", "keep_open", "connections", "steps", "depot"}

    def __init__(self, data=None):
        data = data or {}
        unknown = set(data) - self.KEYS
        if unknown:
            raise ScenarioError("unknown scenario keys: %s" % ", ".join(sorted(unknown)))
        self.protocol = ProtocolConfig.from_data(data.get("protocol", {}))
        self.strict = bool(data.get("strict", True))
        self.delay = float(data.get("delay", 0))
        # Seconds before the answer to one command: {"where": 20}.
        delays = data.get("command_delays", {})
        if not isinstance(delays, dict):
            raise ScenarioError("command_delays must map command names to seconds")
        try:
            self.command_delays = {str(k): float(v) for k, v in delays.items()}
        except (TypeError, ValueError):
            raise ScenarioError("command_delays must map command names to seconds")
        self.keep_open = bool(data.get("keep_open", False))
        self.connections = data.get("connections")
        self.steps = [Step(i, s) for i, s in enumerate(data.get("steps", []))]
        # Commands no step takes run on this depot: "demo", or depot data.
        self.depot = data.get("depot")
        self.next_step = 0

    @classmethod
    def load(cls, path):
        try:
            with open(path, encoding="utf-8") as f:
                return cls(json.load(f))
        except (OSError, ValueError) as e:
            raise ScenarioError("cannot read scenario %s: %s" % (path, e))

    def head(self):
        return self.steps[self.next_step] if self.next_step < len(self.steps) else None

    def done(self):
        return self.next_step >= len(self.steps)
