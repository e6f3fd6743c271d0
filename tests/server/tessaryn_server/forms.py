"""Forms ("specs"): "Field:\\tvalue" lines, list fields as tab-indented lines.

What a form holds and its definition ("specdef") depend on the server's level: below 4 the server
sends no definition (the client has its own for branch, client, label and user forms, whose fields
the form then has); from 16 the definition numbers its fields (";seq:"), with list fields left
unnumbered and standing in the middle of the definition; client options from 12 are a line with
groups of alternatives (";val:"); selects carry value lists. "-i" reads a form back with the checks
a server makes, each error ending with the line it was found on."""

# (tag, modifiers, lowest level, sequence number or 0). Read-only and required as "ro"/"rq".
FIELDS = {
    "client": [("Client", "code:301;rq;ro;len:32", 4, 1), ("Update", "code:302;type:date;ro;len:20", 4, 2),
               ("Access", "code:303;type:date;ro;len:20", 4, 3), ("Owner", "code:304;len:32;fmt:L", 4, 4),
               ("Host", "code:305;len:32;fmt:R", 4, 5), ("View", "code:311;type:wlist;words:2;len:64", 4, 0),
               ("Description", "code:306;type:text;len:128", 4, 6), ("Root", "code:307;rq;type:line;len:64", 4, 7),
               ("AltRoots", "code:308;type:llist;len:64", 12, 0),
               ("Options", "code:309;type:line;len:64", 4, 8),
               ("SubmitOptions", "code:313;type:select;len:25;val:submitunchanged/submitunchanged+reopen/"
                                 "revertunchanged/revertunchanged+reopen/leaveunchanged/leaveunchanged+reopen",
                22, 9),
               ("LineEnd", "code:310;type:select;len:12;val:local/unix/mac/win/share", 12, 10)],
    "user": [("User", "code:651;rq;ro;len:32", 4, 1), ("Email", "code:652;rq;len:32", 4, 2),
             ("Update", "code:653;type:date;ro;len:20", 4, 3), ("Access", "code:654;type:date;ro;len:20", 4, 4),
             ("FullName", "code:655;rq;type:line;len:32", 4, 5), ("JobView", "code:656;type:line;len:64", 4, 6),
             ("Password", "code:657;len:32", 4, 7), ("Reviews", "code:658;type:wlist;len:64", 4, 0)],
    "label": [("Label", "code:651;rq;ro;len:32", 4, 1), ("Update", "code:652;type:date;ro;len:20", 4, 2),
              ("Access", "code:653;type:date;ro;len:20", 4, 3), ("Owner", "code:654;len:32", 4, 4),
              ("Description", "code:655;type:text;len:128", 4, 5),
              ("Options", "code:656;type:line;len:64", 4, 6), ("View", "code:657;type:wlist;len:64", 4, 0)],
    "branch": [("Branch", "code:301;rq;ro;len:32", 4, 1), ("Update", "code:302;type:date;ro;len:20", 4, 2),
               ("Access", "code:303;type:date;ro;len:20", 4, 3), ("Owner", "code:304;len:32", 4, 4),
               ("Description", "code:306;type:text;len:128", 4, 5),
               ("Options", "code:309;type:line;len:64", 4, 6),
               ("View", "code:311;type:wlist;words:2;len:64", 4, 0)],
    "job": [("Job", "code:101;rq;len:32", 0, 1), ("Status", "code:102;type:select;rq;len:10;pre:open;val:open/closed", 0, 2),
            ("User", "code:103;rq;len:32;pre:$user", 0, 3), ("Date", "code:104;type:date;ro;len:20;pre:$now", 0, 4),
            ("Description", "code:105;type:text;rq;pre:$blank", 0, 5)],
    "change": [("Change", "code:201;rq;len:10", 0, 1), ("Date", "code:202;type:date;ro;len:20", 0, 2),
               ("Client", "code:203;ro;len:32", 0, 3), ("User", "code:204;ro;len:32", 0, 4),
               ("Status", "code:205;ro;len:10", 0, 5), ("Description", "code:206;type:text;rq", 0, 6),
               ("Jobs", "code:209;type:wlist;len:32", 0, 0), ("Files", "code:210;type:llist;len:64", 0, 0)],
}

# The option groups of an options line, from level 12; a plain line below it.
OPTION_VALUES = {
    "client": "noallwrite/allwrite,noclobber/clobber,nocompress/compress,unlocked/locked,"
              "nomodtime/modtime,normdir/rmdir",
    "label": "unlocked/locked,autoreload",
    "branch": "unlocked/locked",
}
OPTION_LEVEL = 12

# The definitions a client uses for servers below level 4, which send none ("Date" is the update
# time).
OLD_DEFS = {
    "branch": "Branch;rq;ro;len:32;;Date;type:line;ro;len:20;;Owner;len:32;;Description;type:text;len:128;;"
              "View;code:6;type:wlist;words:2;len:64;;",
    "client": "Client;rq;ro;len:32;;Date;type:line;ro;len:20;;Owner;len:32;;Description;type:text;len:128;;"
              "Root;type:line;rq;len:64;;Options;type:line;len:64;;View;type:wlist;words:2;len:64;;",
    "label": "Label;rq;ro;len:32;;Date;type:line;ro;len:20;;Owner;len:32;;Description;type:text;len:128;;"
             "Options;code:5;type:line;len:64;;View;code:6;type:wlist;len:64;;",
    "user": "User;rq;ro;len:32;;Email;rq;len:32;;Update;type:line;ro;len:20;;Access;type:line;ro;len:20;;"
            "FullName;type:line;rq;len:32;;JobView;type:line;len:64;;Reviews;type:wlist;len:64;;",
}
OLD_FIELDS = {kind: tuple(e.split(";")[0] for e in d.split(";;") if e) for kind, d in OLD_DEFS.items()}
OLD_LEVEL = 4
SEQ_LEVEL = 16
LIST_FIELDS = {"View", "Jobs", "Files", "Reviews", "AltRoots"}
TEXT_FIELDS = {"Description"}


class FormError(Exception):
    pass


def _fields(kind, level, defs=None):
    """[(tag, modifiers)] of the definition at that level, in definition order; defs, entries as
    FIELDS holds them, stand for the kind's own (a job specification's fields)."""
    out = []
    for tag, mods, lowest, seq in defs or FIELDS[kind]:
        if level and level < lowest:
            continue
        if tag == "Options" and kind in OPTION_VALUES and (not level or level >= OPTION_LEVEL):
            mods += ";val:" + OPTION_VALUES[kind]
        if seq and (not level or level >= SEQ_LEVEL):
            mods += ";seq:%d" % seq
        out.append((tag, mods))
    return out


def specdef(kind, level=0, defs=None):
    """The definition the server sends; None below level 4 for the forms the client defines itself."""
    if level and level < OLD_LEVEL and kind in OLD_FIELDS:
        return None
    return "".join("%s;%s;;" % f for f in _fields(kind, level, defs))


def order(kind, level=0, defs=None):
    if level and level < OLD_LEVEL and kind in OLD_FIELDS:
        return OLD_FIELDS[kind]
    return tuple(tag for tag, _ in _fields(kind, level, defs))


def _props(kind, level, defs=None):
    """tag -> (type, words, required, values)."""
    if level and level < OLD_LEVEL and kind in OLD_FIELDS:
        entries = [e.partition(";")[::2] for e in OLD_DEFS[kind].split(";;") if e]
    else:
        entries = _fields(kind, level, defs)
    out = {}
    for tag, mods in entries:
        items = dict((m.partition(":")[0], m.partition(":")[2]) for m in mods.split(";"))
        values = items.get("val") if items.get("type") == "select" else None
        out[tag] = (items.get("type", "word"), int(items.get("words", "1")), "rq" in items, values)
    return out


# ORDER of the current server, for the callers that need no level.
ORDER = {kind: order(kind) for kind in FIELDS}


def render(kind, fields, level=0, defs=None):
    """The form text; lists and text fields take indented lines, a text's blank line a tab line."""
    out = []
    old = level and level < OLD_LEVEL and kind in OLD_FIELDS
    for name in order(kind, level, defs):
        value = fields.get("Update" if old and name == "Date" else name)
        if value is None or value == "":  # an empty value is not written
            continue
        if isinstance(value, list):
            out.append("%s:\n" % name + "".join("\t%s\n" % v for v in value))
        elif name in TEXT_FIELDS:
            out.append("%s:\n" % name + "".join("\t%s\n" % v for v in value.split("\n")))
        else:
            out.append("%s:\t%s\n" % (name, value))
    return "\n".join(out)


def _words(value):
    """The words of a value, a double-quoted string one word."""
    words, word, quoted, any_ = [], "", False, False
    for c in value:
        if c == '"':
            quoted, any_ = not quoted, True
        elif c in " \t" and not quoted:
            if word or any_:
                words.append(word)
            word, any_ = "", False
        else:
            word += c
    if word or any_:
        words.append(word)
    return words


def _unquoted(value):
    return value[1:-1] if len(value) >= 2 and value[0] == value[-1] == '"' else value


def parse(kind, text, level=0, stored=None, defs=None):
    """Field name -> text (Description), list (list fields) or one line, with a server's checks:
    unknown fields, missing required fields, too many words, and with the stored object given, a
    select value outside its list (unless the object already holds it)."""
    if isinstance(text, bytes):
        text = text.decode("utf-8", "replace")
    props = _props(kind, level, defs)
    label = "change" if kind == "change" else kind

    def fail(line, why):
        raise FormError("Error in %s specification.\n%s\nError detected at line %d." % (label, why, line))

    fields, starts = {}, {}
    current = None
    for number, raw in enumerate(text.replace("\r\n", "\n").split("\n"), 1):
        if raw.startswith("#"):
            continue
        if raw[:1] in ("\t", " ") and current:
            fields[current].append((number, raw.strip()))
            continue
        line = raw.strip()
        if not line:
            continue
        name, colon, value = line.partition(":")
        if not colon or name not in props:
            fail(number, "Unknown field name '%s'." % name)
        current = name
        starts[name] = number
        fields[name] = [(number, value.strip())] if value.strip() else []
    out = {}
    for name, lines in fields.items():
        ftype, words, _, values = props[name]
        if name in TEXT_FIELDS:
            out[name] = "\n".join(v for _, v in lines)
            continue
        if ftype in ("wlist", "llist"):
            out[name] = [v for _, v in lines if v]
            if ftype == "wlist" and name not in ("Jobs", "Reviews"):
                for number, v in lines:
                    if len(_words(v)) > words:
                        fail(number, "Wrong number of words for field '%s'." % name)
            continue
        value = lines[0][1] if lines else ""
        if ftype in ("word", "select") and len(_words(value)) > words:
            fail(starts[name], "Wrong number of words for field '%s'." % name)
        value = _unquoted(value)
        if (stored is not None and values is not None and value and value not in values.split("/")
                and value != stored.get(name)):
            fail(starts[name], "Value for field '%s' must be one of %s." % (name, values))
        out[name] = value
    for name, (_, _, required, _) in props.items():
        if required and not out.get(name):
            fail(len(text.split("\n")), "Missing required field '%s'." % name)
    return out
