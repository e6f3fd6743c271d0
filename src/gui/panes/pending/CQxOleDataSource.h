// CQxOleDataSource: the data of a drag of pending files. It offers the
// pending-files format, by which the tree knows its own drag (the drop
// reads the tree's selection, not the data), and the workspace files of
// the selection as a text/uri-list for other programs. Nothing is
// rendered until a receiver asks; the uri-list comes from the tree's
// name list, built once per drag.
//
// Made by the tree for one drag, which it never outlives.
// User-interface thread.
#pragma once

#include <wx/dataobj.h>

#include <string>

class CDeltaTreeCtrl;

class CQxOleDataSource : public wxDataObject
{
public:
    explicit CQxOleDataSource(CDeltaTreeCtrl* tree);

    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buf) const override;
    bool SetData(const wxDataFormat&, size_t, const void*) override { return false; }

    // What a receiver asking format gets; empty: nothing.
    std::string Render(const wxDataFormat& format) const;

private:
    CDeltaTreeCtrl* m_pTree;
};
