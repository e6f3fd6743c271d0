"""A small in-memory depot: files with revisions, changes, workspaces, specs.

Seeded from a JSON fixture (see README.md) or the built-in demo. All
paths are depot syntax ("//depot/dir/file"); a workspace maps them
through its view to client syntax ("//ws/dir/file") and its root.
"""

import hashlib
import json
import os
import re
import time

from .jobs import JobSpec

DEFAULT_TIME = 1700000000


class DepotError(Exception):
    pass


def md5hex(data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    return hashlib.md5(data).hexdigest().upper()


# Depot file types by their wire code (base kind).
WIRE_TYPES = {"text": "0", "binary": "1", "text+x": "2", "binary+x": "3", "symlink": "4",
              "resource": "5", "symlink+x": "6", "resource+x": "7", "unicode": "8",
              "unicode+x": "A", "utf16": "O", "utf16+x": "Q", "ctext": "0", "cxtext": "2",
              "ubinary": "1", "binary+F": "1"}
LINE_ENDS = {"local": "", "unix": "1", "mac": "2", "win": "3", "share": "4"}
TEXT_TYPES = ("text", "text+x", "unicode", "unicode+x", "utf16", "utf16+x", "symlink", "symlink+x")


def wire_type(ftype, line_end="local"):
    base = WIRE_TYPES.get(ftype, "1")
    if ftype in TEXT_TYPES and not ftype.startswith("symlink"):
        return base + LINE_ENDS.get(line_end, "")
    return base


def is_text(ftype):
    return ftype.split("+")[0] in ("text", "unicode", "utf16", "symlink")


def pattern_regex(pattern, nocase=False):
    """A view or file pattern to a regex: "..." any text, "*" one level."""
    out = []
    i = 0
    while i < len(pattern):
        if pattern.startswith("...", i):
            out.append("(.*)")
            i += 3
        elif pattern[i] == "*":
            out.append("([^/]*)")
            i += 1
        else:
            out.append(re.escape(pattern[i]))
            i += 1
    return re.compile("".join(out) + r"\Z", re.IGNORECASE if nocase else 0)


def substitute(pattern, groups):
    """Fill the wildcards of a pattern, in order, from a match's groups."""
    out = []
    it = iter(groups)
    i = 0
    while i < len(pattern):
        if pattern.startswith("...", i):
            out.append(next(it, ""))
            i += 3
        elif pattern[i] == "*":
            out.append(next(it, ""))
            i += 1
        else:
            out.append(pattern[i])
            i += 1
    return "".join(out)


def has_wildcard(path):
    return "..." in path or "*" in path


class ClientPattern(str):
    """A client-syntax pattern standing for the depot files whose client path it matches."""

    def __new__(cls, text, ws):
        obj = str.__new__(cls, text)
        obj.ws = ws
        obj.rx = pattern_regex(text, ws.nocase)
        return obj

    def covers(self, depot_path):
        cp = self.ws.client_path(depot_path)
        return bool(cp and self.rx.match(cp))


class Rev:
    def __init__(self, depot_file, rev, action, ftype, change, content, when, user, client):
        self.depot_file = depot_file
        self.rev = rev
        self.action = action
        self.type = ftype
        self.change = change
        self.content = content
        self.time = when
        self.user = user
        self.client = client
        self.sources = []        # (how, source file, source rev) of an integration

    @property
    def deleted(self):
        return self.action in ("delete", "move/delete")

    @property
    def digest(self):
        return None if self.deleted else md5hex(self.content)


class Change:
    def __init__(self, number, user, client, when, desc, status="pending"):
        self.number = number
        self.user = user
        self.client = client
        self.time = when
        self.desc = desc
        self.status = status
        self.files = []          # (depot file, rev) once submitted
        self.jobs = []


class Opened:
    def __init__(self, depot_file, action, change, ftype, base_rev):
        self.depot_file = depot_file
        self.action = action
        self.change = change     # 0 for the default change
        self.type = ftype
        self.base_rev = base_rev  # the revision the workspace file came from
        self.locked = False       # the opener holds the file's lock
        self.resolve_from = None  # (base rev, their rev) while a merge is pending
        self.resolved = None      # how the last resolve ended
        self.last_resolve = None  # (base rev, their rev) of the last resolve, for a re-resolve (-f)
        self.source = None        # the file a pending integration merges from (None: this file)
        # Whether the workspace file differs from its base: True or False as a fixture says,
        # None to ask the client's workspace (client-CheckFile) when it matters.
        self.modified = None
        self.disk = None          # content a fixture puts in the workspace file on disk
        self.user = None          # the opener, when not the workspace's owner


def view_words(line):
    """The paths of a view line; a path in double quotes may hold blanks."""
    words, word, quoting, any_ = [], "", False, False
    for c in line:
        if c == '"':
            quoting, any_ = not quoting, True
        elif c in " \t" and not quoting:
            if word or any_:
                words.append(word)
            word, any_ = "", False
        else:
            word += c
    if word or any_:
        words.append(word)
    return words


def quoted(path):
    return '"%s"' % path if " " in path else path


class View:
    """Lines "[-]//depot/pattern //ws/pattern"; later lines win."""

    def __init__(self, lines, nocase=False):
        self.lines = []
        self.overlays = []       # a "+" line, for the form's text only
        for line in lines:
            parts = view_words(line)
            if len(parts) != 2 or not parts[0].lstrip("-+").startswith("//") or not parts[1].startswith("//"):
                raise DepotError("a view line is a depot path and a client path: %r" % line)
            left, right = parts
            exclude = left.startswith("-")
            self.overlays.append(left.startswith("+"))
            left = left.lstrip("-+")
            self.lines.append((exclude, left, right, pattern_regex(left, nocase), pattern_regex(right, nocase)))

    def to_client(self, depot_path):
        return self._map(depot_path, True)

    def to_depot(self, client_path):
        mapped = self._map(client_path, False)
        if mapped is None and client_path.endswith("/..."):
            mapped = self._cover(client_path[:-3])
        return mapped

    def _cover(self, prefix):
        """A folder pattern ("//ws/...") above the view's own folders: the
        depot folder that holds every line it covers."""
        lefts = [left for exclude, left, right, _, _ in self.lines
                 if not exclude and right.startswith(prefix)]
        if not lefts:
            return None
        common = os.path.commonprefix(lefts)
        return common[:common.rfind("/") + 1] + "..."

    def _map(self, path, forward):
        result = None
        for exclude, left, right, lre, rre in self.lines:
            m = (lre if forward else rre).match(path)
            if m:
                result = None if exclude else substitute(right if forward else left, m.groups())
        return result

    def text_lines(self):
        return ["%s %s" % (quoted("%s%s" % ("-" if ex else "+" if over else "", left)), quoted(right))
                for (ex, left, right, _, _), over in zip(self.lines, self.overlays)]


class Workspace:
    FIELDS = ("Client", "Update", "Access", "Owner", "Host", "Description", "Root", "Options",
              "SubmitOptions", "LineEnd", "View")

    def __init__(self, name, owner="", root="", view=None, host="", desc="Created by the test server.",
                 options="noallwrite noclobber nocompress unlocked nomodtime normdir",
                 submit_options="submitunchanged", line_end="local", nocase=False, when=DEFAULT_TIME):
        self.name = name
        self.owner = owner
        self.root = root
        self.host = host
        self.desc = desc
        self.options = options
        self.submit_options = submit_options
        self.line_end = line_end
        self.time = when
        self.nocase = nocase
        self.set_view(view if view is not None else ["//depot/... //%s/..." % name])
        self.have = {}           # depot file -> rev
        self.opened = {}         # depot file -> Opened
        self.on_disk = False     # a fixture asks for the have revisions written under the root
        self.local_files = {}    # path below the root -> content, files the depot does not know
        self.disk_edits = {}     # depot path -> content on disk of a file synced, not opened
        self.not_on_disk = set() # depot paths synced but missing from disk

    def set_view(self, lines):
        self.view = View(lines, self.nocase)

    def client_path(self, depot_path):
        return self.view.to_client(depot_path)

    def local_path(self, depot_path):
        cp = self.client_path(depot_path)
        if cp is None:
            return None
        return self.root.rstrip("/") + "/" + cp[len("//%s/" % self.name):]

    def local_to_client(self, local):
        root = self.root.rstrip("/")
        if local == root or not local.startswith(root + "/"):
            return None
        return "//%s/%s" % (self.name, local[len(root) + 1:])

    def form(self):
        return {"Client": self.name, "Update": fmt_datetime(self.time), "Access": fmt_datetime(self.time),
                "Owner": self.owner, "Host": self.host, "Description": self.desc, "Root": self.root,
                "Options": self.options, "SubmitOptions": self.submit_options, "LineEnd": self.line_end,
                "View": self.view.text_lines()}


def fmt_date(when):
    return time.strftime("%Y/%m/%d", time.gmtime(when))


def fmt_datetime(when):
    return time.strftime("%Y/%m/%d %H:%M:%S", time.gmtime(when))


class Depot:
    def __init__(self, nocase=False):
        self.nocase = nocase
        self.depots = {}         # name -> dict(type, map, desc, time)
        self.files = {}          # depot file -> [Rev, ...], rev 1 first
        self.changes = {}        # number -> Change
        self.users = {}          # name -> dict(Email, FullName, ...), "_pw": digest or None
        self.clients = {}        # name -> Workspace
        self.labels = {}         # name -> dict of form fields (+ "_revs": {file: rev})
        self.branches = {}
        self.jobs = {}
        self.jobspec = JobSpec()
        self.tickets = {}        # ticket -> (user, expiry)
        self.counter = 0         # last change number
        self.failures = {}       # command -> message it answers with (see README.md)
        self.clock = DEFAULT_TIME

    # --- time and numbers --------------------------------------------------

    def now(self):
        # A steady clock keeps outputs reproducible: each call is one second on.
        self.clock += 1
        return self.clock

    def new_change(self, user, client, desc, when=None):
        self.counter += 1
        ch = Change(self.counter, user, client, when or self.now(), desc)
        self.changes[ch.number] = ch
        return ch

    # --- files ---------------------------------------------------------------

    def key(self, path):
        return path.lower() if self.nocase else path

    def find_file(self, path):
        if path in self.files:
            return path
        if self.nocase:
            low = path.lower()
            for p in self.files:
                if p.lower() == low:
                    return p
        return None

    def head(self, path, at_change=None):
        revs = self.files.get(path, [])
        if at_change is not None:
            revs = [r for r in revs if r.change <= at_change]
        return revs[-1] if revs else None

    def rev(self, path, number):
        revs = self.files.get(path, [])
        return revs[number - 1] if 0 < number <= len(revs) else None

    def add_rev(self, path, action, ftype, change, content, user, client, when=None):
        revs = self.files.setdefault(path, [])
        r = Rev(path, len(revs) + 1, action, ftype, change.number, content, when or change.time, user, client)
        revs.append(r)
        change.files.append((path, r.rev))
        return r

    def match(self, pattern):
        """Depot files matching a depot-syntax pattern (or a ClientPattern), sorted."""
        if isinstance(pattern, ClientPattern):
            return sorted(p for p in self.files if pattern.covers(p))
        if not has_wildcard(pattern):
            p = self.find_file(pattern)
            return [p] if p else []
        rx = pattern_regex(pattern, self.nocase)
        return sorted(p for p in self.files if rx.match(p))

    def dirs(self, pattern):
        """Folders one level below a "//depot/dir/*" pattern."""
        rx = pattern_regex(pattern, self.nocase)
        out = set()
        for p in self.files:
            parts = p[2:].split("/")
            for i in range(1, len(parts)):
                d = "//" + "/".join(parts[:i])
                if rx.match(d):
                    out.add(d)
        return sorted(out)

    def depot_of(self, path):
        name = path[2:].split("/", 1)[0]
        return name if name in self.depots else None

    # --- users and tickets -----------------------------------------------------

    def add_user(self, name, password=None, email=None, full_name=None, when=DEFAULT_TIME):
        self.users[name] = {"User": name, "Email": email or "%s@example.test" % name,
                            "Update": fmt_datetime(when), "Access": fmt_datetime(when),
                            "FullName": full_name or name, "_pw": md5hex(password) if password else None}

    def password_digest(self, user):
        u = self.users.get(user)
        return u["_pw"] if u else None

    def set_password(self, user, digest):
        if user not in self.users:
            self.add_user(user)
        self.users[user]["_pw"] = digest or None

    def issue_ticket(self, user, lifetime=43200):
        import secrets
        t = secrets.token_hex(16).upper()
        self.tickets[t] = (user, time.time() + lifetime)
        return t

    def valid_tickets(self, user):
        now = time.time()
        return [t for t, (u, exp) in self.tickets.items() if u == user and exp > now]

    def drop_tickets(self, user):
        for t in [t for t, (u, _) in self.tickets.items() if u == user]:
            del self.tickets[t]

    # --- loading -----------------------------------------------------------------

    @classmethod
    def load(cls, path, nocase=False):
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            raise DepotError("cannot read depot %s: %s" % (path, e))
        return cls.from_data(data, nocase)

    @classmethod
    def from_data(cls, data, nocase=False):
        d = cls(nocase)
        try:
            d._seed(data)
        except (KeyError, TypeError, ValueError, AttributeError) as e:
            raise DepotError("bad depot data: %s: %s" % (type(e).__name__, e))
        return d

    def _seed(self, data):
        unknown = set(data) - {"depots", "users", "clients", "changes", "labels", "branches", "jobs", "opened",
                               "time", "failures", "bulk", "jobspec", "bulkJobs",
                               "bulkChanges", "bulkClients"}
        if unknown:
            raise DepotError("unknown depot keys: %s" % ", ".join(sorted(unknown)))
        self.clock = int(data.get("time", DEFAULT_TIME))
        self.failures = dict(data.get("failures", {}))
        self.jobspec = JobSpec(data.get("jobspec"))
        for dep in data.get("depots", [{"name": "depot"}]):
            name = dep["name"]
            self.depots[name] = {"type": dep.get("type", "local"), "map": dep.get("map", name + "/..."),
                                 "desc": dep.get("desc", "Created by the test server."),
                                 "time": int(dep.get("time", self.clock))}
        for u in data.get("users", []):
            self.add_user(u["name"], u.get("password"), u.get("email"), u.get("fullName"))
            if "reviews" in u:  # the depot paths the user reviews
                self.users[u["name"]]["Reviews"] = list(u["reviews"])
        for c in data.get("clients", []):
            ws = Workspace(c["name"], c.get("owner", ""), c.get("root", ""), c.get("view"), c.get("host", ""),
                           c.get("desc", "Created by the test server."),
                           c.get("options", "noallwrite noclobber nocompress unlocked nomodtime normdir"),
                           c.get("submitOptions", "submitunchanged"), c.get("lineEnd", "local"), self.nocase)
            ws.on_disk = bool(c.get("onDisk", False))
            ws.local_files = dict(c.get("localFiles", {}))
            ws.disk_edits = dict(c.get("diskEdits", {}))
            ws.not_on_disk = set(c.get("notOnDisk", []))
            self.clients[ws.name] = ws
        bulk = data.get("bulkClients")
        if bulk:  # {"count": N, "prefix": "bulk", "owner": ..., "host": ...}: N workspaces "<prefix><i, 6 digits>"
            for i in range(int(bulk["count"])):
                name = "%s%06d" % (bulk.get("prefix", "bulk"), i)
                self.clients[name] = Workspace(name, bulk.get("owner", ""), "/tmp/%s" % name, None,
                                               bulk.get("host", ""), "Bulk workspace %d." % i,
                                               nocase=self.nocase)
        for ch in sorted(data.get("changes", []), key=lambda c: int(c["change"])):
            self._seed_change(ch)
        for entry in data.get("bulk", []):
            self._seed_bulk(entry)
        if "bulkChanges" in data:
            self._seed_bulk_changes(data["bulkChanges"])
        for c in data.get("clients", []):
            ws = self.clients[c["name"]]
            have = c.get("have", {})
            if have == "head":
                have = {p: len(r) for p, r in self.files.items()
                        if not r[-1].deleted and ws.client_path(p)}
            for p, rev in have.items():
                ws.have[p] = int(rev)
            for p, rev in c.get("haveRevs", {}).items():   # exceptions to "head"; 0: not synced
                if int(rev):
                    ws.have[p] = int(rev)
                else:
                    ws.have.pop(p, None)
            for p, rev in c.get("keep", {}).items():  # an older revision kept, e.g. of a file deleted since
                ws.have[p] = int(rev)
        for o in data.get("opened", []):
            ws = self.clients[o["client"]]
            path = o["path"]
            head = self.head(path)
            if "have" in o:  # the workspace holds an older revision than its "have" said
                ws.have[path] = int(o["have"])
            change = o.get("change", 0)
            change = 0 if change == "default" else int(change)
            if change and change not in self.changes:
                self.changes[change] = Change(change, ws.owner, ws.name, self.clock, "Pending change.")
                self.counter = max(self.counter, change)
            ws.opened[path] = Opened(path, o.get("action", "edit"), change,
                                     o.get("type", head.type if head else "text"),
                                     ws.have.get(path, 0))
            ws.opened[path].locked = bool(o.get("locked", False))
            if "modified" in o:
                ws.opened[path].modified = bool(o["modified"])
            if "onDisk" in o:
                ws.opened[path].disk = o["onDisk"]
            ws.opened[path].user = o.get("user")  # another user of the workspace
            for key in ("unresolved", "resolveFrom"):  # [base rev, their rev]: a merge pending
                if key in o:
                    ws.opened[path].resolve_from = tuple(int(n) for n in o[key])
            if "resolved" in o:  # how: "merged", "theirs", ...
                ws.opened[path].resolved = o["resolved"]
            if "from" in o:      # "//depot/src": the pending integration's source file
                ws.opened[path].source = o["from"]
        for kind, store in (("labels", self.labels), ("branches", self.branches), ("jobs", self.jobs)):
            for item in data.get(kind, []):
                store[item["name"]] = self._spec_item(kind, item)
        bulk = data.get("bulkJobs")
        if bulk:  # {"count": N, "prefix": "bulk", "fields": {...}}: N jobs "<prefix><i, 6 digits>"
            for i in range(int(bulk["count"])):
                name = "%s%06d" % (bulk.get("prefix", "bulk"), i)
                self.jobs[name] = self._spec_item("jobs", dict(bulk, name=name, desc="Bulk job %d." % i))

    def _seed_change(self, ch):
        number = int(ch["change"])
        change = Change(number, ch.get("user", "admin"), ch.get("client", "ws"),
                        int(ch.get("time", self.clock + number * 60)), ch.get("desc", "Change %d." % number),
                        ch.get("status", "submitted"))
        change.jobs = list(ch.get("jobs", []))
        self.changes[number] = change
        self.counter = max(self.counter, number)
        if change.status == "submitted":
            for f in ch.get("files", []):
                if "contentHex" in f:
                    content = bytes.fromhex(f["contentHex"])
                else:
                    content = f.get("content", "").encode("utf-8")
                prev = self.head(f["path"])
                action = f.get("action", "edit" if prev and not prev.deleted else "add")
                ftype = f.get("type", prev.type if prev else "text")
                r = self.add_rev(f["path"], action, ftype, change, b"" if action == "delete" else content,
                                 change.user, change.client)
                if "from" in f:  # "//depot/a#2": the source of a branch or integration
                    src, _, n = f["from"].partition("#")
                    r.sources.append((f.get("how", "branch" if action == "branch" else "copy"), src, int(n)))

    def _seed_bulk(self, entry):
        """{"prefix": "//depot/big/f", "count": N, "suffix": ".txt", "type": "text", "user": ...}: N files
        "<prefix><i, 5 digits><suffix>" added in one submitted change, for fixtures of any size."""
        count = int(entry["count"])
        if count < 0:
            raise ValueError("bulk count must not be negative")
        self.counter += 1
        change = Change(self.counter, entry.get("user", "admin"), entry.get("client", "ws"),
                        int(entry.get("time", self.clock + self.counter * 60)),
                        entry.get("desc", "Bulk import."), "submitted")
        self.changes[change.number] = change
        for i in range(count):
            path = "%s%05d%s" % (entry["prefix"], i, entry.get("suffix", ""))
            content = ("file %d\n" % i).encode("utf-8")
            self.add_rev(path, "add", entry.get("type", "text"), change, content, change.user, change.client)

    def _seed_bulk_changes(self, entry):
        """{"count": N, "user": ..., "client": ...}: N submitted changes without files, numbered on
        from the highest one, one minute apart, for long change lists."""
        count = int(entry["count"])
        if count < 0:
            raise ValueError("bulkChanges count must not be negative")
        for _ in range(count):
            self.counter += 1
            n = self.counter
            self.changes[n] = Change(n, entry.get("user", "admin"), entry.get("client", "ws"),
                                     self.clock + n * 60, "Change %d." % n, "submitted")

    def _spec_item(self, kind, item):
        when = fmt_datetime(int(item.get("time", self.clock)))
        if kind == "labels":
            return {"Label": item["name"], "Update": when, "Access": when, "Owner": item.get("owner", ""),
                    "Description": item.get("desc", "Created by the test server."),
                    "Options": item.get("options", "unlocked"), "View": item.get("view", ["//depot/..."]),
                    "_revs": dict(item.get("revs", {}))}
        if kind == "branches":
            return {"Branch": item["name"], "Update": when, "Access": when, "Owner": item.get("owner", ""),
                    "Description": item.get("desc", "Created by the test server."),
                    "Options": item.get("options", "unlocked"), "View": item.get("view", [])}
        job = {"Job": item["name"], "Status": item.get("status", "open"), "User": item.get("user", ""),
               "Date": when, "Description": item.get("desc", "A job.")}
        job.update(item.get("fields", {}))  # the values of custom jobspec fields
        return job


# A few depots, folders, files and changes, two users, a workspace, a label,
# a branch and a dozen jobs: what the demo server and quick tests start from.
DEMO = {
    "time": 1700000000,
    "depots": [{"name": "depot", "desc": "The main depot."},
               {"name": "projects", "desc": "Side projects."},
               {"name": "spec", "type": "spec", "map": "spec/...", "desc": "Form history."},
               {"name": "partner", "type": "remote", "map": "//depot/...", "desc": "A partner's depot."}],
    "users": [{"name": "alice", "fullName": "Alice Example"},
              {"name": "bob", "fullName": "Bob Example", "reviews": ["//depot/src/..."]}],
    "clients": [{"name": "ws", "owner": "alice", "root": "/tmp/quorl-demo-ws",
                 "view": ["//depot/... //ws/depot/...", "//projects/... //ws/projects/..."],
                 "have": "head", "keep": {"//depot/doc/old.txt": 1},
                 "desc": "The workspace ws of alice."},
                {"name": "bob-ws", "owner": "bob", "root": "/tmp/quorl-demo-bob", "host": "bobhost",
                 "desc": "Bob's workstation, locked to him.",
                 "options": "noallwrite noclobber nocompress locked nomodtime normdir",
                 "view": ["//depot/... //bob-ws/depot/..."], "have": "head"},
                {"name": "bob-laptop", "owner": "bob", "root": "/tmp/quorl-demo-bob-laptop", "host": "laptop",
                 "desc": "Bob's laptop, open to anyone.", "view": ["//depot/... //bob-laptop/depot/..."]}],
    "changes": [
        {"change": 1, "user": "alice", "client": "ws", "desc": "Initial import.", "jobs": ["job000005"], "files": [
            {"path": "//depot/README.txt", "content": "Demo depot of the test server.\n"},
            {"path": "//depot/src/main.c", "content": "int main(void)\n{\n    return 0;\n}\n"},
            {"path": "//depot/src/util.h", "content": "#pragma once\nint util(int);\n"},
            {"path": "//depot/doc/logo.bin", "type": "binary", "contentHex": "89504e470d0a1a0a0000"},
            {"path": "//depot/doc/old.txt", "content": "An old note.\n"},
            # Above 10 000 bytes: the file information shows its size in KB.
            {"path": "//depot/doc/manual.txt",
             "content": "".join("%04d The demo depot's manual, one numbered line.\n" % n for n in range(240))}]},
        {"change": 2, "user": "bob", "client": "ws", "desc": "Util implementation.", "jobs": ["job000001"],
         "files": [{"path": "//depot/src/util.c",
                    "content": "#include \"util.h\"\nint util(int x)\n{\n    return x + 1;\n}\n"},
                   {"path": "//depot/src/main.c",
                    "content": "#include \"util.h\"\nint main(void)\n{\n    return util(-1);\n}\n"}]},
        {"change": 3, "user": "alice", "client": "ws", "desc": "A side project.", "jobs": ["job000007"], "files": [
            {"path": "//projects/tool/tool.py", "type": "text+x", "content": "print('tool')\n"},
            {"path": "//projects/tool/notes.txt", "content": "Notes.\n"}]},
        {"change": 4, "user": "alice", "client": "ws", "desc": "Remove the notes.", "files": [
            {"path": "//projects/tool/notes.txt", "action": "delete"}]},
        {"change": 5, "user": "alice", "client": "ws", "desc": "Work in progress.", "status": "pending",
         "jobs": ["job000002"]},
        {"change": 6, "user": "bob", "client": "ws", "desc": "Branch the tool.", "files": [
            {"path": "//depot/tool/tool.py", "action": "branch", "from": "//projects/tool/tool.py#1",
             "type": "text+x", "content": "print('tool')\n"}]},
        {"change": 7, "user": "bob", "client": "bob-ws", "desc": "Document util().",
         "jobs": ["job000003", "job000006"], "files": [
            {"path": "//depot/src/util.h", "content": "#pragma once\n/* util: x + 1 */\nint util(int);\n"}]},
        {"change": 8, "user": "bob", "client": "bob-ws", "desc": "Bob's pending work.", "status": "pending"},
        {"change": 9, "user": "bob", "client": "bob-ws", "desc": "Drop the old note.", "jobs": ["job000008"],
         "files": [
            {"path": "//depot/doc/old.txt", "action": "delete"}]},
        # Alice's numbered changelist that holds main.c (which bob has open
        # too), and an empty one to delete.
        {"change": 14, "user": "alice", "client": "ws", "desc": "Main cleanup.", "status": "pending"},
        {"change": 15, "user": "alice", "client": "ws", "desc": "Nothing yet.", "status": "pending"},
    ],
    # ws holds util.h at #1 while bob's change 7 made #2: a sync of it
    # leaves it to resolve. Bob has main.c open in his pending change
    # and util.h open and locked.
    "opened": [{"client": "ws", "path": "//depot/README.txt", "action": "edit", "change": 5},
               {"client": "ws", "path": "//depot/src/main.c", "action": "edit", "change": 14},
               {"client": "ws", "path": "//depot/src/util.h", "action": "edit", "have": 1},
               {"client": "bob-ws", "path": "//depot/src/main.c", "action": "edit", "change": 8},
               {"client": "bob-ws", "path": "//depot/src/util.h", "action": "edit", "locked": True}],
    "labels": [{"name": "release-1.0", "owner": "alice", "desc": "First release.",
                "revs": {"//depot/README.txt": 1, "//depot/src/main.c": 1}},
               {"name": "release-1.1", "owner": "alice", "desc": "Second release.",
                "revs": {"//depot/README.txt": 1, "//depot/src/main.c": 2, "//depot/src/util.c": 1}},
               {"name": "bob-snapshot", "owner": "bob", "options": "locked", "desc": "Bob's locked snapshot.",
                "revs": {"//depot/src/util.h": 2}},
               {"name": "legacy", "owner": "", "desc": "A label without an owner.",
                "revs": {"//depot/doc/manual.txt": 1}}],
    "branches": [{"name": "tool-import", "owner": "bob", "view": ["//projects/tool/... //depot/tool/..."]},
                 {"name": "bob-private", "owner": "bob", "options": "locked", "desc": "Bob's own line.",
                  "view": ["//depot/src/... //depot/bob/src/..."]}],
    # Two custom fields besides the standard five; jobs 1, 3, 5 and 6
    # are fixed by changes under //depot/src.
    "jobspec": {"fields": [[106, "Severity", "select", 10, "optional"],
                           [107, "Component", "word", 32, "optional"]],
                "values": {"Severity": "A/B/C"}},
    "jobs": [{"name": "job000001", "status": "closed", "user": "bob", "desc": "Write util.c.",
              "fields": {"Severity": "B", "Component": "util"}},
             {"name": "job000002", "status": "open", "user": "alice", "desc": "Document the tool.",
              "fields": {"Severity": "C", "Component": "tool"}},
             {"name": "job000003", "status": "closed", "user": "bob", "desc": "Explain util() in its header.",
              "fields": {"Severity": "C", "Component": "util"}},
             {"name": "job000004", "status": "open", "user": "alice", "desc": "Crash on an empty argument list.",
              "fields": {"Severity": "A", "Component": "main"}},
             {"name": "job000005", "status": "closed", "user": "alice", "desc": "Import the sources.",
              "fields": {"Severity": "B", "Component": "main"}},
             {"name": "job000006", "status": "suspended", "user": "bob", "desc": "Keep util.h self-contained.",
              "fields": {"Severity": "C", "Component": "util"}},
             {"name": "job000007", "status": "closed", "user": "alice", "desc": "Start the side project.",
              "fields": {"Severity": "B", "Component": "tool"}},
             {"name": "job000008", "status": "closed", "user": "bob", "desc": "Remove outdated notes.",
              "fields": {"Severity": "C", "Component": "doc"}},
             {"name": "job000009", "status": "open", "user": "bob", "desc": "A logo in more sizes.",
              "fields": {"Severity": "C", "Component": "doc"}},
             {"name": "job000010", "status": "open", "user": "alice", "desc": "Return codes for main.",
              "fields": {"Severity": "B", "Component": "main"}},
             {"name": "job000011", "status": "suspended", "user": "alice", "desc": "Port the tool to the depot.",
              "fields": {"Severity": "A", "Component": "tool"}},
             {"name": "job000012", "status": "open", "user": "bob", "desc": "Review the README.",
              "fields": {"Severity": "C", "Component": "doc"}}],
}


def demo_depot(root=None, nocase=False):
    from . import demo_workspace
    data = json.loads(json.dumps(DEMO))
    if root:
        data["clients"][0]["root"] = root
    demo_workspace.extend(data)
    depot = Depot.from_data(data, nocase)
    demo_workspace.settle(depot)
    return depot


def path_matches(path, pattern, nocase=False):
    if isinstance(pattern, ClientPattern):
        return pattern.covers(path)
    if not has_wildcard(pattern):
        return path.lower() == pattern.lower() if nocase else path == pattern
    return bool(pattern_regex(pattern, nocase).match(path))
