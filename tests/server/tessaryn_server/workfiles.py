"""What the workspace files on the client's disk hold, asked through client-CheckFile.

The client answers each request with "same" (the file's digest equals the revision's),
"exists" (it differs) or "missing". diff -s, revert -a and the unchanged-file
previews build on these answers.
"""

from .depot import wire_type
from .wire import Message

BATCH = 100              # requests in flight before the answers are read


def check_files(cmd, ws, revs):
    """Asks about each (depot file, revision) pair; yields for the answers and returns
    {depot file: status}. A revision of None (nothing to compare with) can only be "exists"
    or "missing"."""
    status = {}
    for i in range(0, len(revs), BATCH):
        batch = revs[i:i + BATCH]
        for path, rev in batch:
            m = [("path", ws.local_path(path)), ("type", wire_type(rev.type if rev else "text", ws.line_end)),
                 ("depotFile", path), ("confirm", "srv-check")]
            if rev is not None and not rev.deleted:
                m.append(("digest", rev.digest))
            cmd.send(Message(m + [("func", "client-CheckFile")]))
        for path, _ in batch:
            reply = yield "srv-check"
            # The answer echoes the request's variables; order is the fallback.
            status[reply.text("depotFile") or path] = reply.text("status", "missing")
    return status


def unchanged_opens(cmd, ws, paths):
    """The opened files among paths whose workspace file equals the revision they were opened
    from. A fixture's "modified" decides where it is given; the others are asked."""
    d = cmd.depot
    ask = [(p, d.rev(p, ws.opened[p].base_rev)) for p in paths if ws.opened[p].modified is None]
    status = (yield from check_files(cmd, ws, [(p, r) for p, r in ask if r is not None])) if ask else {}

    def unchanged(p):
        modified = ws.opened[p].modified
        return status.get(p) == "same" if modified is None else not modified
    return [p for p in paths if unchanged(p)]


def diff_status(cmd, ws, letter, file_args):
    """diff -sd (unopened files missing on disk), -se (unopened files that differ from the have
    revision) and -sr (opened files unchanged): one line per file, its local path."""
    d = cmd.depot
    chosen = []
    for arg, pattern, spec in file_args:
        if pattern is None:
            cmd.not_in_view(arg)
            continue
        found = [p for p in cmd.mapped(ws, pattern) if p not in chosen]
        found += [p for p in sorted(ws.opened) if p not in found and p not in chosen and cmd.matches(p, pattern)]
        if not found:
            cmd.no_such(arg)
        for p in found:
            o = ws.opened.get(p)
            if letter == "r":
                if o is None:
                    continue
                if o.action != "edit":
                    cmd.warn(12, "%depotFile% - file(s) not opened for edit.", depotFile=p)
                    continue
            elif o is not None or not ws.have.get(p):
                continue
            chosen.append(p)
    if letter == "r":
        listed = yield from unchanged_opens(cmd, ws, chosen)
    else:
        status = yield from check_files(cmd, ws, [(p, d.rev(p, ws.have[p])) for p in chosen])
        want = "missing" if letter == "d" else "exists"
        listed = [p for p in chosen if status.get(p) == want]
    for p in listed:
        cmd.info(575, "%localPath%", localPath=ws.local_path(p))

