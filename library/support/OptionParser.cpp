/*
 * Splits a command's arguments into leading options and the operands after them. Both Parse
 * overloads wrap the caller's argc and argv in a Source and call Run, which hands each option to
 * ParseShort or ParseLong; these check it against what the command accepts and store it through
 * Record. An error goes to e with the usage and ends the parse. Codes, subLetters and values are
 * filled side by side, and the lookup and display methods read them by index until the next parse
 * resets count. After --explain the same walk reports help instead of storing options.
 */
#include "OptionParser.h"

#include <cstring>

#include "Error.h"
#include "MsgSupp.h"
#include "StrBuf.h"

// Row numbers: a row with a short form in the first block is numbered by
// its letter; the others count up from 1002. No two rows share a number,
// so a command's list of numbers accepts exactly the rows it means.
const OptionParser::LongOption OptionParser::longOptions[] = {
    {"change", 'c', 'c', ':', nullptr},
    {"port", 'p', 'p', ':', nullptr},
    {"user", 'u', 'u', ':', nullptr},
    {"client", 'C', 'C', ':', nullptr},
    {"preview", 'n', 'n', 0, nullptr},
    {"delete", 'd', 'd', 0, &MsgSupp::HelpDelete},
    {"force", 'f', 'f', 0, &MsgSupp::HelpForce},
    {"input", 'i', 'i', ':', nullptr},
    {"output", 'o', 'o', ':', nullptr},
    {"max", 'm', 'm', '#', nullptr},
    {"quiet", 'q', 'q', 0, nullptr},
    {"short", 's', 's', 0, nullptr},
    {"long", 'l', 'l', 0, nullptr},
    {"all", 'a', 'a', 0, nullptr},
    {"filetype", 't', 't', ':', nullptr},
    {"stream", 'S', 'S', ':', nullptr},
    {"shelf", 'e', 'e', ':', nullptr},
    {"diff-flags", 'D', 'D', ':', nullptr},
    {"tags", 'T', 'T', ':', nullptr},
    {"filter", 'F', 'F', ':', nullptr},
    {"parent", 'P', 'P', ':', nullptr},
    {"inherited", 'I', 'I', 0, nullptr},
    {"shelved", 'z', 'z', 0, nullptr},
    {"show-time", 'k', 'k', 0, nullptr},
    {"brief", 'b', 'b', 0, nullptr},
    {"status", 'j', 'j', 0, nullptr},
    {"client", 'x', 'x', ':', nullptr},
    {"host", 'H', 'H', ':', nullptr},
    {"password", 'w', 'w', ':', nullptr},
    {"charset", 'Y', 'Y', ':', nullptr},
    {"command-charset", 1002, 0, ':', nullptr},
    {"variable", 1003, 0, ':', nullptr},
    {"help", 1004, 0, 0, nullptr},
    {"version", 1005, 0, 0, nullptr},
    {"batchsize", 1006, 0, '#', nullptr},
    {"blocksize", 1007, 0, '#', nullptr},
    {"message-type", 1008, 0, ':', nullptr},
    {"xargs", 1009, 0, ':', nullptr},
    {"exclusive", 1010, 0, 0, nullptr},
    {"progress", 1011, 0, 0, nullptr},
    {"compress", 1012, 0, 0, nullptr},
    {"downgrade", 1013, 0, 0, nullptr},
    {"directory", 1014, 0, ':', nullptr},
    {"retries", 1015, 0, '#', nullptr},
    {"no-ignore", 1016, 0, 0, nullptr},
    {"central-only", 1017, 0, 0, nullptr},
    {"replica-only", 1018, 0, 0, nullptr},
    {"branch", 1019, 0, ':', nullptr},
    {"reverse", 1020, 0, 0, nullptr},
    {"full-branch", 1021, 0, 0, nullptr},
    {"status", 1022, 0, 0, nullptr},
    {"type", 1023, 0, ':', nullptr},
    {"update", 1024, 0, 0, nullptr},
    {"original", 1025, 0, ':', nullptr},
    {"new-user", 1026, 0, ':', nullptr},
    {"template", 1027, 0, ':', nullptr},
    {"switch", 1028, 0, 0, nullptr},
    {"temporary", 1029, 0, 0, nullptr},
    {"owner", 1030, 0, 0, nullptr},
    {"administrator", 1031, 0, 0, nullptr},
    {"global", 1032, 0, 0, nullptr},
    {"type", 1033, 0, ':', nullptr},
    {"virtual", 1034, 0, 0, nullptr},
    {"client", 1035, 0, ':', nullptr},
    {"label", 1036, 0, ':', nullptr},
    {"summary", 1037, 0, 0, nullptr},
    {"global", 1038, 0, 0, nullptr},
    {"human", 1039, 0, 0, nullptr},
    {"human-1000", 1040, 0, 0, nullptr},
    {"omit-lazy", 1041, 0, 0, nullptr},
    {"leave-keywords", 1042, 0, 0, nullptr},
    {"file", 1043, 0, ':', nullptr},
    {"input-file", 1044, 0, ':', nullptr},
    {"archive", 1045, 0, ':', nullptr},
    {"unload", 1046, 0, 0, nullptr},
    {"exists", 1047, 0, 0, nullptr},
    {"content", 1048, 0, 0, nullptr},
    {"omit-promoted", 1049, 0, 0, nullptr},
    {"omit-moved", 1050, 0, 0, nullptr},
    {"keep-client", 1051, 0, 0, nullptr},
    {"file-charset", 1052, 0, 0, nullptr},
    {"virtual", 1053, 0, 0, nullptr},
    {"generate", 1054, 0, 0, nullptr},
    {"usage", 1055, 0, 0, nullptr},
    {"job", 1056, 0, ':', nullptr},
    {"expression", 1057, 0, ':', nullptr},
    {"no-case-expression", 1058, 0, ':', nullptr},
    {"increment", 1059, 0, 0, nullptr},
    {"fix-status", 1060, 0, ':', nullptr},
    {"replace", 1061, 0, 0, nullptr},
    {"shelve-options", 1062, 0, ':', nullptr},
    {"submit-options", 1063, 0, ':', nullptr},
    {"shelf", 1064, 0, ':', nullptr},
    {"reopen", 1065, 0, 0, nullptr},
    {"description", 1066, 0, ':', nullptr},
    {"date", 1067, 0, ':', nullptr},
    {"tamper-check", 1068, 0, 0, nullptr},
    {"stream", 1069, 0, ':', nullptr},
    {"erase", 1070, 0, 0, nullptr},
    {"unchanged", 1071, 0, 0, nullptr},
    {"depot", 1072, 0, ':', nullptr},
    {"keep-head", 1073, 0, 0, nullptr},
    {"purge", 1074, 0, 0, nullptr},
    {"force-text", 1075, 0, 0, nullptr},
    {"binary-as-text", 1076, 0, 0, nullptr},
    {"bypass-flow", 1077, 0, 0, nullptr},
    {"show-change", 1078, 0, 0, nullptr},
    {"follow-branch", 1079, 0, 0, nullptr},
    {"follow-integ", 1080, 0, 0, nullptr},
    {"source-file", 1081, 0, ':', nullptr},
    {"output-flags", 1082, 0, ':', nullptr},
    {"resolve-flags", 1083, 0, ':', nullptr},
    {"accept-flags", 1084, 0, ':', nullptr},
    {"integ-flags", 1085, 0, ':', nullptr},
    {"delete-flags", 1086, 0, ':', nullptr},
    {"restrict-flags", 1087, 0, ':', nullptr},
    {"sort-flags", 1088, 0, ':', nullptr},
    {"force-flag", 1089, 0, ':', nullptr},
    {"use-list", 1090, 0, 0, nullptr},
    {"publish", 1091, 0, 0, nullptr},
    {"safe", 1092, 0, 0, nullptr},
    {"group", 1093, 0, ':', nullptr},
    {"user", 1094, 0, ':', nullptr},
    {"owner", 1095, 0, ':', nullptr},
    {"verbose", 1096, 0, 0, nullptr},
    {"line-number", 1097, 0, 0, nullptr},
    {"invert-match", 1098, 0, 0, nullptr},
    {"files-with-matches", 1099, 0, 0, nullptr},
    {"files-without-match", 1100, 0, 0, nullptr},
    {"no-messages", 1101, 0, 0, nullptr},
    {"fixed-strings", 1102, 0, 0, nullptr},
    {"basic-regexp", 1103, 0, 0, nullptr},
    {"extended-regexp", 1104, 0, 0, nullptr},
    {"perl-regexp", 1105, 0, 0, nullptr},
    {"regexp", 1106, 0, ':', nullptr},
    {"after-context", 1107, 0, ':', nullptr},
    {"before-context", 1108, 0, ':', nullptr},
    {"context", 1109, 0, ':', nullptr},
    {"ignore-case", 1110, 0, 0, nullptr},
    {"journal-prefix", 1111, 0, ':', nullptr},
    {"repeat", 1112, 0, '#', nullptr},
    {"backoff", 1113, 0, '#', nullptr},
    {"archive-data", 1114, 0, 0, nullptr},
    {"status", 1115, 'l', 0, &MsgSupp::HelpStatus},
    {"status", 1116, 0, 0, nullptr},
    {"local-journal", 1117, 0, 0, nullptr},
    {"journal-position", 1118, 0, 0, nullptr},
    {"serverid", 1119, 0, ':', nullptr},
    {"exclude-tables", 1120, 0, 0, nullptr},
    {"file", 1121, 0, ':', nullptr},
    {"revision", 1122, 0, ':', nullptr},
    {"append", 1123, 0, 0, nullptr},
    {"sequence", 1124, 0, 0, nullptr},
    {"counter", 1125, 0, 0, nullptr},
    {"host", 1126, 0, ':', nullptr},
    {"print", 1127, 0, 0, nullptr},
    {"start", 1128, 0, '#', nullptr},
    {"encoded", 1129, 0, 0, nullptr},
    {"log", 1130, 0, 0, nullptr},
    {"compress-ckp", 1131, 0, 0, nullptr},
    {"spec", 1132, 0, 0, nullptr},
    {"max-access", 1133, 0, ':', nullptr},
    {"group", 1134, 0, ':', nullptr},
    {"show-files", 1135, 0, 0, nullptr},
    {"name", 1136, 0, ':', nullptr},
    {"value", 1137, 0, ':', nullptr},
    {"propagating", 1138, 0, 0, nullptr},
    {"add", 1139, 0, 0, nullptr},
    {"edit", 1140, 0, 0, nullptr},
    {"delete", 1141, 0, 0, nullptr},
    {"modtime", 1142, 0, 0, nullptr},
    {"local", 1143, 0, 0, nullptr},
    {"output-base", 1144, 0, 0, nullptr},
    {"system", 1145, 0, 0, nullptr},
    {"service", 1146, 0, 0, nullptr},
    {"histogram", 1147, 0, 0, nullptr},
    {"table-not-unlocked", 1148, 0, 0, nullptr},
    {"table", 1149, 0, 0, nullptr},
    {"all-clients", 1150, 0, 0, nullptr},
    {"size", 1151, 0, 0, nullptr},
    {"transfer", 1152, 0, 0, nullptr},
    {"update", 1153, 0, 0, nullptr},
    {"verify", 1154, 0, 0, nullptr},
    {"no-archive", 1155, 0, 0, nullptr},
    {"serverid", 1156, 0, ':', nullptr},
    {"unified", 1157, 0, 0, nullptr},
    {"preview-noncontent", 1158, 0, 0, nullptr},
    {"estimates", 1159, 0, 0, nullptr},
    {"locked", 1160, 0, 0, nullptr},
    {"unload-all", 1161, 0, 0, nullptr},
    {"keep-have", 1162, 0, 0, nullptr},
    {"yes", 1163, 'y', 0, &MsgSupp::HelpYes},
    {"no", 1164, 'n', 0, &MsgSupp::HelpNo},
    {"value", 1165, 'i', ':', &MsgSupp::HelpValue},
    {"replacement", 1166, 'r', 0, &MsgSupp::HelpReplacement},
    {"rebuild", 1167, 0, 0, nullptr},
    {"equal", 1168, 0, 0, nullptr},
    {"attribute-pattern", 1169, 0, ':', nullptr},
    {"diff-list-flag", 1170, 0, ':', nullptr},
    {"arguments", 1171, 0, ':', nullptr},
    {"environment", 1172, 0, ':', nullptr},
    {"status", 1173, 0, 0, nullptr},
    {"all-users", 1174, 0, 0, nullptr},
    {"promote", 1175, 0, 0, nullptr},
    {"test", 1176, 0, 0, nullptr},
    {"active", 1177, 0, 0, nullptr},
    {"groups", 1178, 0, 0, nullptr},
    {"create", 1179, 0, 0, nullptr},
    {"list", 1180, 0, 0, nullptr},
    {"mainline", 1181, 0, 0, nullptr},
    {"movechanges", 1182, 0, 0, nullptr},
    {"replication-status", 1183, 0, 0, nullptr},
    {"no-rejournal", 1184, 0, 0, nullptr},
    {"from", 1185, 0, ':', nullptr},
    {"to", 1186, 0, ':', nullptr},
    {"parallel", 1187, 0, ':', nullptr},
    {"parallel", 1188, 0, ':', nullptr},
    {"pid-file", 1189, 0, '?', nullptr},
    {"noretransfer", 1190, 0, '#', nullptr},
    {"forcenoretransfer", 1191, 0, 0, nullptr},
    {"durable-only", 1192, 0, 0, nullptr},
    {"non-acknowledging", 1193, 0, 0, nullptr},
    {"bypass-exclusive-lock", 1194, 0, 0, nullptr},
    {"retain-lbr-revisions", 2007, 0, 0, nullptr},
    {"java", 2008, 0, 0, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

// Lets Run read either argument form through one interface. It holds a reference to the caller's
// argc and a pointer to the caller's argv, so whatever is popped here is gone for the caller too.
// Peek and Pop check nothing themselves: ask Empty first.
struct OptionParser::Source
{
    int& argc;
    char*** texts; // one of these two is set
    StrPtr** strings;

    bool Empty() const { return argc <= 0; }
    StrPtr Peek() const { return texts ? StrPtr(**texts) : **strings; }
    void Pop()
    {
        // The extra dereference moves the caller's argv, not the pointer to it, and keeps it in
        // step with argc.
        --argc;
        if (texts)
            ++*texts;
        else
            ++*strings;
    }
};

namespace
{
const char kTrue[] = "true";

// What may follow a letter in the option letters: ':' takes a value, '#' a value that must be a
// non-negative integer, '+' a second letter and then a value, '.' whatever is left of the group. A
// letter with none of these is a plain flag.
bool IsModifier(char c)
{
    return c == ':' || c == '#' || c == '+' || c == '.';
}

// The letter's place in the option letters; modifiers are never letters.
const char* FindLetter(const char* letters, char c)
{
    for (const char* p = letters; p && *p; ++p)
    {
        if (*p == c && !IsModifier(c)) return p;
        // Steps over the modifier as well: in "c:n" the walk goes from c straight to n.
        if (IsModifier(p[1])) ++p;
    }
    return nullptr;
}

bool Accepted(const int* longs, int number)
{
    // The list ends at its first 0. A null list accepts nothing, which leaves --explain as the one
    // long option a command without a list understands.
    for (const int* n = longs; n && *n; ++n)
        if (*n == number) return true;
    return false;
}

// Integer text that is not negative; checked within the view's length,
// which need not be terminated.
bool NonNegative(const StrPtr& v)
{
    if (!v.IsInteger()) return false;
    const char* p = static_cast<const char*>(std::memchr(v.Text(), '-', size_t(v.Length())));
    if (!p) return true;
    // Zeros alone may follow the minus sign, so "-0" gets through this loop while "-5" stops at
    // the 5.
    for (++p; p < v.End(); ++p)
        if (*p != '0') return false;
    return true;
}

// Adds the specific message first and the usage after it. The parse functions return false right
// after a failure, so one parse reports one bad option.
void Fail(Error* e, const MessageId& id, const StrPtr& option, const MessageId& usage)
{
    e->AddId(id) << option;
    e->AddId(usage);
}

void Fail(Error* e, const MessageId& id, const MessageId& usage)
{
    e->AddId(id);
    e->AddId(usage);
}

// Explain mode: the usage and the option's help instead of a parse.
void Explain(Error* e, const OptionParser::LongOption* row, const MessageId& usage)
{
    e->AddId(usage);
    if (row->help) e->AddId(*row->help);
}
} // namespace

// On return argc and argv have moved past the options and describe the operands. The arguments
// must start after the program name, since a first argument without '-' ends the options at once.
// After an error they stay where the parse stopped.
void OptionParser::Parse(int& argc, char**& argv, const char* letters, const int* longs, int flags,
                         const MessageId& usage, Error* e)
{
    Source args{argc, &argv, nullptr};
    Run(args, letters, longs, flags, usage, e);
}

void OptionParser::Parse(int& argc, StrPtr*& argv, const char* letters, const int* longs, int flags,
                         const MessageId& usage, Error* e)
{
    Source args{argc, nullptr, &argv};
    Run(args, letters, longs, flags, usage, e);
}

void OptionParser::Run(Source& args, const char* letters, const int* longs, int flags,
                       const MessageId& usage, Error* e)
{
    // Drops the options of an earlier parse; pointers that Find returned then refer to slots that
    // get reused.
    count = 0;
    bool explain = false;
    while (!args.Empty())
    {
        StrPtr arg = args.Peek();
        // The first operand ends the options: "-n file -f" leaves both "file" and "-f" in place. A
        // lone "-" is too short to be an option and counts as an operand.
        if (arg.Length() < 2 || arg.Text()[0] != '-') break;
        // Popped before it is parsed, so that an option needing a value finds the next argument at
        // the front of the source.
        args.Pop();
        bool more;
        if (arg.Text()[1] == '-')
        {
            const char* name = arg.Text() + 2;
            const char* eq =
                static_cast<const char*>(std::memchr(name, '=', size_t(arg.End() - name)));
            // Tested before the accepted list is consulted, so every command understands it. Only
            // options that come after it are explained; those before it have already been parsed
            // normally.
            if (StrPtr(name, int((eq ? eq : arg.End()) - name)) == "explain")
            {
                explain = true;
                continue;
            }
            more = ParseLong(args, arg, longs, explain, usage, e);
        }
        else
            more = ParseShort(args, arg, letters, longs, explain, usage, e);
        // The parse ended on an error or an explained option, so the operand count is not checked.
        if (!more) return;
    }

    // Reached when no option followed --explain: the usage, then the help of each accepted row
    // that has one, in the order of the command's list. The operands are not checked.
    if (explain)
    {
        e->AddId(usage);
        for (const int* n = longs; n && *n; ++n)
            for (const LongOption* row = longOptions; row->name; ++row)
                if (row->number == *n && row->help) e->AddId(*row->help);
        return;
    }

    int n = args.argc;
    // No operand counts as one here, so a command that allows OneArg also passes with none. NoArgs
    // does not apply then, because n is already 1.
    if (n == 0 && (flags & NoneDefaultsToOne)) n = 1;
    bool fits = (n == 0 && (flags & NoArgs)) || (n == 1 && (flags & OneArg)) ||
                (n == 2 && (flags & TwoArgs)) || (n == 3 && (flags & ThreeArgs)) ||
                (n > 3 && (flags & MoreArgs));
    // The choice of message depends on whether NoArgs is set, not on how many operands were found.
    if (!fits) Fail(e, (flags & NoArgs) ? MsgSupp::ExtraArgs : MsgSupp::WrongArgs, usage);
}

// A group of letters after one '-'. False when the parse ends here.
bool OptionParser::ParseShort(Source& args, const StrPtr& arg, const char* letters,
                              const int* longs, bool explain, const MessageId& usage, Error* e)
{
    const char* p = arg.Text() + 1;
    const char* end = arg.End();
    while (p < end)
    {
        char letter = *p;
        StrPtr option(p, 1);
        if (explain)
        {
            // Explain mode goes by the table and the accepted numbers, not by the option letters.
            // The numbers settle which row is meant when a letter occurs twice: 'l' belongs to
            // both "long" and "status" (1115).
            for (const LongOption* row = longOptions; row->name; ++row)
                if (row->letter == letter && Accepted(longs, row->number))
                {
                    Explain(e, row, usage);
                    return false;
                }
            Fail(e, MsgSupp::InvalidOption, option, usage);
            return false;
        }
        const char* spec = FindLetter(letters, letter);
        if (!spec)
        {
            // The message shows the group from the unknown letter on: "-nxy" with only n accepted
            // reports "xy".
            Fail(e, MsgSupp::InvalidOption, StrPtr(p, int(end - p)), usage);
            return false;
        }
        ++p;

        // This is a modifier, the next option letter or the terminating zero; the last two fall to
        // the default case and make a flag.
        char kind = spec[1];
        int subLetter = 0;
        switch (kind)
        {
        // The rest of the group is the value even when it is empty: with "d." the argument "-dub5"
        // gives d the value "ub5", and "-d" gives it an empty one without touching the next
        // argument.
        case '.':
            return Record(letter, 0, StrPtr(p, int(end - p)), usage, e);
        case '+':
            // The second letter must stand in the same group, though the value may follow
            // separately: with "d+" both "-da5" and "-da 5" record d, sub-letter a and value "5".
            if (p == end)
            {
                Fail(e, MsgSupp::NeedsFlagAndArg, option, usage);
                return false;
            }
            subLetter = static_cast<unsigned char>(*p++);
            [[fallthrough]];
        case ':':
        case '#':
        {
            // The rest of the group is the value, or the whole next argument if nothing is left:
            // "-c12" and "-c 12" are the same. The next argument is taken even when it starts with
            // '-'.
            StrPtr value(p, int(end - p));
            if (p == end)
            {
                if (args.Empty())
                {
                    Fail(e, MsgSupp::NeedsArg, option, usage);
                    return false;
                }
                value = args.Peek();
                args.Pop();
            }
            if (kind == '#' && !NonNegative(value))
            {
                Fail(e, MsgSupp::NeedsNonNegInt, option, usage);
                return false;
            }
            // The value has used up the group, so an option with a value must be the last letter
            // in it: "-nc12" sets n and then c, while "-c12n" gives c the value "12n".
            return Record(letter, subLetter, value, usage, e);
        }
        default:
            // A flag is stored with the text "true" and the loop goes on with the next letter of
            // the group.
            if (!Record(letter, 0, StrPtr(kTrue, 4), usage, e)) return false;
        }
    }
    return true;
}

// --name or --name=value.
bool OptionParser::ParseLong(Source& args, const StrPtr& arg, const int* longs, bool explain,
                             const MessageId& usage, Error* e)
{
    const char* name = arg.Text() + 2;
    const char* eq = static_cast<const char*>(std::memchr(name, '=', size_t(arg.End() - name)));
    StrPtr key(name, int((eq ? eq : arg.End()) - name));

    // Several rows share a name, so the accepted numbers pick the row: "status" means 1022 for one
    // command and 1115 for another. If a list accepts two rows of the same name, the earlier one
    // in the table wins.
    const LongOption* row = longOptions;
    for (; row->name; ++row)
        if (Accepted(longs, row->number) && key == row->name) break;
    // The option as the messages show it after their '-': "-name".
    StrBuf option;
    option << "-" << key;
    if (!row->name)
    {
        Fail(e, MsgSupp::InvalidOption, option, usage);
        return false;
    }
    if (explain)
    {
        Explain(e, row, usage);
        return false;
    }

    // A row with a short form is recorded under its letter, so callers look up one code for both
    // spellings: "--port=x" and "-p x" are both 'p', and the "status" row 1115 is recorded as 'l'.
    int code = row->letter ? row->letter : row->number;
    StrPtr value(kTrue, 4);
    if (row->kind == ':' || row->kind == '#')
    {
        // An '=' settles where the value is, even if nothing follows it: "--port=" gives an empty
        // value and leaves the next argument alone. Without '=' the next argument is taken,
        // whatever it starts with.
        if (eq)
            value = StrPtr(eq + 1, int(arg.End() - eq - 1));
        else if (!args.Empty())
        {
            value = args.Peek();
            args.Pop();
        }
        else
        {
            Fail(e, MsgSupp::NeedsArg, option, usage);
            return false;
        }
        if (row->kind == '#' && !NonNegative(value))
        {
            Fail(e, MsgSupp::NeedsNonNegInt, option, usage);
            return false;
        }
    }
    else if (row->kind == '?')
        value = eq ? StrPtr(eq + 1, int(arg.End() - eq - 1)) : StrPtr("", 0);
    else if (eq)
    {
        // A plain flag takes no value, so "--force=1" is an error rather than being ignored.
        Fail(e, MsgSupp::ExtraArgs, usage);
        return false;
    }
    return Record(code, 0, value, usage, e);
}

bool OptionParser::Record(int code, int subLetter, const StrPtr& value, const MessageId& usage,
                          Error* e)
{
    // Checked before the arrays are written, so count never passes kMaxOptions. The options
    // already recorded stay.
    if (count >= kMaxOptions)
    {
        Fail(e, MsgSupp::TooManyOptions, usage);
        return false;
    }
    // One index describes one option across the three arrays, in command line order. A repeated
    // option gets an entry of its own instead of replacing the earlier one.
    codes[count] = code;
    subLetters[count] = char(subLetter);
    values[count] = value;
    ++count;
    return true;
}

StrPtr* OptionParser::Find(int code, int subLetter, int n)
{
    // n counts down on matching entries alone, because the && tests it last: with "-c 1 -n -c 2",
    // n = 0 finds "1", n = 1 finds "2" and n = 2 returns null. The sub-letter must match too, so 0
    // finds just the entries without one.
    for (int i = 0; i < count; ++i)
        if (codes[i] == code && subLetters[i] == char(subLetter) && n-- == 0) return &values[i];
    return nullptr;
}

void OptionParser::GetValue(int i, StrBuf& out) const
{
    // A bad index leaves out as it was, whereas GetFlag and FormatOption clear it.
    if (IsValidIndex(i)) out.Set(values[i]);
}

void OptionParser::GetFlag(int i, StrBuf& out) const
{
    out.Clear();
    if (!IsValidIndex(i)) return;
    // Codes below 256 are letters, while rows without a letter are numbered from 1002 up. A long
    // option that has a short form therefore shows as its letter.
    if (codes[i] < 256)
    {
        out.Extend(char(codes[i]));
        if (subLetters[i]) out.Extend(subLetters[i]);
        out.Terminate();
        return;
    }
    // A long option without a letter shows as its name, so that "-" and
    // the flag read "--name".
    for (const LongOption* row = longOptions; row->name; ++row)
        if (row->number == codes[i])
        {
            out << "-" << row->name;
            return;
        }
    // ParseLong takes its codes from the table, so the bare number is a fallback for a code that
    // no row has.
    out << codes[i];
}

void OptionParser::FormatOption(int i, StrBuf& out) const
{
    out.Clear();
    if (!IsValidIndex(i)) return;
    StrBuf flag;
    GetFlag(i, flag);
    // Gives "-c 12", "-da 5" with a sub-letter, "--branch x" for a long option without a letter,
    // and "-n true" for a flag.
    out << "-" << flag << " " << values[i];
}

void OptionParser::AddToError(int i, Error* e) const
{
    if (!IsValidIndex(i)) return;
    StrBuf flag;
    GetFlag(i, flag);
    StrPtr sub;
    if (codes[i] < 256 && subLetters[i])
    {
        // GetFlag joined the two letters, but the message takes them as separate arguments: "da"
        // is cut back to "d" and the "a" goes into sub. For other options sub stays empty.
        flag.SetLength(1);
        sub.Set(&subLetters[i], 1);
    }
    e->AddId(MsgSupp::OptionData) << flag << sub << values[i];
}
