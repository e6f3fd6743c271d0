// CQxPaneContent: what every pane's content control (its list or tree)
// gives the pane framework besides being a window: the control itself,
// its caption, the name of what it lists, the drag-and-drop entries,
// and the windows of the other panes it sends messages to (set by
// CMainFrame::LinkPanes; the others stay null).
#pragma once

#include <wx/dnd.h>
#include <wx/string.h>

#include <string>
#include <vector>

class CQxPaneView;
class wxWindow;

class CQxPaneContent
{
public:
    virtual ~CQxPaneContent() = default;

    virtual wxWindow* GetWnd() = 0;
    virtual wxString GetCaption() const { return m_strCaption; }
    virtual wxString GetTypeName() const { return m_strTypeName; }
    // Drag and drop, the point in the control's client coordinates;
    // suggested is what the keys held ask for. The defaults refuse.
    virtual wxDragResult DragEnter(wxDataObject* data, wxDragResult suggested, wxPoint point);
    virtual void DragLeave() {}
    virtual wxDragResult DragOver(wxDataObject* data, wxDragResult suggested, wxPoint point);
    virtual bool Drop(wxDataObject* data, wxDragResult effect, wxPoint point);

    // The selection as the tools menu reads it. The defaults select
    // nothing. Each list getter fills its list and is false when the
    // selection cannot give it (a selected file without a local path).
    // The selected items, files and folders alike.
    virtual int GetSelectedCount() { return 0; }
    // Depot specs of the selection, folders as "path/...".
    virtual bool GetSelectedSpecs(std::vector<std::wstring>& specs);
    virtual bool GetSelectedLocalPaths(std::vector<std::wstring>& paths);
    // Depot paths of the selected files (opened for add included).
    virtual bool GetSelectedDepotPaths(std::vector<std::wstring>& paths);
    virtual bool SelectionHasFolder() { return false; }
    virtual bool SelectionHasLocalFile() { return false; }
    // A tree's first selected item: its level (1 a changelist, 2 a file
    // or job, 0 none) and whether it carries a file status.
    virtual int GetFirstSelectedLevel() { return 0; }
    virtual bool IsFirstSelectedFile() { return false; }
    // The texts of the selected tree items, in selection order.
    virtual std::vector<std::wstring> GetSelectedItemTexts() { return {}; }
    virtual bool DefaultChangeHasFiles() { return false; }
    virtual bool HasNumberedChanges() { return false; }
    // A list's selected row (-1 none) and the name it shows.
    virtual int GetSelectedRow() { return -1; }
    virtual wxString GetSelectedName() { return wxString(); }

    // A tool marked for refresh has ended: a list empties itself, the
    // depot tree reloads.
    virtual void RefreshAfterTool() {}
    // The pending pane adds local files to a changelist (0: the default
    // one) and shows its add dialog; false from any other pane.
    virtual bool AddFilesToChange(const std::vector<wxString>& paths, int change, int option)
    {
        (void)paths, (void)change, (void)option;
        return false;
    }
    // The clients pane opens a new client form; false from a pane that
    // cannot.
    virtual bool OnNewClient() { return false; }
    // A list pane selects the row of that name.
    virtual void SelectByName(const wxString& name) { (void)name; }
    // The depot pane: expands to a depot or local path and (with select)
    // selects it;
    // finds the files a spec matches; collects located files in a batch
    // and selects them all at its end; busy while an expansion runs.
    virtual void ExpandToPath(const wxString& path, bool select = true)
    {
        (void)path, (void)select;
    }
    virtual void LocateFiles(const wxString& spec) { (void)spec; }
    virtual void BeginLocateBatch() {}
    // Ends the batch and selects what it found; returns how many items.
    virtual int EndLocateBatch() { return 0; }
    virtual bool IsExpanding() const { return false; }
    // The depot pane runs the history of a path and opens the history
    // window with its reply (revision -1: none selected; maxRevs 0: the
    // history window's own settings); false when it could not start.
    virtual bool OpenHistory(const wxString& path, const wxString& nameShown, int revision,
                             int maxRevs)
    {
        (void)path, (void)nameShown, (void)revision, (void)maxRevs;
        return false;
    }

    // The control's parent as a pane view; null when it is none.
    CQxPaneView* GetPaneView();

    // Each stores the window of a pane view's content, or the window
    // itself when it is no pane view.
    void SetBranchWnd(wxWindow* pane) { m_hBranchWnd = ContentOf(pane); }
    void SetDeltaWnd(wxWindow* pane) { m_hDeltaWnd = ContentOf(pane); }
    void SetClientWnd(wxWindow* pane) { m_hClientWnd = ContentOf(pane); }
    void SetDepotWnd(wxWindow* pane) { m_hDepotWnd = ContentOf(pane); }
    void SetJobWnd(wxWindow* pane) { m_hJobWnd = ContentOf(pane); }
    void SetLabelWnd(wxWindow* pane) { m_hLabelWnd = ContentOf(pane); }
    void SetOldChgWnd(wxWindow* pane) { m_hOldChgWnd = ContentOf(pane); }
    void SetUserWnd(wxWindow* pane) { m_hUserWnd = ContentOf(pane); }

    wxWindow* m_hBranchWnd = nullptr;
    wxWindow* m_hDeltaWnd = nullptr;
    wxWindow* m_hClientWnd = nullptr;
    wxWindow* m_hDepotWnd = nullptr;
    wxWindow* m_hJobWnd = nullptr;
    wxWindow* m_hLabelWnd = nullptr;
    wxWindow* m_hOldChgWnd = nullptr;
    wxWindow* m_hUserWnd = nullptr;
    wxString m_strCaption;
    wxString m_strTypeName;

private:
    static wxWindow* ContentOf(wxWindow* pane);
};
