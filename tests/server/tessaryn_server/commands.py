"""Server commands with real behaviour over the in-memory depot.

Each "user-<name>" command runs as a generator: it queues messages with
send(), and where it needs the client's answer it yields the reply
function names it waits for; the connection resumes it with the message
that came. When it ends, "release" follows.
"""

import calendar
import datetime
import difflib
import inspect
import posixpath
import re
import secrets
import traceback

from . import forms
from . import jobs as jobs_module
from . import workfiles
from . import messages as M
from .depot import ClientPattern, DepotError, quoted, Opened, View, Workspace, path_matches, substitute, fmt_date, fmt_datetime, has_wildcard, is_text, md5hex, wire_type
from .wire import Message

LOGIN_LEVEL = 18         # tickets and the login command from here on
DIGEST_LEVEL = 17        # file digests on transfers
MERGE_DIGEST_LEVEL = 16  # digest of the base on client-OpenMerge3
ADDRESS_LEVEL = 29       # answers hashed once more with the client's daddr
DESCRIBE_FILES_LEVEL = 14  # a pending changelist's describe lists its opened files
STRICT_SECURITY = 3      # every user needs a password; plain passwords refused from LOGIN_LEVEL
BLOCK = 4096             # bytes per WriteFile/WriteMerge piece
SYNC_WINDOW_FILES = 64   # a sync waits for the answers once this many files
SYNC_WINDOW_BYTES = 1 << 20  # or this many bytes are in flight

NEED_PASSWORD = "Tessaryn password (QXPASSWD) invalid or unset."
EXPIRED = "Your session has expired, please login again."
NOT_ALLOWED = "Password not allowed at this server security level, use 'login' command."
MUST_SET = "Password must be set before access can be granted."
UNICODE_CLIENT = "Unicode clients require a unicode enabled server."
UNICODE_SERVER = "Unicode server permits only unicode enabled clients."


class CommandError(Exception):
    """Ends the command with this message (a messages.Text)."""

    def __init__(self, text):
        super().__init__(text.text())
        self.message = text


def fail(number, fmt, generic=M.G_UNKNOWN, severity=M.ERROR, **args):
    raise CommandError(M.Text(severity, number, fmt, generic=generic, **args))


def usage(text):
    fail(1, "Usage: %text%", generic=M.G_USAGE, text=text)


class Engine:
    """Holds the depot and the commands; one Session per connection."""

    def __init__(self, depot, protocol, failures=None, address="127.0.0.1"):
        self.depot = depot
        self.protocol = protocol      # callable: the server's ProtocolConfig now
        self.failures = failures or {}
        self.address = address

    def session(self):
        return Session(self)


class Session:
    def __init__(self, engine):
        self.engine = engine
        self.proto = Message()
        self.gen = None
        self.waiting = ()
        self.cmd = None
        self.crash = None

    def on_protocol(self, msg):
        self.proto = msg

    def awaits(self, func):
        return self.gen is not None and func in self.waiting

    def start(self, msg):
        """Actions for a new user-* command."""
        self.cmd = Command(self, msg)
        self.gen = self.cmd.run()
        return self.drive(None)

    def resume(self, msg):
        return self.drive(msg)

    def drive(self, value):
        cmd = self.cmd
        try:
            waiting = self.gen.send(value)
            self.waiting = tuple(waiting) if isinstance(waiting, (list, tuple)) else (waiting,)
            return cmd.flush()
        except StopIteration:
            pass
        except CommandError as e:
            cmd.say(e.message)
        except DepotError as e:
            cmd.say(M.error(99, "%text%", text=str(e)))
        except Exception as e:
            # A fault of the server itself: the client gets a fatal error and
            # its release, the run fails with the traceback on record.
            self.crash = traceback.format_exc()
            cmd.say(M.fatal(97, "Internal server error: %text%", text=repr(e)))
        self.gen = None
        self.waiting = ()
        cmd.send(Message.make("release"))
        return cmd.flush()


def find_failure(table, name, args):
    """The failure entry for a command. A key "filelog -i" answers only a filelog given "-i" (every
    word after the name must be among the arguments); the entry naming the most words wins."""
    best = None
    for key, entry in table.items():
        words = key.split()
        if words and words[0] == name and all(w in args for w in words[1:]):
            if best is None or len(words) > best[0]:
                best = (len(words), entry)
    return best[1] if best else None


def client_to_depot(ws, client_path):
    """The depot path or pattern of a client-syntax one. A pattern that no single view line maps
    (such as "//ws/...util..." over several lines) matches the files whose client path it matches."""
    mapped = ws.view.to_depot(client_path)
    if mapped is None and has_wildcard(client_path):
        return ClientPattern(client_path, ws)
    return mapped


def split_rev(arg):
    """("//depot/a", "#3") from "//depot/a#3"; the spec part may be empty."""
    start = 2 if arg.startswith("//") else 0
    cut = [i for i in (arg.find("#", start), arg.find("@", start)) if i >= 0]
    if not cut:
        return arg, ""
    i = min(cut)
    return arg[:i], arg[i:]


class Command:
    def __init__(self, session, msg):
        self.session = session
        self.engine = session.engine
        self.depot = session.engine.depot
        self.msg = msg
        self.name = msg.func[len("user-"):]
        self.args = [a.decode("utf-8", "replace") for a in msg.args]
        self.user = msg.text("user", "") or "nobody"
        self.client = msg.text("client", "")
        self.cwd = msg.text("cwd", "") or "/"
        self.out = []

    # --- output ----------------------------------------------------------------

    @property
    def proto(self):
        return self.engine.protocol()

    @property
    def level(self):
        return self.proto.level or 0

    @property
    def tagged(self):
        return self.session.proto.has("tag") or self.msg.has("tag")

    def send(self, msg):
        self.out.append({"op": "send", "msg": msg})

    def say(self, text, extra=()):
        self.send(text.wire(self.level, extra))

    def info(self, number, fmt, level=0, **args):
        self.say(M.info(number, fmt, level, **args))

    def warn(self, number, fmt, **args):
        self.say(M.warning(number, fmt, **args))

    def record(self, rec):
        self.send(M.tagged(rec))

    def flush(self):
        out, self.out = self.out, []
        return out

    # --- running ---------------------------------------------------------------

    def run(self):
        handler = COMMANDS.get(self.name)
        if handler is None:
            raise CommandError(M.unknown_command())
        unicode_client = self.msg.has("unicode")
        if unicode_client and not self.proto.unicode:
            fail(30, UNICODE_CLIENT, generic=M.G_CONTEXT, subsystem=M.SUB_SERVER)
        if self.proto.unicode and not unicode_client:
            fail(31, UNICODE_SERVER, generic=M.G_CONTEXT, subsystem=M.SUB_SERVER)
        if self.name == "login" and self.level < LOGIN_LEVEL:
            raise CommandError(M.unknown_command())
        failure = find_failure(self.engine.failures, self.name, self.args) or \
            find_failure(self.depot.failures, self.name, self.args)
        if failure:
            self.say(M.Text(int(failure.get("severity", 3)), int(failure.get("number", 98)),
                            failure.get("fmt", "%text%"), int(failure.get("generic", M.G_UNKNOWN)),
                            int(failure.get("subsystem", M.SUB_CMD)), **failure.get("args", {})))
            if not failure.get("continue"):
                return
        if self.name not in NO_AUTH:
            yield from self.authenticate()
        result = handler(self)
        if inspect.isgenerator(result):
            yield from result

    def authenticate(self):
        """Checks the password or ticket by a client-Crypto challenge."""
        pw = self.depot.password_digest(self.user)
        security = self.proto.security or 0
        if pw is None:
            if security >= STRICT_SECURITY:
                fail(40, MUST_SET, generic=M.G_PROTECT, subsystem=M.SUB_SERVER)
            return
        token = secrets.token_hex(16).upper()
        self.send(Message([("token", token), ("confirm", "srv-tok"), ("serverAddress", self.engine.address),
                           ("func", "client-Crypto")]))
        reply = yield "srv-tok"
        answer = reply.text("token", "")
        daddr = reply.text("daddr")

        def expected(secret):
            h = md5hex(token + secret)
            if self.level >= ADDRESS_LEVEL and daddr:
                h = md5hex(h + daddr)
            return h

        if self.level >= LOGIN_LEVEL:
            if any(answer == expected(t) for t in self.depot.valid_tickets(self.user)):
                return
            if answer == expected(pw):
                if security >= STRICT_SECURITY:
                    fail(41, NOT_ALLOWED, generic=M.G_PROTECT, subsystem=M.SUB_SERVER)
                return
            if any(u == self.user for u, _ in self.depot.tickets.values()):
                fail(42, EXPIRED, generic=M.G_PROTECT, subsystem=M.SUB_SERVER)
        elif answer == expected(pw):
            return
        fail(43, NEED_PASSWORD, generic=M.G_PROTECT, subsystem=M.SUB_SERVER)

    def prompt(self, text, confirm="srv-pw"):
        self.send(Message([("data", text), ("noecho", ""), ("confirm", confirm), ("func", "client-Prompt")]))
        reply = yield confirm
        return reply.text("data", "")

    def options(self, flags, valued=""):
        """Splits the arguments: (dict of flags, rest); valued flags take the next word."""
        opts = {}
        rest = []
        it = iter(self.args)
        for a in it:
            if a.startswith("-") and len(a) > 1 and not rest:
                f = a[1]
                if f in valued:
                    v = a[2:] or next(it, None)
                    if v is None:
                        usage("%s: -%s needs a value" % (self.name, f))
                    opts[f] = v
                elif f in flags:
                    opts[f] = a[2:] or True
                else:
                    usage("%s: unknown flag %s" % (self.name, a))
            else:
                rest.append(a)
        return opts, rest

    # --- workspace and paths -------------------------------------------------------

    def workspace(self):
        ws = self.depot.clients.get(self.client)
        if ws is None:
            fail(50, "Client '%client%' unknown - use 'client' command to create it.", generic=M.G_CONTEXT,
                 client=self.client)
        return ws

    def to_depot(self, path, ws=None):
        """A depot-syntax path or pattern for an argument, or None (not in view)."""
        if path.startswith("//") and any(part in (".", "..") for part in path[2:].split("/")):
            fail(62, "%path% - a depot path can't hold '.' or '..'.", generic=M.G_USAGE, path=path)
        if path.startswith("//"):
            head = path[2:].split("/", 1)[0]
            if head == self.client and head not in self.depot.depots:
                return client_to_depot(ws or self.workspace(), path)
            return path
        ws = ws or self.workspace()
        local = posixpath.normpath(path if path.startswith("/") else posixpath.join(self.cwd, path))
        if path.endswith("/...") and not local.endswith("..."):
            local += "/..."
        cp = ws.local_to_client(local)
        return client_to_depot(ws, cp) if cp else None

    def file_args(self, args, default_all=True, ws=None):
        """(argument, depot pattern or None, rev spec) for each argument."""
        if not args and default_all:
            args = ["//%s/..." % self.client] if (ws or self.client in self.depot.clients) else ["//..."]
        out = []
        for a in args:
            path, spec = split_rev(a)
            # A bare revision ("@3") stands for the client's whole view.
            out.append((a, self.to_depot(path or "//%s/..." % self.client, ws), spec))
        return out

    def rev_at(self, path, spec, ws=None):
        """The revision a spec names (None: no revision), or the head."""
        d = self.depot
        if not spec or spec in ("#head", "@now"):
            return d.head(path)
        if spec in ("#none", "#0"):
            return None
        if spec == "#have":
            n = (ws or self.workspace()).have.get(path, 0)
            return d.rev(path, n) if n else None
        if spec.startswith("#"):
            try:
                return d.rev(path, int(spec[1:]))
            except ValueError:
                fail(60, "Invalid revision number '%rev%'.", generic=M.G_USAGE, rev=spec[1:])
        if spec.startswith("@"):
            name = spec[1:]
            if name.isdigit():
                return d.head(path, at_change=int(name))
            when = parse_date_spec(name)
            if when is not None:
                revs = [r for r in d.files.get(path, []) if r.time <= when]
                return revs[-1] if revs else None
            if name in d.labels:
                n = d.labels[name]["_revs"].get(path)
                return d.rev(path, n) if n else None
            if name in d.clients:
                n = d.clients[name].have.get(path, 0)
                return d.rev(path, n) if n else None
            fail(61, "Invalid changelist/client/label/date '@%name%'.", generic=M.G_USAGE, name=name)
        fail(60, "Invalid revision number '%rev%'.", generic=M.G_USAGE, rev=spec)

    def in_range(self, path, low, high, ws=None):
        """The revision a sync over "low,high" takes for path: its revision at high when
        one revision up to that lies at or after low (a change number, a date, or the
        revision a label or client names), else None."""
        target = self.rev_at(path, high, ws)
        if target is None:
            return None
        name = low[1:] if low.startswith("@") else None
        when = parse_date_spec(name) if name is not None else None
        if name is not None and name.isdigit():
            after = lambda r: r.change >= int(name)
        elif when is not None:
            after = lambda r: r.time >= when
        else:
            start = self.rev_at(path, low, ws)
            after = lambda r: start is not None and r.rev >= start.rev
        revs = self.depot.files.get(path, [])[:target.rev]
        return target if any(after(r) for r in revs) else None

    def no_such(self, arg):
        self.warn(10, "%path% - no such file(s).", path=arg)

    def not_in_view(self, arg):
        self.warn(11, "%path% - file(s) not in client view.", path=arg)

    def matches(self, path, pattern):
        return path_matches(path, pattern, self.depot.nocase)

    def mapped(self, ws, pattern):
        return [p for p in self.depot.match(pattern) if ws.client_path(p)]

    def change_label(self, number):
        return "default change" if number == 0 else "change %d" % number

    def transfer(self, ws, rev, local, handle, noclobber=False):
        """client-OpenFile/WriteFile/CloseFile and an Ack; yields for the answer. With noclobber
        (a sync into a workspace with that option) the client must not replace a writable file."""
        self.send_file(ws, rev, local, handle, noclobber)
        reply = yield ("srv-ack", "srv-nak")
        return reply.func == "srv-ack"

    def send_file(self, ws, rev, local, handle, noclobber=False):
        """The messages of a transfer without waiting for its answer: the client answers every
        client-Ack in turn, "srv-ack" or "srv-nak"."""
        opened = [("path", local), ("handle", handle), ("type", wire_type(rev.type, ws.line_end)),
                  ("perms", "rw" if "allwrite" in ws.options.split() else "ro"), ("time", str(rev.time))]
        if noclobber:
            opened.append(("noclobber", ""))
        if self.level >= DIGEST_LEVEL:
            opened.append(("digest", rev.digest))
        self.send(Message(opened + [("func", "client-OpenFile")]))
        for i in range(0, len(rev.content), BLOCK):
            self.send(Message([("handle", handle), ("data", rev.content[i:i + BLOCK]),
                               ("func", "client-WriteFile")]))
        self.send(Message([("handle", handle), ("commit", ""), ("func", "client-CloseFile")]))
        self.send(Message([("handle", handle), ("confirm", "srv-ack"), ("decline", "srv-nak"),
                           ("func", "client-Ack")]))

    def receive_file(self, ws, path, local, ftype, handle):
        """client-SendFile; yields for its pieces; returns the content or None."""
        self.send(Message([("path", local), ("handle", handle), ("open", "srv-open"), ("write", "srv-blk"),
                           ("confirm", "srv-ok"), ("decline", "srv-bad"), ("type", wire_type(ftype)),
                           ("perms", "ro"), ("func", "client-SendFile")]))
        yield "srv-open"
        data = bytearray()
        while True:
            m = yield ("srv-blk", "srv-ok", "srv-bad")
            if m.func == "srv-blk":
                data += m.get("data", b"")
                continue
            if m.func == "srv-bad":
                return None
            digest = m.text("digest")
            if digest and digest.upper() != md5hex(bytes(data)):
                fail(70, "%depotFile% corrupted during transfer %clientDigest% vs %serverDigest%",
                     generic=M.G_FAULT, depotFile=path, clientDigest=digest, serverDigest=md5hex(bytes(data)))
            return bytes(data)


# --- server information and users ---------------------------------------------------

def c_info(cmd):
    ws = cmd.depot.clients.get(cmd.client)
    peer = cmd.msg.text("host", "") or "localhost"
    p = cmd.proto
    lines = [("userName", "User name", cmd.user), ("clientName", "Client name", cmd.client or "*unknown*"),
             ("clientHost", "Client host", peer)]
    if ws:
        lines.append(("clientRoot", "Client root", ws.root))
    else:
        lines.append((None, "Client unknown.", None))
    lines += [("clientCwd", "Current directory", cmd.cwd), ("clientAddress", "Client address", "127.0.0.1"),
              ("serverAddress", "Server address", cmd.engine.address),
              ("serverRoot", "Server root", "/srv/tessaryn"),
              ("serverDate", "Server date", fmt_datetime(cmd.depot.clock) + " +0000 UTC"),
              ("serverUptime", "Server uptime", "00:00:01"),
              ("serverVersion", "Server version", "TSRV/LINUX/%d.0/1 (test server)" % cmd.level),
              ("serverLicense", "Server license", "none"),
              ("caseHandling", "Case Handling", "insensitive" if p.nocase else "sensitive")]
    if p.unicode:
        lines.append(("unicode", "Unicode", "enabled"))
    if cmd.tagged:
        cmd.record({tag: value for tag, _, value in lines if tag})
        return
    for i, (_, key, value) in enumerate(lines):
        if value is None:
            cmd.info(200, key)
        else:
            cmd.info(201, "%key%: %value%", key=key, value=value)


def c_login(cmd):
    opts, rest = cmd.options("asp")
    user = rest[0] if rest else cmd.user
    if "s" in opts:
        if cmd.depot.valid_tickets(user):
            cmd.info(210, "User %user% ticket expires in 12 hours 0 minutes.", user=user)
        else:
            fail(42, EXPIRED, generic=M.G_PROTECT, subsystem=M.SUB_SERVER)
        return
    pw = cmd.depot.password_digest(user)
    if pw is None:
        fail(211, "'login' not necessary, no password set for this user.", generic=M.G_CONTEXT)
    answer = yield from cmd.prompt("Enter password: ")
    if answer.upper() != pw:
        fail(212, "Password invalid.", generic=M.G_PROTECT)
    ticket = cmd.depot.issue_ticket(user)
    setpw = [("data", ticket), ("data2", "login"), ("serverAddress", cmd.engine.address), ("user", user)]
    if "p" in opts:
        setpw.append(("output", ""))
    cmd.send(Message(setpw + [("func", "client-SetPassword")]))
    cmd.info(213, "User %user% logged in.", user=user)


def c_logout(cmd):
    opts, rest = cmd.options("a")
    user = rest[0] if rest else cmd.user
    cmd.depot.drop_tickets(user)
    cmd.send(Message([("data", ""), ("data2", "logout"), ("serverAddress", cmd.engine.address), ("user", user),
                      ("func", "client-SetPassword")]))
    cmd.info(214, "User %user% logged out.", user=user)


def c_passwd(cmd):
    _, rest = cmd.options("")
    user = rest[0] if rest else cmd.user
    old = cmd.depot.password_digest(user)
    if old is not None:
        given = yield from cmd.prompt("Enter old password: ")
        if given.upper() != old:
            fail(220, "Password invalid.", generic=M.G_PROTECT)
    new = yield from cmd.prompt("Enter new password: ")
    again = yield from cmd.prompt("Re-enter new password: ")
    if new != again:
        fail(221, "Passwords don't match.", generic=M.G_USAGE)
    if new.upper() == md5hex(""):
        new = ""
    cmd.depot.set_password(user, new.upper() if new else None)
    cmd.depot.drop_tickets(user)
    if cmd.level < LOGIN_LEVEL:
        cmd.send(Message([("data", new.upper()), ("user", user), ("func", "client-SetPassword")]))
    cmd.info(222, "Password updated." if new else "Password deleted.")


# --- forms ------------------------------------------------------------------------------

def spec_store(kind):
    return {"client": "clients", "user": "users", "label": "labels", "branch": "branches", "job": "jobs"}[kind]


def spec_fields(cmd, kind, name):
    d = cmd.depot
    if kind == "client":
        ws = d.clients.get(name)
        if ws:
            return ws.form(), True
        return Workspace(name, owner=cmd.user, root=posixpath.join("/tmp", name), when=d.clock).form(), False
    store = getattr(d, spec_store(kind))
    if name in store:
        return {k: v for k, v in store[name].items() if not k.startswith("_")}, True
    if kind == "user":
        return {"User": name, "Email": "%s@example.test" % name, "FullName": name}, False
    if kind == "job":
        fresh = {n: "" for n in d.jobspec.names()}
        fresh.update({"Job": name, "Status": "open", "User": cmd.user, "Date": fmt_datetime(d.clock),
                      "Description": "<enter description here>"})
        return fresh, False
    # A new object's form has no times yet: a describing client tells a missing one by that.
    key = kind.capitalize()
    return {key: name, "Owner": cmd.user, "Description": "Created by %s." % cmd.user,
            "Options": "unlocked", "View": ["//depot/..." if kind == "label" else "//depot/... //depot/copy/..."]}, False


def form_defs(cmd, kind):
    """The fields of a job form come from the depot's job specification; None for the others."""
    return cmd.depot.jobspec.form_fields() if kind == "job" else None


def spec_output(cmd, kind, fields):
    """The form as this server's level writes it, with its definition (none for the forms that a
    client below level 4 defines itself)."""
    text = forms.render(kind, fields, cmd.level, form_defs(cmd, kind))
    definition = forms.specdef(kind, cmd.level, form_defs(cmd, kind))
    extra = [("specdef", definition)] if definition is not None else []
    if cmd.tagged:
        rec = {k: v for k, v in fields.items() if not isinstance(v, list)}
        for k, v in fields.items():
            if isinstance(v, list):
                rec.update(("%s%d" % (k, i), x) for i, x in enumerate(v))
        rec.update(extra)
        cmd.record(rec)
    else:
        # A job form opens with the fields' comment block, as the filter dialog shows it.
        if kind == "job":
            text = cmd.depot.jobspec.comments() + text
        cmd.say(M.info(300, "%data%", data=text), extra=extra)


def user_password_field(cmd, name):
    """A user form's Password value: the digest the server keeps, masked from the ticket level."""
    digest = cmd.depot.password_digest(name)
    if not digest:
        return None
    return digest if cmd.level < LOGIN_LEVEL else "******"


def read_form(cmd, kind, stored_of=None):
    """The form the client sends; stored_of gives the object the form names, whose select values
    are taken back though their list no longer holds them."""
    cmd.send(Message([("confirm", "srv-form"), ("func", "client-InputData")]))
    reply = yield "srv-form"
    defs = form_defs(cmd, kind)
    try:
        fields = forms.parse(kind, reply.get("data", b""), cmd.level, defs=defs)
        if stored_of:
            fields = forms.parse(kind, reply.get("data", b""), cmd.level, stored_of(fields), defs)
        return fields
    except forms.FormError as e:
        fail(301, "%text%", generic=M.G_USAGE, text=str(e))


def spec_command(kind):
    def run(cmd):
        opts, rest = cmd.options("oidft", "t")
        d = cmd.depot
        name = rest[0] if rest else {"client": cmd.client, "user": cmd.user}.get(kind)
        if kind == "job" and not name:
            name = "job%06d" % (len(d.jobs) + 1)
        if not name and "i" not in opts:  # a form read in names its object itself
            usage("%s [ -o | -i | -d ] name" % kind)
        label = kind.capitalize()
        if "d" in opts:
            store = getattr(d, spec_store(kind))
            if name not in store:
                fail(302, "%kind% '%name%' doesn't exist.", generic=M.G_UNKNOWN, kind=label, name=name)
            if kind == "client" and store[name].opened:
                fail(303, "Client '%name%' has files opened; use -f to force delete.", generic=M.G_NOTYET,
                     name=name)
            del store[name]
            cmd.info(304, "%kind% %name% deleted.", kind=label, name=name)
            return
        if "i" in opts:
            named = lambda f: spec_fields(cmd, kind, f.get(label, name) or name)[0]  # noqa: E731
            fields = yield from read_form(cmd, kind, named)
            name = fields.get(label, name) or name
            if not name:
                usage("%s [ -o | -i | -d ] name" % kind)
            store_spec(cmd, kind, name, fields)
            cmd.info(305, "%kind% %name% saved.", kind=label, name=name)
            return
        fields, known = spec_fields(cmd, kind, name)
        if kind == "client" and "t" in opts and not known:
            fields = client_from_template(cmd, name, opts["t"], fields)
        if kind == "label" and "t" in opts and not known:
            fields = label_from_template(cmd, name, opts["t"], fields)
        if kind == "user" and user_password_field(cmd, name):
            fields = dict(fields, Password=user_password_field(cmd, name))
        spec_output(cmd, kind, fields)
    return run


def client_from_template(cmd, name, template, fields):
    """A new client's form from another client: its view with the client side renamed, its
    options and its description."""
    tpl = cmd.depot.clients.get(template)
    if tpl is None:
        fail(307, "Client '%name%' doesn't exist.", generic=M.G_UNKNOWN, name=template)
    side = "//%s/" % template
    view = []
    for (ex, left, right, _, _), over in zip(tpl.view.lines, tpl.view.overlays):
        if right.startswith(side):
            right = "//%s/%s" % (name, right[len(side):])
        view.append("%s %s" % (quoted(("-" if ex else "+" if over else "") + left), quoted(right)))
    return dict(fields, Options=tpl.options, SubmitOptions=tpl.submit_options, LineEnd=tpl.line_end,
                Description=tpl.desc, View=view)


def label_from_template(cmd, name, template, fields):
    """A new label's form from another label: its options, description and view."""
    tpl = cmd.depot.labels.get(template)
    if tpl is None:
        fail(307, "Label '%name%' doesn't exist.", generic=M.G_UNKNOWN, name=template)
    return dict(fields, Options=tpl.get("Options", fields["Options"]),
                Description=tpl.get("Description", fields["Description"]),
                View=list(tpl.get("View", fields["View"])))


def store_spec(cmd, kind, name, fields):
    d = cmd.depot
    if kind == "client":
        ws = d.clients.get(name) or Workspace(name, owner=cmd.user, nocase=d.nocase, when=d.now())
        ws.owner = fields.get("Owner", ws.owner)
        ws.host = fields.get("Host", ws.host)
        ws.desc = fields.get("Description", ws.desc)
        ws.root = fields.get("Root", ws.root)
        ws.options = fields.get("Options", ws.options)
        ws.submit_options = fields.get("SubmitOptions", ws.submit_options)
        ws.line_end = fields.get("LineEnd", ws.line_end)
        try:
            ws.set_view(fields.get("View", ws.view.text_lines()))
        except DepotError as e:
            fail(306, "Error in client specification.\n%text%", generic=M.G_USAGE, text=str(e))
        d.clients[name] = ws
        return
    if kind == "user":
        pw = d.password_digest(name)
        old = d.users.get(name)
        d.add_user(name, email=fields.get("Email"), full_name=fields.get("FullName"), when=d.now())
        for key in ("JobView", "Reviews"):
            if key in fields:
                d.users[name][key] = fields[key]
            elif old and key in old:
                d.users[name][key] = old[key]
        # The value the form was fetched with (the digest, or the mask from the ticket level)
        # leaves the password as it is; below that level any other value is the new password.
        typed = fields.get("Password", "")
        if typed and typed not in (pw, "******") and cmd.level < LOGIN_LEVEL:
            pw = md5hex(typed)
        d.users[name]["_pw"] = pw
        return
    store = getattr(d, spec_store(kind))
    keep = store.get(name, {}).get("_revs", {})
    item = dict(spec_fields(cmd, kind, name)[0])
    item.update(fields)
    item[kind.capitalize()] = name
    if kind in ("label", "branch"):
        when = fmt_datetime(d.clock)
        item["Update"] = when
        item.setdefault("Access", when)
    if kind == "label":
        item["_revs"] = keep
    store[name] = item


def labels_holding(cmd, args):
    """The labels that hold every named file at the given revision ("#n", "#have,have" for the
    workspace's have revision, none for any revision the label holds)."""
    d = cmd.depot
    ws = d.clients.get(cmd.client)
    names = set(d.labels)
    for arg in args:
        path, rev = (arg.split("#", 1) + [""])[:2]
        path = cmd.to_depot(path) or path
        wanted = None
        if rev == "have,have" or rev == "have":
            wanted = ws.have.get(path, 0) if ws else 0
        elif rev.isdigit():
            wanted = int(rev)
        names = {n for n in names if path in d.labels[n].get("_revs", {}) and
                 (wanted is None or d.labels[n]["_revs"][path] == wanted)}
    return names


def list_command(kind):
    def run(cmd):
        d = cmd.depot
        if kind == "clients":
            for ws in sorted(d.clients.values(), key=lambda w: w.name):
                if cmd.tagged:
                    cmd.record({"client": ws.name, "Owner": ws.owner, "Root": ws.root, "Host": ws.host,
                                "Update": str(ws.time), "Description": ws.desc})
                else:
                    cmd.info(310, "Client %client% %date% root %root% '%desc%'", client=ws.name,
                             date=fmt_date(ws.time), root=ws.root, desc=ws.desc.split("\n")[0])
        elif kind == "users":
            for name in sorted(d.users):
                u = d.users[name]
                if cmd.tagged:
                    cmd.record({"User": name, "Email": u["Email"], "FullName": u["FullName"],
                                "Update": u["Update"], "Access": u["Access"]})
                else:
                    cmd.info(311, "%user% <%email%> (%name%) accessed %date%", user=name, email=u["Email"],
                             name=u["FullName"], date=u["Access"][:10])
        else:
            store = d.labels if kind == "labels" else d.branches
            key = "Label" if kind == "labels" else "Branch"
            holding = labels_holding(cmd, cmd.args) if kind == "labels" and cmd.args else None
            for name in sorted(store):
                item = store[name]
                if holding is not None and name not in holding:
                    continue
                if cmd.tagged:
                    cmd.record({key.lower(): name, "Owner": item["Owner"], "Update": item["Update"],
                                "Options": item["Options"], "Description": item["Description"]})
                else:
                    cmd.info(313, "%kind% %name% %date% '%desc%'", kind=key, name=name, date=item["Update"][:10],
                             desc=item["Description"].split("\n")[0])
    return run


# --- depot listings ------------------------------------------------------------------------

def c_depots(cmd):
    for name, dep in sorted(cmd.depot.depots.items()):
        if cmd.tagged:
            cmd.record({"name": name, "time": str(dep["time"]), "type": dep["type"], "map": dep["map"],
                        "desc": dep["desc"]})
        else:
            cmd.info(400, "Depot %depot% %date% %type% %map% '%desc%'", depot=name, date=fmt_date(dep["time"]),
                     type=dep["type"], map=dep["map"], desc=dep["desc"])


def c_dirs(cmd):
    opts, rest = cmd.options("CDHs", "")
    if not rest:
        usage("dirs [ -C -D -H ] dir[revRange]...")
    for arg in rest:
        path, _ = split_rev(arg)
        pattern = cmd.to_depot(path)
        if not path.startswith("//") and not has_wildcard(path) and dirs_unmapped(cmd, path):
            continue
        found = cmd.depot.dirs(pattern) if pattern else []
        # -C: only folders holding files the client view maps; -D: also
        # folders whose files are all deleted at head.
        ws = cmd.depot.clients.get(cmd.client) if "C" in opts else None
        live = [d for d in found if any((not revs[-1].deleted or "D" in opts) and
                                        (ws is None or ws.client_path(p))
                                        for p, revs in cmd.depot.files.items()
                                        if p.startswith(d + "/"))]
        if not live:
            cmd.warn(401, "%dir% - no such file(s).", dir=arg)
        for d in live:
            if cmd.tagged:
                cmd.record({"dir": d})
            else:
                cmd.info(402, "%dir%", dir=d)


def where_lines(cmd, ws, arg):
    """(excluded, depot, client, local) for each view line that maps the argument, in view order."""
    path, _ = split_rev(arg)
    if path.startswith("//"):
        head = path[2:].split("/", 1)[0]
        client = path if head == ws.name and head not in cmd.depot.depots else None
    else:
        local = posixpath.normpath(path if path.startswith("/") else posixpath.join(cmd.cwd, path))
        client = ws.local_to_client(local)
        if client is None:
            return []
    out = []
    for exclude, left, right, lre, rre in ws.view.lines:
        m = rre.match(client) if client is not None else lre.match(path)
        if not m:
            continue
        depot_path = substitute(left, m.groups()) if client is not None else path
        client_path = client if client is not None else substitute(right, m.groups())
        out.append((exclude, depot_path, client_path,
                    ws.root.rstrip("/") + "/" + client_path[len("//%s/" % ws.name):]))
    return out


def c_where(cmd):
    _, rest = cmd.options("", "")
    ws = cmd.workspace()
    for arg in rest or ["//%s/..." % ws.name]:
        lines = where_lines(cmd, ws, arg)
        if not lines:
            cmd.not_in_view(arg)
            continue
        for exclude, depot_path, client_path, local in lines:
            if cmd.tagged:
                rec = {"depotFile": depot_path, "clientFile": client_path, "path": local}
                if exclude:
                    rec["unmap"] = ""
                cmd.record(rec)
            else:
                cmd.info(403, "%mark%%depotFile% %clientFile% %path%", mark="-" if exclude else "",
                         depotFile=depot_path, clientFile=client_path, path=local)


def dirs_unmapped(cmd, arg):
    """A local folder whose contents the view does not map gets its error: excluded lines cover it, or
    no line does. False for a mapped folder."""
    ws = cmd.workspace()
    local = posixpath.normpath(arg if arg.startswith("/") else posixpath.join(cmd.cwd, arg))
    client = ws.local_to_client(local)
    below = (client or "") + "/x"
    if client and ws.view.to_depot(below):
        return False
    if client and any(ex and rre.match(below) for ex, _, _, _, rre in ws.view.lines):
        cmd.warn(11, "%path% - file(s) not in client view.", path=arg)
    else:
        cmd.warn(404, "%path% - no mappings in client view.", path=arg)
    return True


def head_fields(rev):
    return {"depotFile": rev.depot_file, "rev": str(rev.rev), "change": str(rev.change), "action": rev.action,
            "type": rev.type, "time": str(rev.time)}


def c_files(cmd):
    opts, rest = cmd.options("aAm", "m")
    limit = int(opts["m"]) if "m" in opts else None
    if not rest:
        usage("files [ -a ] [ -m max ] file[revRange] ...")
    shown = 0
    for arg, pattern, spec in cmd.file_args(rest, default_all=False):
        revs = [cmd.rev_at(p, spec) for p in (cmd.depot.match(pattern) if pattern else [])]
        revs = [r for r in revs if r and (r.rev == 1 or not r.deleted or "a" in opts or r.deleted)]
        if not revs:
            cmd.no_such(arg)
        for r in revs:
            if limit is not None and shown >= limit:
                return
            shown += 1
            if cmd.tagged:
                cmd.record(head_fields(r))
            else:
                cmd.info(410, "%depotFile%#%rev% - %action% change %change% (%type%)", **head_fields(r))


def c_changes(cmd):
    opts, rest = cmd.options("lLmsucti", "msuc")
    d = cmd.depot
    changes = sorted(d.changes.values(), key=lambda c: -c.number)
    if "s" in opts:
        changes = [c for c in changes if c.status == opts["s"]]
    if "u" in opts:
        changes = [c for c in changes if c.user == opts["u"]]
    if "c" in opts:
        changes = [c for c in changes if c.client == opts["c"]]
    if rest:
        wanted = set()
        for arg, pattern, spec in cmd.file_args(rest, default_all=False):
            for p in d.match(pattern) if pattern else []:
                wanted.update(r.change for r in d.files[p])
        changes = [c for c in changes if c.number in wanted]
    if "m" in opts:
        changes = changes[:int(opts["m"])]
    for c in changes:
        desc = c.desc if "l" in opts or "L" in opts else c.desc.split("\n")[0][:31]
        if cmd.tagged:
            cmd.record({"change": str(c.number), "time": str(c.time), "user": c.user, "client": c.client,
                        "status": c.status, "desc": desc})
        else:
            cmd.info(420, "Change %change% on %date% by %user%@%client%%pending% '%desc%'", change=c.number,
                     date=fmt_date(c.time), user=c.user, client=c.client,
                     pending=" *pending*" if c.status == "pending" else "", desc=desc)


def opened_files(cmd, change):
    return [(ws, o) for ws in cmd.depot.clients.values() for o in ws.opened.values() if o.change == change]


def c_describe(cmd):
    opts, rest = cmd.options("sdS", "d")
    if not rest:
        usage("describe [ -s -S ] changelist# ...")
    for arg in rest:
        c = cmd.depot.changes.get(int(arg)) if arg.isdigit() else None
        if c is None:
            fail(430, "%change% - no such changelist.", generic=M.G_UNKNOWN, change=arg)
        if c.status == "submitted":
            files = [(cmd.depot.rev(p, n), None) for p, n in c.files]
        else:
            files = ([(None, o) for _, o in opened_files(cmd, c.number)]
                     if cmd.level >= DESCRIBE_FILES_LEVEL else [])
        if cmd.tagged:
            rec = {"change": str(c.number), "user": c.user, "client": c.client, "time": str(c.time),
                   "desc": c.desc, "status": c.status}
            for i, (r, o) in enumerate(files):
                rec["depotFile%d" % i] = r.depot_file if r else o.depot_file
                rec["action%d" % i] = r.action if r else o.action
                rec["type%d" % i] = r.type if r else o.type
                rec["rev%d" % i] = str(r.rev if r else o.base_rev)
                if r and "s" not in opts and "S" not in opts:
                    rec["digest%d" % i] = r.digest
            for i, job in enumerate(c.jobs):
                rec["job%d" % i] = job
            cmd.record(rec)
            continue
        cmd.info(431, "Change %change% by %user%@%client% on %date%%pending%", change=c.number, user=c.user,
                 client=c.client, date=fmt_datetime(c.time), pending=" *pending*" if c.status == "pending" else "")
        cmd.info(432, "%desc%", level=1, desc="\t" + c.desc.replace("\n", "\n\t"))
        if c.jobs:
            cmd.info(433, "Jobs fixed ...")
            for job in c.jobs:
                j = cmd.depot.jobs.get(job, {})
                cmd.info(434, "%job% on %date% by %user% *%status%*", level=1, job=job,
                         date=j.get("Date", "")[:10], user=j.get("User", ""), status=j.get("Status", ""))
        cmd.info(435, "Affected files ..." if c.status == "submitted" else "Shelved files ...")
        for r, o in files:
            if r:
                cmd.info(436, "... %depotFile%#%rev% %action%", level=1, depotFile=r.depot_file, rev=r.rev,
                         action=r.action)
            else:
                cmd.info(436, "... %depotFile%#%rev% %action%", level=1, depotFile=o.depot_file,
                         rev=o.base_rev or 1, action=o.action)
        if c.status == "submitted" and "s" not in opts and "S" not in opts:
            cmd.info(437, "Differences ...")
            for r, _ in files:
                if r.action != "edit" or not is_text(r.type):
                    continue
                prev = cmd.depot.rev(r.depot_file, r.rev - 1)
                cmd.info(438, "==== %depotFile%#%rev% (%type%) ====", level=1, depotFile=r.depot_file,
                         rev=r.rev, type=r.type)
                diff = difflib.unified_diff(prev.content.decode("utf-8", "replace").splitlines(),
                                            r.content.decode("utf-8", "replace").splitlines(), lineterm="", n=0)
                text = "\n".join(list(diff)[2:])
                if text:
                    cmd.info(439, "%diff%", level=1, diff=text)


def fstat_record(cmd, ws, path, opts, at=""):
    d = cmd.depot
    head = cmd.rev_at(path, at, ws) if at else d.head(path)
    o = ws.opened.get(path) if ws else None
    rec = {"depotFile": path}
    if ws and ws.client_path(path):
        rec["clientFile"] = ws.local_path(path)
        rec["isMapped"] = ""
    if head:
        rec.update(headAction=head.action, headType=head.type, headTime=str(head.time), headRev=str(head.rev),
                   headChange=str(head.change), headModTime=str(head.time))
        if "l" in opts.get("O", "") and not head.deleted:
            rec.update(fileSize=str(len(head.content)), digest=head.digest)
    if ws and ws.have.get(path):
        rec["haveRev"] = str(ws.have[path])
    if o:
        rec.update(action=o.action, change="default" if o.change == 0 else str(o.change), type=o.type,
                   actionOwner=o.user or ws.owner or cmd.user)
        if o.resolve_from:
            rec["unresolved"] = ""
        elif o.resolved:
            rec["resolved"] = ""
        if o.locked:
            rec["ourLock"] = ""
    others = [w.name for w in d.clients.values() if w is not ws and path in w.opened]
    for i, name in enumerate(others):
        rec["otherOpen%d" % i] = "%s@%s" % (d.clients[name].opened[path].user or d.clients[name].owner, name)
        rec["otherAction%d" % i] = d.clients[name].opened[path].action
        if d.clients[name].opened[path].locked:
            rec["otherLock"] = ""
    if others:
        rec["otherOpen"] = str(len(others))
    return rec


def c_fstat(cmd):
    opts, rest = cmd.options("OReCcmsP", "OReCcm")
    # -O may come more than once ("-Ol -Oh"): its letters add up.
    if "O" in opts:
        opts["O"] = "".join(a[2:] for a in cmd.args if a.startswith("-O"))
    if "C" in opts and opts["C"] is not True:
        rest.insert(0, opts.pop("C"))
        opts["C"] = True
    ws = cmd.depot.clients.get(cmd.client)
    if not rest:
        usage("fstat [ -Ol -Ro -e change -C -m max ] file[rev]...")
    # -Ro opened files, -Ru those still to resolve, -Rr those resolved.
    state = opts.get("R")
    opened_only = state in ("o", "u", "r")
    limit = int(opts["m"]) if "m" in opts else None
    shown = 0
    for arg, pattern, spec in cmd.file_args(rest, default_all=False, ws=ws):
        if pattern is None:
            cmd.not_in_view(arg)
            continue
        paths = cmd.depot.match(pattern)
        if ws:
            paths += [p for p in ws.opened if p not in paths and cmd.matches(p, pattern)]
        if opened_only:
            paths = [p for p in paths if ws and p in ws.opened]
            if state == "u":
                paths = [p for p in paths if ws.opened[p].resolve_from]
            elif state == "r":
                paths = [p for p in paths if ws.opened[p].resolved and not ws.opened[p].resolve_from]
            if "e" in opts:
                want = 0 if opts["e"] == "default" else int(opts["e"])
                paths = [p for p in paths if ws.opened[p].change == want]
        if "C" in opts and ws:
            paths = [p for p in paths if ws.client_path(p)]
        # "@label", "@client", "@change": the files that revision holds, as of it.
        at = spec if spec.startswith("@") else ""
        if at:
            paths = [p for p in paths if cmd.rev_at(p, at, ws)]
        if not paths:
            if opened_only:
                cmd.warn(12, "%path% - file(s) not opened on this client.", path=arg)
            elif "C" in opts and cmd.depot.match(pattern):
                cmd.not_in_view(arg)
            else:
                cmd.no_such(arg)
            continue
        for p in sorted(paths):
            if limit is not None and shown >= limit:
                return
            shown += 1
            rec = fstat_record(cmd, ws, p, opts, at)
            if cmd.tagged:
                cmd.record(rec)
            else:
                for k, v in rec.items():
                    cmd.info(440, "... %name% %value%", level=1, name=k, value=v)


def c_opened(cmd):
    opts, rest = cmd.options("ac", "c")
    clients = list(cmd.depot.clients.values()) if "a" in opts else [cmd.workspace()]
    found = False
    for ws in clients:
        for path in sorted(ws.opened):
            o = ws.opened[path]
            if "c" in opts and str(o.change if o.change else "default") != opts["c"]:
                continue
            if rest and not any(p and cmd.matches(path, p) for _, p, _ in cmd.file_args(rest, ws=ws)):
                continue
            found = True
            rev = o.base_rev or (1 if o.action == "add" else 0)
            if cmd.tagged:
                cmd.record({"depotFile": path, "clientFile": ws.client_path(path), "rev": str(rev),
                            "haveRev": str(ws.have.get(path, 0)), "action": o.action,
                            "change": "default" if o.change == 0 else str(o.change), "type": o.type,
                            "user": o.user or ws.owner or cmd.user, "client": ws.name})
            else:
                who = {"user": o.user or ws.owner, "client": ws.name} if "a" in opts else {}
                cmd.info(450, "%depotFile%#%rev% - %action% %change% (%type%)[ by %user%@%client%]",
                         depotFile=path, rev=rev, action=o.action, change=cmd.change_label(o.change), type=o.type,
                         **who)
    if not found:
        cmd.warn(451, "File(s) not opened on this client.")


def c_have(cmd):
    ws = cmd.workspace()
    found = False
    for arg, pattern, spec in cmd.file_args(cmd.args, ws=ws):
        for p in cmd.depot.match(pattern) if pattern else []:
            if ws.have.get(p):
                found = True
                cmd.info(455, "%depotFile%#%rev% - %localPath%", depotFile=p, rev=ws.have[p],
                         localPath=ws.local_path(p))
    if not found:
        cmd.warn(456, "File(s) not on client.")


def c_print(cmd):
    opts, rest = cmd.options("oaq", "o")
    if not rest:
        usage("print [ -o localFile -q ] file[revRange]...")
    for arg, pattern, spec in cmd.file_args(rest, default_all=False):
        revs = [r for r in (cmd.rev_at(p, spec) for p in (cmd.depot.match(pattern) if pattern else []))
                if r and not r.deleted]
        if not revs:
            cmd.no_such(arg)
        for r in revs:
            if "q" not in opts:
                if cmd.tagged:
                    rec = head_fields(r)
                    rec["fileSize"] = str(len(r.content))
                    cmd.record(rec)
                else:
                    cmd.info(460, "%depotFile%#%rev% - %action% change %change% (%type%)", **head_fields(r))
            if "o" in opts:
                ws = Workspace("print")
                ok = yield from cmd.transfer(ws, r, opts["o"], "print")
                if not ok:
                    cmd.warn(461, "%path% - can't write the copy.", path=opts["o"])
                continue
            func = "client-OutputText" if is_text(r.type) else "client-OutputBinary"
            for i in range(0, len(r.content), BLOCK):
                cmd.send(Message([("data", r.content[i:i + BLOCK]), ("func", func)]))
            cmd.send(Message([("data", b""), ("func", func)]))


def annotate_lines(revs, ignore):
    """(origin revision, line) for each line of the last revision: a line keeps the revision that
    brought it in while the later ones leave it unchanged; ignore folds white space first."""
    def key(line):
        text = line.decode("utf-8", "replace")
        return "".join(text.split()) if ignore == "w" else " ".join(text.split()) if ignore == "b" else text
    blame = []
    prev = []
    for r in revs:
        lines = r.content.splitlines(keepends=True)
        matcher = difflib.SequenceMatcher(None, [key(x) for x in prev], [key(x) for x in lines], autojunk=False)
        now = [r] * len(lines)
        for a, b, n in matcher.get_matching_blocks():
            now[b:b + n] = blame[a:a + n]
        blame, prev = now, lines
    return list(zip(blame, prev))


def c_annotate(cmd):
    """annotate [-a -c -q -i -db -dw] file[rev]...: a header line per file (unless -q), then one text
    piece per line, "REV: line" ("CHANGE: line" with -c), and an empty piece."""
    opts, rest = cmd.options("acqid")
    if not rest:
        usage("annotate [ -a -c -i -q -db -dw ] file[revRange]...")
    for arg, pattern, spec in cmd.file_args(rest, default_all=False):
        targets = [(p, cmd.rev_at(p, spec)) for p in (cmd.depot.match(pattern) if pattern else [])]
        targets = [(p, r) for p, r in targets if r and not r.deleted]
        if not targets:
            cmd.no_such(arg)
        for path, target in targets:
            if not is_text(target.type):
                cmd.warn(466, "%depotFile% - binary file(s) not annotated.", depotFile=path)
                continue
            if "q" not in opts:
                cmd.info(465, "%depotFile%#%rev% - %action% change %change% (%type%)", **head_fields(target))
            revs = [cmd.depot.rev(path, n) for n in range(1, target.rev + 1)]
            start = max((i for i, r in enumerate(revs) if r.deleted), default=-1) + 1
            ignore = opts.get("d") if opts.get("d") in ("b", "w") else None
            for origin, line in annotate_lines(revs[start:], ignore):
                number = origin.change if "c" in opts else origin.rev
                cmd.send(Message([("data", b"%d: " % number + line), ("func", "client-OutputText")]))
            cmd.send(Message([("data", b""), ("func", "client-OutputText")]))


def parse_date_spec(name):
    """Seconds since the epoch (UTC, as the server keeps them) of "YYYY/MM/DD" with an
    optional ":HH:MM:SS" or " HH:MM:SS"; None for any other text."""
    m = re.fullmatch(r"(\d{4})/(\d{1,2})/(\d{1,2})(?:[: ](\d{1,2}):(\d{1,2}):(\d{1,2}))?", name)
    if not m:
        return None
    parts = [int(g) if g else 0 for g in m.groups()]
    try:
        return calendar.timegm(datetime.datetime(*parts).timetuple())
    except ValueError:
        return None


# --- sync ---------------------------------------------------------------------------------

def c_sync(cmd):
    opts, rest = cmd.options("fnkq")
    ws = cmd.workspace()
    preview = "n" in opts
    # Files go out one after another as a server streams them; the answers are
    # collected once a window's worth is in flight.
    in_flight = []
    in_flight_bytes = 0

    def collect_acks():
        nonlocal in_flight_bytes
        for path, rev in in_flight:
            reply = yield ("srv-ack", "srv-nak")
            if reply.func == "srv-ack":
                ws.have[path] = rev
        in_flight.clear()
        in_flight_bytes = 0

    for arg, pattern, spec in cmd.file_args(rest, ws=ws):
        if pattern is None:
            cmd.not_in_view(arg)
            continue
        paths = cmd.mapped(ws, pattern)
        # "@=N": only the files change N touched, at their revision in it;
        # "@A,B": only the files changed in A to B, at their head at B.
        # "@A,@B" with labels, clients or dates: the files with a revision from A to B.
        own = re.fullmatch(r"@=(\d+)", spec)
        span = re.fullmatch(r"(@[^,@]+),@?([^,@]+)", spec)
        targets = None
        if own or span:
            low, high = ("@" + own.group(1),) * 2 if own else (span.group(1), "@" + span.group(2))
            targets = {p: cmd.in_range(p, low, high, ws) for p in paths}
            paths = [p for p in paths if targets[p] is not None]
        if not paths:
            if cmd.depot.match(pattern):
                cmd.not_in_view(arg)
            else:
                cmd.no_such(arg)
            continue
        changed = False
        for p in paths:
            target = targets[p] if targets is not None else cmd.rev_at(p, spec, ws)
            have = ws.have.get(p, 0)
            local = ws.local_path(p)
            o = ws.opened.get(p)
            if target is not None and target.deleted:
                target = None
            if o:
                if target and target.rev > have and o.action == "edit":
                    changed = True
                    cmd.info(500, "%depotFile%#%rev% - is opened for edit - not changing %localPath%",
                             depotFile=p, rev=target.rev, localPath=local)
                    if not preview:
                        o.resolve_from = (have, target.rev)
                        ws.have[p] = target.rev
                        cmd.info(501, "... %depotFile% - must resolve #%rev% before submitting", level=1,
                                 depotFile=p, rev=target.rev)
                elif target and target.rev != have:
                    changed = True
                    cmd.info(502, "%depotFile% - is opened for %action% and can't be replaced", depotFile=p,
                             action=o.action)
                continue
            if target is None:
                if have:
                    changed = True
                    cmd.info(503, "%depotFile%#%rev% - deleted as %localPath%", depotFile=p,
                             rev="none" if not spec or spec in ("#none", "#0") else spec.lstrip("#@"),
                             localPath=local)
                    if not preview:
                        cmd.send(Message([("path", local), ("rmdir", ""), ("func", "client-DeleteFile")]))
                        del ws.have[p]
                continue
            if target.rev == have and "f" not in opts:
                continue
            changed = True
            fmt = ("%depotFile%#%rev% - added as %localPath%" if not have else
                   "%depotFile%#%rev% - refreshing %localPath%" if target.rev == have else
                   "%depotFile%#%rev% - updating %localPath%")
            cmd.info(504, fmt, depotFile=p, rev=target.rev, localPath=local)
            if preview or "k" in opts:
                if "k" in opts and not preview:
                    ws.have[p] = target.rev
                continue
            # A forced sync replaces writable files too.
            cmd.send_file(ws, target, local, "sync",
                          noclobber="noclobber" in ws.options.split() and "f" not in opts)
            in_flight.append((p, target.rev))
            in_flight_bytes += len(target.content)
            if len(in_flight) >= SYNC_WINDOW_FILES or in_flight_bytes >= SYNC_WINDOW_BYTES:
                yield from collect_acks()
        if not changed:
            cmd.warn(505, "%path% - file(s) up-to-date.", path=arg)
    yield from collect_acks()


# --- opening files ---------------------------------------------------------------------------

def target_change(cmd, opts):
    if "c" not in opts or opts["c"] == "default":
        return 0
    n = int(opts["c"]) if opts["c"].isdigit() else -1
    c = cmd.depot.changes.get(n)
    if c is None or c.status != "pending":
        fail(510, "Change %change% unknown.", generic=M.G_UNKNOWN, change=opts["c"])
    return n


def open_command(action):
    def run(cmd):
        opts, rest = cmd.options("ctfn", "ct")
        ws = cmd.workspace()
        if not rest:
            usage("%s [ -c changelist# ] [ -t type ] files..." % action)
        change = target_change(cmd, opts)
        for arg, pattern, spec in cmd.file_args(rest, ws=ws):
            if pattern is None:
                cmd.not_in_view(arg)
                continue
            paths = [pattern] if action == "add" and not has_wildcard(pattern) else cmd.mapped(ws, pattern)
            if not paths:
                cmd.no_such(arg)
            for p in paths:
                if not ws.client_path(p):
                    cmd.not_in_view(arg)
                    continue
                head = cmd.depot.head(p)
                o = ws.opened.get(p)
                if o:
                    if o.action == action:
                        cmd.info(511, "%depotFile%#%rev% - currently opened for %action%", depotFile=p,
                                 rev=o.base_rev or 1, action=action)
                    else:
                        cmd.warn(512, "%depotFile% - can't %action% (already opened for %other%)", depotFile=p,
                                 action=action, other=o.action)
                    continue
                if action == "add":
                    if head and not head.deleted:
                        # An information line, as the client reads it.
                        cmd.info(513, "%depotFile% - can't add existing file", depotFile=p)
                        continue
                    rev = head.rev + 1 if head else 1
                    ftype = opts.get("t", "text")
                elif head is None or head.deleted:
                    cmd.warn(514, "%depotFile% - file(s) not on client.", depotFile=p)
                    continue
                elif not ws.have.get(p):
                    cmd.warn(514, "%depotFile% - file(s) not on client.", depotFile=p)
                    continue
                else:
                    rev = ws.have[p]
                    ftype = opts.get("t", head.type)
                if "n" not in opts:
                    ws.opened[p] = Opened(p, action, change, ftype, rev if action != "add" else 0)
                    for other in cmd.depot.clients.values():
                        o2 = other.opened.get(p)
                        if other is not ws and o2 and o2.locked:
                            cmd.info(516, "%depotFile% - locked by %user%@%client%", depotFile=p,
                                     user=other.owner, client=other.name)
                    if action == "edit":
                        cmd.send(Message([("path", ws.local_path(p)), ("perms", "rw"),
                                          ("func", "client-ChmodFile")]))
                    elif action == "delete":
                        cmd.send(Message([("path", ws.local_path(p)), ("rmdir", ""), ("func", "client-DeleteFile")]))
                cmd.info(515, "%depotFile%#%rev% - opened for %action%", depotFile=p, rev=rev, action=action)
                if action == "edit" and head.rev > rev:
                    # An out-of-date edit: the client collects these to sync first.
                    cmd.info(517, "%depotFile% - must sync/resolve #%rev% before submitting", level=1,
                             depotFile=p, rev=head.rev)
    return run


def c_revert(cmd):
    """revert [-a -n -v -c changelist#] files: -a only files not changed (as the workspace says, or
    a fixture's "modified"), -n a preview, -v leaves the workspace files alone; with -c and no files
    every file of that changelist."""
    opts, rest = cmd.options("ancv", "c")
    ws = cmd.workspace()
    preview = "n" in opts or opts.get("a") == "n"
    unchanged = "a" in opts
    change = target_change(cmd, opts) if "c" in opts else None
    if not rest and change is None:
        usage("revert [ -a -n -v -c changelist# ] files...")
    found = False
    chosen = []
    args = cmd.file_args(rest, ws=ws) if rest else [("//%s/..." % ws.name, "//...", "")]
    for arg, pattern, spec in args:
        for p in sorted(ws.opened):
            if pattern is None or not (p == pattern or (has_wildcard(pattern) and cmd.matches(p, pattern))):
                continue
            o = ws.opened[p]
            if change is not None and o.change != change:
                continue
            found = True
            if p in chosen:
                continue
            if unchanged:
                if o.resolve_from or o.action in ("integrate", "branch"):
                    cmd.info(523, "%depotFile%#%rev% - has pending integrations, not reverted", depotFile=p,
                             rev=o.base_rev)
                    continue
                if o.action != "edit":
                    cmd.warn(12, "%depotFile% - file(s) not opened for edit.", depotFile=p)
                    continue
            chosen.append(p)
    if unchanged:
        chosen = yield from workfiles.unchanged_opens(cmd, ws, chosen)
    for p in chosen:
        o = ws.opened[p]
        if preview:
            cmd.info(520, "%depotFile%#%rev% - was %action%, reverted", depotFile=p, rev=o.base_rev,
                     action=o.action)
            continue
        del ws.opened[p]
        local = ws.local_path(p)
        if o.action == "add":
            cmd.info(521, "%depotFile%#none - was add, abandoned", depotFile=p)
            continue
        rev = cmd.depot.rev(p, ws.have.get(p, o.base_rev))
        cmd.info(522, "%depotFile%#%rev% - was %action%, reverted", depotFile=p, rev=rev.rev, action=o.action)
        if "v" not in opts:
            yield from cmd.transfer(ws, rev, local, "revert")
    if not found:
        cmd.warn(12, "%path% - file(s) not opened on this client.", path=" ".join(rest) or "//...")


def c_reopen(cmd):
    """reopen [-c changelist#|default] [-t type] files."""
    opts, rest = cmd.options("ct", "ct")
    ws = cmd.workspace()
    if not rest:
        usage("reopen [ -c changelist# ] [ -t type ] files...")
    change = target_change(cmd, opts) if "c" in opts else None
    for arg, pattern, spec in cmd.file_args(rest, ws=ws):
        paths = [p for p in sorted(ws.opened) if pattern and (p == pattern or cmd.matches(p, pattern))]
        if not paths:
            cmd.warn(12, "%path% - file(s) not opened on this client.", path=arg)
        for p in paths:
            o = ws.opened[p]
            if change is not None:
                o.change = change
                cmd.info(530, "%depotFile%#%rev% - reopened; %change%", depotFile=p, rev=o.base_rev or 1,
                         change=cmd.change_label(change))
            if "t" in opts:
                o.type = opts["t"]
                cmd.info(531, "%depotFile%#%rev% - reopened; type %type%", depotFile=p, rev=o.base_rev or 1,
                         type=o.type)


def lock_command(lock):
    """lock / unlock files: this workspace's opened files take or give up their lock."""
    def run(cmd):
        _, rest = cmd.options("c", "c")
        ws = cmd.workspace()
        for arg, pattern, spec in cmd.file_args(rest, ws=ws):
            paths = [p for p in sorted(ws.opened) if pattern and (p == pattern or cmd.matches(p, pattern))]
            if not paths:
                cmd.warn(12, "%path% - file(s) not opened on this client.", path=arg)
            for p in paths:
                holder = [w for w in cmd.depot.clients.values()
                          if w is not ws and p in w.opened and w.opened[p].locked]
                if lock and holder:
                    cmd.warn(532, "%depotFile% - already locked by %user%@%client%", depotFile=p,
                             user=holder[0].owner, client=holder[0].name)
                    continue
                ws.opened[p].locked = lock
                cmd.info(533, "%depotFile% - locking" if lock else "%depotFile% - unlocking", depotFile=p)
    return run


# --- submit --------------------------------------------------------------------------------

def c_change(cmd):
    opts, rest = cmd.options("odifu")
    d = cmd.depot
    ws = d.clients.get(cmd.client)
    number = int(rest[0]) if rest and rest[0].isdigit() else None
    if "d" in opts:
        c = d.changes.get(number)
        if c is None or c.status != "pending":
            fail(530, "Change %change% unknown.", change=rest[0] if rest else "")
        if opened_files(cmd, number):
            fail(531, "Change %change% has %count% open file(s) associated with it and can't be deleted.",
                 generic=M.G_NOTYET, change=number, count=len(opened_files(cmd, number)))
        del d.changes[number]
        cmd.info(532, "Change %change% deleted.", change=number)
        return
    if "i" in opts:
        fields = yield from read_form(cmd, "change")
        num = fields.get("Change", "new")
        jobs = form_jobs(cmd, fields)
        if num == "new":
            c = d.new_change(cmd.user, cmd.client, fields.get("Description", ""))
            c.jobs = jobs or []
            move_files(cmd, ws, fields, c.number)
            count = len(opened_files(cmd, c.number))
            cmd.info(533, "Change %change% created[ with %count% open file(s)].", change=c.number,
                     count=count or "")
        else:
            c = d.changes.get(int(num)) if num.isdigit() else None
            if c is None:
                fail(530, "Change %change% unknown.", change=num)
            c.desc = fields.get("Description", c.desc)
            if jobs is not None:
                c.jobs = jobs
            if c.status == "pending":
                move_files(cmd, ws, fields, c.number)
            cmd.info(534, "Change %change% updated.", change=c.number)
        return
    spec_output(cmd, "change", change_form(cmd, ws, number))


def change_form(cmd, ws, number):
    d = cmd.depot
    if number is None:
        files = [p for p, o in sorted(ws.opened.items()) if o.change == 0] if ws else []
        return {"Change": "new", "Client": cmd.client, "User": cmd.user, "Status": "new",
                "Description": "<enter description here>", "Files": ["%s\t# %s" % (p, ws.opened[p].action)
                                                                    for p in files]}
    c = d.changes.get(number)
    if c is None:
        fail(530, "Change %change% unknown.", change=number)
    files = ([p for p, _ in c.files] if c.status == "submitted" else
             [o.depot_file for _, o in opened_files(cmd, number)])
    return {"Change": str(c.number), "Date": fmt_datetime(c.time), "Client": c.client, "User": c.user,
            "Status": c.status, "Description": c.desc, "Jobs": job_lines(cmd, c.jobs), "Files": files}


def job_lines(cmd, jobs):
    """The Jobs field of a change form: "job<TAB># first line of its description"."""
    out = []
    for job in jobs:
        desc = cmd.depot.jobs.get(job, {}).get("Description", "")
        out.append("%s\t# %s" % (job, desc.split("\n")[0]))
    return out


def form_jobs(cmd, fields):
    """The job names a change form's Jobs field lists, or None without the field. A line is the
    name alone, with "# description" after it, or one quoted word "name - description"."""
    if "Jobs" not in fields:
        return None
    names = []
    for line in fields["Jobs"]:
        word = line.strip().strip('"').split("#")[0].split()
        if not word:
            continue
        if word[0] not in cmd.depot.jobs:
            fail(535, "Job '%job%' unknown.", generic=M.G_UNKNOWN, job=word[0])
        if word[0] not in names:
            names.append(word[0])
    return names


def move_files(cmd, ws, fields, number):
    """Files named by a change form go into that change."""
    if ws is None:
        return
    for line in fields.get("Files", []):
        path = line.split("#")[0].split("\t")[0].strip()
        if path in ws.opened:
            ws.opened[path].change = number


SUBMIT_MODES = ("submitunchanged", "revertunchanged", "leaveunchanged")


def submit_mode(opts, ws):
    """(what happens to unchanged files, reopen) from "-f mode[+reopen]", "-r" and "-R", else from the
    workspace's SubmitOptions."""
    if "f" in opts or not ("r" in opts or "R" in opts):
        mode, plus, extra = opts.get("f", ws.submit_options).partition("+")
        if mode not in SUBMIT_MODES or (plus and extra != "reopen"):
            usage("submit: -f wants one of %s, optionally with +reopen" % ", ".join(SUBMIT_MODES))
        return mode, bool(plus)
    return ("revertunchanged" if "R" in opts else "submitunchanged"), "r" in opts


def c_submit(cmd):
    # "-f" without a mode after it is the force flag of older servers: no effect here.
    cmd.args = [a for i, a in enumerate(cmd.args)
                if not (a == "-f" and (i + 1 >= len(cmd.args) or cmd.args[i + 1].startswith("-")))]
    opts, rest = cmd.options("cdifrR", "cdf")
    d = cmd.depot
    ws = cmd.workspace()
    mode, reopen = submit_mode(opts, ws)
    form_change = None
    jobs = None
    if "c" in opts:
        number = int(opts["c"]) if opts["c"].isdigit() else -1
        change = d.changes.get(number)
        if change is None or change.status != "pending":
            fail(540, "Change %change% unknown.", change=opts["c"])
        desc = change.desc
    else:
        number = 0
        change = None
        desc = opts.get("d")
        if "i" in opts:
            fields = yield from read_form(cmd, "change")
            desc = fields.get("Description", "")
            jobs = form_jobs(cmd, fields)
            num = fields.get("Change", "new")
            if num != "new":
                form_change = d.changes.get(int(num)) if num.isdigit() else None
                if form_change is None or form_change.status != "pending":
                    fail(540, "Change %change% unknown.", change=num)
            wanted = {line.split("#")[0].split("\t")[0].strip() for line in fields.get("Files", [])}
            if fields.get("Files") is not None:
                for p, o in ws.opened.items():
                    if o.change == 0 and p not in wanted:
                        o.change = -1     # left out of this submit; back to default below
        if desc is None:
            usage("submit [ -c changelist# | -d description | -i ] [ file ]")
        if form_change is not None:
            number, change = form_change.number, form_change
            change.desc = desc
            for o in ws.opened.values():
                if o.change == -1:
                    o.change = 0
    files = sorted(p for p, o in ws.opened.items() if o.change == number)
    if rest:
        patterns = [p for _, p, _ in cmd.file_args(rest, ws=ws) if p]
        files = [f for f in files if any(cmd.matches(f, p) for p in patterns)]
    for o in ws.opened.values():
        if o.change == -1:
            o.change = 0
    if not files:
        fail(541, "No files to submit.", generic=M.G_EMPTY, severity=M.WARN)
    pending = [p for p in files if ws.opened[p].resolve_from]
    if pending:
        for p in pending:
            cmd.warn(542, "%depotFile% - must resolve #%rev% before submitting", depotFile=p,
                     rev=ws.opened[p].resolve_from[1])
        fail(543, "Merges still pending -- use 'resolve' to merge files.", generic=M.G_NOTYET)
    if change is None:
        change = d.new_change(cmd.user, cmd.client, desc)
        for p in files:
            ws.opened[p].change = change.number
        cmd.info(544, "Change %change% created with %count% open file(s).", change=change.number,
                 count=len(files))
    if jobs is not None:
        change.jobs = jobs
    cmd.info(545, "Submitting change %change%.", change=change.number)
    cmd.info(546, "Locking %count% files ...", count=len(files))
    contents = {}
    for p in files:
        o = ws.opened[p]
        if o.action == "delete":
            continue
        data = yield from cmd.receive_file(ws, p, ws.local_path(p), o.type, "submit")
        if data is None:
            fail(547, "%localPath% - can't read the file for submitting.\nSubmit failed -- fix problems above "
                 "then use 'qx submit -c %change%'.", generic=M.G_FAULT, localPath=ws.local_path(p),
                 change=change.number)
        contents[p] = data
    unchanged = [p for p in files if p in contents and d.head(p) and not d.head(p).deleted
                 and d.head(p).content == contents[p] and ws.opened[p].action == "edit"]
    if mode != "submitunchanged":
        for p in unchanged:
            o = ws.opened.pop(p) if mode == "revertunchanged" else ws.opened[p]
            if mode == "leaveunchanged":
                o.change = 0
            cmd.info(550, "%depotFile% - unchanged, %what%", depotFile=p,
                     what="reverted" if mode == "revertunchanged" else "not submitted")
        files = [p for p in files if p not in unchanged]
    when = d.now()
    # A change made before others submitted since is submitted under a new number.
    if any(n > change.number and c.status == "submitted" for n, c in d.changes.items()):
        old = change.number
        del d.changes[old]
        d.counter += 1
        change.number = d.counter
        d.changes[change.number] = change
        cmd.info(551, "Change %old% renamed change %change% and submitted.", old=old,
                 change=change.number)
    change.time = when
    change.status = "submitted"
    change.user = cmd.user
    change.files = []
    reopened = []
    for p in files:
        o = ws.opened.pop(p)
        if reopen and o.action != "delete":
            reopened.append(p)
        r = d.add_rev(p, o.action, o.type, change, contents.get(p, b""), cmd.user, ws.name, when)
        if r.deleted:
            ws.have.pop(p, None)
        else:
            ws.have[p] = r.rev
        cmd.info(548, "%action% %depotFile%#%rev%", level=1, action=o.action, depotFile=p, rev=r.rev)
    for p in reopened:
        ws.opened[p] = Opened(p, "edit", 0, d.head(p).type, ws.have.get(p, 0))
        cmd.info(552, "%depotFile%#%rev% - opened for edit", depotFile=p, rev=ws.have.get(p, 0))
    for job in change.jobs:
        if job in d.jobs:
            d.jobs[job]["Status"] = "closed"
    cmd.info(549, "Change %change% submitted.", change=change.number)


# --- resolve ------------------------------------------------------------------------------

def diff3_chunks(base, theirs, yours):
    """Line chunks with the client-WriteMerge bits (1 base, 2 theirs, 4 yours, 8 result, 16 conflict)."""
    def regions(other):
        # Base line ranges the other side changed: (b1, b2, o1, o2).
        sm = difflib.SequenceMatcher(None, base, other, autojunk=False)
        return [(i1, i2, j1, j2) for tag, i1, i2, j1, j2 in sm.get_opcodes() if tag != "equal"]

    def other_index(changes, i):
        # Where base line i falls in the other file, outside a change.
        shift = 0
        for b1, b2, o1, o2 in changes:
            if b2 <= i:
                shift = (o2 - o1) - (b2 - b1) + shift
        return i + shift

    t_changes, y_changes = regions(theirs), regions(yours)
    marks = sorted([(b1, b2, "t", o1, o2) for b1, b2, o1, o2 in t_changes] +
                   [(b1, b2, "y", o1, o2) for b1, b2, o1, o2 in y_changes])
    out = []
    pos = 0
    i = 0
    while i < len(marks):
        b1, b2 = marks[i][0], marks[i][1]
        group = [marks[i]]
        i += 1
        while i < len(marks) and (marks[i][0] < b2 or (marks[i][0] == b2 == b1) or marks[i][0] == b1):
            b2 = max(b2, marks[i][1])
            group.append(marks[i])
            i += 1
        if b1 > pos:
            out.append((15, base[pos:b1]))
        t_lo, t_hi = other_index(t_changes, b1), other_index(t_changes, b2)
        y_lo, y_hi = other_index(y_changes, b1), other_index(y_changes, b2)
        for _, _, side, o1, o2 in group:
            if side == "t":
                t_lo, t_hi = min(t_lo, o1), max(t_hi, o2)
            else:
                y_lo, y_hi = min(y_lo, o1), max(y_hi, o2)
        sides = {g[2] for g in group}
        t_part, y_part, b_part = theirs[t_lo:t_hi], yours[y_lo:y_hi], base[b1:b2]
        if sides == {"t"}:
            out += [(1 | 4, b_part), (2 | 8, t_part)]
        elif sides == {"y"}:
            out += [(1 | 2, b_part), (4 | 8, y_part)]
        elif t_part == y_part:
            out += [(1, b_part), (2 | 4 | 8, t_part)]
        else:
            # Both sides go into the result between the conflict's markers.
            out += [(1 | 16, b_part), (2 | 8 | 16, t_part), (4 | 8 | 16, y_part)]
        pos = b2
    if pos < len(base):
        out.append((15, base[pos:]))
    return [(bits, lines) for bits, lines in out if lines]


def c_resolve(cmd):
    """resolve [-am -as -af -at -ay] [-n -f -o -t -db -dw -dl] [files]: text files with a base merge
    three ways; binary files and files without a base (nothing in common with the source) two ways,
    as a whole-file choice. -f takes resolved files again, -n only says what would be merged."""
    opts, rest = cmd.options("anfstod", "")
    ws = cmd.workspace()
    auto = {"as": "safe", "af": "force", "am": "auto", "at": "theirs", "ay": "yours"}
    mode = auto.get("a" + opts["a"]) if isinstance(opts.get("a"), str) else "auto" if "a" in opts else None
    if "a" in opts and mode is None:
        usage("resolve [ -af -am -as -at -ay -f -n -o -t -db -dw -dl ] [ file ... ]")
    again = "f" in opts
    files = sorted(p for p, o in ws.opened.items() if o.resolve_from or (again and o.resolved and o.last_resolve))
    if rest:
        patterns = [p for _, p, _ in cmd.file_args(rest, ws=ws) if p]
        files = [f for f in files if any(cmd.matches(f, p) for p in patterns)]
    if not files:
        cmd.warn(560, "No file(s) to resolve.")
        return
    for p in files:
        o = ws.opened[p]
        base_n, their_n = o.resolve_from or o.last_resolve
        source = o.source or p
        local = ws.local_path(p)
        base = cmd.depot.rev(source, base_n) if base_n else None
        theirs = cmd.depot.rev(source, their_n)
        two_way = base is None or not is_text(theirs.type)
        if mode in ("theirs", "yours") or base is None:
            cmd.info(565, "%localPath% - vs %depotFile%#%rev%", localPath=local, depotFile=source, rev=their_n)
        elif two_way:
            cmd.info(566, "%localPath% - %type%/%type% merge %depotFile%#%rev%", localPath=local,
                     type=theirs.type.split("+")[0], depotFile=source, rev=their_n)
        else:
            cmd.info(561, "%localPath% - merging %depotFile%#%theirRev% using base %depotFile%#%baseRev%",
                     localPath=local, depotFile=source, theirRev=their_n, baseRev=base_n)
        if "n" in opts:
            continue
        if mode in ("theirs", "yours"):
            how = mode
            if mode == "theirs":
                yield from cmd.transfer(ws, theirs, local, "resolve")
        else:
            merge = merge2 if two_way else merge3
            how = yield from merge(cmd, ws, p, local, base, theirs, mode)
            if how is None:
                cmd.info(562, "%localPath% - resolve skipped.", localPath=local)
                continue
        o.last_resolve = (base_n, their_n)
        o.resolve_from = None
        o.resolved = how
        if o.source is None:
            o.base_rev = their_n
        verb = {"merged": "merge from", "edit": "edit from", "theirs": "copy from", "yours": "ignored"}.get(how, how)
        if how == "yours":
            cmd.info(563, "%localPath% - ignored %depotFile%#%rev%", localPath=local, depotFile=source, rev=their_n)
        else:
            cmd.info(563, "%localPath% - %how% %depotFile%#%rev%", localPath=local, how=verb, depotFile=source,
                     rev=their_n)


def close_merge(cmd, handle, mode):
    """client-CloseMerge; yields for the choice; returns mergeHow or None (declined)."""
    close = [("handle", handle), ("mergeConfirm", "srv-m"), ("mergeDecline", "srv-md"), ("mergePerms", "rw")]
    if mode:
        close.append(("mergeAuto", mode))
    cmd.send(Message(close + [("func", "client-CloseMerge")]))
    reply = yield ("srv-m", "srv-md")
    if reply.func == "srv-md":
        return None
    return reply.text("mergeHow", "merged")


def merge_types(ws, path, theirs, base, three_way):
    """The merge's file types: "type" the workspace file as opened; when theirs or the base is of
    another type, a three-way merge adds "type2" (the result, as the workspace file), "type3"
    (theirs) and "type4" (the base), a two-way one "type2" (theirs)."""
    yours = ws.opened[path].type if path in ws.opened else theirs.type
    wire = lambda t: wire_type(t, ws.line_end)  # noqa: E731
    base_type = base.type if base else theirs.type
    if theirs.type == yours and base_type == yours:
        return [("type", wire(yours))]
    if not three_way:
        return [("type", wire(yours)), ("type2", wire(theirs.type))]
    return [("type", wire(yours)), ("type2", wire(yours)), ("type3", wire(theirs.type)),
            ("type4", wire(base_type))]


def merge2(cmd, ws, path, local, base, theirs, mode):
    """client-OpenMerge2/WriteMerge/CloseMerge: their revision against the workspace file as it stands,
    a whole-file choice. With a base its digest lets the client tell who changed the file."""
    handle = "merge"
    opened = [("path", local), ("handle", handle)] + merge_types(ws, path, theirs, None, False) + [
              ("theirName", "%s#%d" % (theirs.depot_file, theirs.rev)), ("yourName", local)]
    if base is not None and cmd.level >= MERGE_DIGEST_LEVEL:
        opened.append(("digest", base.digest))
    cmd.send(Message(opened + [("func", "client-OpenMerge2")]))
    for i in range(0, max(len(theirs.content), 1), BLOCK):
        cmd.send(Message([("handle", handle), ("data", theirs.content[i:i + BLOCK]), ("bits", "2"),
                          ("func", "client-WriteMerge")]))
    how = yield from close_merge(cmd, handle, mode)
    return how


def merge3(cmd, ws, path, local, base, theirs, mode):
    """client-OpenMerge3/WriteMerge/CloseMerge; yields for the choice; returns mergeHow or None."""
    yours_type = ws.opened[path].type if path in ws.opened else theirs.type
    yours_data = yield from cmd.receive_file(ws, path, local, yours_type, "yours")
    if yours_data is None:
        fail(564, "%localPath% - can't read the workspace file.", generic=M.G_FAULT, localPath=local)
    split = lambda b: b.decode("utf-8", "replace").splitlines(keepends=True)  # noqa: E731
    chunks = diff3_chunks(split(base.content if base else b""), split(theirs.content), split(yours_data))
    handle = "merge"
    opened = [("path", local), ("handle", handle)] + merge_types(ws, path, theirs, base, True) + [
              ("baseName", "%s#%d" % (base.depot_file, base.rev) if base else ""),
              ("theirName", "%s#%d" % (theirs.depot_file, theirs.rev)),
              ("yourName", local)]
    if base is None:
        opened.append(("noBase", ""))
    if cmd.level >= MERGE_DIGEST_LEVEL:
        opened.append(("digest", theirs.digest))
    cmd.send(Message(opened + [("func", "client-OpenMerge3")]))
    for bits, lines in chunks:
        data = "".join(lines).encode("utf-8")
        for i in range(0, max(len(data), 1), BLOCK):
            cmd.send(Message([("handle", handle), ("data", data[i:i + BLOCK]), ("bits", str(bits)),
                              ("func", "client-WriteMerge")]))
    how = yield from close_merge(cmd, handle, mode)
    return how


# --- integrate ----------------------------------------------------------------------------

def integ_pairs(cmd, opts, rest):
    """(source file, target file) for every file the arguments (or the branch view) integrate."""
    d = cmd.depot
    if "b" in opts:
        branch = d.branches.get(opts["b"])
        if branch is None:
            fail(580, "No such branch '%branch%'.", branch=opts["b"])
        lines = branch.get("View", [])
        if "r" in opts:
            # Reversed: the view's right side is the source.
            lines = [" ".join(reversed(line.split())) for line in lines]
        view = View(lines, d.nocase)
        wanted = [split_rev(a)[0] for a in rest]
        pairs = []
        for p in sorted(d.files):
            t = view.to_client(p)
            # -s: the file arguments name sources; else either side.
            hit = any(cmd.matches(p, w) if "s" in opts else cmd.matches(t, w) or cmd.matches(p, w)
                      for w in wanted) if t else False
            if t and (not wanted or hit):
                pairs.append((p, t))
        return pairs
    if len(rest) != 2:
        usage("integ [ -c change -n -r -v -d -i -t -f -1 -h ] [ -b branch [ -s ] ] fromFile[rev] toFile")
    source, _ = split_rev(rest[0])
    target = rest[1]
    if has_wildcard(source):
        view = View(["%s %s" % (source, target)], d.nocase)
        return [(p, view.to_client(p)) for p in d.match(source) if view.to_client(p)]
    return [(source, target)]


def integ_range(cmd, rest):
    """(low, high) revision specs of the source's range ("" for none): "#3,#5", "@2,@4",
    "@label" or "#7" (up to that one)."""
    for a in rest[:1]:
        spec = split_rev(a)[1]
        if spec:
            low, _, high = spec.rpartition(",")
            return low, high
    return "", ""


def integ_revs(cmd, source, low, high):
    """The first and last source revisions in the range, or None when none is in it."""
    top = cmd.rev_at(source, high) if high else cmd.depot.head(source)
    if top is None or top.deleted:
        return None
    first = 1
    if low:
        bottom = cmd.rev_at(source, low)
        # "@n" as the lower end starts after the revisions at that change.
        if low.startswith("@") and low[1:].isdigit():
            first = (bottom.rev + 1) if bottom else 1
        else:
            first = bottom.rev if bottom else 1
    return (first, top.rev) if first <= top.rev else None


def c_integ(cmd):
    opts, rest = cmd.options("ocrvdDtIifn1hbs", "cbD")
    d = cmd.depot
    ws = cmd.workspace()
    number = 0
    if "c" in opts:
        number = int(opts["c"]) if opts["c"].isdigit() else -1
        if number not in d.changes or d.changes[number].status != "pending":
            fail(540, "Change %change% unknown.", change=opts["c"])
    pairs = integ_pairs(cmd, opts, rest)
    if not pairs:
        cmd.no_such(rest[0] if rest else opts.get("b", ""))
        return
    low, high = integ_range(cmd, rest)
    for source, target in pairs:
        head = d.head(source)
        if head is None or head.deleted:
            if "b" not in opts:   # a branch view passes over deleted files
                cmd.no_such(source)
            continue
        span = integ_revs(cmd, source, low, high)
        if span is None:
            if "b" not in opts:
                cmd.info(584, "%source%%range% - no revision(s) in that range.", source=source,
                         range=split_rev(rest[0])[1])
            continue
        first, last = span
        head = d.rev(source, last)
        if not ws.client_path(target):
            cmd.not_in_view(target)
            continue
        if target in ws.opened:
            cmd.info(581, "%target% - can't integrate from %source%#%rev% (already opened on this client)",
                     target=target, source=source, rev=head.rev)
            continue
        have = d.head(target)
        if have is None or have.deleted:
            cmd.info(582, "%target%#1 - branch/sync from %source%#%first%,#%rev%", target=target,
                     source=source, first=first, rev=head.rev)
            opened = Opened(target, "branch", number, head.type, 0)
        else:
            span_text = "#%d" % head.rev if first <= 1 or not low else "#%d,#%d" % (first, head.rev)
            cmd.info(583, "%target%#%next% - integrate from %source%%span%", target=target,
                     next=have.rev + 1, source=source, span=span_text)
            opened = Opened(target, "integrate", number, have.type, ws.have.get(target, 0))
            # Merged from the source: the last revision integrated before is the base.
            done = [n for r in d.files.get(target, []) for how, src, n in r.sources if src == source]
            opened.resolve_from = (max(done, default=0), head.rev)
            opened.source = source
        if "n" not in opts:
            ws.opened[target] = opened


def c_diff(cmd):
    opts, rest = cmd.options("dtfs", "d")
    ws = cmd.workspace()
    if "s" in opts:
        letter = opts["s"] if isinstance(opts["s"], str) else ""
        if letter not in ("d", "e", "r"):
            usage("diff [ -d<flags> -f -sd -se -sr -t ] [ file[rev] ... ]")
        yield from workfiles.diff_status(cmd, ws, letter, cmd.file_args(rest, ws=ws))
        return
    for arg, pattern, spec in cmd.file_args(rest, ws=ws):
        candidates = set(ws.opened)
        if "f" in opts and pattern is not None:
            # -f: unopened files of the workspace too.
            candidates.update(p for p in cmd.mapped(ws, pattern) if ws.have.get(p))
        for p in sorted(candidates):
            if pattern is None or not (p == pattern or (has_wildcard(pattern) and cmd.matches(p, pattern))):
                continue
            r = cmd.rev_at(p, spec or "#have", ws)
            if r is None:
                continue
            local = ws.local_path(p)
            cmd.info(570, "==== %depotFile%#%rev% - %localPath% ====", depotFile=p, rev=r.rev, localPath=local)
            m = [("path", local), ("handle", "diff"), ("type", wire_type(r.type, ws.line_end))]
            if "d" in opts:
                m.append(("diffFlags", opts["d"]))
            cmd.send(Message(m + [("func", "client-OpenDiff")]))
            for i in range(0, len(r.content), BLOCK):
                cmd.send(Message([("handle", "diff"), ("data", r.content[i:i + BLOCK]), ("func", "client-WriteDiff")]))
            cmd.send(Message([("handle", "diff"), ("func", "client-CloseDiff")]))


# --- history, labels, fixes --------------------------------------------------------------------

def c_filelog(cmd):
    """filelog [-l -L -i -h -t -m max] file...: per file a name line (generic 0), its revisions newest
    first (generic 1) and their integration records (generic 2); -i and -h follow branch sources."""
    opts, rest = cmd.options("lLihtm", "m")
    if not rest:
        usage("filelog [ -i -l -L -t -m max ] file...")
    limit = int(opts["m"]) if "m" in opts else None
    d = cmd.depot
    when = fmt_datetime if "t" in opts else fmt_date
    todo = []
    for arg, pattern, spec in cmd.file_args(rest, default_all=False):
        found = d.match(pattern) if pattern else []
        if not found:
            cmd.no_such(arg)
        todo += [(p, None) for p in found]
    # The other side of each integration record: "branch into", "copy into", ...
    into = {}
    for target, revs in sorted(d.files.items()):
        for tr in revs:
            for how, src, n in tr.sources:
                into.setdefault((src, n), []).append((how, target, tr.rev))
    done = set()
    while todo:
        path, upto = todo.pop(0)
        if path in done:
            continue
        done.add(path)
        cmd.info(600, "%depotFile%", level=0, depotFile=path)
        revs = [r for r in reversed(d.files[path]) if upto is None or r.rev <= upto]
        for r in revs[:limit] if limit is not None else revs:
            c = d.changes.get(r.change)
            desc = c.desc if c else ""
            if "l" not in opts and "L" not in opts:
                desc = desc.split("\n")[0][:31]
            cmd.info(601, "#%rev% change %change% %action% on %date% by %user%@%client% (%type%) '%desc%'",
                     level=1, rev=r.rev, change=r.change, action=r.action, date=when(r.time), user=r.user,
                     client=r.client, type=r.type, desc=desc)
            for how, src, n in r.sources:
                cmd.info(602, "%how% from %file%#%rev%", level=2, how=how, file=src, rev=n)
                if "i" in opts or "h" in opts:
                    todo.append((src, n))
            for how, target, n in into.get((path, r.rev), []):
                if target in done:
                    continue      # the record a -i walk came along, already listed from its target
                cmd.info(603, "%how% into %file%#%rev%", level=2, how=how, file=target, rev=n)


def c_labelsync(cmd):
    """labelsync [-a -d -n] -l label [file[rev]...]: the label follows the workspace's have revisions
    (or the named ones); "#none" or -d takes files out."""
    opts, rest = cmd.options("adnl", "l")
    d = cmd.depot
    label = d.labels.get(opts.get("l", ""))
    if label is None:
        fail(610, "Label '%label%' unknown.", generic=M.G_UNKNOWN, label=opts.get("l", ""))
    ws = cmd.workspace()
    revs = label["_revs"]
    targets = []
    if not rest:
        targets = [(p, ws.have[p]) for p in sorted(ws.have)] if "d" not in opts else \
            [(p, None) for p in sorted(revs)]
    for arg, pattern, spec in cmd.file_args(rest, ws=ws) if rest else []:
        paths = d.match(pattern) if pattern else []
        if not paths:
            cmd.no_such(arg)
        for p in paths:
            if spec in ("#none", "#0") or "d" in opts:
                targets.append((p, None))
            else:
                r = cmd.rev_at(p, spec or "#have", ws)
                targets.append((p, r.rev if r else None))
    for p, n in targets:
        old = revs.get(p)
        if n is None:
            if old is None:
                continue
            cmd.info(611, "%depotFile%#%rev% - deleted", depotFile=p, rev=old)
            if "n" not in opts:
                del revs[p]
        elif old != n:
            cmd.info(612, "%depotFile%#%rev% - %how%", depotFile=p, rev=n, how="added" if old is None else "updated")
            if "n" not in opts:
                revs[p] = n
    if not rest and not "a" in opts and "d" not in opts:
        for p in sorted(set(revs) - {p for p, _ in targets}):
            cmd.info(611, "%depotFile%#%rev% - deleted", depotFile=p, rev=revs[p])
            if "n" not in opts:
                del revs[p]


def c_fix(cmd):
    """fix [-d] [-s status] -c changelist# jobName...: links (or with -d unlinks) jobs and changes."""
    opts, rest = cmd.options("dsc", "sc")
    d = cmd.depot
    number = int(opts["c"]) if opts.get("c", "").isdigit() else -1
    change = d.changes.get(number)
    if change is None:
        fail(620, "Change %change% unknown.", generic=M.G_UNKNOWN, change=opts.get("c", ""))
    if not rest:
        usage("fix [ -d ] [ -s status ] -c changelist# jobName ...")
    for job in rest:
        if job not in d.jobs:
            cmd.warn(621, "%job% - no such job.", job=job)
            continue
        if "d" in opts and "s" not in opts:
            if job in change.jobs:
                change.jobs.remove(job)
                cmd.info(622, "Deleted fix %job% by change %change%.", job=job, change=number)
            continue
        if job not in change.jobs:
            change.jobs.append(job)
        if "s" in opts:
            d.jobs[job]["Status"] = opts["s"]
        cmd.info(623, "%job% fixed by change %change%.", job=job, change=number)


def c_fixes(cmd):
    """fixes [-c changelist# | -j job]: one line per job and change."""
    opts, _ = cmd.options("cj", "cj")
    d = cmd.depot
    for number in sorted(d.changes):
        c = d.changes[number]
        if "c" in opts and str(number) != opts["c"]:
            continue
        for job in c.jobs:
            if "j" in opts and job != opts["j"]:
                continue
            status = d.jobs.get(job, {}).get("Status", "open")
            cmd.info(630, "%job% fixed by change %change% on %date% by %user%@%client% (%status%)", job=job,
                     change=number, date=fmt_date(c.time), user=c.user, client=c.client, status=status)




def c_refresh(cmd):
    """refresh files: the have revisions sent again ("- refreshing"), as sync -f of #have."""
    if not cmd.args:
        usage("refresh files...")
    cmd.args = ["-f"] + [a if "#" in a or "@" in a else a + "#have" for a in cmd.args]
    return c_sync(cmd)


def fixing_changes(cmd, arg, integrated):
    """The submitted changes that touched files matching arg; with integrated, also the changes
    of the revisions integrated into them."""
    d = cmd.depot
    path, _ = split_rev(arg)
    pattern = cmd.to_depot(path)
    numbers = set()
    for p in (d.match(pattern) if pattern else []):
        for r in d.files.get(p, []):
            numbers.add(r.change)
            if integrated:
                for _how, src, n in r.sources:
                    s = d.rev(src, n)
                    if s:
                        numbers.add(s.change)
    return numbers


def c_jobs(cmd):
    """jobs [-e expr | -s status] [-i] [-l] [-m max] [-r] [files...]: the jobs in name order (-r
    reversed), one block per file argument: those fixed by changes touching its files."""
    opts, rest = cmd.options("ilr", "ems")
    d = cmd.depot
    keep = lambda job: True
    if "e" in opts:
        try:
            keep = jobs_module.parse_filter(opts["e"])
        except jobs_module.ExprError as e:
            fail(641, "Syntax error in '%expr%': %text%", generic=M.G_USAGE, expr=opts["e"], text=str(e))
    elif "s" in opts:
        keep = lambda job, s=opts["s"]: job.get("Status") == s
    names = sorted(d.jobs, reverse="r" in opts)
    blocks = []
    if rest:
        for arg in rest:
            fixed = set()
            for n in fixing_changes(cmd, arg, "i" in opts):
                c = d.changes.get(n)
                if c and c.status == "submitted":
                    fixed.update(c.jobs)
            blocks.append([n for n in names if n in fixed])
    else:
        blocks.append(names)
    limit = int(opts["m"]) if "m" in opts else None
    for block in blocks:
        shown = [n for n in block if keep(d.jobs[n])]
        for name in shown[:limit] if limit is not None else shown:
            j = d.jobs[name]
            if cmd.tagged:
                cmd.record({k: v for k, v in j.items() if not k.startswith("_")})
            else:
                desc = j.get("Description", "").split("\n")[0]
                cmd.info(312, "%job% on %date% by %user% *%status%* '%desc%'", job=name, date=j["Date"][:10],
                         user=j["User"], status=j["Status"], desc=desc)


def c_jobspec(cmd):
    """jobspec -o: the form of the job fields, as one block."""
    opts, _ = cmd.options("o")
    if "o" not in opts:
        usage("jobspec -o")
    cmd.info(640, "%form%", form=cmd.depot.jobspec.text())
def diff2_folders(cmd, opts, rest):
    """diff2 of two folder specs (each ending in "/..."): the files pair by their place below each
    folder, one line per pair; a file on one side only pairs with "<none>"; -q leaves out the
    identical pairs."""
    sides = []
    for arg in rest:
        path, spec = split_rev(arg)
        prefix = path[:-3]
        revs = {}
        for p in cmd.depot.match(path):
            r = cmd.rev_at(p, spec)
            if r is not None and not r.deleted:
                revs[p[len(prefix):]] = r
        sides.append(revs)
    left, right = sides
    if not left and not right:
        cmd.warn(590, "No file(s) to diff.")
        return
    for name in sorted(set(left) | set(right)):
        a, b = left.get(name), right.get(name)
        if a is not None and b is not None:
            same = a.content == b.content
            if "q" in opts and same:
                continue
            cmd.info(591, "==== %f1%#%r1% (%t1%) - %f2%#%r2% (%t2%) ==== %what%", f1=a.depot_file,
                     r1=a.rev, t1=a.type, f2=b.depot_file, r2=b.rev, t2=b.type,
                     what="identical" if same else "content")
        elif a is not None:
            cmd.info(592, "==== %f1%#%r1% (%t1%) - <none> ====", f1=a.depot_file, r1=a.rev, t1=a.type)
        else:
            cmd.info(593, "==== <none> - %f2%#%r2% (%t2%) ====", f2=b.depot_file, r2=b.rev, t2=b.type)


def c_diff2(cmd):
    opts, rest = cmd.options("qtd", "d")
    if len(rest) != 2:
        usage("diff2 [ -d<flags> -q -t ] file1[rev] file2[rev]")
    if all(split_rev(arg)[0].endswith("/...") for arg in rest):
        diff2_folders(cmd, opts, rest)
        return
    sides = []
    for arg in rest:
        path, spec = split_rev(arg)
        r = cmd.rev_at(path, spec) if path.startswith("//") else None
        if r is None or r.deleted:
            cmd.warn(590, "No file(s) to diff.")
            return
        sides.append(r)
    a, b = sides
    same = a.content == b.content
    if "q" in opts and same:
        return
    cmd.info(591, "==== %f1%#%r1% (%t1%) - %f2%#%r2% (%t2%) ==== %what%", f1=a.depot_file, r1=a.rev,
             t1=a.type, f2=b.depot_file, r2=b.rev, t2=b.type, what="identical" if same else "content")
    return
    yield


COMMANDS = {
    "info": c_info, "login": c_login, "logout": c_logout, "passwd": c_passwd,
    "client": spec_command("client"), "user": spec_command("user"), "label": spec_command("label"),
    "branch": spec_command("branch"), "job": spec_command("job"), "change": c_change,
    "clients": list_command("clients"), "users": list_command("users"), "labels": list_command("labels"),
    "branches": list_command("branches"), "jobs": c_jobs,
    "depots": c_depots, "dirs": c_dirs, "files": c_files, "changes": c_changes, "describe": c_describe,
    "fstat": c_fstat, "opened": c_opened, "have": c_have, "print": c_print, "annotate": c_annotate, "sync": c_sync,
    "add": open_command("add"), "edit": open_command("edit"), "delete": open_command("delete"),
    "revert": c_revert, "reopen": c_reopen, "lock": lock_command(True), "unlock": lock_command(False),
    "filelog": c_filelog, "labelsync": c_labelsync, "fix": c_fix, "fixes": c_fixes, "jobspec": c_jobspec,
    "refresh": c_refresh,
    "submit": c_submit, "resolve": c_resolve, "diff": c_diff,
    "where": c_where, "integ": c_integ, "integrate": c_integ, "diff2": c_diff2,
}

# Commands anyone may run without a password or ticket.
NO_AUTH = {"info", "login", "logout"}


def load_failures(entries):
    """--fail CMD[ ARG...]=SEVERITY:TEXT entries to the engine's failure table."""
    out = {}
    for entry in entries or []:
        name, _, rest = entry.partition("=")
        sev, _, text = rest.partition(":")
        if not name or not sev.isdigit() or not 1 <= int(sev) <= 4:
            raise ValueError("--fail wants CMD[ ARG...]=SEVERITY:TEXT, got %r" % entry)
        out[" ".join(name.split())] = {"severity": int(sev), "fmt": "%text%", "args": {"text": text}}
    return out

