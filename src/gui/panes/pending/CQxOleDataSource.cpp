/*
 * Answers a drop receiver by rendering the tree's current selection as text. The receiver picks
 * one of the two formats offered, then GetDataSize and GetDataHere each call Render for it, with
 * no result kept in between. The selection must therefore stay the same from the size request to
 * the copy, or the buffer no longer fits the data.
 */
#include "CQxOleDataSource.h"

#include "CDeltaTreeCtrl.h"
#include "CQxDropPathBuffer.h"
#include "QxWideText.h"

#include <cstring>
#include <vector>

CQxOleDataSource::CQxOleDataSource(CDeltaTreeCtrl* tree) : m_pTree(tree) {}

wxDataFormat CQxOleDataSource::GetPreferredFormat(Direction) const
{
    return m_pTree->m_cfPendingFiles;
}

size_t CQxOleDataSource::GetFormatCount(Direction dir) const
{
    // GetAllFormats writes exactly this many entries, so the two must change together.
    return dir == Get ? 2 : 0;
}

void CQxOleDataSource::GetAllFormats(wxDataFormat* formats, Direction dir) const
{
    if (dir != Get) return;
    formats[0] = m_pTree->m_cfPendingFiles;
    formats[1] = CDeltaTreeCtrl::UriListFormat();
}

std::string CQxOleDataSource::Render(const wxDataFormat& format) const
{
    if (format == m_pTree->m_cfPendingFiles)
    {
        // The selection's depot paths: a drop on the tree reads the
        // selection itself, but a drop must find data to fetch.
        std::vector<std::wstring> paths;
        m_pTree->GetSelectedDepotPaths(&paths, true);
        std::string out;
        for (const std::wstring& path : paths)
            out += Utf8FromWide(path) + "\n";
        return out;
    }
    if (format != CDeltaTreeCtrl::UriListFormat()) return std::string();
    const size_t count = m_pTree->GetSelectedLocalPathBuffer(nullptr);
    if (!count) return std::string();
    // The extra zeroed element stops wcslen even at the end of the last name.
    std::vector<wchar_t> names(count + 1);
    if (m_pTree->GetSelectedLocalPathBuffer(names.data()) != count) return std::string();
    std::vector<std::string> utf8;
    for (size_t from = 0; from < count;)
    {
        // Names lie one after another, each ended by a zero: for "/a" and "/b", from goes 0, 3, 6.
        const size_t end = std::wcslen(names.data() + from) + from;
        utf8.push_back(Utf8FromWide(std::wstring(names.data() + from, end - from)));
        from = end + 1;
    }
    return CQxDropPathBuffer::UriList(utf8);
}

size_t CQxOleDataSource::GetDataSize(const wxDataFormat& format) const
{
    return Render(format).size();
}

bool CQxOleDataSource::GetDataHere(const wxDataFormat& format, void* buf) const
{
    const std::string data = Render(format);
    if (data.empty()) return false;
    std::memcpy(buf, data.data(), data.size());
    return true;
}
