/*
 * Keeps a UTF-16LE log in a file that stays open and locked from Open to Close. Open walks the
 * numbered names until one can be opened, locked and emptied, then writes the byte-order mark.
 * Write converts wide text and appends it, and ReadAll converts the file back through the same
 * descriptor. A negative m_fd means no log is open, and both then do nothing.
 */
#include "CQxErrorLog.h"

#include "QxWideText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace
{
std::string Utf16Le(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto unit = [&out](uint32_t u)
    {
        out += char(u & 0xFF);
        out += char((u >> 8) & 0xFF);
    };
    for (wchar_t c : text)
    {
        uint32_t cp = uint32_t(c);
        if (cp > 0xFFFF)
        {
            // Characters above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
            // gives 0xD83D and 0xDE00, stored as 3D D8 00 DE.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        }
        else
            unit(cp);
    }
    return out;
}

// Reverses Utf16Le. An unpaired surrogate is kept as a character of its own, and an odd last byte
// is dropped.
std::wstring FromUtf16Le(const std::string& bytes)
{
    std::wstring out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        uint32_t u = uint8_t(bytes[i]) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size())
        {
            uint32_t lo = uint8_t(bytes[i + 2]) | (uint32_t(uint8_t(bytes[i + 3])) << 8);
            if (lo >= 0xDC00 && lo < 0xE000)
            {
                out += wchar_t(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                // Skips the low half here; the loop's own step then passes the high half.
                i += 2;
                continue;
            }
        }
        out += wchar_t(u);
    }
    return out;
}

// Loops because write may take only part of the data. An interrupted call is repeated; after any
// other failure, part of the data may already be in the file.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size)
    {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}
} // namespace

CQxErrorLog::~CQxErrorLog()
{
    Close();
}

std::wstring CQxErrorLog::LogName(const std::wstring& folder, int n)
{
    wchar_t name[16];
    // Two hex digits keep the name at 12 characters, within the buffer: n 10 gives "Qrlerr0a.txt".
    swprintf(name, 16, L"Qrlerr%02x.txt", unsigned(n) & 0xFF);
    if (folder.empty() || folder.back() == L'/') return folder + name;
    return folder + L"/" + name;
}

bool CQxErrorLog::Open(const std::wstring& folder)
{
    // Gives up the log held so far, so a failed Open leaves none open.
    Close();
    ::mkdir(Utf8FromWide(folder).c_str(), 0777);
    for (int n = 0; n < 256; ++n)
    {
        m_strPath = LogName(folder, n);
        const std::string path = Utf8FromWide(m_strPath);
        // Never through a link, and never waiting on something that is no
        // plain file.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) continue;
        struct stat st;
        // The lock comes before the truncation: a log another instance
        // holds stays as it is, and this one moves on.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
            ::ftruncate(fd, 0) != 0)
        {
            ::close(fd);
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        static const char kBom[2] = {char(0xFF), char(0xFE)};
        WriteAll(fd, kBom, 2);
        m_fd = fd;
        return true;
    }
    return false;
}

void CQxErrorLog::Close()
{
    if (m_fd >= 0) ::close(m_fd); // the lock goes with the descriptor
    m_fd = -1;
}

bool CQxErrorLog::Write(const std::wstring& text)
{
    if (m_fd < 0) return false;
    const std::string bytes = Utf16Le(text);
    // Seeks to the end first, so the text is added after whatever the file holds.
    return ::lseek(m_fd, 0, SEEK_END) >= 0 && WriteAll(m_fd, bytes.data(), bytes.size());
}

std::wstring CQxErrorLog::ReadAll() const
{
    if (m_fd < 0) return {};
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || st.st_size <= 0) return {};
    std::string bytes(size_t(st.st_size), '\0');
    // pread leaves the file offset alone. It may return less than the size asked for, hence the
    // resize below.
    ssize_t got = ::pread(m_fd, &bytes[0], bytes.size(), 0);
    if (got <= 0) return {};
    bytes.resize(size_t(got));
    size_t from =
        bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE ? 2 : 0;
    return FromUtf16Le(bytes.substr(from));
}
