/*
 * Turns ignore files into one ordered list of patterns and tests paths against it. IsIgnored takes
 * the path's directory and either reuses the list or has Build walk upward to refill it; Build
 * reads the files through ReadFile, which hands their lines to AddRule. The order of the list
 * carries the precedence: the fixed rules, then the deepest directory's file, and within a file
 * the last line first. cachedDir and nearestDir describe the list and decide when it may be
 * reused.
 */
#include "IgnoreRules.h"

#include <string_view>
#include <vector>

#include "DebugTrace.h"
#include "Error.h"
#include "FileSys.h"
#include "MapHalf.h"
#include "PathSys.h"
#include "StrList.h"

namespace
{
// Rules the matcher could never meet in a real path start with this.
const char kSenseless[] = "### SENSELESS JUXTAPOSITION ";
const char kMarker[] = "#FILE ";
const int kMarkerLen = sizeof kMarker - 1;

std::string_view View(const StrPtr& s)
{
    return std::string_view(s.Text(), size_t(s.Length()));
}

bool IsMarker(const StrBuf& entry)
{
    return View(entry).substr(0, kMarkerLen) == kMarker;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Blanks off both ends, in place.
void Trim(StrBuf& line)
{
    std::string_view v = View(line);
    size_t a = 0;
    while (a < v.size() && IsBlank(v[a]))
        ++a;
    size_t b = v.size();
    while (b > a && IsBlank(v[b - 1]))
        --b;
    if (a == 0 && b == v.size()) return;
    // Built aside, because v still points into line's own bytes.
    StrBuf t(StrPtr(v.data() + a, int(b - a)));
    line = std::move(t);
}

void Add(StrList& out, const StrBuf& prefix, std::string_view a, std::string_view b = {},
         std::string_view c = {})
{
    StrBuf* s = out.Append();
    s->Set(prefix);
    for (std::string_view part : {a, b, c})
        if (!part.empty()) s->Append(part.data(), int(part.size()));
}
} // namespace

IgnoreRules::IgnoreRules() : scratch(PathSys::NewLocal()) {}

IgnoreRules::~IgnoreRules() = default;

// A plain name such as "foo" in /a gives /a/foo, /a/.../foo, /a/foo/... and /a/.../foo/...: the
// entry itself and its contents, directly in the directory and at any depth.
void IgnoreRules::AddRule(const StrPtr& text, const StrPtr& dir, StrList& out)
{
    std::string_view line = View(text);
    StrBuf prefix;
    if (line.find("*****") != line.npos || line.find("...") != line.npos) prefix.Set(kSenseless);
    // The '!' moves ahead of the directory, since Match looks for it in the first byte of an
    // entry.
    if (!line.empty() && line[0] == '!')
    {
        prefix.Extend('!');
        prefix.Terminate();
        line.remove_prefix(1);
    }
    // A file in no directory (a relative name found from the current
    // one) gives patterns over relative paths, not over the root.
    prefix.Append(dir.Text(), dir.Length());
    if (dir.Length() && dir.Text()[dir.Length() - 1] != '/') prefix.Append("/", 1);

    // "*.o" in /a gives the single pattern /a/....o, read as "..." followed by ".o", which reaches
    // the directory and the levels below it.
    if (!line.empty() && line[0] == '*')
    {
        Add(out, prefix, "...", line.substr(1));
        return;
    }
    Add(out, prefix, line);
    Add(out, prefix, ".../", line);
    // A line with a '*' further in, such as "a*b", gets no patterns for the contents of a
    // directory it matches.
    if (line.find('*') != line.npos) return;
    Add(out, prefix, line, "/...");
    Add(out, prefix, ".../", line, "/...");
}

void IgnoreRules::AddDefaults(const StrPtr& configName)
{
    if (!rules) rules = std::make_unique<StrList>();
    if (MapHalf::DebugLevel() >= 3) rules->Append()->Set("#FILE - defaults");
    rules->Append()->Set(".../.qxroot");
    if (configName.Length())
    {
        StrBuf* s = rules->Append();
        s->Set(".../");
        s->Append(&configName);
    }
}

int IgnoreRules::Match(const StrPtr& path)
{
    if (!rules) return 0;
    const int debug = MapHalf::DebugLevel();
    StrPtr fileName("");
    for (int i = 0; i < rules->Size(); ++i)
    {
        const StrBuf& entry = *rules->At(i);
        // Markers are never patterns, whatever the debug level is now.
        if (IsMarker(entry))
        {
            fileName.Set(entry.Text() + kMarkerLen, entry.Length() - kMarkerLen);
            continue;
        }
        // keep also serves as the number of bytes to skip: 1 past a leading '!', else 0.
        const bool keep = entry.Length() && entry.Text()[0] == '!';
        StrPtr pattern(entry.Text() + keep, entry.Length() - keep);
        if (!MapHalf::MatchText(pattern, path)) continue;
        if (debug >= 3)
            DebugTrace::Printf("\n\tfile[%s]\n\tmatch[%s%s]%s\n\tignore[%s]\n\n", path.Text(),
                               keep ? "+" : "-", pattern.Text(), keep ? "KEEP" : "REJECT",
                               fileName.Text());
        return keep ? 0 : 1;
    }
    return 0;
}

int IgnoreRules::Under(const StrPtr& path, const StrPtr& root)
{
    scratch->Set(path);
    return scratch->LiesUnder(root);
}

void IgnoreRules::StartOver(const StrPtr& configName)
{
    rules = std::make_unique<StrList>();
    nearestDir.Clear();
    AddDefaults(configName);
}

int IgnoreRules::IsIgnored(const StrPtr& path, const StrPtr& ignoreFile, const StrPtr& configName)
{
    if (ignoreFile == "unset")
    {
        if (!rules) rules = std::make_unique<StrList>();
        // A list that already has rules is used as it stands; the fixed rules are added only to an
        // empty one.
        if (!rules->Size()) AddDefaults(configName);
        return Match(path);
    }

    scratch->Set(path);
    scratch->UpToParent();
    // Taken out of scratch now, because Under overwrites scratch below.
    StrBuf dir(*scratch);

    StrBuf stopAt;
    if (rules && cachedDir.Length())
    {
        // Local names are case-sensitive here: equal means byte-equal.
        if (dir == cachedDir) return Match(path);
        // Going up without passing the nearest ignore file: the same
        // files apply.
        if (Under(cachedDir, dir) && nearestDir.Length() && Under(dir, nearestDir))
        {
            // With /w/a/b cached and the nearest ignore file in /w, a path in /w/a comes here:
            // neither /w/a nor /w/a/b has a file of its own, so the list stays right.
            cachedDir = dir;
            return Match(path);
        }
        // Going down: only the directories in between are new.
        if (Under(dir, cachedDir)) stopAt = cachedDir;
    }
    cachedDir = dir;
    Build(dir, stopAt, ignoreFile, configName);
    return Match(path);
}

// A partial walk looks only at the directories from dir up to stopAt. When one of them has an
// ignore file, the list is started over and the walk goes on to the top, because the deeper rules
// must stand before those already listed. When none has, the list and nearestDir stay as they
// were.
void IgnoreRules::Build(const StrPtr& dir, const StrPtr& stopAt, const StrPtr& ignoreFile,
                        const StrPtr& configName)
{
    bool partial = stopAt.Length() > 0;
    if (!partial || !rules)
    {
        partial = false;
        StartOver(configName);
    }
    const int debug = MapHalf::DebugLevel();
    std::unique_ptr<PathSys> at(PathSys::NewLocal());
    std::unique_ptr<PathSys> name(PathSys::NewLocal());
    at->Set(dir);
    bool foundAny = false;
    for (;;)
    {
        // The old cached directory and those above it were read before.
        if (partial && Under(stopAt, *at)) break;
        name->AssignLocal(*at, ignoreFile);
        StrList found;
        if (ReadFile(*name, *at, found))
        {
            if (partial)
            {
                partial = false;
                StartOver(configName);
            }
            // The walk goes upward, so the first file found is the nearest.
            if (!foundAny) nearestDir.Set(*at);
            foundAny = true;
            if (debug >= 3)
            {
                StrBuf* marker = found.Append();
                marker->Set(kMarker);
                marker->Append(name.get());
            }
            // Backwards, so that a later line is tested before an earlier one and can override it.
            // The marker, appended last, comes out ahead of its file's rules.
            for (int i = found.Size(); i-- > 0;)
                rules->Append()->Set(*found.At(i));
        }
        if (!at->UpToParent()) break;
    }
    // A partial walk that reached stopAt changed nothing, so there is no new list to print.
    if (partial || debug < 4) return;
    DebugTrace::Printf("\n\tIgnore list:\n\n");
    for (int i = 0; i < rules->Size(); ++i)
        DebugTrace::Printf("\t%s\n", rules->At(i)->Text());
    DebugTrace::Printf("\n");
}

int IgnoreRules::ReadFile(const StrPtr& name, const StrPtr& dir, StrList& out)
{
    std::unique_ptr<FileSys> f(FileSys::NewForType(FST_TEXT | FST_L_CRLF));
    if (!f) return 0;
    Error e;
    f->SetPath(name, &e);
    if (!e.Test()) f->Open(FOM_READ, &e);
    if (e.Test()) return 0;
    StrBuf line;
    // A read error ends the file; the lines before it count.
    while (f->ReadLine(&line, &e) != 0 && !e.Test())
    {
        Trim(line);
        if (line.Length() && line.Text()[0] != '#') AddRule(line, dir, out);
    }
    Error closing;
    f->Close(&closing);
    // Also 1 for a file without rules: its directory still counts as the nearest.
    return 1;
}
