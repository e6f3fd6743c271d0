// CDiff2Output: the modeless list of a folder compare's differing files
// (template 462), the first folder's file on the left, the second's on
// the right, read from the summary output. From a row the user compares
// the pair, copies or locates a file, views a revision with a chosen
// program, shows a file's information or history, or opens the whole
// output in a describe window. A local folder spec is shown in its depot
// form, mapped by where when the window opens. On closing it posts
// WM_DIFF2_OUTPUT_CLOSED (lParam this window) to its owner, which
// destroys it.
//
// User-interface thread only; its commands reply to it (the history to
// the owner, the depot tree).
#pragma once

#include "CDialogPlacement.h"

#include <wx/dialog.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CQxCommand;
class CQxPlacedDialog;
class wxListCtrl;
class wxListEvent;
class wxMenu;

namespace guiplatform
{
class QxMessageEvent;
}

class CDiff2Output : public wxDialog
{
public:
    static constexpr const wchar_t* kPlacementName = L"Diff2Output";
    static constexpr int kDefaultWidths[2] = {120, 3000};
    static constexpr int kMinWidth = 5;
    static constexpr int kNoRevision = -1;

    // One summary line: each side's cell and whether both name a file.
    struct Row
    {
        std::wstring left, right;
        bool comparable = false;
    };
    // A cell read back as a file; revision kNoRevision when it gives none.
    struct File
    {
        std::wstring path;
        int revision = kNoRevision;
        std::wstring type;
    };

    explicit CDiff2Output(wxWindow* owner);
    ~CDiff2Output() override;

    // Makes and shows the window; false when it cannot be made (the
    // opener then destroys it).
    bool Create();
    // Also takes the window off the main window's list of modeless ones.
    bool Destroy() override;

    // --- Set by the opener before Create --------------------------------
    wxString m_Caption;
    // The compare's summary lines in UTF-8, as the server sent them.
    std::string m_Output;
    int m_ServerKey = 0;
    std::array<std::wstring, 2> m_Specs;

    // --- The parsing, for the window and the tests ----------------------
    // The length of a spec's part up to and including the "/" before its
    // first "..." (0 without one).
    static size_t PrefixLength(const std::wstring& spec);
    // The rows of a summary output in UTF-8; text after the last line
    // feed is not a line yet.
    static std::vector<Row> ParseRows(std::string_view output,
                                      const std::array<std::wstring, 2>& prefixes);
    static File CellToFile(const std::wstring& cell, const std::wstring& prefix);
    // What the copy puts on the clipboard: the path and its revision, or
    // the path alone for a cell without one (a "#0" would remove the file
    // when pasted into a sync).
    static std::wstring CopyText(const File& file);
    // The two columns' widths from a stored "Column Widths" text.
    static std::array<int, 2> InitialWidths(const std::wstring& stored);
    // The folder of a local spec (a local path ending in "/..."), empty
    // for a depot spec.
    static std::wstring LocalFolder(const std::wstring& spec);

    // --- For the tests ---------------------------------------------------
    wxListCtrl* GetList() const { return m_pList; }
    const std::array<std::wstring, 2>& GetPrefixes() const { return m_Prefixes; }
    const std::array<std::wstring, 2>& GetRoots() const { return m_Roots; }
    // The file information windows open now.
    const std::vector<wxWindow*>& GetFileInfoWindows() const { return m_FileInfoWindows; }
    // The menu of the selected row clicked in column (the caller owns it).
    wxMenu* BuildContextMenu(int column);
    void RunCommand(int id);
    void Compare();

private:
    class RowList;
    // A row as places in m_Output, so that a large compare's cells are not
    // copied nor made wide until shown; a cell with its mark is a missing
    // file's text.
    struct Cells
    {
        size_t from[2] = {0, 0}, size[2] = {0, 0};
        bool missing[2] = {false, false};
        bool Comparable() const { return !missing[0] && !missing[1]; }
    };
    template <class Take>
    static void ParseCells(std::string_view output, const std::array<std::string, 2>& prefixes,
                           Take take);
    std::wstring CellText(size_t row, int column) const;
    wxString CellWxText(size_t row, int column) const;
    bool OnInitDialog();
    void InsertColumns();
    void FillRows();
    long SelectedRow() const;
    File CellFile(long row, int column) const;
    void UpdateCompareButton();
    void ShowWholeOutput();
    void History();
    void MapLocalFolder(size_t side);
    void View();
    bool ChooseViewer();
    void FileInformation();
    void OnPrepBrowseDone(guiplatform::QxMessageEvent& event);
    void OnFileInfoDone(guiplatform::QxMessageEvent& event);
    void SaveAndReport();
    void SetStatusBarText(const wxString& text);

    void OnButton(wxCommandEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnActivated(wxListEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);

    wxWindow* m_pOwner;
    wxListCtrl* m_pList = nullptr;
    std::vector<Cells> m_Rows;
    std::array<std::wstring, 2> m_Prefixes;
    std::array<std::wstring, 2> m_Roots;
    int m_ClickedColumn = 0;
    std::wstring m_FileInfoPath;
    std::vector<wxWindow*> m_FileInfoWindows;
    std::wstring m_Viewer = L"SHELLEXEC";
    std::wstring m_ViewType;
    bool m_bTextLike = false;
    bool m_bRegistered = false;
    bool m_bReported = false;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    CDialogPlacement m_Placement;
};
