/*
 * Renders the tree's current selection as drag data when a receiver asks for it. Size and data
 * requests both go through RenderFormat, which checks that the format is on offer and picks the
 * depot specs or the file URIs. Nothing is cached here, so each request renders anew from the
 * tree.
 */
#include "CQxDOleDataSource.h"

#include "CDepotTreeCtrl.h"
#include "CEBDropTarget.h"
#include "CQxDropPathBuffer.h"
#include "QxWideText.h"

#include <cstring>
#include <vector>

CQxDOleDataSource::CQxDOleDataSource(CDepotTreeCtrl* tree)
    : m_pTree(tree), m_cfDepotPaths(CEBDropTarget::DepotPathsFormat())
{
}

wxDataFormat CQxDOleDataSource::UriListFormat()
{
    return wxDataFormat(wxString("text/uri-list"));
}

std::string CQxDOleDataSource::UriList(const wchar_t* names, size_t count)
{
    std::vector<std::string> utf8;
    // For "a", NUL, "bc", NUL the count is 5: the names start at 0 and 2, and the loop ends at 5.
    // The last name needs its NUL too, as wcslen looks for it.
    for (size_t from = 0; from < count;)
    {
        const size_t end = std::wcslen(names + from) + from;
        utf8.push_back(Utf8FromWide(std::wstring(names + from, end - from)));
        from = end + 1;
    }
    return CQxDropPathBuffer::UriList(utf8);
}

bool CQxDOleDataSource::Offers(const wxDataFormat& format) const
{
    return format == m_cfDepotPaths || (m_bFiles && format == UriListFormat());
}

wxDataFormat CQxDOleDataSource::GetPreferredFormat(Direction) const
{
    return m_cfDepotPaths;
}

size_t CQxDOleDataSource::GetFormatCount(Direction dir) const
{
    return dir == Get ? (m_bFiles ? 2 : 1) : 0;
}

void CQxDOleDataSource::GetAllFormats(wxDataFormat* formats, Direction dir) const
{
    if (dir != Get) return;
    // The caller's array must have room for GetFormatCount entries, two when files are offered.
    formats[0] = m_cfDepotPaths;
    if (m_bFiles) formats[1] = UriListFormat();
}

std::string CQxDOleDataSource::Render() const
{
    // The first call only asks for the length, the second fills the buffer. A different count the
    // second time renders nothing. The extra element keeps a zero after the list.
    const size_t count = m_pTree->GetDropFileList(nullptr);
    if (!count) return std::string();
    std::vector<wchar_t> names(count + 1);
    if (m_pTree->GetDropFileList(names.data()) != count) return std::string();
    return UriList(names.data(), count);
}

std::string CQxDOleDataSource::RenderDepotPaths() const
{
    std::vector<std::wstring> specs;
    m_pTree->GetSelectedSpecs(specs, true, false, true);
    std::string out;
    for (const std::wstring& spec : specs)
        out += Utf8FromWide(spec) + "\n";
    return out;
}

std::string CQxDOleDataSource::RenderFormat(const wxDataFormat& format) const
{
    if (!Offers(format)) return std::string();
    return format == m_cfDepotPaths ? RenderDepotPaths() : Render();
}

size_t CQxDOleDataSource::GetDataSize(const wxDataFormat& format) const
{
    // Counts bytes without a closing NUL, matching what GetDataHere copies. A format not on offer
    // gives 0.
    return RenderFormat(format).size();
}

bool CQxDOleDataSource::GetDataHere(const wxDataFormat& format, void* buf) const
{
    const std::string list = RenderFormat(format);
    if (list.empty()) return false;
    std::memcpy(buf, list.data(), list.size());
    return true;
}
