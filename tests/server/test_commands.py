"""Commands over the in-memory depot, through the server's own wire client."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from tessaryn_server import commands as C
from tessaryn_server.commands import Engine, diff3_chunks
from tessaryn_server import disk
from tessaryn_server.depot import Change, Depot, DepotError, demo_depot, md5hex
from tessaryn_server.messages import format_text
from tessaryn_server.record import Recorder
from tessaryn_server.scenario import Scenario
from tessaryn_server.server import Server
from tessaryn_server.wire import Message
from wireclient import ClientUser, WireClient

HERE = os.path.dirname(os.path.abspath(__file__))

# Two workspaces on one depot: enough for merges and other users' opens.
SMALL = {
    "users": [{"name": "alice"}, {"name": "carol", "password": "s3cret"}],
    "clients": [{"name": "ws", "owner": "alice", "root": "/ws", "have": "head"},
                {"name": "ws2", "owner": "bob", "root": "/ws2", "view": ["//depot/... //ws2/..."], "have": "head"}],
    "changes": [
        {"change": 1, "user": "alice", "desc": "First.", "files": [
            {"path": "//depot/a.txt", "content": "one\ntwo\nthree\nfour\nfive\n"},
            {"path": "//depot/sub/b.bin", "type": "binary", "contentHex": "00ff10"}]},
        {"change": 2, "user": "alice", "desc": "Gone.", "files": [
            {"path": "//depot/sub/b.bin", "action": "delete"}]},
    ],
}


def text_of(msg):
    """What the client would show for one output message."""
    if msg.func == "client-Message":
        args = {n.decode(): v.decode("utf-8", "replace") for n, v in msg.pairs}
        return format_text(msg.text("fmt0"), args)
    return msg.text("data", "")


class DepotServer:
    """The server in this process, on a thread, answering from a depot."""

    def __init__(self, depot=None, **protocol):
        self.scenario = Scenario({"protocol": protocol})
        self.depot = depot if depot is not None else Depot.from_data(json.loads(json.dumps(SMALL)))
        self.engine = Engine(self.depot, lambda: self.scenario.protocol)
        self.server = Server(self.scenario, Recorder(), idle_timeout=0, engine=self.engine)
        self.port = self.server.listen()
        self.status = None
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        self.clients = []

    def _run(self):
        self.status = self.server.run()

    def run(self, cmd, *args, user="alice", client="ws", cu=None, tag=False, unicode=False):
        """One command on a new connection: (output texts, tagged records, the ClientUser)."""
        c = WireClient(self.port)
        self.clients.append(c)
        proto = [("cmpfile", ""), ("client", "78"), ("tag" if tag else "specstring", "yes"),
                 ("sndbuf", "2048"), ("rcvbuf", "2048"), ("func", "protocol")]
        named = [("client", client), ("cwd", "/ws"), ("os", "UNIX"), ("user", user)]
        if unicode:
            named += [("unicode", ""), ("charset", "1")]
        c.send(Message(proto), Message([("", a) for a in args] + named + [("func", "user-" + cmd)]))
        assert c.recv().func == "protocol"
        cu = cu or ClientUser()
        out = cu.run(c)
        c.send(Message.make("release2"))
        c.close()
        texts = [text_of(m) for m in out if m.func != "client-FstatInfo"]
        records = [{n.decode(): v.decode("utf-8", "replace") for n, v in m.pairs if n != b"func"}
                   for m in out if m.func == "client-FstatInfo"]
        return texts, records, cu

    def close(self):
        for c in self.clients:
            c.close()
        self.server.stop()
        self.thread.join(5)


class EngineCase(unittest.TestCase):
    protocol = {}

    def setUp(self):
        self.s = DepotServer(**self.protocol)
        self.addCleanup(self.s.close)


class Messages(unittest.TestCase):
    def test_format_and_code(self):
        rows = [("%a% and %b%", {"a": "x", "b": "y"}, "x and y"),
                ("100%% %'lit'%", {}, "100% lit"),
                ("[opened by %who%|nobody]", {"who": "bob"}, "opened by bob"),
                ("[opened by %who%|nobody]", {}, "nobody"),
                ("%!skip%rest", {"skip": "x"}, "rest")]
        for fmt, args, want in rows:
            self.assertEqual(format_text(fmt, args), want, fmt)
        m = C.M.error(26, "x %a%", generic=2, subsystem=7, a="1").wire(40)
        self.assertEqual(int(m.text("code0")), (3 << 28) | (1 << 24) | (2 << 16) | (7 << 10) | 26)

    def test_old_server_sends_plain_lines(self):
        s = DepotServer(level=5)
        self.addCleanup(s.close)
        c = WireClient(s.port)
        s.clients.append(c)
        c.send(Message.make("protocol"), Message.make("user-files", "//depot/nothing", client="ws", user="alice"))
        c.recv()
        err = c.recv()
        self.assertEqual((err.func, err.text("data"), err.has("warning")),
                         ("client-OutputError", "//depot/nothing - no such file(s).\n", True))
        c.send(Message.make("user-depots", client="ws", user="alice"))
        self.assertEqual(c.recv().func, "release")
        self.assertEqual(c.recv().func, "client-OutputInfo")


class ServerCommands(EngineCase):
    def test_info_lines_and_record(self):
        texts, _, _ = self.s.run("info")
        self.assertIn("User name: alice", texts)
        self.assertIn("Client root: /ws", texts)
        self.assertIn("Server address: 127.0.0.1:%d" % self.s.port, texts)
        texts, _, _ = self.s.run("info", client="stranger")
        self.assertIn("Client unknown.", texts)
        _, recs, _ = self.s.run("info", tag=True)
        self.assertEqual((recs[0]["userName"], recs[0]["clientRoot"], recs[0]["caseHandling"]),
                         ("alice", "/ws", "sensitive"))

    def test_refusals(self):
        rows = [(("frobnicate",), {}, "Unknown command.  Try 'qx help' for info."),
                (("info",), {"unicode": True}, C.UNICODE_CLIENT),
                (("sync",), {"client": "nope"}, "Client 'nope' unknown - use 'client' command to create it."),
                (("describe", "99"), {}, "99 - no such changelist.")]
        for args, kw, want in rows:
            texts, _, _ = self.s.run(*args, **kw)
            self.assertEqual(texts, [want], args)

    def test_unicode_server_refuses_plain_client(self):
        self.s.scenario.protocol.unicode = True
        self.assertEqual(self.s.run("info")[0], [C.UNICODE_SERVER])
        self.assertIn("Unicode: enabled", self.s.run("info", unicode=True)[0])

    def test_failure_switch_and_fixture_failures(self):
        self.s.engine.failures = C.load_failures(["sync=3:Request too large (over maxresults)"])
        texts, _, _ = self.s.run("sync")
        self.assertEqual(texts, ["Request too large (over maxresults)"])
        self.assertRaises(ValueError, C.load_failures, ["sync=9:x"])
        # A fixture's trigger line (7/362) that lets the command go on.
        self.s.depot.failures["depots"] = {"severity": 1, "subsystem": 7, "number": 362, "fmt": "%result%",
                                           "args": {"result": "trigger said hi"}, "continue": True}
        c = WireClient(self.s.port)
        self.s.clients.append(c)
        c.send(Message.make("protocol"), Message.make("user-depots", client="ws", user="alice"))
        c.recv()
        out = ClientUser().run(c)
        self.assertEqual(int(out[0].text("code0")) & 0xFFFF, (7 << 10) | 362)
        self.assertEqual(text_of(out[1]), "Depot depot 2023/11/14 local depot/... 'Created by the test server.'")
        self.assertEqual(self.s.run("add", "//depot/../x")[0], ["//depot/../x - a depot path can't hold '.' or '..'."])


class Passwords(EngineCase):
    def test_ticket_login_at_level_18_and_above(self):
        s = self.s
        self.assertEqual(s.run("depots", user="carol")[0], [C.NEED_PASSWORD])
        self.assertEqual(s.run("login", user="carol", cu=ClientUser(prompts=["wrong"]))[0], ["Password invalid."])
        texts, _, cu = s.run("login", user="carol", cu=ClientUser(prompts=["s3cret"]))
        self.assertEqual(texts, ["User carol logged in."])
        prompt = next(m for m in cu.seen if m.func == "client-Prompt")
        self.assertEqual((prompt.text("data"), prompt.has("noecho")), ("Enter password: ", True))
        setpw = next(m for m in cu.seen if m.func == "client-SetPassword")
        ticket = cu.tickets["carol"]
        self.assertEqual((setpw.text("data2"), len(ticket)), ("login", 32))
        self.assertEqual(s.run("login", "-s", user="carol")[0], ["User carol ticket expires in 12 hours 0 minutes."])
        texts, _, _ = s.run("depots", user="carol", cu=ClientUser(password=ticket))
        self.assertTrue(texts[0].startswith("Depot depot "))
        # The password itself still works below the strict security level.
        self.assertNotEqual(s.run("depots", user="carol", cu=ClientUser(password="s3cret"))[0], [C.NEED_PASSWORD])
        self.assertEqual(s.run("logout", user="carol")[0], ["User carol logged out."])
        self.assertEqual(s.run("depots", user="carol", cu=ClientUser(password=ticket))[0], [C.NEED_PASSWORD])

    def test_security_level_3(self):
        self.s.scenario.protocol.security = 3
        self.assertEqual(self.s.run("depots")[0], [C.MUST_SET])
        self.assertEqual(self.s.run("depots", user="carol", cu=ClientUser(password="s3cret"))[0], [C.NOT_ALLOWED])
        self.assertEqual(self.s.run("info")[0][0], "User name: alice")

    def test_old_server_takes_the_password_and_has_no_login(self):
        self.s.scenario.protocol.level = 12
        self.assertEqual(self.s.run("login", user="carol")[0], ["Unknown command.  Try 'qx help' for info."])
        good = self.s.run("depots", user="carol", cu=ClientUser(password=md5hex("s3cret")))[0]
        self.assertTrue(good[0].startswith("Depot "))
        self.assertEqual(self.s.run("depots", user="carol", cu=ClientUser(password="bad"))[0], [C.NEED_PASSWORD])

    def test_passwd(self):
        s = self.s
        self.assertEqual(s.run("passwd", cu=ClientUser(prompts=["a", "b"]))[0], ["Passwords don't match."])
        self.assertEqual(s.run("passwd", cu=ClientUser(prompts=["new", "new"]))[0], ["Password updated."])
        self.assertEqual(s.depot.password_digest("alice"), md5hex("new"))
        texts = s.run("passwd", user="carol", cu=ClientUser(password="s3cret", prompts=["nope", "x", "x"]))[0]
        self.assertEqual(texts, ["Password invalid."])


class Files(EngineCase):
    def test_sync_transfers_with_digests_then_up_to_date(self):
        s = self.s
        ws = s.depot.clients["ws"]
        ws.have.clear()
        texts, _, cu = s.run("sync")
        self.assertEqual(texts, ["//depot/a.txt#1 - added as /ws/a.txt"])
        self.assertEqual(cu.files, {"/ws/a.txt": b"one\ntwo\nthree\nfour\nfive\n"})
        opened = next(m for m in cu.seen if m.func == "client-OpenFile")
        self.assertEqual((opened.text("type"), opened.text("perms"), opened.text("digest")),
                         ("0", "ro", md5hex(cu.files["/ws/a.txt"])))
        self.assertEqual(ws.have, {"//depot/a.txt": 1})
        self.assertEqual(s.run("sync")[0], ["//ws/... - file(s) up-to-date."])
        texts, _, cu = s.run("sync", "//depot/a.txt#none", cu=ClientUser(files=cu.files))
        self.assertEqual((texts, cu.files, ws.have), (["//depot/a.txt#none - deleted as /ws/a.txt"], {}, {}))
        rows = [("//depot/nothing", "//depot/nothing - no such file(s)."),
                ("/elsewhere/x", "/elsewhere/x - file(s) not in client view.")]
        for arg, want in rows:
            self.assertEqual(s.run("sync", arg)[0], [want])
        texts, _, cu = s.run("sync", "-n")
        self.assertEqual((texts, cu.files, ws.have), (["//depot/a.txt#1 - added as /ws/a.txt"], {}, {}))

    def test_sync_to_a_changes_own_revisions_or_a_change_range(self):
        # Change 3 edits a.txt only: "@=3" and "@3,3" leave sub/c.txt alone.
        data = json.loads(json.dumps(SMALL))
        data["changes"] += [
            {"change": 3, "user": "alice", "desc": "Edit.", "files": [
                {"path": "//depot/a.txt", "content": "one\n"}]},
            {"change": 4, "user": "alice", "desc": "Add.", "files": [
                {"path": "//depot/sub/c.txt", "content": "c\n"}]}]
        s = DepotServer(depot=Depot.from_data(data))
        self.addCleanup(s.close)
        ws = s.depot.clients["ws"]
        for arg in ("@=3", "@3,3", "//depot/...@=3"):
            ws.have.clear()
            self.assertEqual(s.run("sync", "-n", arg)[0], ["//depot/a.txt#2 - added as /ws/a.txt"], arg)
        self.assertEqual(s.run("sync", "-n", "@3,4")[0],
                         ["//depot/a.txt#2 - added as /ws/a.txt", "//depot/sub/c.txt#1 - added as /ws/sub/c.txt"])

    def test_sync_to_dates_labels_and_clients_and_their_own_ranges(self):
        # Change 3 (2024/01/02 10:00) edits a.txt, change 4 (2024/01/03 09:00) adds c.txt;
        # label "rel" holds a.txt#2, client ws2 has c.txt#1 only.
        day2, day3 = 1704189600, 1704272400
        data = json.loads(json.dumps(SMALL))
        for change in data["changes"]:
            change["time"] = day2 - 86400 * 30
        data["changes"] += [
            {"change": 3, "user": "alice", "desc": "Edit.", "time": day2, "files": [
                {"path": "//depot/a.txt", "content": "one\n"}]},
            {"change": 4, "user": "alice", "desc": "Add.", "time": day3, "files": [
                {"path": "//depot/sub/c.txt", "content": "c\n"}]}]
        data["labels"] = [{"name": "rel", "revs": {"//depot/a.txt": 2}}]
        s = DepotServer(depot=Depot.from_data(data))
        self.addCleanup(s.close)
        s.depot.clients["ws2"].have = {"//depot/sub/c.txt": 1}
        a1, a2 = "//depot/a.txt#1 - added as /ws/a.txt", "//depot/a.txt#2 - added as /ws/a.txt"
        c1 = "//depot/sub/c.txt#1 - added as /ws/sub/c.txt"
        rows = [("@2024/01/02", [a1]),
                ("@2024/01/02:23:59:59", [a2]),
                ("@2024/01/03 09:00:00", [a2, c1]),
                ("@2024/01/02:00:00:00,@2024/01/02:23:59:59", [a2]),
                ("@2024/01/03:00:00:00,@2024/01/03:23:59:59", [c1]),
                ("@rel", [a2]),
                ("@rel,@rel", [a2]),
                ("@ws2,@ws2", [c1])]
        ws = s.depot.clients["ws"]
        for arg, want in rows:
            ws.have.clear()
            self.assertEqual(s.run("sync", "-n", arg)[0], want, arg)
        ws.have.clear()
        self.assertEqual(s.run("sync", "-n", "@2024/13/40")[0],
                         ["Invalid changelist/client/label/date '@2024/13/40'."])
        # A forced sync at the have revision sends the file again.
        s.run("sync", "@rel,@rel")
        texts, _, cu = s.run("sync", "-f", "//depot/a.txt#have")
        self.assertEqual((texts, list(cu.files)), (["//depot/a.txt#2 - refreshing /ws/a.txt"], ["/ws/a.txt"]))

    def test_declined_ack_keeps_the_have_list(self):
        self.s.depot.clients["ws"].have.clear()
        self.s.run("sync", cu=ClientUser(decline_acks=True))
        self.assertEqual(self.s.depot.clients["ws"].have, {})

    def test_print(self):
        texts, _, _ = self.s.run("print", "//depot/a.txt")
        self.assertEqual(texts, ["//depot/a.txt#1 - add change 1 (text)", "one\ntwo\nthree\nfour\nfive\n", ""])
        texts, _, _ = self.s.run("print", "-q", "//depot/sub/b.bin#1")
        self.assertEqual(texts, ["\x00\ufffd\x10", ""])
        _, _, cu = self.s.run("print", "-q", "-o", "/tmp/copy", "//depot/a.txt")
        self.assertEqual(cu.files["/tmp/copy"], b"one\ntwo\nthree\nfour\nfive\n")

    def test_listings(self):
        s = self.s
        self.assertEqual(s.run("files", "//depot/...")[0], ["//depot/a.txt#1 - add change 1 (text)",
                                                            "//depot/sub/b.bin#2 - delete change 2 (binary)"])
        self.assertEqual(s.run("dirs", "//depot/*")[0], ["//depot/* - no such file(s)."])
        self.assertEqual(s.run("changes")[0], ["Change 2 on 2023/11/14 by alice@ws 'Gone.'",
                                              "Change 1 on 2023/11/14 by alice@ws 'First.'"])
        self.assertEqual(s.run("depots", tag=True)[1][0]["name"], "depot")
        data = json.loads(json.dumps(SMALL))
        data["bulkChanges"] = {"count": 60, "user": "bob"}
        bulk = DepotServer(Depot.from_data(data))
        listed = bulk.run("changes", "-s", "submitted", "-m", "3")[0]
        self.assertEqual([line.split(" by ")[0] for line in listed],
                         ["Change 62 on 2023/11/14", "Change 61 on 2023/11/14", "Change 60 on 2023/11/14"])
        self.assertEqual(len(bulk.run("changes", "-u", "bob")[0]), 60)
        _, recs, _ = s.run("fstat", "-Ol", "//depot/a.txt", tag=True)
        self.assertEqual({k: recs[0].get(k) for k in ("clientFile", "headRev", "haveRev", "digest", "fileSize")},
                         {"clientFile": "/ws/a.txt", "headRev": "1", "haveRev": "1",
                          "digest": md5hex(b"one\ntwo\nthree\nfour\nfive\n"), "fileSize": "24"})
        texts = s.run("describe", "-s", "1")[0]
        self.assertEqual(texts[0], "Change 1 by alice@ws on 2023/11/14 22:14:20")
        self.assertIn("... //depot/sub/b.bin#1 add", texts)

    def test_edit_submit_describe(self):
        s = self.s
        self.assertEqual(s.run("edit", "a.txt")[0], ["//depot/a.txt#1 - opened for edit"])
        self.assertEqual(s.run("add", "/ws/new.c")[0], ["//depot/new.c#1 - opened for add"])
        self.assertEqual(s.run("opened")[0], ["//depot/a.txt#1 - edit default change (text)",
                                             "//depot/new.c#1 - add default change (text)"])
        self.assertEqual(s.run("opened", "-a", "//depot/new.c")[0],
                         ["//depot/new.c#1 - add default change (text) by alice@ws"])
        _, recs, _ = s.run("fstat", "-Ro", "//ws/...", tag=True)
        self.assertEqual([(r["depotFile"], r["action"], r["change"]) for r in recs],
                         [("//depot/a.txt", "edit", "default"), ("//depot/new.c", "add", "default")])
        files = {"/ws/a.txt": b"one\n2\nthree\nfour\nfive\n", "/ws/new.c": b"int x;\n" * 2000}
        form = "Change:\tnew\n\nDescription:\n\tTwo files.\n\nFiles:\n\t//depot/a.txt\t# edit\n\t//depot/new.c\t# add\n"
        texts, _, cu = s.run("submit", "-i", cu=ClientUser(files=files, form=form))
        self.assertEqual(texts, ["Change 3 created with 2 open file(s).", "Submitting change 3.",
                                 "Locking 2 files ...", "edit //depot/a.txt#2", "add //depot/new.c#1",
                                 "Change 3 submitted."])
        blocks = [m for m in cu.seen if m.func == "client-SendFile"]
        self.assertEqual([m.text("path") for m in blocks], ["/ws/a.txt", "/ws/new.c"])
        self.assertEqual(s.depot.head("//depot/new.c").content, files["/ws/new.c"])
        texts = s.run("describe", "3")[0]
        self.assertIn("==== //depot/a.txt#2 (text) ====", texts)
        self.assertIn("@@ -2 +2 @@\n-two\n+2", texts)
        self.assertEqual(s.run("submit", "-d", "again")[0], ["No files to submit."])

    def test_a_pending_describe_lists_its_opened_files_from_level_14(self):
        data = {"users": [{"name": "alice"}],
                "clients": [{"name": "ws", "owner": "alice", "root": "/ws", "view": ["//depot/... //ws/..."],
                             "have": "head"}],
                "changes": [{"change": 1, "user": "alice", "client": "ws", "desc": "Import.",
                             "files": [{"path": "//depot/a.txt", "content": "a\n"}]},
                            {"change": 5, "user": "alice", "client": "ws", "desc": "Work.", "status": "pending"}],
                "opened": [{"client": "ws", "path": "//depot/a.txt", "change": 5, "have": 1}]}
        for level, listed in ((13, False), (14, True)):
            s = DepotServer(depot=Depot.from_data(json.loads(json.dumps(data))), level=level)
            self.addCleanup(s.close)
            texts = s.run("describe", "5")[0]
            self.assertEqual("... //depot/a.txt#1 edit" in texts, listed, (level, texts))

    def test_submit_stops_when_a_file_cannot_be_read(self):
        s = self.s
        s.run("edit", "//depot/a.txt")
        texts = s.run("submit", "-d", "x")[0]
        self.assertIn("can't read the file for submitting", texts[-1])
        self.assertEqual(s.depot.head("//depot/a.txt").rev, 1)
        self.assertIn("//depot/a.txt", s.depot.clients["ws"].opened)

    def test_corrupted_upload_is_refused(self):
        s = self.s
        s.run("edit", "//depot/a.txt")

        class Liar(ClientUser):
            def answer(self, msg):
                out = super().answer(msg)
                if msg.func == "client-SendFile":
                    out[-1] = self.confirm(msg, "confirm", digest=md5hex(b"other"))
                return out
        texts = s.run("submit", "-d", "x", cu=Liar(files={"/ws/a.txt": b"new\n"}))[0]
        self.assertIn("corrupted during transfer", texts[-1])
        self.assertEqual(s.depot.head("//depot/a.txt").rev, 1)

    def test_revert(self):
        s = self.s
        s.run("edit", "//depot/a.txt")
        texts, _, cu = s.run("revert", "//depot/a.txt")
        self.assertEqual((texts, list(cu.files)), (["//depot/a.txt#1 - was edit, reverted"], ["/ws/a.txt"]))
        self.assertEqual(s.run("revert", "//depot/a.txt")[0], ["//depot/a.txt - file(s) not opened on this client."])


class OpenedFileOperations(EngineCase):
    def test_reopen_lock_unlock_and_other_locks(self):
        s = self.s
        s.run("edit", "//depot/a.txt")
        self.assertEqual(s.run("reopen", "-t", "text+x", "//depot/a.txt")[0],
                         ["//depot/a.txt#1 - reopened; type text+x"])
        self.assertEqual(s.run("lock", "//depot/a.txt")[0], ["//depot/a.txt - locking"])
        _, recs, _ = s.run("fstat", "//depot/a.txt", tag=True)
        self.assertIn("ourLock", recs[0])
        texts = s.run("edit", "//depot/a.txt", user="bob", client="ws2")[0]
        self.assertEqual(texts, ["//depot/a.txt - locked by alice@ws", "//depot/a.txt#1 - opened for edit"])
        self.assertEqual(s.run("lock", "//depot/a.txt", user="bob", client="ws2")[0],
                         ["//depot/a.txt - already locked by alice@ws"])
        self.assertEqual(s.run("unlock", "//depot/a.txt")[0], ["//depot/a.txt - unlocking"])

    def test_revert_unchanged_by_change_and_virtual(self):
        s = self.s
        s.depot.changes[5] = Change(5, "alice", "ws", 0, "Pending.")
        s.run("edit", "-c", "5", "//depot/a.txt")
        s.depot.clients["ws"].opened["//depot/a.txt"].modified = False
        self.assertEqual(s.run("revert", "-an", "//depot/a.txt")[0], ["//depot/a.txt#1 - was edit, reverted"])
        texts, _, cu = s.run("revert", "-a", "-c", "5", "-v")
        self.assertEqual((texts, list(cu.files)), (["//depot/a.txt#1 - was edit, reverted"], []))
        self.assertEqual(s.depot.clients["ws"].opened, {})

    def test_resolve_states(self):
        s = self.s
        s.run("edit", "//depot/a.txt")
        o = s.depot.clients["ws"].opened["//depot/a.txt"]
        o.resolve_from = (1, 1)
        self.assertEqual(len(s.run("fstat", "-Ru", "//ws/...", tag=True)[1]), 1)
        self.assertEqual(len(s.run("fstat", "-Rr", "//ws/...", tag=True)[1]), 0)
        o.resolve_from, o.resolved = None, "merged"
        self.assertEqual(s.run("fstat", "-Rr", "//ws/...", tag=True)[1][0]["depotFile"], "//depot/a.txt")


class HistoryLabelsFixes(unittest.TestCase):
    def setUp(self):
        data = json.loads(json.dumps(SMALL))
        data["changes"].append({"change": 3, "user": "alice", "desc": "Branch.", "jobs": ["job1"], "files": [
            {"path": "//depot/c.txt", "action": "branch", "from": "//depot/a.txt#1"}]})
        data["labels"] = [{"name": "rel", "revs": {"//depot/a.txt": 1}}]
        data["jobs"] = [{"name": "job1", "status": "closed"}, {"name": "job2"}]
        self.s = DepotServer(Depot.from_data(data))
        self.addCleanup(self.s.close)

    def test_filelog_levels_and_integrations(self):
        c = WireClient(self.s.port)
        self.s.clients.append(c)
        c.send(Message([("specstring", "yes"), ("func", "protocol")]),
               Message([("", "-i"), ("", "//depot/c.txt"), ("client", "ws"), ("user", "alice"),
                        ("func", "user-filelog")]))
        c.recv()
        out = ClientUser().run(c)
        levels = [(int(m.text("code0")) >> 16) & 0xFF for m in out if m.func == "client-Message"]
        texts = [text_of(m) for m in out if m.func == "client-Message"]
        self.assertEqual(levels, [0, 1, 2, 0, 1])
        self.assertEqual(texts[0], "//depot/c.txt")
        self.assertTrue(texts[1].startswith("#1 change 3 branch on "))
        self.assertEqual(texts[2], "branch from //depot/a.txt#1")
        self.assertEqual(texts[3], "//depot/a.txt")
        # The source's side of the record, when the source is asked for itself.
        self.assertEqual(self.s.run("filelog", "//depot/a.txt")[0][2], "branch into //depot/c.txt#1")

    def test_diff2_of_two_folders_pairs_files_by_place(self):
        data = json.loads(json.dumps(SMALL))
        data["changes"].append({"change": 3, "user": "alice", "desc": "Copies.", "files": [
            {"path": "//depot/x/a.txt", "content": "one\n"}, {"path": "//depot/x/same.txt", "content": "s\n"},
            {"path": "//depot/y/same.txt", "content": "s\n"}, {"path": "//depot/y/new.txt", "content": "n\n"}]})
        s = DepotServer(Depot.from_data(data))
        self.addCleanup(s.close)
        rows = [((), ["==== //depot/x/a.txt#1 (text) - <none> ====",
                      "==== <none> - //depot/y/new.txt#1 (text) ====",
                      "==== //depot/x/same.txt#1 (text) - //depot/y/same.txt#1 (text) ==== identical"]),
                (("-q",), ["==== //depot/x/a.txt#1 (text) - <none> ====",
                           "==== <none> - //depot/y/new.txt#1 (text) ===="])]
        for flags, expected in rows:
            with self.subTest(flags=flags):
                self.assertEqual(s.run("diff2", *flags, "//depot/x/...", "//depot/y/...")[0], expected)
        self.assertEqual(s.run("diff2", "//depot/none/...", "//depot/y/...#none")[0], ["No file(s) to diff."])

    def test_labels_of_files(self):
        s = self.s
        s.depot.labels["other"] = dict(s.depot.labels["rel"], Label="other", _revs={"//depot/c.txt": 1})
        ws = s.depot.clients["ws"]
        rows = [(("//depot/a.txt",), ["rel"]), (("//depot/a.txt#1",), ["rel"]), (("//depot/a.txt#2",), []),
                (("//depot/c.txt",), ["other"]), (("//depot/a.txt", "//depot/c.txt"), [])]
        for args, want in rows:
            with self.subTest(args=args):
                out = s.run("labels", *args)[0]
                self.assertEqual([line.split()[1] for line in out], want)
        ws.have["//depot/a.txt"] = 1
        self.assertEqual([line.split()[1] for line in s.run("labels", "//depot/a.txt#have,have")[0]], ["rel"])
        ws.have["//depot/a.txt"] = 2
        self.assertEqual(s.run("labels", "//depot/a.txt#have,have")[0], [])

    def test_label_form_from_a_template(self):
        s = self.s
        s.depot.labels["rel"].update(Description="Release line.", Options="locked", View=["//depot/a.txt"])
        form = "\n".join(s.run("label", "-o", "-t", "rel", "rel2")[0])
        for part in ("Label:\trel2", "Options:\tlocked", "Release line.", "\t//depot/a.txt"):
            self.assertIn(part, form)
        # A listed label keeps its own form; an unknown template is refused.
        self.assertIn("Label:\trel\n", "\n".join(s.run("label", "-o", "-t", "rel2", "rel")[0]))
        self.assertEqual(s.run("label", "-o", "-t", "none", "rel3")[0], ["Label 'none' doesn't exist."])

    def test_labelsync_fix_fixes_jobspec(self):
        s = self.s
        self.assertEqual(s.run("labelsync", "-n", "-l", "rel")[0], ["//depot/c.txt#1 - added"])
        self.assertEqual(s.run("labelsync", "-d", "-l", "rel")[0], ["//depot/a.txt#1 - deleted"])
        self.assertEqual(s.depot.labels["rel"]["_revs"], {})
        self.assertEqual(s.run("fix", "-s", "closed", "-c", "3", "job2")[0], ["job2 fixed by change 3."])
        self.assertEqual(s.depot.jobs["job2"]["Status"], "closed")
        self.assertEqual(s.run("fix", "-d", "-c", "3", "job1")[0], ["Deleted fix job1 by change 3."])
        self.assertEqual(s.run("fixes", "-c", "3")[0],
                         ["job2 fixed by change 3 on 2023/11/14 by alice@ws (closed)"])
        self.assertIn("\t101 Job word 32 required", s.run("jobspec", "-o")[0][0])


class BrowseAndStatus(unittest.TestCase):
    """Annotate, the noclobber flag of a sync, locks in fstat, bulk fixtures."""

    def setUp(self):
        data = json.loads(json.dumps(SMALL))
        data["changes"].append({"change": 3, "user": "bob", "client": "ws2", "desc": "Edit.", "files": [
            {"path": "//depot/a.txt", "content": "one\nTWO\nthree\nfour\nfive\nsix\n"}]})
        data["opened"] = [{"client": "ws", "path": "//depot/a.txt", "action": "edit", "locked": True},
                          {"client": "ws2", "path": "//depot/a.txt", "action": "delete"},
                          {"client": "ws", "path": "//depot/new.txt", "action": "add"}]
        data["bulk"] = [{"prefix": "//depot/big/f", "count": 120, "suffix": ".txt"}]
        self.s = DepotServer(Depot.from_data(data))
        self.addCleanup(self.s.close)

    def test_annotate_pieces_name_the_revision_or_change_of_each_line(self):
        texts, _, _ = self.s.run("annotate", "//depot/a.txt")
        self.assertEqual(texts, ["//depot/a.txt#2 - edit change 3 (text)", "1: one\n", "2: TWO\n", "1: three\n",
                                 "1: four\n", "1: five\n", "2: six\n", ""])
        texts, _, _ = self.s.run("annotate", "-q", "-c", "//depot/a.txt#1")
        self.assertEqual(texts, ["1: one\n", "1: two\n", "1: three\n", "1: four\n", "1: five\n", ""])
        self.assertEqual(self.s.run("annotate", "//depot/nothing")[0], ["//depot/nothing - no such file(s)."])

    def test_sync_streams_a_window_of_files_before_it_waits_for_their_answers(self):
        self.s.depot.clients["ws"].have.clear()
        window = C.SYNC_WINDOW_FILES
        C.SYNC_WINDOW_FILES = 3
        self.addCleanup(setattr, C, "SYNC_WINDOW_FILES", window)
        c = WireClient(self.s.port)
        self.s.clients.append(c)
        c.send(Message.make("protocol"), Message.make("user-sync", *["//depot/big/f0000%d.txt" % n for n in range(1, 5)],
                                                      client="ws", user="alice", cwd="/ws", os="UNIX"))

        def acks_until_quiet():
            acks = []
            while (m := c.recv(0.5)) is not None and m.func != "release":
                if m.func == "client-Ack":
                    acks.append(m)
            return acks, m

        acks, last = acks_until_quiet()
        self.assertEqual(len(acks), 3)  # the whole window went out unanswered
        cu = ClientUser()
        c.send(cu.confirm(acks[0], "confirm"), cu.confirm(acks[1], "decline"), cu.confirm(acks[2], "confirm"))
        acks, last = acks_until_quiet()
        self.assertEqual((len(acks), last and last.func), (1, None))
        c.send(cu.confirm(acks[0], "confirm"))
        self.assertEqual(acks_until_quiet()[1].func, "release")
        self.assertEqual(sorted(self.s.depot.clients["ws"].have),
                         ["//depot/big/f00001.txt", "//depot/big/f00003.txt", "//depot/big/f00004.txt"])

    def test_sync_into_a_noclobber_workspace_says_so(self):
        self.s.depot.clients["ws"].have.clear()
        _, _, cu = self.s.run("sync", "//depot/big/f00001.txt")
        opened = next(m for m in cu.seen if m.func == "client-OpenFile")
        self.assertTrue(opened.has("noclobber"))
        self.s.depot.clients["ws"].options = "allwrite clobber"
        self.s.depot.clients["ws"].have.clear()
        _, _, cu = self.s.run("sync", "//depot/big/f00001.txt")
        self.assertFalse(next(m for m in cu.seen if m.func == "client-OpenFile").has("noclobber"))

    def test_fstat_locks_openers_and_bulk_files(self):
        _, recs, _ = self.s.run("fstat", "//depot/a.txt", "//depot/new.txt", tag=True)
        a, new = recs
        self.assertIn("ourLock", a)
        self.assertNotIn("otherLock", a)
        self.assertEqual((a["otherOpen0"], a["otherAction0"], a["otherOpen"]), ("bob@ws2", "delete", "1"))
        self.assertEqual((new["action"], new.get("headRev")), ("add", None))
        _, recs, _ = self.s.run("fstat", "//depot/a.txt", tag=True, client="ws2")
        self.assertIn("otherLock", recs[0])
        _, recs, _ = self.s.run("fstat", "//depot/big/...", tag=True)
        self.assertEqual([r["depotFile"] for r in recs][:2], ["//depot/big/f00000.txt", "//depot/big/f00001.txt"])
        self.assertEqual(len(recs), 120)


class Resolve(EngineCase):
    def test_three_way_merge(self):
        s = self.s
        s.run("edit", "//depot/a.txt")
        # Another workspace submits #2 meanwhile.
        s.run("edit", "//depot/a.txt", user="bob", client="ws2")
        theirs = b"one\ntwo\nthree\nfour\nFIVE\n"
        s.run("submit", "-d", "theirs", user="bob", client="ws2", cu=ClientUser(files={"/ws2/a.txt": theirs}))
        texts = s.run("sync")[0]
        self.assertEqual(texts, ["//depot/a.txt#2 - is opened for edit - not changing /ws/a.txt",
                                 "... //depot/a.txt - must resolve #2 before submitting"])
        yours = {"/ws/a.txt": b"ONE\ntwo\nthree\nfour\nfive\n"}
        self.assertIn("Merges still pending -- use 'resolve' to merge files.",
                      s.run("submit", "-d", "x", cu=ClientUser(files=yours))[0])
        texts, _, cu = s.run("resolve", cu=ClientUser(files=yours))
        self.assertEqual(texts, ["/ws/a.txt - merging //depot/a.txt#2 using base //depot/a.txt#1",
                                 "/ws/a.txt - merge from //depot/a.txt#2"])
        opened, chunks = cu.merges[0]
        self.assertEqual((opened.text("theirName"), opened.text("baseName")), ("//depot/a.txt#2", "//depot/a.txt#1"))
        self.assertEqual(chunks, [(1 | 2, b"one\n"), (4 | 8, b"ONE\n"), (15, b"two\nthree\nfour\n"),
                                  (1 | 4, b"five\n"), (2 | 8, b"FIVE\n")])
        self.assertEqual(s.run("resolve")[0], ["No file(s) to resolve."])
        texts = s.run("submit", "-d", "merged", cu=ClientUser(files={"/ws/a.txt": b"ONE\nFIVE\n"}))[0]
        self.assertEqual(texts[-1], "Change 4 submitted.")

    def test_declined_merge_stays_unresolved(self):
        s = self.s
        ws = s.depot.clients["ws"]
        s.run("edit", "//depot/a.txt")
        ws.opened["//depot/a.txt"].resolve_from = (1, 1)
        texts, _, _ = s.run("resolve", cu=ClientUser(files={"/ws/a.txt": b"x\n"}, merge=None))
        self.assertEqual(texts[-1], "/ws/a.txt - resolve skipped.")
        self.assertIsNotNone(ws.opened["//depot/a.txt"].resolve_from)

    def test_diff3_chunks(self):
        rows = [
            ("same", "a b c", "a b c", "a b c", [(15, "abc")]),
            # Both sides of a conflict go into the result (bit 8) between its markers.
            ("conflict", "a b c", "a X c", "a Y c", [(15, "a"), (17, "b"), (26, "X"), (28, "Y"), (15, "c")]),
            ("both alike", "a b", "a Z", "a Z", [(15, "a"), (1, "b"), (14, "Z")]),
            ("insert at end", "a", "a", "a n", [(15, "a"), (12, "n")]),
            ("no base", "", "t", "y", [(26, "t"), (28, "y")]),
        ]
        for label, base, theirs, yours, want in rows:
            got = diff3_chunks(base.split(), theirs.split(), yours.split())
            self.assertEqual([(b, "".join(lines)) for b, lines in got], want, label)


class Forms(EngineCase):
    def test_client_form_out_and_in(self):
        s = self.s
        c = WireClient(s.port)
        s.clients.append(c)
        c.send(Message.make("protocol", specstring="yes"), Message.make("user-client", "-o", client="ws", user="alice"))
        c.recv()
        m = c.recv()
        self.assertTrue(m.text("data").startswith("Client:\tws\n\nUpdate:"))
        self.assertIn("Root:\t/ws\n", m.text("data"))
        self.assertIn("View:\n\t//depot/... //ws/...\n", m.text("data"))
        self.assertTrue(m.text("specdef").startswith("Client;code:301;"))
        form = "Client:\tnew1\nOwner:\talice\nRoot:\t/r\nLineEnd:\tunix\nView:\n\t//depot/sub/... //new1/...\n"
        self.assertEqual(s.run("client", "-i", cu=ClientUser(form=form))[0], ["Client new1 saved."])
        ws = s.depot.clients["new1"]
        self.assertEqual((ws.root, ws.local_path("//depot/sub/x"), ws.local_path("//depot/a.txt")),
                         ("/r", "/r/x", None))
        self.assertEqual(s.run("client", "-i", cu=ClientUser(form="Bogus:\tx\n"))[0],
                         ["Error in client specification.\nUnknown field name 'Bogus'.\nError detected at line 1."])
        self.assertIn("Client new1 2023/11/14 root /r 'Created by the test server.'", s.run("clients")[0])
        # A path with a blank in double quotes is one path; a line that is not two paths is refused.
        form = "Client:\tnew1\nRoot:\t/r\nView:\n\t\"//depot/my dir/...\" \"//new1/my dir/...\"\n"
        self.assertEqual(s.run("client", "-i", cu=ClientUser(form=form))[0], ["Client new1 saved."])
        self.assertEqual(s.depot.clients["new1"].local_path("//depot/my dir/a"), "/r/my dir/a")
        self.assertIn('\t"//depot/my dir/..." "//new1/my dir/..."\n', s.run("client", "-o", "new1")[0][0])
        for line in ("@ @", "//depot/... @", "//depot/..."):
            texts = s.run("client", "-i", cu=ClientUser(form="Client:\tnew1\nView:\n\t%s\n" % line))[0]
            self.assertTrue(texts[0].startswith("Error in client specification."), (line, texts))
        # From a template: its view on the new client's side, its options and description.
        s.depot.clients["new1"].options = "allwrite noclobber nocompress locked nomodtime normdir"
        s.depot.clients["new1"].desc = "Made from new1."
        out = s.run("client", "-o", "-t", "new1", "new2")[0][0]
        self.assertIn('\t"//depot/my dir/..." "//new2/my dir/..."\n', out)
        self.assertIn("Options:\tallwrite noclobber nocompress locked nomodtime normdir\n", out)
        self.assertIn("Made from new1.", out)
        self.assertTrue(s.run("client", "-o", "-t", "nosuch", "new2")[0][0].startswith("Client 'nosuch'"))
        self.assertEqual(s.run("client", "-d", "new1")[0], ["Client new1 deleted."])

    def test_bulk_clients_beside_the_named_ones(self):
        data = {"users": [{"name": "dave"}],
                "clients": [{"name": "far-ws", "owner": "carol", "root": "/far"}],
                "bulkClients": {"count": 3, "prefix": "far-bulk", "owner": "dave", "host": "far"}}
        server = DepotServer(Depot.from_data(data))
        self.addCleanup(server.close)
        _, records, _ = server.run("clients", user="dave", client="far-ws", tag=True)
        self.assertEqual(sorted(r["client"] for r in records),
                         ["far-bulk000000", "far-bulk000001", "far-bulk000002", "far-ws"])
        bulk = [r for r in records if r["client"] == "far-bulk000001"][0]
        self.assertEqual((bulk["Owner"], bulk["Host"]), ("dave", "far"))

    def test_other_specs(self):
        s = self.s
        self.assertEqual(s.run("job", "-i", cu=ClientUser(form="Job:\tjob1\nStatus:\topen\nUser:\talice\n"
                                                                "Description:\n\tFix it.\n"))[0], ["Job job1 saved."])
        self.assertEqual(s.run("jobs")[0], ["job1 on 2023/11/14 by alice *open* 'Fix it.'"])
        _, recs, _ = s.run("user", "-o", "carol", tag=True)
        self.assertEqual((recs[0]["User"], recs[0]["Email"]), ("carol", "carol@example.test"))
        texts = s.run("change", "-i", cu=ClientUser(form="Change:\tnew\nDescription:\n\tLater.\n"))[0]
        self.assertEqual(texts, ["Change 3 created."])
        self.assertEqual(s.run("changes", "-s", "pending")[0], ["Change 3 on 2023/11/14 by alice@ws *pending* 'Later.'"])


class FormsByLevel(unittest.TestCase):
    """Each form type as a server of each level writes it: read back it is what was written;
    and what "-i" refuses, with the line the error stands on."""

    def test_form_text_and_definition_by_level(self):
        from tessaryn_server import forms
        samples = {
            "client": {"Client": "ws", "Update": "2024/01/02 03:04:05", "Owner": "alice", "Host": "h",
                       "Description": "One.\n\nThree.", "Root": "/ws", "AltRoots": ["/alt"],
                       "Options": "noallwrite clobber nocompress unlocked nomodtime normdir",
                       "SubmitOptions": "submitunchanged", "LineEnd": "local",
                       "View": ["//depot/... //ws/...", '"//depot/a b/..." //ws/ab/...']},
            "user": {"User": "alice", "Email": "a@x", "FullName": "Alice A", "Password": "D1", "Reviews": ["//a/..."]},
            "label": {"Label": "l1", "Owner": "alice", "Options": "unlocked", "View": ["//depot/..."]},
            "branch": {"Branch": "b1", "Owner": "alice", "Options": "unlocked", "View": ["//a/... //b/..."]},
            "job": {"Job": "job1", "Status": "open", "User": "alice", "Description": "Fix."},
            "change": {"Change": "new", "Client": "ws", "User": "alice", "Status": "new",
                       "Description": "D.", "Jobs": ["job1"], "Files": ["//depot/a.txt"]},
        }
        for level in (3, 12, 16, 24):
            for kind, fields in samples.items():
                with self.subTest(kind=kind, level=level):
                    text = forms.render(kind, fields, level)
                    definition = forms.specdef(kind, level)
                    old = level < forms.OLD_LEVEL and kind in forms.OLD_FIELDS
                    self.assertEqual(definition is None, old)
                    if definition:
                        self.assertEqual(";seq:" in definition, level >= forms.SEQ_LEVEL)
                        self.assertEqual(";val:noallwrite/" in definition, kind == "client" and level >= 12)
                        self.assertEqual("SubmitOptions" in definition, kind == "client" and level >= 22)
                    self.assertNotIn("\n\n\n", text)  # a text's blank line is a tab line
                    back = forms.parse(kind, text, level)
                    for name, value in back.items():
                        want = fields["Update" if old and name == "Date" else name]
                        self.assertEqual(value, want.strip('"') if isinstance(want, str) else want, name)

    def test_input_checks(self):
        from tessaryn_server import forms
        rows = [
            ("client", "Client:\tws\nRoot:\t/r\nBogus:\tx\n", {}, "Unknown field name 'Bogus'.", 3),
            ("client", "Client:\tws\nOwner:\talice\n", {}, "Missing required field 'Root'.", 3),
            ("job", "Job:\tj\nStatus:\tsuspended\nUser:\ta\nDescription:\n\tx\n", {},
             "Value for field 'Status' must be one of open/closed.", 2),
            ("client", "Client:\tws\nRoot:\t/r\nLineEnd:\tunix win\n", {},
             "Wrong number of words for field 'LineEnd'.", 3),
            ("client", "Client:\tws\nRoot:\t/r\nView:\n\t//a/... //b/...\n\t//a/... //b/... //c/...\n", {},
             "Wrong number of words for field 'View'.", 5),
        ]
        for kind, text, stored, why, line in rows:
            with self.subTest(why=why):
                with self.assertRaises(forms.FormError) as caught:
                    forms.parse(kind, text, 40, stored)
                self.assertEqual(str(caught.exception),
                                 "Error in %s specification.\n%s\nError detected at line %d." % (kind, why, line))
        # A value the object already holds is taken back though its list no longer has it.
        kept = forms.parse("job", rows[2][1], 40, {"Status": "suspended"})
        self.assertEqual(kept["Status"], "suspended")

    def test_user_password_round_trip(self):
        for level, shown in ((5, md5hex("s3cret")), (12, md5hex("s3cret")), (20, "******")):
            with self.subTest(level=level):
                s = DepotServer(level=level)
                self.addCleanup(s.close)
                form = s.run("user", "-o", "carol")[0][0]
                self.assertIn("\nPassword:\t%s\n" % shown, form)
                self.assertEqual(s.run("user", "-i", cu=ClientUser(form=form))[0], ["User carol saved."])
                self.assertEqual(s.depot.password_digest("carol"), md5hex("s3cret"))
                if level < 18:
                    s.run("user", "-i", cu=ClientUser(form=form.replace(shown, "new1")))
                    self.assertEqual(s.depot.password_digest("carol"), md5hex("new1"))


class TreeAndIntegrate(EngineCase):
    def test_where_lines_in_view_order(self):
        s = self.s
        s.depot.clients["ws"].set_view(["//depot/... //ws/...", "-//depot/sub/... //ws/sub/..."])
        self.assertEqual(s.run("where", "//depot/sub/b.bin")[0],
                         ["//depot/sub/b.bin //ws/sub/b.bin /ws/sub/b.bin",
                          "-//depot/sub/b.bin //ws/sub/b.bin /ws/sub/b.bin"])
        _, recs, _ = s.run("where", "/ws/a.txt", tag=True)
        self.assertEqual((recs[0]["depotFile"], "unmap" in recs[0]), ("//depot/a.txt", False))
        self.assertEqual(s.run("where", "/elsewhere/x")[0], ["/elsewhere/x - file(s) not in client view."])
        self.assertEqual(s.run("dirs", "/ws/sub")[0], ["/ws/sub - file(s) not in client view."])
        self.assertEqual(s.run("dirs", "/elsewhere")[0], ["/elsewhere - no mappings in client view."])

    def test_integ_pairs_and_branch_views(self):
        s = self.s
        s.depot.branches["br"] = {"Branch": "br", "View": ["//depot/... //depot/br/..."]}
        self.assertEqual(s.run("integ", "-n", "-b", "br")[0],
                         ["//depot/br/a.txt#1 - branch/sync from //depot/a.txt#1,#1"])
        self.assertNotIn("//depot/br/a.txt", s.depot.clients["ws"].opened)
        self.assertEqual(s.run("integ", "//depot/a.txt", "//depot/c.txt")[0],
                         ["//depot/c.txt#1 - branch/sync from //depot/a.txt#1,#1"])
        self.assertEqual(s.depot.clients["ws"].opened["//depot/c.txt"].action, "branch")

    def test_integ_source_ranges_reverse_and_source_specs(self):
        data = {"users": [{"name": "alice"}],
                "clients": [{"name": "ws", "owner": "alice", "root": "/ws", "have": "head"}],
                "changes": [{"change": n, "user": "alice", "desc": "Edit.", "files": [
                    {"path": "//depot/a.txt", "action": "add" if n == 1 else "edit", "content": "%d\n" % n}]}
                    for n in (1, 2, 3, 4)],
                "labels": [{"name": "rel", "revs": {"//depot/a.txt": 2}}],
                "branches": [{"name": "br", "view": ["//depot/a.txt //depot/b.txt"]}]}
        data["changes"].append({"change": 5, "user": "alice", "desc": "Branch.", "files": [
            {"path": "//depot/c.txt", "action": "branch", "from": "//depot/a.txt#1"},
            {"path": "//depot/b.txt", "action": "branch", "from": "//depot/a.txt#1"}]})
        s = DepotServer(Depot.from_data(data))
        self.addCleanup(s.close)
        # The range on the source picks the revisions; -n opens nothing.
        rows = [("//depot/a.txt#2,#3", "//depot/c.txt#2 - integrate from //depot/a.txt#2,#3"),
                ("//depot/a.txt@rel", "//depot/c.txt#2 - integrate from //depot/a.txt#2"),
                ("//depot/a.txt@1,@3", "//depot/c.txt#2 - integrate from //depot/a.txt#2,#3"),
                ("//depot/a.txt#3,#head", "//depot/c.txt#2 - integrate from //depot/a.txt#3,#4"),
                ("//depot/a.txt#4,#2", "//depot/a.txt#4,#2 - no revision(s) in that range.")]
        for source, line in rows:
            self.assertEqual(s.run("integ", "-n", source, "//depot/c.txt")[0], [line], source)
        self.assertEqual(s.depot.clients["ws"].opened, {})
        self.assertEqual(s.run("integ", "-n", "-b", "br", "//depot/b.txt@rel")[0],
                         ["//depot/b.txt#2 - integrate from //depot/a.txt#2"])
        # -r: the view the other way round; -s: the arguments name sources.
        self.assertEqual(s.run("integ", "-n", "-r", "-b", "br")[0],
                         ["//depot/a.txt#5 - integrate from //depot/b.txt#1"])
        self.assertEqual(s.run("integ", "-n", "-b", "br", "-s", "//depot/b.txt")[0],
                         ["//depot/b.txt - no such file(s)."])
        self.assertEqual(s.run("integ", "-n", "-b", "br", "-s", "//depot/a.txt#3,#3")[0],
                         ["//depot/b.txt#2 - integrate from //depot/a.txt#3,#3"])

    def test_submit_options_and_renumbering(self):
        s = self.s
        ws = s.depot.clients["ws"]
        self.assertIn("-f wants one of", s.run("submit", "-f", "sometimes", "-d", "x")[0][0])
        pending = s.depot.new_change("alice", "ws", "Older.")
        old = pending.number
        s.depot.new_change("alice", "ws", "Newer.").status = "submitted"
        s.run("edit", "-c", str(pending.number), "//depot/a.txt")
        ws.opened["//depot/a.txt"].change = pending.number
        texts = s.run("submit", "-c", str(pending.number), "-f", "submitunchanged+reopen",
                      cu=ClientUser(files={"/ws/a.txt": b"changed\n"}))[0]
        self.assertIn("Change %d renamed change %d and submitted." % (old, old + 2), texts)
        self.assertEqual(ws.opened["//depot/a.txt"].action, "edit")


class Fixtures(unittest.TestCase):
    def test_bad_fixtures_are_refused(self):
        rows = [{"bogus": 1}, {"changes": [{"files": []}]}, {"clients": [{"name": "w", "view": ["one-path"]}]}]
        for data in rows:
            self.assertRaises(DepotError, Depot.from_data, data)

    def test_demo_depot(self):
        d = demo_depot("/demo")
        self.assertEqual(sorted(d.depots), ["depot", "partner", "projects", "spec"])
        self.assertEqual(d.depots["partner"]["type"], "remote")
        # The workspace keeps a file deleted at head; bob's workspace has files open.
        self.assertEqual((d.head("//depot/doc/old.txt").action, d.clients["ws"].have["//depot/doc/old.txt"]),
                         ("delete", 1))
        self.assertEqual(sorted(d.clients["bob-ws"].opened), ["//depot/src/main.c", "//depot/src/util.h"])
        self.assertEqual(d.clients["ws"].local_path("//projects/tool/tool.py"), "/demo/projects/tool/tool.py")
        self.assertEqual((d.head("//projects/tool/notes.txt").action, d.changes[5].status), ("delete", "pending"))
        self.assertTrue(d.labels and d.branches and len(d.jobs) == 12 and len(d.users) == 3)  # alice, bob, quinn

    def test_demo_workspace_is_written_with_its_revisions(self):
        with tempfile.TemporaryDirectory() as tmp:
            d = demo_depot(tmp)
            disk.fill(d, d.clients["ws"])
            with open(os.path.join(tmp, "depot/src/main.c"), "rb") as f:
                self.assertEqual(f.read(), d.head("//depot/src/main.c").content)
            with open(os.path.join(tmp, "depot/doc/old.txt"), "rb") as f:
                self.assertEqual(f.read(), b"An old note.\n")
            self.assertFalse(os.path.exists(os.path.join(tmp, "projects/tool/notes.txt")))

    def test_dirs_in_the_client_view_and_with_deleted_folders(self):
        data = {"clients": [{"name": "ws", "root": "/ws",
                             "view": ["//depot/... //ws/...", "-//depot/hidden/... //ws/hidden/..."]}],
                "changes": [{"change": 1, "files": [{"path": "//depot/a/x.c"}, {"path": "//depot/hidden/y.c"},
                                                    {"path": "//depot/gone/z.c"}]},
                            {"change": 2, "files": [{"path": "//depot/gone/z.c", "action": "delete"}]}]}
        s = DepotServer(Depot.from_data(data))
        self.addCleanup(s.close)
        cases = [((), ["//depot/a", "//depot/hidden"]), (("-C",), ["//depot/a"]),
                 (("-D",), ["//depot/a", "//depot/gone", "//depot/hidden"]),
                 (("-C", "-D"), ["//depot/a", "//depot/gone"])]
        for flags, want in cases:
            self.assertEqual(s.run("dirs", *flags, "//depot/*")[0], want, flags)

    def test_demo_and_fixture_on_the_command_line(self):
        with tempfile.TemporaryDirectory() as tmp:
            fixture = os.path.join(tmp, "depot.json")
            with open(fixture, "w") as f:
                json.dump(SMALL, f)
            for args in (["--demo"], ["--depot", fixture]):
                port_file = os.path.join(tmp, "port")
                if os.path.exists(port_file):
                    os.remove(port_file)
                p = subprocess.Popen([sys.executable, os.path.join(HERE, "tessaryn_server"), "--port-file",
                                      port_file] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                try:
                    deadline = time.monotonic() + 5
                    while not os.path.exists(port_file) and time.monotonic() < deadline:
                        time.sleep(0.02)
                    with open(port_file) as f:
                        port = int(f.read())
                    for _ in range(2):       # several connections, one after the other
                        c = WireClient(port)
                        c.send(Message.make("protocol"), Message.make("user-depots", client="ws", user="alice"))
                        c.recv()
                        self.assertTrue(ClientUser().run(c))
                        c.send(Message.make("release2"))
                        c.close()
                    p.send_signal(signal.SIGTERM)
                    self.assertEqual(p.wait(5), 0, args)
                finally:
                    if p.poll() is None:
                        p.kill()
                        p.wait()
                    p.stderr.close()
            bad = subprocess.run([sys.executable, os.path.join(HERE, "tessaryn_server"), "--depot",
                                  os.path.join(tmp, "missing.json")], capture_output=True)
            self.assertEqual(bad.returncode, 2)


if __name__ == "__main__":
    unittest.main()


class PendingDemo(unittest.TestCase):
    """What the pending pane reads of the demo depot."""

    def setUp(self):
        self.s = DepotServer(demo_depot())
        self.addCleanup(self.s.close)

    def test_pending_changes_fixes_and_a_file_behind_its_head(self):
        s = self.s
        own = s.run("changes", "-c", "ws", "-s", "pending")[0]
        self.assertEqual([t.split(" ")[1] for t in own], ["15", "14", "5"])
        self.assertEqual({t.split(" by ")[1].split(" ")[0] for t in own}, {"alice@ws"})
        every = s.run("changes", "-s", "pending")[0]
        self.assertEqual([t.split(" ")[1] for t in every], ["15", "14", "8", "5"])
        self.assertIn("bob@bob-ws", every[2])
        # main.c stands in alice's changelist 14 and in bob's 8.
        self.assertEqual(s.run("opened", "-a", "//depot/src/main.c")[0],
                         ["//depot/src/main.c#2 - edit change 14 (text) by alice@ws",
                          "//depot/src/main.c#2 - edit change 8 (text) by bob@bob-ws"])
        self.assertEqual(s.run("fixes", "-c", "5")[0][0].split(" ")[0], "job000002")
        self.assertEqual(s.run("fixes", "-c", "8")[0], [])
        _, recs, _ = s.run("fstat", "-Ro", "//ws/...", tag=True)
        util = [r for r in recs if r["depotFile"] == "//depot/src/util.h"][0]
        self.assertEqual((util["haveRev"], util["headRev"], util["change"]), ("1", "2", "default"))
        # The tool's pending integration waits for a resolve from the start.
        _, recs, _ = s.run("fstat", "-Ru", "//ws/...", tag=True)
        self.assertEqual([r["depotFile"] for r in recs], ["//depot/tool/tool.py"])
        s.run("sync", "//depot/src/util.h")
        _, recs, _ = s.run("fstat", "-Ru", "//ws/...", tag=True)
        self.assertEqual([r["depotFile"] for r in recs], ["//depot/src/util.h", "//depot/tool/tool.py"])
        _, recs, _ = s.run("opened", "-a", tag=True)
        self.assertIn(("//depot/src/main.c", "bob", "bob-ws", "8"),
                      [(r["depotFile"], r["user"], r["client"], r["change"]) for r in recs])

    def test_another_user_of_the_workspace_opens_under_their_name(self):
        data = json.loads(json.dumps(SMALL))
        data["changes"].append({"change": 3, "user": "bob", "client": "ws", "status": "pending"})
        data["opened"] = [{"client": "ws", "path": "//depot/a.txt", "change": 3, "user": "bob"}]
        s = DepotServer(Depot.from_data(data))
        self.addCleanup(s.close)
        _, recs, _ = s.run("fstat", "-Ro", "//ws/...", tag=True)
        self.assertEqual((recs[0]["actionOwner"], recs[0]["change"]), ("bob", "3"))
        _, recs, _ = s.run("fstat", "//depot/a.txt", tag=True, client="ws2")
        self.assertEqual(recs[0]["otherOpen0"], "bob@ws")
