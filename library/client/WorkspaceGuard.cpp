#include "WorkspaceGuard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kMaxLinks = 40;

std::vector<std::string> Split(const char* p, size_t n)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < n)
    {
        size_t j = i;
        while (j < n && p[j] != '/')
            ++j;
        if (j > i)
            parts.emplace_back(p + i, j - i);
        i = j + 1;
    }
    return parts;
}

void Up(std::string& at)
{
    size_t slash = at.rfind('/');
    at.erase(slash == 0 || slash == std::string::npos ? 1 : slash);
}

void Down(std::string& at, const std::string& name)
{
    if (at.size() > 1)
        at += '/';
    at += name;
}

// Walks the components of text from at; links met on the way are
// walked in turn. exists tells whether at is still on disk.
bool Walk(std::string& at, bool& exists, const std::string& text, bool followFinal, int& links)
{
    if (!text.empty() && text[0] == '/')
    {
        at = "/";
        exists = true;
    }
    std::vector<std::string> parts = Split(text.data(), text.size());
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string& part = parts[i];
        bool last = i + 1 == parts.size();
        if (part == ".")
            continue;
        if (part == "..")
        {
            Up(at);
            continue;
        }
        std::string next = at;
        Down(next, part);
        // Looked up even below a missing folder: ".." may lead back
        // onto the disk.
        struct stat st;
        if (lstat(next.c_str(), &st) != 0)
        {
            exists = false;
            at = next;
            continue;
        }
        if (!S_ISLNK(st.st_mode) || (last && !followFinal))
        {
            at = next;
            continue;
        }
        if (++links > kMaxLinks)
            return false;
        std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
        ssize_t n = readlink(next.c_str(), target.data(), target.size() - 1);
        if (n < 0)
            return false;
        // The link's target is read from where the link is.
        if (!Walk(at, exists, std::string(target.data(), size_t(n)), true, links))
            return false;
    }
    return true;
}

std::string Start(const StrPtr& path, const StrPtr& base)
{
    if (path.Length() && path.Text()[0] == '/')
        return "/";
    if (base.Length() && base.Text()[0] == '/')
        return std::string(base.Text(), size_t(base.Length()));
    char* cwd = getcwd(nullptr, 0);
    std::string s = cwd ? cwd : "/";
    free(cwd);
    return s;
}
} // namespace

int WorkspaceGuard::Resolve(const StrPtr& path, const StrPtr& base, int followFinal, StrBuf& out)
{
    std::string start = Start(path, base);
    std::string at = "/";
    bool exists = true;
    int links = 0;
    // The starting folder is resolved too: it may itself hold links.
    if (!Walk(at, exists, start, true, links) ||
        !Walk(at, exists, std::string(path.Text(), size_t(path.Length())), followFinal != 0, links))
        return 0;
    out.Set(at.c_str(), int(at.size()));
    return 1;
}

void WorkspaceGuard::Normalize(const StrPtr& path, const StrPtr& base, StrBuf& out)
{
    std::string at = Start(path, base);
    std::string whole = at + "/" + std::string(path.Text(), size_t(path.Length()));
    at = "/";
    for (const std::string& part : Split(whole.data(), whole.size()))
    {
        if (part == ".")
            continue;
        if (part == "..")
            Up(at);
        else
            Down(at, part);
    }
    out.Set(at.c_str(), int(at.size()));
}

int WorkspaceGuard::IsUnder(const StrPtr& resolved, const StrPtr& roots, const StrPtr& base)
{
    const char* d = roots.Text();
    const char* end = d + roots.Length();
    while (d < end)
    {
        const char* semi = static_cast<const char*>(memchr(d, ';', size_t(end - d)));
        const char* stop = semi ? semi : end;
        StrBuf root;
        if (stop > d && Resolve(StrPtr(d, int(stop - d)), base, 1, root))
        {
            int n = root.Length();
            if (n == 1) // the root folder itself
                return 1;
            if (resolved.Length() >= n && !memcmp(resolved.Text(), root.Text(), size_t(n)) &&
                (resolved.Length() == n || resolved.Text()[n] == '/'))
                return 1;
        }
        d = stop + 1;
    }
    return 0;
}

StrBuf WorkspaceGuard::TempFolder()
{
    for (const char* var : {"TMPDIR", "TEMP", "TMP"})
    {
        const char* v = getenv(var);
        if (v && *v)
            return StrBuf(v);
    }
    return StrBuf("/tmp");
}
