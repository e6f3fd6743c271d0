// CStatusView: the status pane below the main window's panes. Every
// status line of the program reaches it through CStatusView::AddMessage;
// a message becomes one row per line (the first with the message's
// level, later ones level 6), the list keeps at most "MaxStatusLines"
// rows (the oldest goes first), warnings, errors, summaries and flagged
// messages go to the error log, and the level's sound plays. An error
// without the flag shows the error box; a flagged message the message
// box with one "OK" button.
//
// The list is virtual: its rows live in a ring that the control reads.
#pragma once

#include "CQxErrorLog.h"

#include <wx/listctrl.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class IQxPaneHost;
class CQxSettings;

class CStatusView : public wxListCtrl
{
public:
    // frame may be null (the pane then raises no status-bar alert and
    // knows no exit-on-error mode); images: the shared view image list.
    CStatusView(wxWindow* parent, IQxPaneHost* host, CQxSettings& settings, wxImageList* images);
    ~CStatusView() override;

    // text, level 0-7, show-dialog flag, ensure visible.
    void AddMessage(const std::wstring& text, int level, bool flag, bool ensureVisible);
    void AddRow(const std::wstring& text, int level, bool ensureVisible, bool writeLog, bool keep);
    // Removes every row; the recent rows and the log stay.
    void Clear();
    // "MaxStatusLines" and the recent-row limit from the settings.
    void ApplyLineLimits();
    void OnToggleShowAll();
    // The pane's copy of "ShowStatusMsgs" follows the setting.
    void FollowShowStatusMsgs();
    void OpenErrorLog();
    bool CanOpenErrorLog() const { return m_bLogWritten; }
    // The pane becomes (true) or stops being the active view.
    void OnActivateView(bool activate);
    // Drawing off (false) or on again (true), as WM_SETREDRAW.
    void SetRedraw(bool redraw);
    bool IsRedrawOff() const { return m_bRedrawOff; }

    // Rows as the list shows them.
    int GetRowCount() const { return int(m_Rows.Size()); }
    const std::wstring& GetRowText(int row) const { return m_Rows[size_t(row)].text; }
    int GetRowLevel(int row) const { return m_Rows[size_t(row)].level; }
    const std::deque<std::wstring>& GetRecentRows() const { return m_RecentRows; }
    int GetMaxRows() const { return m_nMaxRows; }
    int GetMaxRecent() const { return m_nMaxRecent; }
    const CQxErrorLog& GetErrorLog() const { return m_Log; }

    // "%02d:%02d:%02d " in 24-hour time, else "%d:%02d:%02d " with the
    // hours 13-23 as 1-11.
    static std::wstring TimeStamp(int hour, int minute, int second, bool clock24);
    // The recent-row limit for "MaxStatusLines" m.
    static int RecentLimit(int maxRows);
    // A line "%d %s\r\n" read back: false when it has no level.
    static bool ParseLogLine(const std::wstring& line, int& level, std::wstring& text);

    // For tests: the local time (hour, minute, second) the stamps use, and
    // the opening of the log for the user (path, with the text editor).
    static void SetClockHook(std::function<void(int&, int&, int&)> hook);
    static void SetOpenLogHook(std::function<void(const std::wstring& path, bool editor)> hook);

    // The ids of the first image of the levels in the view image list.
    static constexpr int kFirstLevelImage = 12;

    // --- Commands on the rows (CStatusViewCommands.cpp) ----------------
    // Every row, or the selected ones, each as its level's copy prefix,
    // its text (at most 1022 characters) and "\r\n".
    std::wstring GetRowsText(bool selectedOnly) const;
    int GetSelectedCount() const { return GetSelectedItemCount(); }
    // The first depot or local path in a status text.
    static std::wstring ExtractPath(const std::wstring& text);
    // The level names put before a row when copying and when finding.
    static std::wstring CopyPrefix(int level);
    static std::wstring FindPrefix(int level);
    // A search (WM_FIND_TEXT): flags bit 0 down, bit 2 match case, bit
    // 31 from the row after the current one; true when a row matched.
    bool OnFindText(unsigned flags, const std::wstring& text);
    // Commands 33026 and 33079: the selected row's file in the depot pane
    // or in the pending pane.
    void OnFindInDepot();
    void OnFindInPending();
    // The full text of row as a tooltip: rows of 50 characters or more
    // whose text reaches width (the pane's or 1700 pixels); from the
    // second hit on the same row.
    static bool RowNeedsTip(const std::wstring& text, int extent, int width);
    // The text the tooltip shows for the row under point; empty: none.
    wxString ToolHitTest(const wxPoint& point);
    // The context menu at point (screen coordinates; both 0 or less: the
    // pane's top left corner).
    void ShowContextMenu(wxPoint point);
    // For tests: what the context menu would be shown with, instead of
    // showing it.
    static void SetContextMenuHook(std::function<void(wxMenu& menu, const wxPoint& at)> hook);
    // ------------------------------------------------------------------

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;

private:
    struct Row
    {
        std::wstring text;
        int level;
    };
    // Rows oldest first, in one buffer used round: dropping the oldest
    // costs nothing.
    class RowRing
    {
    public:
        size_t Size() const { return m_nCount; }
        const Row& operator[](size_t i) const { return m_Buf[(m_nHead + i) % m_Buf.size()]; }
        void PushBack(Row row);
        void PopFront();
        void Clear();

    private:
        std::vector<Row> m_Buf;
        size_t m_nHead = 0, m_nCount = 0;
    };

    void BindCommands();
    void SelectOnly(long row);
    void OnMotionTip(wxMouseEvent& event);
    int m_nTipRow = -1;
    void ReleaseMouseCapture();
    void ShowErrorBox(const std::wstring& text);
    void OnSetFocus(wxFocusEvent& event);

    IQxPaneHost* m_pFrame;
    CQxSettings& m_Settings;
    int m_nMaxRows = 5000;
    int m_nMaxRecent = 250;
    int m_nNextRow = 0;
    bool m_bLogWritten = false;
    bool m_bNewRows = false;
    bool m_bShowAll = false;
    bool m_bRedrawOff = false;
    CQxErrorLog m_Log;
    std::deque<std::wstring> m_RecentRows;
    RowRing m_Rows;
};
