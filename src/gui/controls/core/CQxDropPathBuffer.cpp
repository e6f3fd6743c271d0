/*
 * Renders a drag's local paths into one reusable buffer as a list closed by a double NUL, and
 * separately turns UTF-8 names into percent-encoded URIs. Build fills the buffer and sets the
 * count that CopyTo relies on, so Build has to run first. The URI half is static and touches no
 * buffer.
 */
#include "CQxDropPathBuffer.h"

#include <algorithm>
#include <cstring>

size_t CQxDropPathBuffer::Build(int drag, const std::function<bool(std::wstring&)>& next)
{
    if (!m_Buffer.empty() && drag == m_Drag) return m_Count;
    if (m_Buffer.empty()) m_Buffer.resize(kFirstBlock);
    ++m_Builds;
    m_Count = 0;
    std::wstring path;
    while (next(path))
    {
        // An empty path would put two NULs in a row, which a reader takes for the end of the list.
        if (path.empty()) continue;
        // The path, its NUL and the list's closing NUL, with room to spare.
        const size_t needed = m_Count + path.size() + 4;
        size_t size = m_Buffer.size();
        // Doubling keeps reallocations few: 8192 grows to 24576, then to 57344. The margin in
        // needed also leaves room for the NUL written after the loop.
        while (needed >= size)
            size = size * 2 + kFirstBlock;
        if (size != m_Buffer.size()) m_Buffer.resize(size);
        std::copy(path.begin(), path.end(), m_Buffer.begin() + std::ptrdiff_t(m_Count));
        m_Count += path.size();
        m_Buffer[m_Count++] = L'\0';
    }
    m_Buffer[m_Count] = L'\0';
    m_Drag = drag;
    return m_Count;
}

void CQxDropPathBuffer::CopyTo(wchar_t* destination) const
{
    if (destination && m_Count)
        std::memcpy(destination, m_Buffer.data(), m_Count * sizeof(wchar_t));
}

std::string CQxDropPathBuffer::UriList(const std::vector<std::string>& names)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const std::string& name : names)
    {
        if (name.empty()) continue;
        out += "file://";
        // Unsigned, so that a byte such as 0xC3 indexes kHex with 12 and 3.
        for (unsigned char c : name)
        {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                               (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' ||
                               c == '_' || c == '~';
            if (plain)
                out += char(c);
            else
            {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
        out += "\r\n";
    }
    return out;
}
