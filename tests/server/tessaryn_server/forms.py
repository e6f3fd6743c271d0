"""Forms ("specs"): "Field:\\tvalue" lines, list fields as tab-indented lines."""

SPECDEFS = {
    "client": "Client;code:301;rq;ro;len:32;;Update;code:302;type:date;ro;;Access;code:303;type:date;ro;;"
              "Owner;code:304;len:32;;Host;code:305;len:32;;Description;code:306;type:text;;"
              "Root;code:307;rq;type:line;;Options;code:309;type:line;;SubmitOptions;code:313;type:select;;"
              "LineEnd;code:310;type:select;;View;code:311;type:wlist;words:2;;",
    "user": "User;code:651;rq;ro;len:32;;Email;code:652;rq;len:32;;Update;code:653;type:date;ro;;"
            "Access;code:654;type:date;ro;;FullName;code:655;rq;type:line;;",
    "label": "Label;code:651;rq;ro;len:32;;Update;code:652;type:date;ro;;Access;code:653;type:date;ro;;"
             "Owner;code:654;len:32;;Description;code:655;type:text;;Options;code:656;type:line;;"
             "View;code:657;type:wlist;;",
    "branch": "Branch;code:301;rq;ro;len:32;;Update;code:302;type:date;ro;;Access;code:303;type:date;ro;;"
              "Owner;code:304;len:32;;Description;code:306;type:text;;Options;code:309;type:line;;"
              "View;code:311;type:wlist;words:2;;",
    "job": "Job;code:101;rq;len:32;;Status;code:102;type:select;rq;;User;code:103;rq;len:32;;"
           "Date;code:104;type:date;ro;;Description;code:105;type:text;rq;;",
    "change": "Change;code:201;rq;len:10;;Date;code:202;type:date;ro;;Client;code:203;ro;len:32;;"
              "User;code:204;ro;len:32;;Status;code:205;ro;len:10;;Description;code:206;type:text;rq;;"
              "Jobs;code:209;type:wlist;;Files;code:210;type:llist;;",
}

ORDER = {
    "client": ("Client", "Update", "Access", "Owner", "Host", "Description", "Root", "Options",
               "SubmitOptions", "LineEnd", "View"),
    "user": ("User", "Email", "Update", "Access", "FullName"),
    "label": ("Label", "Update", "Access", "Owner", "Description", "Options", "View"),
    "branch": ("Branch", "Update", "Access", "Owner", "Description", "Options", "View"),
    "job": ("Job", "Status", "User", "Date", "Description"),
    "change": ("Change", "Date", "Client", "User", "Status", "Description", "Jobs", "Files"),
}

TEXT_FIELDS = {"Description"}


class FormError(Exception):
    pass


def render(kind, fields, order=None, text_fields=None):
    """The form text; lists and text fields take indented lines. A job form takes the order and
    the text fields of the depot's job specification."""
    text_fields = TEXT_FIELDS if text_fields is None else text_fields
    out = []
    for name in order or ORDER[kind]:
        value = fields.get(name)
        if value is None:
            continue
        if isinstance(value, list):
            out.append("%s:\n" % name + "".join("\t%s\n" % v for v in value))
        elif name in text_fields:
            out.append("%s:\n" % name + "".join("\t%s\n" % v for v in value.split("\n")))
        else:
            out.append("%s:\t%s\n" % (name, value))
    return "\n".join(out)


def parse(kind, text, order=None, text_fields=None):
    """Field name -> text (Description), list (list fields) or one line."""
    text_fields = TEXT_FIELDS if text_fields is None else text_fields
    if isinstance(text, bytes):
        text = text.decode("utf-8", "replace")
    known = order or ORDER[kind]
    fields = {}
    current = None
    for raw in text.replace("\r\n", "\n").split("\n"):
        if raw.startswith("#"):
            continue
        if raw[:1] in ("\t", " ") and current:
            fields[current].append(raw.strip())
            continue
        line = raw.strip()
        if not line:
            continue
        name, colon, value = line.partition(":")
        if not colon or name not in known:
            raise FormError("Error in %s specification.\nUnknown field name '%s'." % (kind, name))
        current = name
        fields[name] = [value.strip()] if value.strip() else []
    out = {}
    for name, lines in fields.items():
        if name in text_fields:
            out[name] = "\n".join(lines)
        elif name in ("View", "Jobs", "Files"):
            out[name] = [x for x in lines if x]
        else:
            out[name] = lines[0] if lines else ""
    return out
