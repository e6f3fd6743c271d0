"""What the demo adds for the depot pane's file operations and the pending pane's submit and
resolve: a workspace on disk (with new files to add, and in //depot/doc a file changed without
being opened and one missing), a file another user locked, a file to resolve after a sync, a
pending integration to resolve, files that must never run when viewed, and a branch with
integration records both ways; after a sync, a text file whose merge has a conflicting chunk and a
binary file that resolves two ways; a user with a password.

`extend` adds to the demo's fixture data before the depot is built; `settle` sets the
workspace's have list afterwards.
"""

SETUP_EXE = "4d5a90000300000004000000ffff0000b800000000000000400000000000000000"

README_EDITED = "Demo depot of the test server.\nEdited in the workspace, not yet submitted.\n"
UTIL_H_1 = "#pragma once\nint util(int);\n"
TOOL_PY_1 = "print('tool')\n"
TOOL_PY_LINE = "print('run from the depot')\n"
SETTINGS_1 = "[demo]\ncolour=blue\nsize=10\n"
SETTINGS_2 = "[demo]\ncolour=green\nsize=10\n"      # bob's
SETTINGS_OURS = "[demo]\ncolour=red\nsize=10\n"     # alice's, on the same line
DIAGRAM_1, DIAGRAM_2, DIAGRAM_OURS = "89504e4701", "89504e4702", b"\x89PNG\x03"
# Logs in with this password (the demo's only user that has one).
PASSWORD_USER, PASSWORD = "quinn", "demo-pass"


def extend(data):
    ws = next(c for c in data["clients"] if c["name"] == "ws")
    ws["onDisk"] = True
    ws["localFiles"] = {"depot/scratch.txt": "Notes of the workspace only; the depot has no such file.\n"}
    # New files to add, with a subfolder for the add walk.
    ws["localFiles"].update({"depot/new/notes.txt": "New notes, not yet added.\n",
                             "depot/new/plan.md": "# Plan\n\nNot yet added.\n",
                             "depot/new/sub/data.csv": "a,b\n1,2\n"})
    # In //depot/doc for the reconcile: manual.txt changed on disk without being opened, logo.bin
    # missing from disk.
    ws["diskEdits"] = {"//depot/doc/manual.txt": "The manual, changed without being opened.\n"}
    ws["notOnDisk"] = ["//depot/doc/logo.bin"]
    data["clients"].append({"name": "bob-laptop", "owner": "bob", "root": "/tmp/quorl-demo-bob",
                            "view": ["//depot/... //bob-laptop/..."], "have": "head"})
    for o in data["opened"]:
        if o["client"] == "ws" and o["path"] == "//depot/README.txt":
            o["onDisk"] = README_EDITED       # change 5 is ready to submit
    data["opened"].append({"client": "bob-laptop", "path": "//depot/src/util.c", "action": "edit",
                           "locked": True})
    # Alice edits util.h at #1 (opened in the demo) while bob's change 7 made #2: a sync leaves it
    # to resolve, and the two edits merge without a conflict.
    for o in data["opened"]:
        if o["client"] == "ws" and o["path"] == "//depot/src/util.h":
            o["onDisk"] = UTIL_H_1 + "/* util(x) is x + 1 */\n"
    # Alice integrates the tool again from //projects, where change 12 made #2 after the #1 her copy
    # came from, and has added a line of her own: the pending integration waits for a resolve that
    # merges without a conflict.
    data["opened"].append({"client": "ws", "path": "//depot/tool/tool.py", "action": "integrate",
                           "from": "//projects/tool/tool.py", "unresolved": [1, 2],
                           "onDisk": TOOL_PY_1 + TOOL_PY_LINE})
    data["changes"] += [
        {"change": 10, "user": "bob", "client": "bob-laptop", "desc": "Installer, build script, launcher.",
         "files": [{"path": "//depot/dist/setup.exe", "type": "binary", "contentHex": SETUP_EXE},
                   {"path": "//depot/scripts/build.sh", "type": "text+x",
                    "content": "#!/bin/sh\necho 'building the demo'\n"},
                   {"path": "//depot/scripts/demo-tool.desktop",
                    "content": "[Desktop Entry]\nType=Application\nName=Demo tool\nExec=true\n"}]},
        {"change": 12, "user": "alice", "client": "ws", "desc": "Tool prints its version.",
         "files": [{"path": "//projects/tool/tool.py", "content": "print('tool 2')\n"}]},
        {"change": 13, "user": "bob", "client": "bob-laptop", "desc": "Integrate the tool (tool-import).",
         "files": [{"path": "//depot/tool/tool.py", "action": "integrate", "how": "copy",
                    "from": "//projects/tool/tool.py#2", "content": "print('tool 2')\n"}]},
    ]

    # Alice edits settings.ini and diagram.bin at #1 while bob's change 17 made #2: after a sync
    # the text merges with a conflict on the line both changed, the binary file two ways.
    data["changes"] += [
        {"change": 16, "user": "alice", "client": "ws", "desc": "Settings and a diagram.",
         "files": [{"path": "//depot/work/settings.ini", "content": SETTINGS_1},
                   {"path": "//depot/work/diagram.bin", "type": "binary", "contentHex": DIAGRAM_1}]},
        {"change": 17, "user": "bob", "client": "bob-ws", "desc": "Green, and a new diagram.",
         "files": [{"path": "//depot/work/settings.ini", "content": SETTINGS_2},
                   {"path": "//depot/work/diagram.bin", "type": "binary", "contentHex": DIAGRAM_2}]},
    ]
    data["opened"] += [
        {"client": "ws", "path": "//depot/work/settings.ini", "action": "edit", "have": 1,
         "onDisk": SETTINGS_OURS},
        {"client": "ws", "path": "//depot/work/diagram.bin", "action": "edit", "have": 1,
         "onDisk": DIAGRAM_OURS},
    ]
    data["users"].append({"name": PASSWORD_USER, "fullName": "Quinn Example", "password": PASSWORD})


def settle(depot):
    ws = depot.clients["ws"]
    for path in [p for p in ws.have if p.startswith("//projects/")]:
        del ws.have[path]                     # //projects waits for a sync
    ws.have["//depot/src/util.h"] = 1
    ws.opened["//depot/src/util.h"].base_rev = 1
    for path in ("//depot/work/settings.ini", "//depot/work/diagram.bin"):
        ws.have[path] = 1
        ws.opened[path].base_rev = 1
