/*
 * Looks up, stores and removes values in a text file keyed by server address and user. Both entry
 * points read the whole file into Entry records through Load and take the first one that Matches.
 * A store then changes that list and writes all of it back through a temporary file and a rename.
 * Nothing is cached between calls.
 */
#include "NetTrustFileSeam.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HostErrors.h"
#include "NetErrors.h"

namespace
{
struct Entry
{
    std::string port, user, value;
};

// Fingerprints hold ':', so after these markers the first ':' ends the user.
bool MarkedUser(const char* user)
{
    for (const char* m : {"**++**", "++++++", "******"})
        if (!strncmp(user, m, 6)) return true;
    return false;
}

std::string WithHost(const StrPtr& port)
{
    std::string p(port.Text(), size_t(port.Length()));
    // "1666" becomes "localhost:1666", while a text that already has a ':' is kept.
    return p.find(':') == std::string::npos ? "localhost:" + p : p;
}

bool Matches(const Entry& e, const std::string& port, const StrPtr& user)
{
    if (StrPtr::CompareFolded(e.port.c_str(), port.c_str())) return false;
    // Six stars match any user, whether they stand in the file or are asked for.
    return e.user == "******" || !strcmp(user.Text(), "******") ||
           !StrPtr::CaseCompare(e.user.c_str(), user.Text());
}

// The entries of the file; a missing file has none. False when it exists
// but cannot be read.
bool Load(const StrPtr& path, std::vector<Entry>& out, int& err)
{
    FILE* f = fopen(path.Text(), "re");
    if (!f)
    {
        err = errno;
        // ENOENT counts as success with an empty list, which lets the first store create the file.
        return err == ENOENT;
    }
    std::string line;
    int c;
    auto take = [&]
    {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
        {
            const char* user = line.c_str() + eq + 1;
            // In "h:1=**++**:AA:BB" the first ':' after '=' gives the value "AA:BB"; searching
            // from the end would leave only "BB". For an unmarked user the last ':' divides. If
            // that lies before the '=', as in "localhost:1666=bob", the line is skipped.
            size_t sep = MarkedUser(user) ? line.find(':', eq + 1) : line.rfind(':');
            if (sep != std::string::npos && sep > eq)
                out.push_back(
                    {line.substr(0, eq), line.substr(eq + 1, sep - eq - 1), line.substr(sep + 1)});
        }
        line.clear();
    };
    // Lines end with LF, CR LF or CR.
    while ((c = getc(f)) != EOF)
    {
        if (c == '\n' || c == '\r')
        {
            if (c == '\r')
            {
                int n = getc(f);
                // A lone CR has already ended the line, so the character after it goes back as the
                // start of the next.
                if (n != '\n' && n != EOF) ungetc(n, f);
            }
            take();
        }
        else
            line += char(c);
    }
    if (!line.empty()) take();
    bool ok = !ferror(f);
    // Read before fclose, which can change errno.
    err = errno;
    fclose(f);
    return ok;
}
} // namespace

bool NetTrustFileLookup(const StrPtr& path, const StrPtr& host, const StrPtr& user, StrBuf& value)
{
    std::vector<Entry> entries;
    int err = 0;
    if (!path.Length() || !Load(path, entries, err)) return false;
    std::string port = WithHost(host);
    for (const Entry& e : entries)
        if (Matches(e, port, user))
        {
            value.Set(StrPtr(e.value.data(), int(e.value.size())));
            return true;
        }
    return false;
}

bool NetTrustFileStore(const StrPtr& path, const StrPtr& host, const StrPtr& user,
                       const StrPtr& value, bool remove, Error& e)
{
    std::vector<Entry> entries;
    int err = 0;
    if (!path.Length()) return false;
    if (!Load(path, entries, err))
    {
        // Puts back the errno that Load saved, since AddSysError is given no code as an argument.
        errno = err;
        e.AddSysError("open for read", path);
        return false;
    }
    std::string port = WithHost(host);
    bool found = false;
    // Stopping at the first match also means the index is not used again after an erase.
    for (size_t i = 0; i < entries.size() && !found; ++i)
        if (Matches(entries[i], port, user))
        {
            found = true;
            if (remove)
                entries.erase(entries.begin() + long(i));
            else
            {
                // The stored user is replaced too, because a match through six stars can pair
                // different names.
                entries[i].user.assign(user.Text(), size_t(user.Length()));
                entries[i].value.assign(value.Text(), size_t(value.Length()));
            }
        }
    if (!found && !remove)
        entries.push_back({port, std::string(user.Text(), size_t(user.Length())),
                           std::string(value.Text(), size_t(value.Length()))});

    // Beside the target, so that rename stays within one file system and swaps the file in a
    // single step.
    std::string temp = std::string(path.Text()) + ".XXXXXX";
    int fd = mkstemp(temp.data()); // owner-only, made fresh
    if (fd < 0)
    {
        e.AddSysError("open for write", StrPtr(temp.c_str()));
        return false;
    }
    std::string text;
    for (const Entry& en : entries)
        text += en.port + "=" + en.user + ":" + en.value + "\n";
    bool ok = true;
    // write may take only part of the text; done marks where the next round goes on.
    for (size_t done = 0; ok && done < text.size();)
    {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    // Saved now because close and unlink can overwrite errno.
    if (!ok) err = errno;
    if (close(fd) && ok)
    {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), path.Text()))
    {
        ok = false;
        err = errno;
    }
    if (!ok)
    {
        unlink(temp.c_str());
        errno = err;
        e.AddSysError("write", path);
        return false;
    }
    // Read-only does not block the next store: rename needs write permission on the directory, not
    // on the file.
    chmod(path.Text(), S_IRUSR);
    return true;
}
