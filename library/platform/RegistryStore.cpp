/*
 * Keeps registry keys and values in one text file of "[key]" sections and "name=value" lines.
 * Lookups normalize the key, then take a parsed Document from a process-wide cache that is checked
 * against the file's present state. Changes go through Modify, which locks, reads the file afresh,
 * applies a callback to its own Document and replaces the file only when the callback reports a
 * change. Escape and Unescape must stay a matching pair, since Parse has to read back what
 * Serialize wrote. Key and value names match without regard to ASCII case, and the spelling stored
 * first is kept.
 */
#include "RegistryStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "AtomicFile.h"

namespace platform
{
namespace
{
// One hook for all stores of the process, null until set; Modify hands it to ReplaceFile.
std::atomic<RegistryStore::RenameHook> renameHook{nullptr};

constexpr char kNumberPrefix[] = "dword:";
constexpr size_t kNumberPrefixLength = sizeof kNumberPrefix - 1;

// Folds ASCII letters only and ignores the locale; bytes of 128 and above, such as those of UTF-8
// text, must match exactly.
unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// a is b or lies below it.
bool AtOrBelow(const std::string& a, const std::string& b)
{
    if (a.size() < b.size()) return false;
    // The character after the prefix must be a separator: "A\B\C" lies below "A\B", "A\BC" does
    // not.
    if (a.size() > b.size() && a[b.size()] != '\\') return false;
    return SameNoCase(a.substr(0, b.size()), b);
}

// One backslash between components, none at the ends; false for a path
// with no component or with a line break (no line could hold it).
bool NormalizeKey(const std::string& key, std::string& out)
{
    out.clear();
    size_t i = 0;
    // Copies the non-empty parts between backslashes, so "\A\\B\" becomes "A\B". After the last
    // part i passes the end, which stops the loop.
    while (i < key.size())
    {
        size_t j = key.find('\\', i);
        if (j == std::string::npos) j = key.size();
        if (j > i)
        {
            if (!out.empty()) out += '\\';
            out.append(key, i, j - i);
        }
        i = j + 1;
    }
    return !out.empty() && out.find_first_of("\r\n") == std::string::npos;
}

// Makes text fit on one line in a form that Unescape undoes. An unescaped '=' ends the name in
// Parse, and a raw line break would end the line.
std::string Escape(const std::string& s, bool isName)
{
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); ++i)
    {
        char c = s[i];
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '=':
            out += "\\=";
            break;
        case '[':
        case ';':
        case '#':
            // Parse judges a line by its first character, so only a name needs this, and only at
            // its start; a value stands after the '='.
            if (isName && i == 0) out += '\\';
            out += c;
            break;
        case ':':
            // Keeps a string that looks like a number a string: the text "dword:5" is written as
            // "dword\:5", which ParseNumber refuses and Unescape turns back. Only the colon at
            // index 5, the end of the prefix, is affected.
            if (!isName && i == kNumberPrefixLength - 1 &&
                s.compare(0, kNumberPrefixLength, kNumberPrefix) == 0)
                out += '\\';
            out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(const char* p, const char* end)
{
    std::string out;
    out.reserve(size_t(end - p));
    for (; p < end; ++p)
    {
        // A backslash at the very end has nothing to escape and stands for itself.
        if (*p != '\\' || p + 1 == end)
        {
            out += *p;
            continue;
        }
        switch (p[1])
        {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '=':
        case '[':
        case ';':
        case '#':
        case ':':
            out += p[1];
            break;
        default:
            // An unknown escape keeps its backslash. The continue skips the extra step below, so
            // the next character is handled in its own turn: "\q" stays "\q".
            out += '\\';
            continue;
        }
        ++p;
    }
    return out;
}

// Takes the raw text, before Unescape, and leaves out alone on failure. Text shorter than the
// prefix fails the comparison, so the subtraction after it cannot wrap.
bool ParseNumber(const std::string& raw, uint32_t& out)
{
    if (raw.compare(0, kNumberPrefixLength, kNumberPrefix) != 0) return false;
    size_t digits = raw.size() - kNumberPrefixLength;
    // Eight hex digits are 32 bits, so the sum below cannot overflow. "dword:1f" gives 1 * 16 + 15
    // = 31.
    if (digits < 1 || digits > 8) return false;
    uint32_t n = 0;
    for (size_t i = kNumberPrefixLength; i < raw.size(); ++i)
    {
        char c = raw[i];
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (v < 0) return false;
        n = n * 16 + uint32_t(v);
    }
    out = n;
    return true;
}

std::string FormatNumber(uint32_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = kNumberPrefix;
    // Takes four bits at a time from the top, always eight digits: 31 becomes "dword:0000001f".
    for (int shift = 28; shift >= 0; shift -= 4)
        out += digits[(n >> shift) & 15];
    return out;
}

std::string HomeDirectory()
{
    // An empty HOME counts as unset; the user database is asked next, and "/" is the last resort.
    if (const char* home = getenv("HOME"); home && *home) return home;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[4096];
    // The call can return 0 with found null when the user has no entry. pw_dir points into buffer,
    // so the returned string copies it before buffer goes.
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}
} // namespace

// The store as read: lines that are not values stay where they were.
struct RegistryStore::Document
{
    // Either a value, with name and value held unescaped, or any other line, held in raw exactly
    // as read apart from its line end.
    struct Line
    {
        bool isValue = false;
        std::string raw; // a line kept as it was
        std::string name;
        RegistryValue value;
    };
    struct Section
    {
        // Normalized, in the spelling of the first header that named it.
        std::string key;
        std::vector<Line> lines;
    };

    // Lines before the first section header, even those with a '=', since they belong to no key.
    std::vector<std::string> preamble;
    std::vector<Section> sections;

    // Rejects nothing: a line that is neither a header nor a value is kept as raw text, so a
    // rewrite does not lose it. Blank lines are dropped, and Serialize puts one between sections.
    void Parse(const std::string& text)
    {
        Section* current = nullptr;
        size_t pos = 0;
        while (pos < text.size())
        {
            size_t eol = text.find('\n', pos);
            if (eol == std::string::npos) eol = text.size();
            std::string line = text.substr(pos, eol - pos);
            pos = eol + 1;
            // Accepts files with CR LF line ends; they are written back with LF alone.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;

            std::string key;
            // A single character cannot be both brackets, so the line has at least two and the
            // length cannot wrap. "[]" has no component and falls through to be kept as a plain
            // line.
            if (line.front() == '[' && line.back() == ']' &&
                NormalizeKey(line.substr(1, line.size() - 2), key))
            {
                // A header that comes again continues the first section of that key, so that each
                // key has one section and Find need not look further.
                current = Find(key);
                if (!current)
                {
                    sections.push_back({key, {}});
                    // push_back may move the sections, so the pointer is taken anew after it.
                    current = &sections.back();
                }
                continue;
            }
            const char* begin = line.data();
            const char* end = begin + line.size();
            const char* eq = nullptr;
            // Looks for the first '=' that is not escaped. A backslash skips the character after
            // it: in "a\=b=c" the name ends at the second '='.
            if (current && line.front() != ';' && line.front() != '#')
                for (const char* p = begin; p < end; ++p)
                {
                    if (*p == '\\' && p + 1 < end)
                        ++p;
                    else if (*p == '=')
                    {
                        eq = p;
                        break;
                    }
                }
            if (!eq)
            {
                if (current)
                    current->lines.push_back({false, line, {}, {}});
                else
                    preamble.push_back(line);
                continue;
            }
            std::string name = Unescape(begin, eq);
            std::string raw(eq + 1, end);
            RegistryValue value;
            uint32_t n;
            if (ParseNumber(raw, n))
                value = RegistryValue::Number(n);
            else
                value = RegistryValue::String(Unescape(eq + 1, end));
            // A name given twice: the later value wins, the first
            // spelling stays.
            if (Line* same = FindValue(*current, name))
                same->value = value;
            else
                current->lines.push_back({true, {}, name, value});
        }
    }

    // Numbers come out in full width, so a hand-written "dword:1f" turns into "dword:0000001f" at
    // the next change. Raw lines must not be escaped here, as they were never unescaped.
    std::string Serialize() const
    {
        std::string out;
        for (const std::string& raw : preamble)
            out += raw + "\n";
        for (const Section& s : sections)
        {
            if (!out.empty()) out += "\n";
            out += "[" + s.key + "]\n";
            for (const Line& l : s.lines)
            {
                if (!l.isValue)
                    out += l.raw;
                else if (l.value.type == RegistryValue::kNumber)
                    out += Escape(l.name, true) + "=" + FormatNumber(l.value.number);
                else
                    out += Escape(l.name, true) + "=" + Escape(l.value.text, false);
                out += "\n";
            }
        }
        return out;
    }

    // The pointer holds only until sections is changed; callers that add a section fetch it again.
    Section* Find(const std::string& key)
    {
        for (Section& s : sections)
            if (SameNoCase(s.key, key)) return &s;
        return nullptr;
    }
    const Section* Find(const std::string& key) const
    {
        return const_cast<Document*>(this)->Find(key);
    }

    static Line* FindValue(Section& s, const std::string& name)
    {
        // Raw lines have an empty name, so without the isValue test an empty value name would
        // match them.
        for (Line& l : s.lines)
            if (l.isValue && SameNoCase(l.name, name)) return &l;
        return nullptr;
    }
    static const Line* FindValue(const Section& s, const std::string& name)
    {
        return FindValue(const_cast<Section&>(s), name);
    }
};

// The machine store can be changed only with root's effective user ID. newMode applies to a file
// that does not exist yet; Modify keeps the mode of one that does.
RegistryStore::RegistryStore(Hive hive)
    : path(hive == kUser ? UserPath() : MachinePath()), writable(hive == kUser || geteuid() == 0),
      newMode(hive == kUser ? 0600 : 0644)
{
}

RegistryStore::RegistryStore(std::string path, bool writable, mode_t newMode)
    : path(std::move(path)), writable(writable), newMode(newMode)
{
}

std::string RegistryStore::UserPath()
{
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is ignored.
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string base = (config && config[0] == '/') ? config : HomeDirectory() + "/.config";
    return base + "/tessaryn/registry";
}

std::string RegistryStore::MachinePath()
{
    std::string base = "/etc/xdg";
    // Only the first directory of the list is used: "/a:/b" gives "/a". If the list does not begin
    // with '/', the default stays.
    if (const char* dirs = getenv("XDG_CONFIG_DIRS"); dirs && dirs[0] == '/')
    {
        const char* colon = strchr(dirs, ':');
        base.assign(dirs, colon ? size_t(colon - dirs) : strlen(dirs));
    }
    return base + "/tessaryn/registry";
}

namespace
{
// Reads the store; a store that is not there reads as empty.
template <class Doc> int LoadFile(const std::string& path, Doc& doc)
{
    std::string text;
    int rc = ReadWholeFile(path, text);
    // An absent file leaves doc empty and counts as success, which lets lookups answer ENOENT and
    // the first change create the file.
    if (rc == ENOENT) return 0;
    if (rc) return rc;
    doc.Parse(text);
    return 0;
}

// What tells one state of a store file from another: every change
// renames a new file over it (another inode and change time), and one
// written in place gets another modification time or size.
struct FileState
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime = {}, ctime = {};

    bool operator==(const FileState& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// False for a missing file or one that is not regular; Load then neither uses nor fills the cache.
bool StateOf(const std::string& path, FileState& state)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    state = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

// A file changed a moment ago may change again within the same step of
// the file system's clock and look the same: it is read, not kept. Whole
// seconds mean a clock of seconds.
bool SettledLongEnough(const FileState& state)
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    // The later of the two times counts, since the modification time can be set back by hand while
    // the change time moves on.
    const timespec& t =
        state.mtime.tv_sec > state.ctime.tv_sec || (state.mtime.tv_sec == state.ctime.tv_sec &&
                                                    state.mtime.tv_nsec > state.ctime.tv_nsec)
            ? state.mtime
            : state.ctime;
    timespec step = {};
    clock_getres(CLOCK_REALTIME_COARSE, &step);
    const int64_t stepNs =
        std::max<int64_t>(int64_t(step.tv_sec) * 1000000000 + step.tv_nsec, 1000000);
    // Four clock steps, each taken as at least 1 ms: a step of 4 ms gives a margin of 16 ms. When
    // both nanosecond parts are zero the margin is two seconds.
    const int64_t marginNs =
        state.mtime.tv_nsec == 0 && state.ctime.tv_nsec == 0 ? 2000000000 : 4 * stepNs;
    const int64_t ageNs =
        (int64_t(now.tv_sec) - t.tv_sec) * 1000000000 + (int64_t(now.tv_nsec) - t.tv_nsec);
    // A time in the future gives a negative age, so such a file is read each time.
    return ageNs > marginNs;
}

// The last state read of each store file, for lookups while it is
// unchanged (a lookup otherwise reads and parses the whole file). The
// state is shared with the readers, never copied: a change writes a new
// file and makes a new state.
template <class Doc> class ReadCache
{
public:
    static ReadCache& Get()
    {
        static ReadCache cache;
        return cache;
    }

    // Gives the cached document when the file's state still equals the stored one, else reads the
    // file. doc stays as it was when reading fails.
    int Load(const std::string& path, std::shared_ptr<const Doc>& doc)
    {
        FileState before;
        const bool stated = StateOf(path, before);
        if (stated)
        {
            std::lock_guard<std::mutex> hold(mutex);
            auto it = entries.find(path);
            if (it != entries.end() && it->second.state == before)
            {
                doc = it->second.doc;
                return 0;
            }
        }
        // Read and parsed without the mutex, so a slow file does not hold up other lookups; two
        // threads may then read the same file, which costs time but does no harm.
        auto read = std::make_shared<Doc>();
        if (int rc = LoadFile(path, *read)) return rc;
        FileState after;
        // The same state before and after the read shows that the text belongs to it. Otherwise
        // the result is returned for this call only.
        if (stated && StateOf(path, after) && after == before && SettledLongEnough(after))
        {
            std::lock_guard<std::mutex> hold(mutex);
            // Readers that still hold the earlier document keep it alive through their shared_ptr.
            entries[path] = {after, read};
        }
        doc = std::move(read);
        return 0;
    }

    void Forget(const std::string& path)
    {
        std::lock_guard<std::mutex> hold(mutex);
        entries.erase(path);
    }

private:
    struct Entry
    {
        FileState state;
        std::shared_ptr<const Doc> doc;
    };
    // Guards entries alone; the documents need no lock because they are const once stored.
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
};
} // namespace

// A malformed key gives EINVAL before the file is touched. normalized must be used for the search,
// as sections hold normalized keys.
int RegistryStore::Read(const std::string& key, std::string& normalized,
                        std::shared_ptr<const Document>& doc) const
{
    if (!NormalizeKey(key, normalized)) return EINVAL;
    return ReadCache<Document>::Get().Load(path, doc);
}

int RegistryStore::Get(const std::string& key, const std::string& name, RegistryValue& out) const
{
    std::string k;
    std::shared_ptr<const Document> doc;
    if (int rc = Read(key, k, doc)) return rc;
    const Document::Section* s = doc->Find(k);
    const Document::Line* l = s ? Document::FindValue(*s, name) : nullptr;
    // A missing key and a missing value both give ENOENT, and out is left alone.
    if (!l) return ENOENT;
    out = l->value;
    return 0;
}

int RegistryStore::GetString(const std::string& key, const std::string& name,
                             std::string& out) const
{
    RegistryValue v;
    if (int rc = Get(key, name, v)) return rc;
    // No conversion between types: a number read as a string gives EINVAL, as does a string read
    // by GetNumber.
    if (v.type != RegistryValue::kString) return EINVAL;
    out = v.text;
    return 0;
}

int RegistryStore::GetNumber(const std::string& key, const std::string& name, uint32_t& out) const
{
    RegistryValue v;
    if (int rc = Get(key, name, v)) return rc;
    if (v.type != RegistryValue::kNumber) return EINVAL;
    out = v.number;
    return 0;
}

// A key also exists through its subkeys: with only a section "A\B" in the file, "A" exists. A
// store that cannot be read counts as not having the key.
bool RegistryStore::KeyExists(const std::string& key) const
{
    std::string k;
    std::shared_ptr<const Document> doc;
    if (Read(key, k, doc) != 0) return false;
    for (const Document::Section& s : doc->sections)
        if (AtOrBelow(s.key, k)) return true;
    return false;
}

int RegistryStore::ListValues(const std::string& key,
                              std::vector<std::pair<std::string, RegistryValue>>& out) const
{
    out.clear();
    std::string k;
    std::shared_ptr<const Document> doc;
    if (int rc = Read(key, k, doc)) return rc;
    const Document::Section* s = doc->Find(k);
    if (s)
        for (const Document::Line& l : s->lines)
            if (l.isValue) out.emplace_back(l.name, l.value);
    // ENOENT also stands for a key that exists but has no values.
    return out.empty() ? ENOENT : 0;
}

// Lists sections in file order. A parent known only through its subkeys is not listed, and an
// absent store gives an empty list and 0.
int RegistryStore::ListKeys(std::vector<std::string>& out) const
{
    out.clear();
    std::shared_ptr<const Document> doc;
    if (int rc = ReadCache<Document>::Get().Load(path, doc)) return rc;
    for (const Document::Section& s : doc->sections)
        out.push_back(s.key);
    return 0;
}

// The one path for changes. change edits doc and sets changed; when it returns an error or leaves
// changed false, the file stays as it is.
template <class Change> int RegistryStore::Modify(Change change)
{
    if (!writable) return EACCES;
    // A path without a directory part, or directly below "/", needs no directory made. For the
    // others the mode follows newMode: 0644 & 0044 is not zero and gives 0755, 0600 gives 0700.
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        // A store for everybody's reading lies in a directory they can enter.
        if (int rc = MakeDirectories(path.substr(0, slash), (newMode & 0044) ? 0755 : 0700))
            return rc;

    // Held until return, so that no other writer's change falls between the read and the rename
    // and gets lost. The lock is a file of its own because the store file itself is replaced by
    // each change.
    FileLock lock(path + ".lock");
    if (lock.Status()) return lock.Status();
    // Every writer holds this lock from before its temporary file exists
    // until after the rename: one found now belongs to a writer that died.
    RemoveStaleTemporaries(path);

    // Read afresh under the lock: cached documents are shared with readers and must not be edited.
    Document doc;
    if (int rc = LoadFile(path, doc)) return rc;
    bool changed = false;
    if (int rc = change(doc, changed)) return rc;
    if (!changed) return 0;

    mode_t mode = newMode;
    // The new file takes over the permission bits of the old one, so a mode set by hand survives.
    if (struct stat st; stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    // A reader may cache the old file again before the rename; its state no longer matches
    // afterwards, so the entry is not used.
    ReadCache<Document>::Get().Forget(path);
    return ReplaceFile(path, doc.Serialize(), mode, renameHook.load(std::memory_order_relaxed));
}

int RegistryStore::Set(const std::string& key, const std::string& name, const RegistryValue& value)
{
    return SetValues(key, {{name, value}});
}

// All values go in through one Modify and so one replacement of the file. An empty list still
// creates the key.
int RegistryStore::SetValues(const std::string& key,
                             const std::vector<std::pair<std::string, RegistryValue>>& values)
{
    std::string k;
    if (!NormalizeKey(key, k)) return EINVAL;
    return Modify(
        [&](Document& doc, bool& changed)
        {
            Document::Section* s = doc.Find(k);
            if (!s)
            {
                doc.sections.push_back({k, {}});
                s = &doc.sections.back();
                changed = true;
            }
            for (const auto& [name, value] : values)
            {
                Document::Line* l = Document::FindValue(*s, name);
                // Writing what is already there does not count as a change and leaves the file
                // untouched.
                if (l && l->value == value) continue;
                if (l)
                    l->value = value;
                else
                    s->lines.push_back({true, {}, name, value});
                changed = true;
            }
            return 0;
        });
}

int RegistryStore::CreateKey(const std::string& key)
{
    std::string k;
    if (!NormalizeKey(key, k)) return EINVAL;
    return Modify(
        [&](Document& doc, bool& changed)
        {
            // Looks for the key's own section: if only "A\B" is there, creating "A" adds a section
            // for it.
            if (!doc.Find(k))
            {
                doc.sections.push_back({k, {}});
                changed = true;
            }
            return 0;
        });
}

int RegistryStore::DeleteValue(const std::string& key, const std::string& name)
{
    std::string k;
    if (!NormalizeKey(key, k)) return EINVAL;
    // Nothing to delete: answered without a lock file or a directory.
    RegistryValue unused;
    if (int rc = Get(k, name, unused)) return rc;
    return Modify(
        [&](Document& doc, bool& changed)
        {
            // Looked up again under the lock, since another writer may have removed it after the
            // check above.
            Document::Section* s = doc.Find(k);
            if (!s) return ENOENT;
            for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
            {
                if (it->isValue && SameNoCase(it->name, name))
                {
                    // Erasing invalidates the iterator, hence the immediate return; Parse and
                    // SetValues keep one line per name, so there is no second match. The section
                    // stays, even when empty.
                    s->lines.erase(it);
                    changed = true;
                    return 0;
                }
            }
            return ENOENT;
        });
}

// Removes the key with everything below it. The first check, on the cached document, answers
// ENOENT without taking the lock or making a directory.
int RegistryStore::DeleteKey(const std::string& key)
{
    std::string k;
    std::shared_ptr<const Document> current;
    if (int rc = Read(key, k, current)) return rc;
    if (std::none_of(current->sections.begin(), current->sections.end(),
                     [&](const Document::Section& s) { return AtOrBelow(s.key, k); }))
        return ENOENT;
    return Modify(
        [&](Document& doc, bool& changed)
        {
            auto& all = doc.sections;
            size_t before = all.size();
            std::erase_if(all, [&](const Document::Section& s) { return AtOrBelow(s.key, k); });
            // Compared by size under the lock: if another writer deleted the key meanwhile,
            // nothing is removed and the answer is ENOENT.
            changed = all.size() != before;
            return changed ? 0 : ENOENT;
        });
}

void RegistryStore::SetBeforeRenameHook(RenameHook hook)
{
    // Relaxed order is enough for the pointer itself but publishes no other data; what the hook
    // uses must be made visible to other threads by other means.
    renameHook.store(hook, std::memory_order_relaxed);
}
} // namespace platform
