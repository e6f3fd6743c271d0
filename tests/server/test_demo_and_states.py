"""The demo's workspace and the state fixture: what the depot says, what lands on disk."""

import os
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from tessaryn_server import demo_workspace, disk
from tessaryn_server.depot import Depot, demo_depot, md5hex
from test_commands import DepotServer
from wireclient import ClientUser

HERE = os.path.dirname(os.path.abspath(__file__))
STATES = os.path.join(HERE, "fixtures", "depot-states.json")


def read_tree(root):
    out = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                out[path] = f.read()
    return out


def start_cli(args, port_file):
    p = subprocess.Popen([sys.executable, os.path.join(HERE, "tessaryn_server"), "--port-file", port_file] + args,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 5
    while not os.path.exists(port_file) and p.poll() is None and time.monotonic() < deadline:
        time.sleep(0.02)
    return p


def stop_cli(p):
    p.send_signal(signal.SIGTERM)
    status = p.wait(5)
    p.stderr.close()
    return status


class StateFixture(unittest.TestCase):
    """One file per state the depot pane's rules tell apart."""

    def test_every_state_reads_back_from_fstat(self):
        s = DepotServer(Depot.load(STATES))
        self.addCleanup(s.close)
        _, recs, _ = s.run("fstat", "//depot/...", "//remote/...", tag=True)
        by = {r["depotFile"].rsplit("/", 1)[-1]: r for r in recs}
        absent = None
        rows = [  # file, {field: value, or None for absent}
            ("synced.txt", {"haveRev": "1", "headRev": "1", "action": absent}),
            ("out-of-date.txt", {"haveRev": "1", "headRev": "2"}),
            ("unsynced.txt", {"haveRev": absent, "headRev": "1"}),
            ("deleted-synced.txt", {"headAction": "delete", "haveRev": "1"}),
            ("deleted-unsynced.txt", {"headAction": "delete", "haveRev": absent}),
            ("edit.txt", {"action": "edit", "ourLock": absent}),
            ("edit-locked.txt", {"action": "edit", "ourLock": ""}),
            ("add.txt", {"action": "add", "headRev": absent}),
            ("delete.txt", {"action": "delete"}),
            ("branch.txt", {"action": "branch", "headRev": absent}),
            ("integrate.txt", {"action": "integrate", "unresolved": ""}),
            ("resolved.txt", {"action": "integrate", "resolved": "", "unresolved": absent}),
            ("in-change.txt", {"action": "edit", "change": "3"}),
            ("other-open.txt", {"otherOpen0": "bob@bob-ws", "otherAction0": "edit", "otherLock": absent,
                                "action": absent}),
            ("other-locked.txt", {"otherOpen0": "bob@bob-ws", "otherLock": ""}),
            ("other-delete.txt", {"otherAction0": "delete", "haveRev": "1"}),
            ("exclusive.bin", {"headType": "binary+l", "otherOpen": "1"}),
            ("script.sh", {"headType": "text+x"}),
            ("name with blank.txt", {"haveRev": "1"}),
            ("remote.c", {"depotFile": "//remote/lib/remote.c", "isMapped": ""}),
            ("secret.txt", {"clientFile": absent, "isMapped": absent}),
        ]
        for name, fields in rows:
            self.assertIn(name, by)
            for key, value in fields.items():
                self.assertEqual(by[name].get(key), value, (name, key))
        depots = {line.split()[1]: line.split()[3] for line in s.run("depots")[0]}
        self.assertEqual(depots, {"depot": "local", "remote": "remote"})

    def test_the_workspace_lands_on_disk_only_into_an_empty_root(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "ws")
            p = start_cli(["--depot", STATES, "--client-root", "ws=" + root], os.path.join(tmp, "port"))
            self.assertEqual(stop_cli(p), 0)
            states = os.path.join(root, "depot", "states")
            files = read_tree(root)
            rows = [("synced.txt", b"synced at head\n", False), ("out-of-date.txt", b"revision 1\n", False),
                    ("edit.txt", b"opened for edit, changed\n", True), ("add.txt", b"opened for add\n", True),
                    ("local-only.txt", b"Only on disk.\n", True), ("deleted-synced.txt", None, False)]
            for name, content, writable in rows:
                path = os.path.join(states, name)
                if content is not None:
                    self.assertEqual(files.get(path), content, name)
                self.assertEqual(bool(os.stat(path).st_mode & stat.S_IWUSR), writable, name)
            self.assertTrue(os.stat(os.path.join(states, "script.sh")).st_mode & stat.S_IXUSR)
            for gone in ("unsynced.txt", "deleted-unsynced.txt", "../private/secret.txt"):
                self.assertFalse(os.path.exists(os.path.join(states, gone)), gone)
            self.assertTrue(os.path.isfile(os.path.join(states, "local-folder", "extra.txt")))
            # A second start leaves the files alone; an unknown workspace is refused.
            os.chmod(os.path.join(states, "edit.txt"), 0o644)
            with open(os.path.join(states, "edit.txt"), "w") as f:
                f.write("mine\n")
            p = start_cli(["--depot", STATES, "--client-root", "ws=" + root], os.path.join(tmp, "port2"))
            self.assertEqual(stop_cli(p), 0)
            self.assertEqual(read_tree(root)[os.path.join(states, "edit.txt")], b"mine\n")
            bad = subprocess.run([sys.executable, os.path.join(HERE, "tessaryn_server"), "--depot", STATES,
                                  "--client-root", "nobody=" + root], capture_output=True)
            self.assertEqual(bad.returncode, 2)

    def test_nothing_is_written_outside_the_root(self):
        # A hostile depot path is passed over; a fixture's own local file outside is an error.
        data = {"clients": [{"name": "w", "root": "/nonexistent-root", "onDisk": True, "have": "head"}],
                "changes": [{"change": 1, "files": [{"path": "//depot/../escape.txt", "content": "x"},
                                                    {"path": "//depot/ok.txt", "content": "y"}]}]}
        with tempfile.TemporaryDirectory() as tmp:
            d = Depot.from_data(data)
            d.clients["w"].root = os.path.join(tmp, "w")
            self.assertTrue(disk.fill(d, d.clients["w"]))
            self.assertEqual(sorted(read_tree(tmp)), [os.path.join(tmp, "w", "ok.txt")])
            data["clients"][0]["localFiles"] = {"../escape.txt": "x"}
            d = Depot.from_data(data)
            d.clients["w"].root = os.path.join(tmp, "w2")
            self.assertRaises(disk.DiskError, disk.fill, d, d.clients["w"])
            self.assertFalse(os.path.exists(os.path.join(tmp, "escape.txt")))


class DemoWorkspace(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.root = os.path.join(tmp.name, "ws")
        self.depot = demo_depot(self.root)
        self.assertTrue(disk.fill(self.depot, self.depot.clients["ws"]))
        self.s = DepotServer(self.depot)
        self.addCleanup(self.s.close)

    def workspace(self):
        return ClientUser(files=read_tree(self.root), merge="merged")

    def test_state_of_the_demo(self):
        ws = self.depot.clients["ws"]
        self.assertFalse([p for p in ws.have if p.startswith("//projects/")])
        self.assertEqual(sorted(ws.opened), ["//depot/README.txt", "//depot/src/main.c", "//depot/src/util.h",
                                             "//depot/tool/tool.py", "//depot/work/diagram.bin",
                                             "//depot/work/settings.ini"])
        _, recs, _ = self.s.run("fstat", "//depot/src/util.c", "//depot/README.txt", "//depot/src/util.h", tag=True)
        util, readme, header = recs
        self.assertEqual((util["otherOpen0"], "otherLock" in util), ("bob@bob-laptop", True))
        self.assertEqual((readme["haveRev"], readme["headRev"], readme["change"]), ("1", "1", "5"))
        self.assertEqual((header["haveRev"], header["headRev"], header["change"]), ("1", "2", "default"))
        self.assertIn(os.path.join(self.root, "depot", "scratch.txt"), read_tree(self.root))
        self.assertEqual(self.s.run("fstat", "//depot/scratch.txt", tag=True)[0],
                         ["//depot/scratch.txt - no such file(s)."])
        types = {r["depotFile"]: r["headType"] for r in self.s.run("fstat", "//depot/dist/...",
                                                                   "//depot/scripts/...", tag=True)[1]}
        self.assertEqual(types, {"//depot/dist/setup.exe": "binary", "//depot/scripts/build.sh": "text+x",
                                 "//depot/scripts/demo-tool.desktop": "text"})

    def test_new_files_and_the_unopened_changes_on_disk(self):
        files = read_tree(self.root)
        new = os.path.join(self.root, "depot", "new")
        self.assertEqual(sorted(p for p in files if p.startswith(new + os.sep)),
                         [os.path.join(new, "notes.txt"), os.path.join(new, "plan.md"),
                          os.path.join(new, "sub", "data.csv")])
        doc = os.path.join(self.root, "depot", "doc")
        rows = [("-se", [os.path.join(doc, "manual.txt")]), ("-sd", [os.path.join(doc, "logo.bin")])]
        for option, want in rows:
            self.assertEqual(self.s.run("diff", option, "//depot/doc/...", cu=self.workspace())[0], want, option)
        self.assertFalse(os.stat(os.path.join(doc, "manual.txt")).st_mode & stat.S_IWUSR)

    def test_change_5_submits_the_edited_readme(self):
        texts, _, _ = self.s.run("revert", "-an", "-c", "5", cu=self.workspace())
        self.assertEqual(texts, [])            # edited on disk: nothing unchanged
        texts, _, _ = self.s.run("submit", "-c", "5", cu=self.workspace())
        self.assertIn("edit //depot/README.txt#2", texts)
        self.assertRegex(texts[-1], r"Change \d+ submitted\.")

    def test_util_h_merges_cleanly_after_a_sync(self):
        texts = self.s.run("sync", "//depot/src/...")[0]
        self.assertEqual(texts[-1], "... //depot/src/util.h - must resolve #2 before submitting")
        cu = self.workspace()
        texts, _, cu = self.s.run("resolve", "//depot/src/util.h", cu=cu)
        self.assertTrue(texts[-1].endswith(" - merge from //depot/src/util.h#2"), texts)
        (_, chunks), = cu.merges
        self.assertFalse([bits for bits, _ in chunks if bits & 16])
        merged = b"".join(data for bits, data in chunks if bits & 8)
        self.assertEqual(merged, b"#pragma once\n/* util: x + 1 */\nint util(int);\n"
                                 b"/* util(x) is x + 1 */\n")

    def test_settings_conflict_and_the_diagram_resolves_two_ways_after_a_sync(self):
        texts = self.s.run("sync", "//depot/work/...")[0]
        self.assertEqual([t for t in texts if t.startswith("...")],
                         ["... //depot/work/diagram.bin - must resolve #2 before submitting",
                          "... //depot/work/settings.ini - must resolve #2 before submitting"])
        texts, _, cu = self.s.run("resolve", "//depot/work/...", cu=self.workspace())
        local = os.path.join(self.root, "depot", "work")
        self.assertEqual(texts[0], os.path.join(local, "diagram.bin") + " - binary/binary merge "
                         "//depot/work/diagram.bin#2")
        (diagram, binary), (settings, chunks) = cu.merges
        self.assertEqual((diagram.func, diagram.text("digest"), binary),
                         ("client-OpenMerge2", md5hex(bytes.fromhex(demo_workspace.DIAGRAM_1)),
                          [(2, bytes.fromhex(demo_workspace.DIAGRAM_2))]))
        self.assertEqual(settings.func, "client-OpenMerge3")
        self.assertEqual([(bits, data) for bits, data in chunks if bits & 16],
                         [(1 | 16, b"colour=blue\n"), (2 | 8 | 16, b"colour=green\n"),
                          (4 | 8 | 16, b"colour=red\n")])
        self.assertTrue(texts[-1].endswith("settings.ini - merge from //depot/work/settings.ini#2"), texts)

    def test_the_password_user_logs_in(self):
        user, password = demo_workspace.PASSWORD_USER, demo_workspace.PASSWORD
        self.assertEqual(self.depot.password_digest(user), md5hex(password))
        texts = self.s.run("login", user=user, cu=ClientUser(prompts=[password]))[0]
        self.assertEqual(texts, ["User %s logged in." % user])
        self.assertIsNone(self.depot.password_digest("alice"))

    def test_the_tools_pending_integration_names_its_source_and_merges_cleanly(self):
        _, recs, _ = self.s.run("fstat", "//depot/tool/tool.py", tag=True)
        self.assertEqual((recs[0]["action"], "unresolved" in recs[0]), ("integrate", True))
        texts = self.s.run("resolve", "-at", "-n", "-f", "//depot/tool/tool.py")[0]
        self.assertEqual(texts, [os.path.join(self.root, "depot", "tool", "tool.py") +
                                 " - vs //projects/tool/tool.py#2"])
        texts, _, cu = self.s.run("resolve", "//depot/tool/tool.py", cu=self.workspace())
        self.assertTrue(texts[-1].endswith(" - merge from //projects/tool/tool.py#2"), texts)
        (_, chunks), = cu.merges
        self.assertFalse([bits for bits, _ in chunks if bits & 16])
        self.assertEqual(b"".join(data for bits, data in chunks if bits & 8),
                         b"print('tool 2')\nprint('run from the depot')\n")

    def test_projects_sync_into_the_workspace(self):
        _, _, cu = self.s.run("sync", "//projects/...")
        self.assertEqual(cu.files.get(os.path.join(self.root, "projects", "tool", "tool.py")), b"print('tool 2')\n")

    def test_client_patterns_span_the_view_lines(self):
        # The demo maps //depot and //projects on two lines: "//ws/..." takes both.
        _, recs, _ = self.s.run("fstat", "//ws/...util...", tag=True)
        self.assertEqual([r["depotFile"] for r in recs], ["//depot/src/util.c", "//depot/src/util.h"])
        texts, _, cu = self.s.run("sync", cu=self.workspace())
        self.assertIn("//projects/tool/tool.py#2 - added as %s/projects/tool/tool.py" % self.root, texts)
        self.assertEqual(self.s.run("fstat", "//ws/nothing/...", tag=True)[0], ["//ws/nothing/... - no such file(s)."])

    def test_tool_import_records_show_on_both_sides(self):
        source = self.s.run("filelog", "//projects/tool/tool.py")[0]
        self.assertIn("copy into //depot/tool/tool.py#2", source)
        self.assertIn("branch into //depot/tool/tool.py#1", source)
        target = self.s.run("filelog", "//depot/tool/tool.py")[0]
        self.assertIn("copy from //projects/tool/tool.py#2", target)


if __name__ == "__main__":
    unittest.main()
