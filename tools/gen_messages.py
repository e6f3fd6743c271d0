#!/usr/bin/env python3
"""Turns the message catalog tables (markdown) into C++ headers.

Usage: gen_messages.py CATALOG.md OUTDIR

The markdown holds one table per catalog subsystem (number, severity, args,
generic, format), a table of long-option help texts and the trust messages.
Formats are quoted, with \\n, \\t and \\" escapes; they are copied byte for
byte. Each subsystem becomes one header with one static table of MessageId
records and a named constant per message. The names live here, keyed by
subsystem and number, so that a message without a name stops the run.
"""

import re
import textwrap
import sys
from pathlib import Path

SEVERITY = {"info": 1, "warning": 2, "error": 3, "fatal": 4}

# subsystem -> (struct, what its messages are about)
GROUPS = {
    0: ("MsgOs", "operating-system calls, named handles and file names"),
    1: ("MsgSupp", "the support library: options, environment, character-set "
                   "translation, compression, dates, the password scrambler and the "
                   "help texts of long options"),
    3: ("MsgRpc", "RPC, the network transports and the secure transport"),
    4: ("MsgParse", "parsing, form definitions and view-mapping wildcards"),
    7: ("MsgServer", "server messages that the connection layer raises itself"),
    8: ("MsgClient", "client-side operations: file transfer, merging, prompts, "
                     "character sets"),
}

NAMES = {
    0: {
        1: "Sys", 3: "Net", 4: "NetUnknown", 5: "TooManyHandles", 6: "DeletedHandle",
        7: "NoSuchHandle", 9: "Sys2", 12: "NameTooLong",
    },
    1: {
        1: "NoTrans", 2: "InvalidDate", 3: "TooManyOptions", 4: "InvalidOption",
        5: "NeedsArg", 6: "ExtraArgs", 7: "WrongArgs", 9: "NoParm", 11: "EnvHidesRegistry",
        13: "PartialChar", 14: "FileTransFailed", 15: "UnknownPathOs", 16: "Deflate",
        17: "DeflateEnd", 18: "DeflateInit", 19: "Inflate", 20: "InflateInit",
        21: "GzipMagic", 22: "BadMangleParams", 23: "NeedsFlagAndArg", 31: "OptionData",
        33: "NeedsNonNegInt", 34: "UnrecognizedVar", 36: "PathTransFailed",
        42: "HelpDelete", 43: "HelpForce", 180: "HelpStatus", 228: "HelpYes",
        229: "HelpNo", 230: "HelpValue", 231: "HelpReplacement",
    },
    3: {
        1: "PartnerExited", 3: "ListenFailed", 5: "PosParamMissing", 6: "NotPartner",
        7: "OperationFailed", 8: "PartialRead", 9: "ReConnect", 11: "TcpAccept",
        12: "TcpConnect", 14: "TcpListen", 15: "TcpRecv", 16: "TcpSend",
        18: "BufferTooBig", 19: "Unregistered", 20: "NotOpened", 21: "TcpRecvInterrupted",
        22: "TcpPortRange", 23: "SslConnect", 25: "SslRecv", 26: "SslSend",
        28: "SslBadOperation", 29: "SslCtx", 31: "SslServerNotSsl", 32: "SslInit",
        33: "SslNeedsPrefix", 34: "SslCertGen", 35: "SslNotCompiled",
        36: "SslKeyFilesMissing", 37: "ErrorText", 38: "SslAccept", 39: "TcpDuration",
        40: "SslNoPublicKey", 41: "SslDirInvalid", 42: "SslDirInsecure",
        43: "SslDirHasCreds", 45: "SslCertDates", 46: "SslNoCreds", 47: "SslCertExpiry",
        48: "HostKeyUnknown", 49: "HostKeyChanged", 51: "SslVersion", 53: "SslCfgExpire",
        54: "SslCfgUnits", 55: "SslKeyNotRsa", 70: "InvalidServerPort", 71: "NoHostname",
    },
    4: {
        35: "TooManyDots", 36: "TooManyStars", 37: "DuplicateWildcards",
        38: "IncompatibleWildcards", 42: "FieldTooMany", 43: "FieldBadValue",
        44: "FieldWordCount", 45: "FieldMissing", 46: "NoNumberedField",
        47: "FieldUnknown", 48: "FieldTypeUnknown", 49: "FieldOptionUnknown",
        50: "SyntaxError", 51: "ErrorAtLine", 63: "NoEndQuote", 73: "TooManyDotCombinations",
        74: "Juxtaposed", 79: "TooManyWildCombinations",
    },
    7: {
        26: "UnknownCommand", 47: "TriggerFailed", 48: "SubmitFailed",
        124: "SpecNotCorrected", 323: "SpecError", 362: "TriggerOutput",
        672: "NoPortInAddress",
    },
    8: {
        1: "ConnectFailed", 2: "Fatal", 3: "UnknownFlag", 4: "ClobberFile", 5: "MkDir",
        6: "Eof", 7: "CantEdit", 8: "NoMerger", 18: "MustResolve", 19: "NonTextMerge",
        20: "MergeChunks", 21: "ChunksNoBase", 22: "MergePrompt", 23: "ConfirmMarkers",
        24: "ConfirmEdit", 25: "ConfirmOverride", 26: "AcceptSkipPrompt",
        27: "AcceptEditSkipPrompt", 28: "NonTextChunks", 30: "AssumeType", 31: "UsingType",
        32: "CantAdd", 34: "CantOverwrite", 35: "NoSuchFile", 36: "Ticket",
        37: "DigestMismatch", 38: "OutsidePath", 40: "OpenFailed", 41: "AssumeTypeModified",
        42: "UnknownCharset", 43: "EditKept", 44: "RootRefused", 45: "ProbeRefused",
        46: "NotRegular",
    },
}

# The trust messages share subsystem 0, number 0 and generic 0; they are told
# apart by severity and position.
TRUST_NAMES = ["Help", "Usage", "NotSsl"]


def fail(msg):
    sys.exit("gen_messages: " + msg)


def unquote(cell):
    cell = cell.strip()
    if len(cell) < 2 or cell[0] != '"' or cell[-1] != '"':
        fail("format not quoted: " + cell)
    out, body, i = [], cell[1:-1], 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            nxt = body[i + 1]
            if nxt in 'nt"\\':
                out.append({"n": "\n", "t": "\t", '"': '"', "\\": "\\"}[nxt])
                i += 2
                continue
            fail("unknown escape \\" + nxt + " in " + cell)
        out.append(c)
        i += 1
    return "".join(out)


def table_rows(lines, start):
    """Rows of the markdown table that begins at or after line `start`."""
    i = start
    while i < len(lines) and not lines[i].startswith("|"):
        i += 1
    i += 2  # header and rule
    rows = []
    while i < len(lines) and lines[i].startswith("|"):
        rows.append(lines[i])
        i += 1
    return rows


def split_row(row, ncells):
    # The format is the last cell and may hold '|'; the leading cells never do.
    inner = row.strip()[1:-1]
    parts = inner.split("|", ncells - 1)
    if len(parts) != ncells:
        fail("bad row: " + row)
    return [p.strip() for p in parts]


def read_catalog(path):
    lines = Path(path).read_text(encoding="utf-8").split("\n")
    begin = next((i for i, l in enumerate(lines)
                  if re.match(r"^# .*: Message catalog$", l)), None)
    if begin is None:
        fail("no catalog section in " + path)
    end = next((i for i in range(begin + 1, len(lines)) if lines[i].startswith("# ")),
               len(lines))
    sec = lines[begin:end]

    msgs = {s: [] for s in GROUPS}
    trust = []
    trust_help = None
    for i, line in enumerate(sec):
        m = re.match(r"^Subsystem (\d+) \(.*\):$", line)
        if m:
            sub = int(m.group(1))
            if sub not in GROUPS:
                fail("unexpected subsystem %d" % sub)
            for row in table_rows(sec, i + 1):
                num, sev, args, gen, fmt = split_row(row, 5)
                msgs[sub].append((int(num), SEVERITY[sev], int(args), int(gen), unquote(fmt)))
        elif line.startswith("Help texts of the long options"):
            m = re.search(r"\(subsystem (\d+), info, no arguments, generic (\d+)\)", line)
            if not m:
                fail("help table heading changed: " + line)
            sub, gen = int(m.group(1)), int(m.group(2))
            for row in table_rows(sec, i + 1):
                num, fmt = split_row(row, 2)
                msgs[sub].append((int(num), SEVERITY["info"], 0, gen, unquote(fmt)))
        elif line.startswith("Trust messages"):
            for row in table_rows(sec, i + 1):
                sev, fmt = split_row(row, 2)
                trust.append((SEVERITY[sev], fmt))
        elif line.startswith("The help text of the trust command is "):
            text = line[len("The help text of the trust command is "):]
            if not text.endswith("."):
                fail("trust help text not closed")
            trust_help = unquote(text[:-1])

    if trust_help is None or len(trust) != len(TRUST_NAMES):
        fail("trust messages incomplete")
    trust = [(sev, trust_help if not fmt.startswith('"') else unquote(fmt))
             for sev, fmt in trust]
    for sub in msgs:
        msgs[sub].sort()
        nums = [m[0] for m in msgs[sub]]
        if len(set(nums)) != len(nums):
            fail("duplicate number in subsystem %d" % sub)
        missing = set(nums) ^ set(NAMES[sub])
        if missing:
            fail("names and messages differ in subsystem %d: %s" % (sub, sorted(missing)))
    return msgs, trust


def c_literal(text):
    """C++ string literal(s), split after each newline to keep lines short."""
    esc = {"\n": "\\n", "\t": "\\t", '"': '\\"', "\\": "\\\\"}
    pieces, cur = [], ""
    for ch in text:
        if ch in esc:
            cur += esc[ch]
        elif 32 <= ord(ch) < 127:
            cur += ch
        else:
            fail("non-ASCII byte in format: %r" % text)
        if ch == "\n":
            pieces.append(cur)
            cur = ""
    if cur or not pieces:
        pieces.append(cur)
    short = []
    for p in pieces:
        while len(p) > 86:
            cut = p.rfind(" ", 0, 86)
            if cut <= 0:
                break
            short.append(p[:cut + 1])
            p = p[cut + 1:]
        short.append(p)
    pieces = short
    return ['"%s"' % p for p in pieces]


HEADER = """{intro}
// Generated by tools/gen_messages.py; change the generator's input, not this file.
//
// Raising code adds a named constant to an Error and supplies its arguments
// in the order of the placeholders. The constants are the records of
// `table`, so every error points at the one static copy of each text.
#pragma once

#include "MessageId.h"

struct {name}
{{
    static constexpr int subsystem = {sub};

    static constexpr MessageId table[] = {{
"""


def intro(name, sub, about):
    text = "%s: catalog subsystem %d, the messages of %s." % (name, sub, about)
    return "\n".join(textwrap.wrap(text, 97, initial_indent="// ", subsequent_indent="// "))


def record(code_args, text, indent="        "):
    lit = c_literal(text)
    head = "%s{MessageId::Make(%s), " % (indent, ", ".join(str(a) for a in code_args))
    if len(lit) == 1 and len(head) + len(lit[0]) + 2 <= 100:
        return head + lit[0] + "},\n"
    out = head.rstrip() + "\n"
    for p in lit:
        out += indent + "    " + p + "\n"
    return out.rstrip("\n") + "},\n"


def emit_group(sub, name, about, rows):
    out = HEADER.format(name=name, intro=intro(name, sub, about), sub=sub)
    for num, sev, args, gen, fmt in rows:
        out += record((sev, args, gen, sub, num), fmt)
    out += "    };\n"
    out += "    static constexpr int count = sizeof table / sizeof table[0];\n\n"
    for idx, (num, *_rest) in enumerate(rows):
        out += "    static constexpr const MessageId& %s = table[%d]; // %d\n" % (
            NAMES[sub][num], idx, num)
    out += "};\n"
    return out


def emit_trust(rows):
    out = HEADER.format(name="MsgTrust", sub=0, intro=intro(
        "MsgTrust", 0, "the trust command; all three have number 0, generic 0 and no "
        "arguments, and are told apart by severity and text"))
    for sev, fmt in rows:
        out += record((sev, 0, 0, 0, 0), fmt)
    out += "    };\n"
    out += "    static constexpr int count = sizeof table / sizeof table[0];\n\n"
    for idx, nm in enumerate(TRUST_NAMES):
        out += "    static constexpr const MessageId& %s = table[%d];\n" % (nm, idx)
    out += "};\n"
    return out


def main():
    if len(sys.argv) != 3:
        fail("usage: gen_messages.py CATALOG.md OUTDIR")
    msgs, trust = read_catalog(sys.argv[1])
    outdir = Path(sys.argv[2])
    for sub, (name, about) in GROUPS.items():
        (outdir / (name + ".h")).write_text(emit_group(sub, name, about, msgs[sub]))
    (outdir / "MsgTrust.h").write_text(emit_trust(trust))


if __name__ == "__main__":
    main()
