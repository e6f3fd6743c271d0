"""Messages the command engine sends: info lines, errors, tagged records.

A message code is severity<<28 | argument count<<24 | generic<<16 |
subsystem<<10 | number; two codes name one message when their low 16
bits match. Servers from MESSAGE_LEVEL on send "client-Message" with
code<i>/fmt<i> and the arguments under their own names; older ones send
"client-OutputInfo"/"client-OutputError" with the formatted text.
"""

import re

from .wire import Message, to_bytes

INFO, WARN, ERROR, FATAL = 1, 2, 3, 4

MESSAGE_LEVEL = 9        # from this level on, structured client-Message

# Subsystems: 6 the server's commands, 7 the server itself.
SUB_CMD = 6
SUB_SERVER = 7

# Generic classes the client sees as the level character of a line.
G_NONE, G_USAGE, G_UNKNOWN, G_CONTEXT, G_ILLEGAL, G_NOTYET, G_PROTECT = 0, 1, 2, 3, 4, 5, 6
G_EMPTY = 17
G_FAULT = 32


def code(severity, argc, generic, subsystem, number):
    return (severity << 28) | (argc << 24) | (generic << 16) | (subsystem << 10) | number


_ARG = re.compile(r"%'([^']*)'%|%%|%!?([A-Za-z0-9_]{1,59})%|\[([^\]]*)\]")


def format_text(fmt, args):
    """The text a message reads as: %name%, %%, %'lit'%, [a %x% b|alt]."""
    def one(m):
        if m.group(1) is not None:
            return m.group(1)
        if m.group(0) == "%%":
            return "%"
        if m.group(2) is not None:
            if m.group(0).startswith("%!"):
                return ""
            return args.get(m.group(2), "")
        body, _, alt = m.group(3).partition("|")
        names = re.findall(r"%([A-Za-z0-9_]+)%", body)
        if names and all(args.get(n) for n in names):
            return format_text(body, args)
        return format_text(alt, args)
    return _ARG.sub(one, fmt)


class Text:
    """One message: severity, its id and format, and its arguments."""

    def __init__(self, severity, number, fmt, generic=G_NONE, subsystem=SUB_CMD, **args):
        self.severity = severity
        self.number = number
        self.fmt = fmt
        self.generic = generic
        self.subsystem = subsystem
        self.args = {k: v if isinstance(v, (bytes, str)) else str(v) for k, v in args.items()}

    @property
    def code(self):
        return code(self.severity, len(self.args), self.generic, self.subsystem, self.number)

    def text(self):
        return format_text(self.fmt, {k: v.decode("utf-8", "replace") if isinstance(v, bytes) else v
                                      for k, v in self.args.items()})

    def wire(self, level, extra=()):
        """The message for a server of this protocol level."""
        if level and level < MESSAGE_LEVEL:
            if self.severity == INFO:
                pairs = [("data", self.text()), ("level", str(self.generic % 10))]
                return Message(pairs + list(extra) + [("func", "client-OutputInfo")])
            pairs = [("data", self.text() + "\n")]
            if self.severity == WARN:
                pairs.append(("warning", ""))
            return Message(pairs + list(extra) + [("func", "client-OutputError")])
        pairs = [("code0", str(self.code)), ("fmt0", self.fmt)]
        pairs += [(k, to_bytes(v)) for k, v in self.args.items()]
        return Message(pairs + list(extra) + [("func", "client-Message")])


def info(number, fmt, level=0, **args):
    return Text(INFO, number, fmt, generic=level, **args)


def warning(number, fmt, generic=G_EMPTY, **args):
    return Text(WARN, number, fmt, generic=generic, **args)


def error(number, fmt, generic=G_UNKNOWN, **args):
    return Text(ERROR, number, fmt, generic=generic, **args)


def fatal(number, fmt, generic=G_FAULT, **args):
    return Text(FATAL, number, fmt, generic=generic, **args)


def tagged(record):
    """One client-FstatInfo record; None values are left out."""
    pairs = [(k, v) for k, v in record.items() if v is not None]
    return Message(pairs + [("func", "client-FstatInfo")])


def unknown_command():
    return Text(ERROR, 26, "Unknown command.  Try '%'qx help'%' for info.", generic=G_UNKNOWN,
                subsystem=SUB_SERVER)


def trigger_output(result):
    return Text(INFO, 362, "%result%", subsystem=SUB_SERVER, result=result)
