#!/usr/bin/env python3
"""Fails when the program's folders stop reading as layers.

A folder uses only the folders before it (LAYERS, lowest first); a pane
folder uses no other pane folder; the panes and the pane framework reach
the main window only through their host interface, never through the
global main-window pointer. Checked, from the sources alone:
- the link graph of the CMake targets has no cycle, and no target links
  a target of a later folder;
- no file includes a header of a later folder, or of another pane;
- `g_pMainFrame` is used only in src/gui/frame and src/gui/app.
Usage: check-structure.py [top]   (top: the repository, by default this
script's).
"""
import pathlib
import re
import sys

# Lowest first. Folders of one rank do not use each other.
LAYERS = [
    ["library/platform"],
    ["library/support"],
    ["library/client"],
    ["src/gui/platform/core"],
    ["src/gui/appcore"],
    ["src/gui/commands"],
    ["src/gui/platform"],
    ["src/gui/controls/core"],
    ["src/gui/controls"],
    ["src/gui/framework"],
    ["src/gui/forms"],
    ["src/gui/dialogs"],
    ["src/gui/panes"],
    ["src/gui/options"],
    ["src/gui/frame"],
    ["src/gui/app"],
]
PANES = "src/gui/panes"
MAIN_FRAME_FOLDERS = ("src/gui/frame", "src/gui/app")
SOURCES = (".h", ".hpp", ".cpp", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
LIBRARY = re.compile(r"\bquorl_library\s*\(\s*([\w-]+)([^)]*)\)", re.S)
LINK = re.compile(r"\btarget_link_libraries\s*\(\s*([\w-]+)([^)]*)\)", re.S)
KEYWORDS = {"DEPS", "PUBLIC", "PRIVATE", "INTERFACE"}


def folder_of(rel):
    """The layer folder a repository-relative path belongs to, or None."""
    best = None
    for rank, folders in enumerate(LAYERS):
        for folder in folders:
            if rel == folder or rel.startswith(folder + "/"):
                if best is None or len(folder) > len(best[1]):
                    best = (rank, folder)
    return best


def pane_of(rel):
    """The pane folder (src/gui/panes/<name>) of a path, or None."""
    if not rel.startswith(PANES + "/"):
        return None
    parts = rel.split("/")
    return "/".join(parts[:4]) if len(parts) > 4 else None


def check_includes(top, files):
    headers = {}
    for rel in files:
        if rel.endswith((".h", ".hpp")):
            headers.setdefault(pathlib.PurePosixPath(rel).name, []).append(rel)
    faults = []
    for rel in files:
        own = folder_of(rel)
        if own is None:
            continue
        text = (top / rel).read_text(errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            here = str(pathlib.PurePosixPath(rel).parent / name)
            candidates = [here] if here in files else headers.get(pathlib.PurePosixPath(name).name, [])
            for header in candidates[:1]:
                theirs = folder_of(header)
                if theirs is None:
                    continue
                if theirs[0] > own[0]:
                    faults.append(f"{rel}:{number}: includes {header} of the later folder {theirs[1]}")
                elif theirs[0] == own[0] and theirs[1] != own[1] and own[1] != PANES:
                    faults.append(f"{rel}:{number}: includes {header} of {theirs[1]}, a folder beside its own")
                elif pane_of(rel) and pane_of(header) and pane_of(rel) != pane_of(header):
                    faults.append(f"{rel}:{number}: includes {header} of another pane")
    return faults


def check_main_frame(files, top):
    faults = []
    for rel in files:
        if not rel.startswith("src/") or rel.startswith(tuple(f + "/" for f in MAIN_FRAME_FOLDERS)):
            continue
        text = (top / rel).read_text(errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            if re.search(r"\bg_pMainFrame\b", line.split("//", 1)[0]):
                faults.append(f"{rel}:{number}: uses g_pMainFrame outside the main window's folders")
    return faults


def link_graph(top, cmake_files):
    """target -> (folder of its CMakeLists, set of quorl_* targets it links)."""
    graph = {}
    for rel in cmake_files:
        text = re.sub(r"#[^\n]*", "", (top / rel).read_text(errors="replace"))
        folder = str(pathlib.PurePosixPath(rel).parent)
        for pattern in (LIBRARY, LINK):
            for match in pattern.finditer(text):
                target = match.group(1)
                deps = {
                    word
                    for word in match.group(2).split()
                    if word not in KEYWORDS and re.fullmatch(r"quorl_[\w-]+", word)
                }
                entry = graph.setdefault(target, [None, set()])
                if pattern is LIBRARY:
                    entry[0] = folder
                entry[1] |= deps
    return graph


def check_links(graph):
    faults = []
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for dep in sorted(graph.get(node, [None, set()])[1]):
            if state.get(dep) == 1:
                cycle = stack[stack.index(dep):] + [dep]
                faults.append("link cycle: " + " -> ".join(cycle))
            elif dep not in state:
                visit(dep)
        stack.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)
    for target, (folder, deps) in sorted(graph.items()):
        own = folder_of(folder) if folder else None
        for dep in sorted(deps):
            dep_folder = graph.get(dep, [None])[0]
            theirs = folder_of(dep_folder) if dep_folder else None
            if own and theirs and theirs[0] > own[0]:
                faults.append(f"{target} ({folder}) links {dep} of the later folder {theirs[1]}")
    return faults


def faults_of(top):
    top = pathlib.Path(top)
    files = set()
    cmake_files = []
    for root in ("library", "src"):
        for path in (top / root).rglob("*"):
            rel = path.relative_to(top).as_posix()
            if path.suffix in SOURCES:
                files.add(rel)
            elif path.name == "CMakeLists.txt":
                cmake_files.append(rel)
    faults = check_includes(top, files)
    faults += check_main_frame(sorted(files), top)
    faults += check_links(link_graph(top, sorted(cmake_files)))
    return faults


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = faults_of(top.resolve())
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-structure: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print("check-structure: the folders keep their order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
