/*
 * Turns program messages into rows of a virtual list and keeps them for a later replay. AddMessage
 * splits a text and hands each line to AddRow, which decides whether it is shown, kept among the
 * recent rows or written to the log; sounds and boxes follow once the rows are in. The control
 * reads the ring back through the OnGetItem methods, so SetItemCount has to follow each change of
 * the ring's size. AddRow may freeze drawing, and OnActivateView turns it on again.
 * OnToggleShowAll rebuilds the list from the recent rows or the log.
 */
#include "CStatusView.h"

#include "CMsgBox.h"
#include "CQxPaneView.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxSound.h"
#include "ResourceModule.h"
#include "UserProgram.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <ctime>

using guiplatform::CommandIds::ToWx;

namespace
{
// The local static is built on first use, and one hook serves every pane of the process.
std::function<void(int&, int&, int&)>& ClockHook()
{
    static std::function<void(int&, int&, int&)> hook;
    return hook;
}
std::function<void(const std::wstring&, bool)>& OpenLogHook()
{
    static std::function<void(const std::wstring&, bool)> hook;
    return hook;
}

void LocalTime(int& hour, int& minute, int& second)
{
    if (ClockHook())
    {
        ClockHook()(hour, minute, second);
        return;
    }
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    hour = tm.tm_hour;
    minute = tm.tm_min;
    second = tm.tm_sec;
}

// The continuation level is not among these: with show-all off, a later line of a new message
// shows only if the message is logged.
bool ShownWithoutShowAll(int level)
{
    return level == kStatusCompleted || level == kStatusWarning || level == kStatusError ||
           level == kStatusSummary;
}
} // namespace

// m_nHead is the oldest row's slot, and the new row goes to (head + count) % size. With 64 slots,
// head 60 and 10 rows that is slot 6.
void CStatusView::RowRing::PushBack(Row row)
{
    // An empty buffer counts as full too (0 == 0), so the first row creates the slots before the
    // modulo below divides by their number.
    if (m_nCount == m_Buf.size())
    {
        // Full: the rows move, oldest first, into a buffer twice the size.
        std::vector<Row> grown;
        grown.reserve(m_Buf.empty() ? 64 : m_Buf.size() * 2);
        for (size_t i = 0; i < m_nCount; ++i)
            grown.push_back(std::move(m_Buf[(m_nHead + i) % m_Buf.size()]));
        // All slots must exist, because the ring assigns to them by index and takes size() as its
        // length.
        grown.resize(grown.capacity());
        m_Buf.swap(grown);
        m_nHead = 0;
    }
    m_Buf[(m_nHead + m_nCount) % m_Buf.size()] = std::move(row);
    ++m_nCount;
}

void CStatusView::RowRing::PopFront()
{
    if (!m_nCount) return;
    // Frees the dropped row's text now instead of when the slot is next written.
    m_Buf[m_nHead] = Row{};
    m_nHead = (m_nHead + 1) % m_Buf.size();
    --m_nCount;
}

void CStatusView::RowRing::Clear()
{
    // The buffer goes as well; the next PushBack starts again with 64 slots.
    m_Buf.clear();
    m_nHead = m_nCount = 0;
}

void CStatusView::SetClockHook(std::function<void(int&, int&, int&)> hook)
{
    ClockHook() = std::move(hook);
}

void CStatusView::SetOpenLogHook(std::function<void(const std::wstring&, bool)> hook)
{
    OpenLogHook() = std::move(hook);
}

CStatusView::CStatusView(wxWindow* parent, IQxPaneHost* host, CQxSettings& settings,
                         wxImageList* images)
    : m_pFrame(host), m_Settings(settings)
{
    m_bShowAll = settings.m_ShowStatusMsgs.load() != 0;
    ApplyLineLimits();
    m_Log.Open(settings.m_TempFiles.Get());

    Create(parent, wxID_ANY, wxDefaultPosition, wxSize(50, 10),
           wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxBORDER_SIMPLE);
    // SetImageList leaves the ownership with the caller, so the shared list has to outlive its use
    // here.
    if (images) SetImageList(images, wxIMAGE_LIST_SMALL);
    InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 1800);
    SetItemCount(0);

    Bind(wxEVT_SET_FOCUS, &CStatusView::OnSetFocus, this);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Clear(); }, ToWx(ID_STATUS_CLEAR));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnToggleShowAll(); }, ToWx(ID_STATUS_SHOW_ALL));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OpenErrorLog(); }, ToWx(ID_OPEN_ERROR_LOG));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_bLogWritten); },
        ToWx(ID_OPEN_ERROR_LOG));
    BindCommands();
}

CStatusView::~CStatusView()
{
    // Pairs the Freeze that SetRedraw(false) may have left open.
    if (m_bRedrawOff) Thaw();
}

wxString CStatusView::OnGetItemText(long item, long) const
{
    return item >= 0 && size_t(item) < m_Rows.Size() ? wxString(m_Rows[size_t(item)].text)
                                                     : wxString();
}

int CStatusView::OnGetItemImage(long item) const
{
    // Level 3 gives image 12 + 3 = 15; -1 means no image.
    return item >= 0 && size_t(item) < m_Rows.Size() ? kFirstLevelImage + m_Rows[size_t(item)].level
                                                     : -1;
}

std::wstring CStatusView::TimeStamp(int hour, int minute, int second, bool clock24)
{
    wchar_t buf[16];
    if (clock24)
        swprintf(buf, 16, L"%02d:%02d:%02d ", hour, minute, second);
    else
        swprintf(buf, 16, L"%d:%02d:%02d ", hour > 12 ? hour - 12 : hour, minute, second);
    return buf;
}

// A sixteenth of the rows, but at least 250 and at most 2000, and never more than maxRows itself.
// 5000 gives 312, 1000 gives 250 (its sixteenth is 62), 100 gives 100 and 40000 gives 2000.
int CStatusView::RecentLimit(int maxRows)
{
    const int q = maxRows / 16;
    if (q <= 250) return std::min(maxRows, 250);
    if (q <= 2000) return std::min(maxRows, q);
    return 2000;
}

void CStatusView::ApplyLineLimits()
{
    m_nMaxRows = m_Settings.m_MaxStatusLines.load();
    m_nMaxRecent = RecentLimit(m_nMaxRows);
}

// Reverses the line format of AddRow: "3 a b\r\n" gives level 3 and "a b". A level with no blank
// after it is accepted with an empty text.
bool CStatusView::ParseLogLine(const std::wstring& line, int& level, std::wstring& text)
{
    if (line.empty() || line[0] < L'0' || line[0] > L'9') return false;
    level = 0;
    // The bound of 1000 keeps a long run of digits from overflowing: 12345 stops at 1234.
    for (size_t i = 0; i < line.size() && line[i] >= L'0' && line[i] <= L'9' && level < 1000; ++i)
        level = level * 10 + (line[i] - L'0');
    const size_t blank = line.find(L' ', 1);
    if (blank == std::wstring::npos)
    {
        text.clear();
        return true;
    }
    const size_t end = line.find(L'\r', blank + 1);
    text = line.substr(blank + 1, end == std::wstring::npos ? std::wstring::npos : end - blank - 1);
    return true;
}

// With level 3, "a\r\n\r\nb" adds "a" at level 3 and "b" at level 6; the empty line adds nothing.
// The time stamp goes in front of the first row only.
void CStatusView::AddMessage(const std::wstring& text, int level, bool flag, bool ensureVisible)
{
    const bool logged =
        flag || level == kStatusWarning || level == kStatusError || level == kStatusSummary;
    // In exit-on-error mode each logged message counts as flagged, so an error shows the message
    // box below instead of the error box. logged is fixed before this, and needs no second look.
    if (logged && m_pFrame && m_pFrame->IsExitOnError()) flag = true;

    std::wstring row;
    row.reserve(text.size() + 10);
    if (m_Settings.m_ShowStatusTime.load())
    {
        int h = 0, m = 0, s = 0;
        LocalTime(h, m, s);
        row = TimeStamp(h, m, s, m_Settings.m_Use24hourClock.load() != 0);
    }
    bool any = false;
    auto flush = [&]
    {
        // any is still false for the first row, which therefore gets the message's own level.
        AddRow(row, any ? kStatusContinued : level, ensureVisible, logged, true);
        any = true;
        row.clear();
    };
    for (wchar_t c : text)
    {
        if (c == L'\n')
        {
            if (!row.empty()) flush();
        }
        else if (c != L'\r' && c != L'\t')
            row += c;
    }
    if (!row.empty()) flush();
    // No row came out of the text, so there is no sound or box either.
    if (!any) return;

    if (level == kStatusWarning)
        guiplatform::PlaySoundEvent("TessarynWarning", true);
    else if (level == kStatusCompleted)
        guiplatform::PlaySoundEvent("TessarynCompleted", true);

    if (level == kStatusError)
    {
        // An open context menu holds the mouse itself, so its capture is left alone.
        if (!m_pFrame || !m_pFrame->IsContextMenuOpen()) ReleaseMouseCapture();
        if (!flag) ShowErrorBox(text);
    }
    if (flag)
    {
        std::wstring dialog = text;
        // The tab separates the button's label from the text in the string built below, so the
        // text may hold none of its own.
        for (wchar_t& c : dialog)
            if (c == L'\t') c = L' ';
        dialog = L"OK\t" + dialog;
        size_t feeds = 0;
        for (wchar_t c : dialog)
            feeds += c == L'\n';
        // The size includes the three characters of "OK\t": a text of 198 characters makes 201 and
        // is large.
        const bool large = feeds > 5 || dialog.size() > 200;
        ShowMsgBoxText(wxString(dialog),
                       level == kStatusWarning ? guiplatform::MB_ICONEXCLAMATION
                                               : guiplatform::MB_ICONHAND,
                       IDC_MSGBOX_MIDDLE, this, nullptr, large);
        // AddRow gave the alert each row's level, which is 6 for later lines; this sets the
        // message's own level once the box has closed.
        if (m_pFrame) m_pFrame->SetStatusAlert(level);
    }
}

// wxWidgets gives the mouse back to the previous holder on a release, so one call may not be
// enough. The bound of 16 ends the loop even if some window keeps capturing it.
void CStatusView::ReleaseMouseCapture()
{
    // A window that holds the mouse would keep the box from the user.
    for (int i = 0; i < 16; ++i)
    {
        wxWindow* captured = wxWindow::GetCapture();
        if (!captured) break;
        captured->ReleaseMouse();
    }
}

void CStatusView::ShowErrorBox(const std::wstring& text)
{
    // The count stays raised while the box is open and must be lowered again after it.
    if (m_pFrame) m_pFrame->AddAppModalCount(1);
    guiplatform::PlaySoundEvent("TessarynError", false);
    wxString caption = guiplatform::LoadStringResource(IDS_MAIN_FRAME_TITLE);
    if (caption.empty() && wxTheApp) caption = wxTheApp->GetAppDisplayName();
    caption += " " + guiplatform::LoadStringResource(IDS_CAPTION_ERROR);
    guiplatform::ShowMessageBox(m_pFrame ? static_cast<wxWindow*>(&m_pFrame->HostWindow()) : this,
                                wxString(text), caption,
                                guiplatform::MB_OK | guiplatform::MB_ICONHAND);
    if (m_pFrame) m_pFrame->AddAppModalCount(-1);
}

// writeLog forces the row into the list as well as into the log. keep is false when old rows are
// replayed, so that they do not enter the recent rows twice.
void CStatusView::AddRow(const std::wstring& text, int level, bool ensureVisible, bool writeLog,
                         bool keep)
{
    if (writeLog || m_bShowAll || ShownWithoutShowAll(level))
    {
        bool dropped = false;
        // A limit of 0 or less means no limit. The oldest row goes before the new one is added, so
        // the index taken below is already final.
        if (m_nMaxRows > 0 && m_Rows.Size() >= size_t(m_nMaxRows))
        {
            m_Rows.PopFront();
            dropped = true;
        }
        m_Rows.PushBack({text, level});
        const long index = long(m_Rows.Size()) - 1;
        SetItemCount(long(m_Rows.Size()));
        // After a drop the item count is the same as before, so the control would not know that
        // its rows changed.
        if (dropped && !m_bRedrawOff) Refresh(false); // every row moved up by one
        if (ensureVisible) EnsureVisible(index);
        m_nNextRow = int(index) + 1;
        m_bNewRows = true;
    }

    wchar_t head[16];
    swprintf(head, 16, L"%d ", level);
    std::wstring line = head + text + L"\r\n";
    // Hidden rows are kept too; this is what lets OnToggleShowAll bring them back.
    if (keep)
    {
        if (m_RecentRows.size() > size_t(m_nMaxRecent)) m_RecentRows.pop_front();
        m_RecentRows.push_back(line);
    }
    if (writeLog)
    {
        m_bLogWritten = true;
        m_Log.Write(line); // a failed write is not reported
        if (m_pFrame) m_pFrame->SetStatusAlert(level);
    }
    // With an update interval set, drawing stays off until a SetRedraw(true), such as the one in
    // OnActivateView.
    if (m_Settings.m_StatusUpdate10thsSec.load() != 0 && m_bShowAll) SetRedraw(false);
}

void CStatusView::Clear()
{
    m_Rows.Clear();
    SetItemCount(0);
    Refresh();
    m_nNextRow = 0;
}

// Freeze calls are counted by wxWidgets; the flag ensures one Thaw for one Freeze however often
// this is called.
void CStatusView::SetRedraw(bool redraw)
{
    if (!redraw && !m_bRedrawOff)
    {
        Freeze();
        m_bRedrawOff = true;
    }
    else if (redraw && m_bRedrawOff)
    {
        m_bRedrawOff = false;
        Thaw();
        Refresh();
    }
}

void CStatusView::FollowShowStatusMsgs()
{
    m_bShowAll = m_Settings.m_ShowStatusMsgs.load() != 0;
}

// The new state must be set before the refill, because AddRow filters by m_bShowAll. Both refills
// pass false for writeLog and keep, so replayed rows are neither logged nor kept again.
void CStatusView::OnToggleShowAll()
{
    m_bShowAll = m_Settings.m_ShowStatusMsgs.load() == 0;
    m_Settings.SetShowStatusMsgs(m_bShowAll ? 1 : 0);
    Clear();
    int level = 0;
    std::wstring text;
    if (m_bShowAll)
    {
        const std::deque<std::wstring> recent = m_RecentRows;
        for (const std::wstring& line : recent)
            if (ParseLogLine(line, level, text)) AddRow(text, level, true, false, false);
        return;
    }
    const std::wstring log = m_Log.ReadAll();
    size_t pos = 0;
    while (pos < log.size())
    {
        size_t end = pos;
        // Any character below a blank ends a line. In "3 a\r\n2 b" the first line ends at 3, the
        // empty piece at 4 is skipped and the next line starts at 5.
        while (end < log.size() && log[end] >= L' ')
            ++end;
        if (end > pos && ParseLogLine(log.substr(pos, end - pos), level, text))
            AddRow(text, level, true, false, false);
        pos = end + 1;
    }
}

void CStatusView::OpenErrorLog()
{
    const bool editor = m_Settings.m_UseNotepad4WarnAndErr.load() != 0;
    const std::wstring path = m_Log.GetPath();
    bool started = true;
    // The hook replaces the start of a program, and started stays true.
    if (OpenLogHook())
        OpenLogHook()(path, editor);
    else if (editor)
    {
        // The text editor the user named ($VISUAL, else $EDITOR), else the
        // desktop's program for text files.
        wxString program;
        if (!wxGetEnv("VISUAL", &program) || program.empty()) wxGetEnv("EDITOR", &program);
        if (program.empty())
            started = platform::OpenWithDesktop(wxString(path).utf8_string()) == 0;
        else
        {
            platform::UserProgram run;
            run.argv = {program.utf8_string(), wxString(path).utf8_string()};
            started = platform::StartUserProgram(run) == 0;
        }
    }
    else
        started = platform::OpenWithDesktop(wxString(path).utf8_string()) == 0;
    // The error is an unflagged one, so AddMessage shows it in the error box.
    if (!started)
        AddMessage(guiplatform::FormatStringResource(IDS_ERROR_LOG_NOT_OPENED, {wxString(path)})
                       .ToStdWstring(),
                   kStatusError, false, true);
    if (m_pFrame) m_pFrame->SetStatusAlert(0);
}

// Drawing comes back first, so that the selection and scrolling below are seen.
void CStatusView::OnActivateView(bool activate)
{
    if (!activate) return;
    SetRedraw(true);
    if (m_pFrame) m_pFrame->SetStatusAlert(0);
    const long count = GetItemCount();
    // Rows added since the last activation, or no selection, move the user to the newest row.
    // Otherwise the selection stays and only the last selected row is scrolled into view.
    if (m_bNewRows || GetSelectedItemCount() == 0)
    {
        m_bNewRows = false;
        if (count > 0)
        {
            SetItemState(count - 1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            EnsureVisible(count - 1);
        }
        return;
    }
    for (long i = count - 1; i >= 0; --i)
        if (GetItemState(i, wxLIST_STATE_SELECTED))
        {
            EnsureVisible(i);
            break;
        }
}

void CStatusView::OnSetFocus(wxFocusEvent& event)
{
    // The control still needs the event for its own focus handling.
    event.Skip();
    OnActivateView(true);
}
