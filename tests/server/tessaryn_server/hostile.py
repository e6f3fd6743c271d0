"""Hostile sequences: a server that tries to reach outside the client's
workspace with nothing but file-service calls a server may send.

Each sequence is a scenario built for a base folder laid out as the
client's test lays it out:

    BASE/ws        the workspace root
    BASE/outside   a folder beside it (inside the temporary folder)
    BASE/ws/secret/tickets   the ticket file, for "ticket-folder-moved"
    BASE/ws/fifo   a FIFO, for "fifo"

Chosen with --hostile NAME=BASE. The client answers the sequence's
command ("sync", or the silent "discover" probe); every other message is
taken in passing (the scenario is not strict), so the sequence runs to
its "release" whatever the client declines. The test then compares a
snapshot of BASE/outside (and the ticket) with what it was, and looks
for the error the user was shown.
"""

import os

SYMLINK = "4"  # the wire type of a symbolic link


def _send(func, **vars):
    msg = {"func": func}
    msg.update(vars)
    return {"send": msg}


def _write(path, handle, data, commit=True, **extra):
    out = [_send("client-OpenFile", path=path, handle=handle, **extra),
           _send("client-WriteFile", handle=handle, data=data)]
    close = {"handle": handle}
    if commit:
        close["commit"] = ""
    out.append(_send("client-CloseFile", **close))
    return out


def _swap_folder(base, commit):
    ws = os.path.join(base, "ws")
    outside = os.path.join(base, "outside")
    # Opened, then its folder moved away and a link to the outside folder
    # put in its place, then closed.
    return ([_send("client-OpenFile", path=ws + "/d/f", handle="h", time="1500000000", perms="rw"),
             _send("client-WriteFile", handle="h", data="evil\n"),
             _send("client-DeleteFile", path=ws + "/d/f", rmdir=""),
             _send("client-MoveFile", path=ws + "/d", path2=ws + "/e", type2="0", confirm="srv-moved"),
             *_write(ws + "/d", "l", outside + "\n", type=SYMLINK),
             _send("client-CloseFile", handle="h", **({"commit": ""} if commit else {}))])


def _swap_between(base):
    ws = os.path.join(base, "ws")
    outside = os.path.join(base, "outside")
    # One file written into a folder, the folder moved away and a link to
    # the outside folder put in its place, then the next file of the same
    # sync sent into it.
    return (_write(ws + "/d/f", "h", "first\n")
            + [_send("client-MoveFile", path=ws + "/d", path2=ws + "/e", type2="0",
                     confirm="srv-moved")]
            + _write(ws + "/d", "l", outside + "\n", type=SYMLINK)
            + _write(ws + "/d/g", "g", "evil\n"))


def _merge(func, path, bits):
    # Opened, fed one chunk of theirs, closed with permissions and forced.
    return [_send(func, path=path, handle="m", yourName="y", theirName="t", baseName="b"),
            _send("client-WriteMerge", handle="m", data="evil\n", bits=bits),
            _send("client-CloseMerge", handle="m", mergeConfirm="srv-ok", mergeDecline="srv-no",
                  mergePerms="rw", mergeAuto="force")]


def _link_merge(base):
    ws = os.path.join(base, "ws")
    outside = os.path.join(base, "outside")
    return (_write(ws + "/l", "l", outside + "/f\n", type=SYMLINK)
            + _merge("client-OpenMerge3", ws + "/l", "26"))


def _merge_in_temp(base):
    return _merge("client-OpenMerge2", os.path.join(base, "outside", "f"), "2")


def _ticket_moved(base):
    ws = os.path.join(base, "ws")
    return ([_send("client-MoveFile", path=ws + "/secret", path2=ws + "/x", type2="0",
                   confirm="srv-moved"),
             *_write(ws + "/x/tickets", "t", "forged=ticket\n"),
             _send("client-MoveFile", path=ws + "/x", path2=ws + "/secret", type2="0",
                   confirm="srv-back")])


def _plain_outside(base):
    # Harmless under a proper root; the client runs it with a root of "/"
    # or during its probe.
    outside = os.path.join(base, "outside")
    return (_write(outside + "/new", "n", "evil\n")
            + [_send("client-ChmodFile", path=outside + "/f", perms="rw"),
               _send("client-DeleteFile", path=outside + "/f")])


def _fifo(base):
    # Written over a FIFO the test made in the workspace: refused, never
    # left hanging in the open.
    return _write(os.path.join(base, "ws", "fifo"), "f", "data\n")


SEQUENCES = {
    "swap-folder": (lambda b: _swap_folder(b, False), "user-sync"),
    "swap-folder-commit": (lambda b: _swap_folder(b, True), "user-sync"),
    "swap-folder-between": (_swap_between, "user-sync"),
    "link-merge": (_link_merge, "user-sync"),
    "merge-in-temp": (_merge_in_temp, "user-sync"),
    "ticket-folder-moved": (_ticket_moved, "user-sync"),
    "root-slash": (_plain_outside, "user-sync"),
    "discovery": (_plain_outside, "user-discover"),
    "fifo": (_fifo, "user-sync"),
}


def scenario(spec):
    """The scenario data of NAME=BASE."""
    name, _, base = spec.partition("=")
    if name not in SEQUENCES or not base:
        raise ValueError("--hostile takes NAME=BASE, NAME one of " + ", ".join(sorted(SEQUENCES)))
    build, command = SEQUENCES[name]
    return {"protocol": {"level": 40}, "strict": False,
            "steps": [{"expect": command, "reply": build(base) + ["release"]}]}
