"""Workspace checks (diff -s, revert -a), change forms with jobs, two-way resolves, merges with a
conflict or of other encodings, and failure entries that depend on the arguments."""

import json
import unittest

from tessaryn_server import disk as workspace_disk
from tessaryn_server.commands import find_failure, load_failures
from tessaryn_server.depot import Depot, md5hex, wire_type
from test_commands import DepotServer
from wireclient import ClientUser

A, B, C, D, E = ("a.txt", "one\n"), ("b.txt", "two\n"), ("c.txt", "three\n"), ("d.txt", "four\n"), ("e.txt", "five\n")


def fixture(opened=(), jobs=(), extra_changes=()):
    files = [{"path": "//depot/" + name, "content": text} for name, text in (A, B, C, D, E)]
    files.append({"path": "//depot/logo.bin", "type": "binary", "contentHex": "0001"})
    return {"clients": [{"name": "ws", "owner": "alice", "root": "/ws", "have": "head"}],
            "changes": [{"change": 1, "user": "alice", "files": files},
                        {"change": 2, "status": "pending", "user": "alice", "desc": "Pending."}] + list(extra_changes),
            "opened": list(opened), "jobs": list(jobs)}


def disk(**changed):
    """The workspace as the client holds it: every file as synced, changed where asked (None: gone)."""
    files = {"/ws/" + name: text.encode() for name, text in (A, B, C, D, E)}
    files["/ws/logo.bin"] = b"\x00\x01"
    for name, text in changed.items():
        key = "/ws/%s.txt" % name
        if text is None:
            files.pop(key)
        else:
            files[key] = text.encode()
    return files


class WorkspaceChecks(unittest.TestCase):
    def start(self, data):
        s = DepotServer(Depot.from_data(data))
        self.addCleanup(s.close)
        return s

    def test_diff_status_letters_ask_the_workspace(self):
        s = self.start(fixture(opened=[{"client": "ws", "path": "//depot/d.txt"},
                                       {"client": "ws", "path": "//depot/e.txt", "change": 2},
                                       {"client": "ws", "path": "//depot/new.txt", "action": "add"}]))
        files = disk(b="changed\n", c=None, e="edited\n")
        rows = [("-sd", ["/ws/c.txt"]),                     # unopened and missing
                ("-se", ["/ws/b.txt"]),                     # unopened and different
                ("-sr", ["//depot/new.txt - file(s) not opened for edit.", "/ws/d.txt"])]  # opened, unchanged
        for flag, want in rows:
            texts, _, cu = s.run("diff", flag, "//ws/...", cu=ClientUser(files=files))
            self.assertEqual(texts, want, flag)
            checks = [m for m in cu.seen if m.func == "client-CheckFile"]
            self.assertTrue(checks and all(m.text("digest") and m.text("confirm") for m in checks), flag)
        # A file given by name that the depot lacks; a bad letter.
        self.assertEqual(s.run("diff", "-sd", "//depot/none.txt")[0], ["//depot/none.txt - no such file(s)."])
        self.assertIn("Usage", s.run("diff", "-sx", "//ws/...")[0][0])

    def test_revert_unchanged_previews_then_reverts_only_what_the_workspace_says(self):
        s = self.start(fixture(opened=[{"client": "ws", "path": "//depot/a.txt", "change": 2},
                                       {"client": "ws", "path": "//depot/b.txt", "change": 2},
                                       {"client": "ws", "path": "//depot/c.txt", "change": 2, "action": "delete"},
                                       {"client": "ws", "path": "//depot/d.txt", "change": 2, "action": "integrate",
                                        "from": "//depot/e.txt", "unresolved": [0, 1]},
                                       {"client": "ws", "path": "//depot/e.txt"}]))
        ws = s.depot.clients["ws"]
        files = disk(b="changed\n")
        texts = s.run("revert", "-an", "-c", "2", cu=ClientUser(files=files))[0]
        # Refusals come as the files are chosen; the verdicts once the workspace answered.
        self.assertEqual(texts, ["//depot/c.txt - file(s) not opened for edit.",
                                 "//depot/d.txt#1 - has pending integrations, not reverted",
                                 "//depot/a.txt#1 - was edit, reverted"])
        self.assertEqual(len(ws.opened), 5)
        texts, _, cu = s.run("revert", "-a", "//ws/...", cu=ClientUser(files=files))
        self.assertEqual([t for t in texts if "reverted" in t],
                         ["//depot/d.txt#1 - has pending integrations, not reverted",
                          "//depot/a.txt#1 - was edit, reverted", "//depot/e.txt#1 - was edit, reverted"])
        self.assertEqual(sorted(ws.opened), ["//depot/b.txt", "//depot/c.txt", "//depot/d.txt"])
        self.assertEqual(sum(m.func == "client-OpenFile" for m in cu.seen), 2)

    def test_fixture_modified_decides_without_asking(self):
        s = self.start(fixture(opened=[{"client": "ws", "path": "//depot/a.txt", "modified": False},
                                       {"client": "ws", "path": "//depot/b.txt", "modified": True}]))
        texts, _, cu = s.run("revert", "-an", "//ws/...", cu=ClientUser(files={}))
        self.assertEqual(texts, ["//depot/a.txt#1 - was edit, reverted"])
        self.assertFalse(any(m.func == "client-CheckFile" for m in cu.seen))

    def test_forced_diff_takes_unopened_files(self):
        s = self.start(fixture(opened=[{"client": "ws", "path": "//depot/a.txt"}]))
        for args, want in ((["//depot/b.txt"], []), (["-f", "//depot/b.txt"], ["//depot/b.txt"]),
                           (["-f", "//depot/a.txt"], ["//depot/a.txt"])):
            texts, _, cu = s.run("diff", *args)
            self.assertEqual([t.split("#")[0].lstrip("= ") for t in texts], want, args)
            self.assertEqual(sum(m.func == "client-OpenDiff" for m in cu.seen), len(want), args)

    def test_submit_without_options_follows_the_workspace(self):
        s = self.start(fixture(opened=[{"client": "ws", "path": "//depot/a.txt"},
                                       {"client": "ws", "path": "//depot/b.txt"}]))
        s.depot.clients["ws"].submit_options = "revertunchanged"
        texts = s.run("submit", "-d", "x", cu=ClientUser(files=disk(b="new\n")))[0]
        self.assertIn("//depot/a.txt - unchanged, reverted", texts)
        self.assertEqual(s.depot.head("//depot/b.txt").rev, 2)
        self.assertEqual(s.depot.head("//depot/a.txt").rev, 1)

    def test_editing_an_out_of_date_file_says_it_must_sync(self):
        s = self.start(fixture(extra_changes=[{"change": 3, "files": [{"path": "//depot/a.txt", "content": "1\n"}]}]))
        s.depot.clients["ws"].have["//depot/a.txt"] = 1
        self.assertEqual(s.run("edit", "//depot/a.txt", "//depot/b.txt")[0],
                         ["//depot/a.txt#1 - opened for edit",
                          "//depot/a.txt - must sync/resolve #2 before submitting",
                          "//depot/b.txt#1 - opened for edit"])


class ChangeFormsWithJobs(unittest.TestCase):
    def setUp(self):
        jobs = [{"name": "job1", "desc": "Fix the thing.\nMore words."}, {"name": "job2", "desc": "Other."}]
        data = fixture(opened=[{"client": "ws", "path": "//depot/a.txt", "change": 2}], jobs=jobs)
        data["changes"][1]["jobs"] = ["job1"]
        self.s = DepotServer(Depot.from_data(data))
        self.addCleanup(self.s.close)

    def form(self, number, desc, jobs, files):
        return ("Change:\t%s\n\nClient:\tws\n\nUser:\talice\n\nStatus:\tpending\n\nDescription:\n%s\n\n"
                "Jobs:\n%s\nFiles:\n%s" % (number, "".join("\t%s\n" % d for d in desc.split("\n")),
                                           "".join("\t%s\n" % j for j in jobs), "".join("\t%s\n" % f for f in files)))

    def test_jobs_out_and_in(self):
        s = self.s
        text = s.run("change", "-o", "2")[0][0]
        self.assertIn("\nJobs:\n\tjob1\t# Fix the thing.\n", text)
        # The client sends each job as one quoted word.
        form = self.form("2", "Pending.", ['"job2 - Other."', '"job1 - Fix the thing."'], ["//depot/a.txt\t# edit"])
        self.assertEqual(s.run("change", "-i", cu=ClientUser(form=form))[0], ["Change 2 updated."])
        self.assertEqual(s.depot.changes[2].jobs, ["job2", "job1"])
        bad = self.form("new", "New.", ["nojob"], [])
        self.assertEqual(s.run("change", "-i", cu=ClientUser(form=bad))[0], ["Job 'nojob' unknown."])

    def test_submit_takes_the_forms_description_and_jobs(self):
        s = self.s
        form = self.form("2", "First line.\nSecond line.", ["job2\t# Other."], ["//depot/a.txt\t# edit"])
        cu = ClientUser(form=form, files={"/ws/a.txt": b"new\n"})
        # "-f" followed by another option is the force flag, no mode.
        texts = s.run("submit", "-f", "-i", cu=cu)[0]
        self.assertEqual(texts[-1], "Change 2 submitted.", texts)
        change = s.depot.changes[2]
        self.assertEqual((change.desc, change.jobs), ("First line.\nSecond line.", ["job2"]))
        self.assertEqual((s.depot.jobs["job2"]["Status"], s.depot.jobs["job1"]["Status"]), ("closed", "open"))


class TwoWayResolves(unittest.TestCase):
    def setUp(self):
        data = fixture(extra_changes=[
            {"change": 3, "files": [{"path": "//depot/logo.bin", "type": "binary", "contentHex": "0002"}]},
            {"change": 4, "files": [{"path": "//src/x.txt", "content": "source\n"}]}])
        data["depots"] = [{"name": "depot"}, {"name": "src"}]
        data["opened"] = [{"client": "ws", "path": "//depot/logo.bin", "unresolved": [1, 2]}]
        self.s = DepotServer(Depot.from_data(data), level=40)
        self.addCleanup(self.s.close)
        self.s.depot.clients["ws"].have["//depot/logo.bin"] = 2

    def test_binary_and_baseless_files_merge_two_ways(self):
        s = self.s
        # An integration into an existing file that shares no history with the source: no base.
        self.assertEqual(s.run("integ", "//src/x.txt", "//depot/a.txt")[0],
                         ["//depot/a.txt#2 - integrate from //src/x.txt#1"])
        files = disk()
        texts, _, cu = s.run("resolve", "-n", cu=ClientUser(files=files))
        self.assertEqual(texts, ["/ws/a.txt - vs //src/x.txt#1",
                                 "/ws/logo.bin - binary/binary merge //depot/logo.bin#2"])
        texts, _, cu = s.run("resolve", "-db", cu=ClientUser(files=files, merge="theirs"))
        self.assertEqual(texts[-1], "/ws/logo.bin - copy from //depot/logo.bin#2")
        (a_open, a_chunks), (bin_open, bin_chunks) = cu.merges
        self.assertEqual((a_open.func, a_chunks), ("client-OpenMerge2", [(2, b"source\n")]))
        self.assertFalse(a_open.has("digest"))
        self.assertEqual((bin_open.func, bin_open.text("digest"), bin_chunks),
                         ("client-OpenMerge2", md5hex(b"\x00\x01"), [(2, b"\x00\x02")]))
        self.assertFalse(any(m.func == "client-SendFile" for m in cu.seen))
        # Resolved files come back with -f; the accept-theirs preview names the source.
        self.assertEqual(s.run("resolve", "-at", "-n", "-f", "//depot/a.txt")[0], ["/ws/a.txt - vs //src/x.txt#1"])
        self.assertEqual(s.run("resolve", "-at", "-n", "//depot/a.txt")[0], ["No file(s) to resolve."])


class ConflictsAndEncodings(unittest.TestCase):
    """Three-way merges: a chunk both sides changed, a UTF-16 file, and a file opened as UTF-16
    whose depot revisions are text."""

    def setUp(self):
        first = [{"path": "//depot/c.txt", "content": "a\nb\nc\n"},
                 {"path": "//depot/u.txt", "type": "utf16", "content": "\u00e9\nb\n"},
                 {"path": "//depot/m.txt", "content": "x\ny\n"}]
        second = [{"path": "//depot/c.txt", "content": "a\nB\nc\n"},
                  {"path": "//depot/u.txt", "type": "utf16", "content": "\u00e9\nB\n"},
                  {"path": "//depot/m.txt", "content": "x\nY\n"}]
        data = {"clients": [{"name": "ws", "owner": "alice", "root": "/ws", "have": "head"}],
                "changes": [{"change": 1, "user": "alice", "files": first},
                            {"change": 2, "user": "bob", "files": second}],
                "opened": [{"client": "ws", "path": "//depot/c.txt", "have": 1, "unresolved": [1, 2]},
                           {"client": "ws", "path": "//depot/u.txt", "have": 1, "unresolved": [1, 2]},
                           {"client": "ws", "path": "//depot/m.txt", "have": 1, "unresolved": [1, 2],
                            "type": "utf16"}]}
        self.s = DepotServer(Depot.from_data(data), level=40)
        self.addCleanup(self.s.close)
        # What the client sends of its workspace files: UTF-8, also for the UTF-16 ones.
        self.files = {"/ws/c.txt": b"a\nbee\nc\n", "/ws/u.txt": "\u00e9\nb\nmine\n".encode(),
                      "/ws/m.txt": b"x\ny\nmine\n"}

    def resolve(self, name, how):
        texts, _, cu = self.s.run("resolve", "//depot/" + name, cu=ClientUser(files=self.files, merge=how))
        (opened, chunks), = cu.merges
        sent = next(m for m in cu.seen if m.func == "client-SendFile")
        return texts, opened, chunks, sent

    def test_a_chunk_both_sides_changed_comes_as_a_conflict(self):
        texts, opened, chunks, _ = self.resolve("c.txt", "edit")
        self.assertEqual(chunks, [(15, b"a\n"), (1 | 16, b"b\n"), (2 | 8 | 16, b"B\n"), (4 | 8 | 16, b"bee\n"), (15, b"c\n")])
        self.assertEqual([opened.has(t) for t in ("type2", "type3", "type4")], [False] * 3)
        # The client's answer is the resolve's outcome.
        self.assertEqual(texts[-1], "/ws/c.txt - edit from //depot/c.txt#2")
        self.assertEqual(self.s.depot.clients["ws"].opened["//depot/c.txt"].resolved, "edit")

    def test_a_declined_conflict_stays_unresolved(self):
        texts, _, _, _ = self.resolve("c.txt", None)
        self.assertEqual(texts[-1], "/ws/c.txt - resolve skipped.")
        self.assertIsNotNone(self.s.depot.clients["ws"].opened["//depot/c.txt"].resolve_from)

    def test_utf16_and_mixed_encodings_name_each_files_type(self):
        rows = [  # file, types announced on OpenMerge3, the workspace file's type asked for, merged
            ("u.txt", {"type": wire_type("utf16")}, wire_type("utf16"), "\u00e9\nB\nmine\n"),
            ("m.txt", {"type": wire_type("utf16"), "type2": wire_type("utf16"), "type3": wire_type("text"),
                       "type4": wire_type("text")}, wire_type("utf16"), "x\nY\nmine\n"),
        ]
        for name, types, asked, merged in rows:
            with self.subTest(name):
                texts, opened, chunks, sent = self.resolve(name, "merged")
                self.assertEqual({t: opened.text(t) for t in ("type", "type2", "type3", "type4") if opened.has(t)},
                                 types)
                self.assertEqual(sent.text("type"), asked)
                self.assertFalse([bits for bits, _ in chunks if bits & 16])
                self.assertEqual(b"".join(d for bits, d in chunks if bits & 8), merged.encode())
                self.assertEqual(texts[-1], "/ws/%s - merge from //depot/%s#2" % (name, name))

    def test_utf16_workspace_files_are_written_as_utf16(self):
        self.assertEqual(workspace_disk.on_disk("\u00e9\n", "utf16"), b"\xff\xfe\xe9\x00\n\x00")
        self.assertEqual(workspace_disk.on_disk("\u00e9\n", "utf16+x"), b"\xff\xfe\xe9\x00\n\x00")
        self.assertEqual(workspace_disk.on_disk("\u00e9\n", "text"), b"\xc3\xa9\n")
        self.assertEqual(workspace_disk.on_disk(b"\x00\xff", "binary"), b"\x00\xff")


class ArgumentFailures(unittest.TestCase):
    def test_a_failure_key_can_name_arguments(self):
        table = load_failures(["filelog  -i=3:Remote depot 'db.rev' database access failed", "sync=2:slow"])
        self.assertEqual(sorted(table), ["filelog -i", "sync"])
        rows = [("filelog", ["-i", "//depot/a"], "filelog -i"), ("filelog", ["//depot/a"], None),
                ("sync", ["-n"], "sync"), ("files", [], None)]
        for name, args, key in rows:
            self.assertIs(find_failure(table, name, args), table.get(key), (name, args))
        both = {"filelog": {"n": 1}, "filelog -h": {"n": 2}}
        self.assertEqual(find_failure(both, "filelog", ["-h", "//x"]), {"n": 2})

    def test_the_history_retry_passes_once_the_flag_is_gone(self):
        data = fixture()
        data["failures"] = {"filelog -i": {"fmt": "Remote depot 'db.rev' database access failed"}}
        s = DepotServer(Depot.from_data(json.loads(json.dumps(data))))
        self.addCleanup(s.close)
        self.assertEqual(s.run("filelog", "-i", "//depot/a.txt")[0], ["Remote depot 'db.rev' database access failed"])
        self.assertEqual(s.run("filelog", "//depot/a.txt")[0][0], "//depot/a.txt")


if __name__ == "__main__":
    unittest.main()
