"""A workspace's files written on disk at start, for fixtures and the demo that ask for it.

The client then finds what the depot says it has: the have revisions (read-only unless
opened or the workspace says "allwrite", executable for "+x" types), opened files with
the content a fixture gives them, and files the depot does not know. Only a missing or
empty root is filled, so nobody's files are overwritten.
"""

import os


class DiskError(Exception):
    pass


def is_executable(ftype):
    base, _, mods = ftype.partition("+")
    return "x" in mods or base in ("xtext", "cxtext", "kxtext", "xltext", "xbinary")


def inside(root, local):
    return os.path.normpath(local).startswith(os.path.normpath(root) + os.sep)


def on_disk(content, ftype):
    """The bytes of a workspace file: UTF-8 as the depot keeps it, UTF-16 with a byte order mark
    for the utf16 types."""
    data = content.encode("utf-8") if isinstance(content, str) else content
    if ftype and ftype.partition("+")[0] == "utf16":
        return b"\xff\xfe" + data.decode("utf-8").encode("utf-16-le")
    return data


def _write(root, local, content, writable, executable=False, when=None, ftype=None):
    if not inside(root, local):
        raise DiskError("%s is outside the workspace root %s" % (local, root))
    path = os.path.normpath(local)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(on_disk(content, ftype))
    mode = 0o644 if writable else 0o444
    os.chmod(path, mode | (0o111 if executable else 0))
    if when:
        os.utime(path, (when, when))


def fill(depot, ws):
    """Writes the workspace's files under its root; False when the root was not empty."""
    root = ws.root
    if not root:
        raise DiskError("workspace %s has no root" % ws.name)
    if os.path.isdir(root) and os.listdir(root):
        return False
    os.makedirs(root, exist_ok=True)
    allwrite = "allwrite" in ws.options.split()
    # A fixture may hold hostile depot paths for the client; the server never writes them.
    for path, number in sorted(ws.have.items()):
        rev = depot.rev(path, number)
        if rev is None or rev.deleted or ws.local_path(path) is None or not inside(root, ws.local_path(path)):
            continue
        if path in ws.not_on_disk:
            continue
        o = ws.opened.get(path)
        content = o.disk if o is not None and o.disk is not None else ws.disk_edits.get(path, rev.content)
        _write(root, ws.local_path(path), content, o is not None or allwrite, is_executable(rev.type), rev.time,
               o.type if o is not None else rev.type)
    for path, o in sorted(ws.opened.items()):
        if path not in ws.have and o.disk is not None and ws.local_path(path) and inside(root, ws.local_path(path)):
            _write(root, ws.local_path(path), o.disk, True, is_executable(o.type), ftype=o.type)
    for rel, content in sorted(ws.local_files.items()):
        _write(root, os.path.join(root, rel), content, True)
    return True
