// CQxDOleDataSource: the data of a drag of depot items. It offers the
// depot-paths format, by which every pane of the program knows a depot
// drag (a pane never reads the data: it reports the drop to the tree and
// reads the depot selection itself), and for a left-button drag the
// local files as a text/uri-list for other programs. Nothing is rendered
// until a receiver asks. The uri-list is the tree's drop-file list
// (CDepotTreeCtrl::GetDropFileList), built once per drag; an empty list
// renders nothing. A drop on a pane of the program always fetches its
// format, so the depot-paths format renders only the selection's depot
// specs, a line each: such a drop makes no copies.
//
// A member of the tree, which it never outlives. User-interface thread.
#pragma once

#include <wx/dataobj.h>

#include <string>

class CDepotTreeCtrl;

class CQxDOleDataSource : public wxDataObject
{
public:
    explicit CQxDOleDataSource(CDepotTreeCtrl* tree);

    // files: the uri-list is offered besides the depot-paths format.
    void SetOfferFiles(bool files) { m_bFiles = files; }
    bool GetOfferFiles() const { return m_bFiles; }
    static wxDataFormat UriListFormat();
    // The uri-list of count characters of names, each followed by a NUL:
    // a "file://" URI of each name's UTF-8 bytes, percent-encoded, each
    // ended by CR LF.
    static std::string UriList(const wchar_t* names, size_t count);

    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buf) const override;
    bool SetData(const wxDataFormat&, size_t, const void*) override { return false; }

private:
    bool Offers(const wxDataFormat& format) const;
    // The uri-list as the tree's list stands now; empty: nothing.
    std::string Render() const;
    std::string RenderDepotPaths() const;
    std::string RenderFormat(const wxDataFormat& format) const;

    CDepotTreeCtrl* m_pTree;
    bool m_bFiles = true;
    wxDataFormat m_cfDepotPaths;
};
