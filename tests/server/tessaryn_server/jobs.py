"""Jobs: the job specification a depot declares, its form text and definition, and the filter
expressions of "jobs -e" (field=value words, "|" or, "^" not, adjacency and, parentheses)."""

import re

STANDARD_FIELDS = [
    (101, "Job", "word", 32, "required"),
    (102, "Status", "select", 10, "required"),
    (103, "User", "word", 32, "required"),
    (104, "Date", "date", 20, "always"),
    (105, "Description", "text", 0, "required"),
]
STANDARD_VALUES = {"Status": "open/suspended/closed"}


class JobSpec:
    """The fields in order (code, name, type, length, presence) and the select fields' values."""

    def __init__(self, data=None):
        data = data or {}
        # "without": standard codes the specification leaves out.
        # "without": standard codes the specification leaves out; "optional": standard codes
        # it does not require.
        optional = set(data.get("optional", []))
        self.fields = [f[:4] + ("optional",) if f[0] in optional else tuple(f)
                       for f in STANDARD_FIELDS if f[0] not in data.get("without", [])]
        for f in data.get("fields", []):
            code, name, ftype = int(f[0]), str(f[1]), str(f[2])
            length = int(f[3]) if len(f) > 3 else 32
            presence = str(f[4]) if len(f) > 4 else "optional"
            self.fields.append((code, name, ftype, length, presence))
        self.values = dict(STANDARD_VALUES)
        self.values.update(data.get("values", {}))
        # "statusBlock": the status values stand in a block of their own
        # ("Values-Status:") instead of the "Values:" block.
        self.status_block = bool(data.get("statusBlock", False))

    def names(self):
        return [f[1] for f in self.fields]

    def text(self):
        out = ["# A Tessaryn Job Specification.", "Fields:"]
        out += ["\t%d %s %s %d %s" % f for f in self.fields]
        out += ["", "Required:"]
        out += ["\t%s" % f[1] for f in self.fields if f[4] in ("required", "always")]
        status = self.status_field()
        out += ["", "Values:"]
        out += ["\t%s %s" % (name, vals) for name, vals in self.values.items()
                if not (self.status_block and name == status)]
        if self.status_block and status in self.values:
            out += ["", "Values-%s:\t%s" % (status, self.values[status])]
        out += ["", "Presets:", "\tStatus open", "\tUser $user", "\tDate $now",
                "\tDescription $blank", ""]
        return "\n".join(out)

    def status_field(self):
        """The name of the field of code 102."""
        return next((f[1] for f in self.fields if f[0] == 102), "Status")

    def comments(self):
        """The comment block a job form starts with: one line per field."""
        out = ["# A Tessaryn Job Specification.", "#"]
        out += ["#  %s: a %s field." % (f[1], f[2]) for f in self.fields]
        return "\n".join(out) + "\n\n"

    def form_fields(self):
        """The job form's fields as the forms module defines a kind's: (tag, modifiers, lowest
        level, sequence number)."""
        out = []
        for seq, (code, name, ftype, length, presence) in enumerate(self.fields, 1):
            mods = ["code:%d" % code]
            if ftype != "word":
                mods.append("type:%s" % ftype)
            if presence == "required":
                mods.append("rq")
            if presence == "always" and ftype == "date":
                mods.append("ro")
            if length:
                mods.append("len:%d" % length)
            if ftype == "select" and name in self.values:
                mods.append("val:%s" % self.values[name])
            out.append((name, ";".join(mods), 0, seq))
        return out

    def text_fields(self):
        return {f[1] for f in self.fields if f[2] == "text"}


# --- filter expressions --------------------------------------------------------------

class ExprError(Exception):
    pass


def _tokens(expr):
    return re.findall(r"\(|\)|\||\^|[^\s()|^]+", expr)


def _term_matches(job, term):
    field, op, value = re.match(r"([^=<>]*)(=|<|>)?(.*)", term).groups()
    if not op:
        word = field.lower()
        return any(word in str(v).lower() for k, v in job.items() if not k.startswith("_"))
    value = value.lower()
    for key, v in job.items():
        if key.lower() != field.lower():
            continue
        text = str(v).lower()
        if op == "=":
            rx = "^" + ".*".join(re.escape(p) for p in value.split("*")) + "$"
            if "*" in value:
                return re.match(rx, text, re.S) is not None
            return value == text or value in text.split()
        return text < value if op == "<" else text > value
    return False


def parse_filter(expr):
    """A function of a job's fields (dict) for the expression; ExprError for a malformed one."""
    toks = _tokens(expr)
    pos = [0]

    def peek():
        return toks[pos[0]] if pos[0] < len(toks) else None

    def take():
        t = peek()
        pos[0] += 1
        return t

    def primary():
        t = take()
        if t is None:
            raise ExprError("Expression ends early.")
        if t == "(":
            inner = alternatives()
            if take() != ")":
                raise ExprError("Missing ')'.")
            return inner
        if t == "^":
            inner = primary()
            return lambda j: not inner(j)
        if t in (")", "|"):
            raise ExprError("Unexpected '%s'." % t)
        return lambda j, term=t: _term_matches(j, term)

    def sequence():
        parts = [primary()]
        while peek() not in (None, ")", "|"):
            parts.append(primary())
        return lambda j: all(p(j) for p in parts)

    def alternatives():
        parts = [sequence()]
        while peek() == "|":
            take()
            parts.append(sequence())
        return lambda j: any(p(j) for p in parts)

    result = alternatives()
    if peek() is not None:
        raise ExprError("Unexpected '%s'." % peek())
    return result
