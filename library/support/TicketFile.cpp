/*
 * Looks up, changes and lists ticket lines by loading the whole file into entries, in file order,
 * and working on that list. Each public operation runs Prepare and then Load, which hands every
 * line to Parse. A store alters the list in memory and passes it to Rewrite, so a line that Parse
 * dropped is gone from the file afterwards. Lookup and store share Match, where the first fitting
 * entry wins.
 */
#include "TicketFile.h"

#include <cstring>
#include <memory>

#include "Error.h"
#include "FileIO.h"
#include "FileSys.h"
#include "VarArray.h"

struct TicketFile::Entry
{
    StrBuf port;
    StrBuf user;
    StrBuf value;
    int removed = 0;
};

namespace
{
// Read with any line end; written with the native one.
constexpr FileSysType kReadType = FST_TEXT | FST_L_LFCRLF;
constexpr FileSysType kWriteType = FST_TEXT;

// Looks at the first six bytes only, because Parse passes the rest of the line, value included. A
// user name that merely begins with a marker therefore counts as one too.
bool IsMarker(const char* user)
{
    return !std::strncmp(user, "**++**", 6) || !std::strncmp(user, "++++++", 6) ||
           !std::strncmp(user, "******", 6);
}

bool AnyUser(const StrPtr& user)
{
    return user == "******";
}

// "1666" becomes "localhost:1666", while a port with a ':' anywhere in it is copied unchanged.
StrBuf WithHost(const StrPtr& port)
{
    if (std::memchr(port.Text(), ':', size_t(port.Length()))) return StrBuf(port);
    StrBuf full("localhost:");
    full << port;
    return full;
}

bool HoldsLineBreak(const StrPtr& s)
{
    return std::memchr(s.Text(), '\n', size_t(s.Length())) ||
           std::memchr(s.Text(), '\r', size_t(s.Length()));
}
} // namespace

TicketFile::TicketFile(const StrPtr* p) : path(p) {}

TicketFile::~TicketFile()
{
    if (entries)
        for (int i = 0; i < entries->Count(); ++i)
            delete At(i);
    delete entries;
    delete file;
}

TicketFile::Entry* TicketFile::At(int i) const
{
    return static_cast<Entry*>(entries->At(i));
}

// Returns 1 once per object. Load appends to entries, so a second run would double them; the file
// pointer left by the first run makes the next call return 0.
int TicketFile::Prepare()
{
    if (file) return 0;
    if (!entries) entries = new VarArray;
    if (!path || !path->Length()) return 0;
    file = FileSys::NewForType(kReadType);
    if (!file) return 0;
    file->SetPath(*path);
    return !(FileIO::StatName(path->Text()) & FSF_DIRECTORY);
}

void TicketFile::Load(Error* e)
{
    // A file that does not exist is no error: the list stays empty, a lookup finds nothing and a
    // first store creates the file.
    if (!(file->Stat() & FSF_EXISTS)) return;
    file->Open(FOM_READ, e);
    if (e->Test()) return;
    StrBuf line;
    while (file->ReadLine(&line, e) && !e->Test())
    {
        // A lone CR ends a line too, whether or not the reader split there.
        const char* p = line.Text();
        const char* end = line.End();
        // The test is <= so that the piece after a final CR is visited too: "a=b:c\r" gives
        // "a=b:c" and an empty piece, which Parse drops for want of a '='.
        while (p <= end)
        {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
            const char* stop = cr ? cr : end;
            Parse(StrBuf(StrPtr(p, int(stop - p))));
            p = stop + 1;
        }
    }
    file->Close(e);
}

// The port ends at the first '='. "h:1=a:b:T" gives user "a:b" and value "T", while
// "h:1=**++**:AA:BB" gives the marker as user and "AA:BB" as value. A line without '=', or without
// a ':' after it, adds no entry.
void TicketFile::Parse(const StrBuf& line)
{
    const char* text = line.Text();
    const char* eq = std::strchr(text, '=');
    if (!eq) return;
    const char* user = eq + 1;
    const char* colon = IsMarker(user) ? std::strchr(user, ':') : std::strrchr(user, ':');
    if (!colon) return;
    Entry* entry = new Entry;
    entry->port.Set(text, int(eq - text));
    entry->user.Set(user, int(colon - user));
    entry->value.Set(colon + 1, int(line.End() - colon - 1));
    entries->Put(entry);
}

// An any-user entry that stands earlier in the file hides a later exact one for the same port.
// Ports from the file are compared as written, so callers must add the host to theirs first.
TicketFile::Entry* TicketFile::Match(const StrPtr& port, const StrPtr& user)
{
    for (int i = 0; i < entries->Count(); ++i)
    {
        Entry* entry = At(i);
        if (StrPtr::CompareFolded(entry->port.Text(), port.Text())) continue;
        if (AnyUser(entry->user) || AnyUser(user) ||
            !StrPtr::CaseCompare(entry->user.Text(), user.Text()))
            return entry;
    }
    return nullptr;
}

const char* TicketFile::TicketFor(const StrPtr& port, const StrPtr& user)
{
    if (!Prepare()) return nullptr;
    Error e;
    Load(&e);
    if (e.Test()) return nullptr;
    StrBuf full = WithHost(port);
    StrBuf who(user);
    Entry* entry = Match(full, who);
    return entry ? entry->value.Text() : nullptr;
}

int TicketFile::Store(const StrPtr& port, const StrPtr& user, const StrPtr& value, int remove,
                      Error* e)
{
    if (!Prepare()) return 1;
    Error local;
    Error* err = e ? e : &local;
    Load(err);
    // A warning lets the store go on. Anything graver stops it here, before a partly read list
    // could replace the file.
    if (err->GetSeverity() > E_WARN) return 0;
    // A line break would end the entry early and start a forged one.
    if (HoldsLineBreak(port) || HoldsLineBreak(user) || (!remove && HoldsLineBreak(value)))
    {
        err->AddText(E_FAILED, "Ticket and trust entries cannot hold line breaks.");
        return 0;
    }
    StrBuf full = WithHost(port);
    StrBuf who(user);
    Entry* entry = Match(full, who);
    if (remove)
    {
        // Only marked; Rewrite leaves it out. When nothing matches, the file is still rewritten
        // with the entries it had.
        if (entry) entry->removed = 1;
    }
    else if (entry)
    {
        // Match may have found the entry through "******" on either side, so the user is replaced
        // along with the value. The port keeps its old spelling.
        entry->user = who;
        entry->value.Set(value);
    }
    else
    {
        entry = new Entry;
        entry->port = full;
        entry->user = who;
        entry->value.Set(value);
        entries->Put(entry);
    }
    Rewrite(err);
    return 0;
}

void TicketFile::Rewrite(Error* e)
{
    std::unique_ptr<FileSys> temp(FileSys::NewForType(kWriteType));
    // Created empty, owner-only and exclusively; deleted with its object
    // unless the rename below takes it.
    if (!temp->NameTempBeside(*path, e)) return;
    // Secrets: readable by the owner alone from the moment it is closed,
    // so the file that the rename puts in place never was anything else.
    temp->SetPerm(FPM_ROO);
    temp->Open(FOM_WRITE, e);
    for (int i = 0; i < entries->Count() && !e->Test(); ++i)
    {
        Entry* entry = At(i);
        if (entry->removed) continue;
        StrBuf line;
        line << entry->port << "=" << entry->user << ":" << entry->value << "\n";
        temp->Write(line.Text(), line.Length(), e);
    }
    if (e->Test()) return;
    // Cleared before the close, or the finished file would vanish before it could be renamed. From
    // here on a failure has to unlink it explicitly.
    temp->ClearDeleteOnClose();
    temp->Close(e);
    if (!e->Test()) temp->Rename(file, e);
    if (e->Test()) temp->Unlink(nullptr);
}

// A missing file gives 1 and no lines. After a read error the entries loaded so far are still
// added to out, and only the result tells.
int TicketFile::Listing(StrBuf& out, const StrPtr* user)
{
    if (!Prepare()) return 0;
    Error e;
    Load(&e);
    for (int i = 0; i < entries->Count(); ++i)
    {
        Entry* entry = At(i);
        if (!user)
            out << entry->port << " (" << entry->user << ") " << entry->value << "\n";
        else if (entry->user == *user)
            out << entry->port << " " << entry->value << "\n";
    }
    return !e.Test();
}
