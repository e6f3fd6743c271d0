// CQxDropPathBuffer: the list of local paths a drag of pending files
// renders as its file-drop block: every path followed by a NUL, and one
// more NUL closing the list. It is built once per drag (the drag's
// number decides) and grows by whole blocks until every path fits,
// however long a path is. User-interface thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CQxDropPathBuffer
{
public:
    static constexpr size_t kFirstBlock = 8192; // characters

    // Builds the list for drag number drag from the paths that next
    // hands out (false: no more), unless it was built for that drag
    // already. Returns the characters counted: every path with its NUL,
    // without the closing one.
    size_t Build(int drag, const std::function<bool(std::wstring&)>& next);
    // Copies the counted characters to destination (which holds at
    // least that many).
    void CopyTo(wchar_t* destination) const;

    // The text/uri-list of names given as UTF-8: a "file://" URI of each,
    // every byte but letters, digits and "/-._~" percent-encoded, each
    // ended by CR LF; empty names are left out.
    static std::string UriList(const std::vector<std::string>& utf8Names);

    size_t GetCount() const { return m_Count; }
    size_t GetCapacity() const { return m_Buffer.size(); }
    const wchar_t* GetData() const { return m_Buffer.data(); }
    int GetBuilds() const { return m_Builds; }

private:
    std::vector<wchar_t> m_Buffer;
    size_t m_Count = 0;
    int m_Drag = -1;
    int m_Builds = 0;
};
