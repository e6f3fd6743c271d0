/*
 * Shows a description text in a read-only styled control with clickable links, above a row of
 * buttons. SetDescription takes the text; Create then builds the controls, fills in the text,
 * skips its comment lines and marks the links, in that order. Link and selection positions are
 * character indexes while the control counts UTF-8 bytes, so BytePos and CharPos stand between the
 * two. Menu items and buttons meet in OnCommand, and IsCommandEnabled judges link commands by the
 * selected text. A modeless window answers OK or a close by reporting to its owner through
 * PostToOwner and hiding; it is destroyed separately.
 */
#include "CSpecDescDlg.h"

#include "CCoolButton.h"
#include "CQxAppState.h"
#include "CQxPlacedDialog.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxClipboard.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxSound.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/fdrepdlg.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/stc/stc.h>
#include <wx/utils.h>

#include <wx/dialog.h>

#include <dlfcn.h>

#include <algorithm>
#include <cwchar>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
// A window opened while a modal dialog runs (a chooser's describe) would
// get no input under that dialog's grab: in a window group of its own
// the grab leaves it alone, as the modal dialog leaves it on Windows.
void OutsideModalGrab(wxWindow* window)
{
    bool modalShown = false;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal())
            modalShown = true;
    if (!modalShown || !window->GetHandle()) return;
    using NewGroup = void* (*)();
    using AddWindow = void (*)(void* group, void* window);
    using Unref = void (*)(void* object);
    // The GTK functions are looked up by name once per run and kept. If one of them is not loaded
    // in the process, the window is left in its default group.
    static const auto newGroup =
        reinterpret_cast<NewGroup>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
    static const auto add =
        reinterpret_cast<AddWindow>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
    static const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    if (!newGroup || !add || !unref) return;
    void* group = newGroup();
    if (!group) return;
    add(group, window->GetHandle());
    unref(group); // the window holds it
}
// Style 0 is the plain text, so the style bytes built in ScanLinks start as 0 and only link ranges
// get this number.
constexpr int kLinkStyle = 1;
constexpr int kBusyTickMs = 50;
// The mark of a repeated search (F3, Shift+F3).
constexpr int kFindRepeated = int(0x80000000u);
constexpr int kFindHideWholeWord = 0x10000;
constexpr size_t kFaceLimit = 31;

CSpecDescDlg::CommandHandler& Handler()
{
    // Built at first use, so it can be set at any time during start-up. While it is empty,
    // Dispatch falls back to the window's own RunCommand.
    static CSpecDescDlg::CommandHandler handler;
    return handler;
}

const uint32_t kOptionIds[] = {ID_DESCRIBE_OPTION_DS,    ID_DESCRIBE_OPTION_DU,
                               ID_DESCRIBE_OPTION_DC,    ID_DESCRIBE_OPTION_DN,
                               ID_DESCRIBE_OPTION_SHORT, ID_DESCRIBE_OPTION_NONE};

bool IsOption(uint32_t id)
{
    return std::find(std::begin(kOptionIds), std::end(kOptionIds), id) != std::end(kOptionIds);
}

// Removes leading characters found in left and trailing ones found in right, one at a time; the
// two sets may differ. "\r\nabc\n" with "\r\n" for both gives "abc", and a text made up of such
// characters becomes empty.
wxString Trimmed(wxString text, const wxString& left, const wxString& right)
{
    while (!text.empty() && left.Find(text[0]) != wxNOT_FOUND)
        text.erase(0, 1);
    while (!text.empty() && right.Find(text.Last()) != wxNOT_FOUND)
        text.RemoveLast();
    return text;
}

// The support-call tracker's item: the profile integer "Quillbox".
bool TrackerEnabled()
{
    CQxAppState* app = GetAppState();
    std::wstring value;
    // A result other than 0 counts as no entry. A value that does not start with a number reads as
    // 0, which also leaves the item out.
    if (!app || app->m_Settings.Profile().GetProfileString("Settings", "Quillbox", value) != 0)
        return false;
    return wcstol(value.c_str(), nullptr, 10) != 0;
}

std::unique_ptr<wxMenu> PopupOf(uint32_t menuBar)
{
    std::unique_ptr<wxMenuBar> bar(LoadMenuBarResource(menuBar));
    if (!bar || bar->GetMenuCount() == 0) return nullptr;
    // Remove detaches the menu and hands it to the caller, so it outlives the bar, which is
    // deleted on return.
    return std::unique_ptr<wxMenu>(bar->Remove(0));
}
} // namespace

void CSpecDescDlg::SetCommandHandler(CommandHandler handler)
{
    Handler() = std::move(handler);
}

namespace
{
bool Dispatch(CSpecDescDlg& window, uint32_t command)
{
    // A handler that is set takes over completely: RunCommand is not tried after it, whatever it
    // returns.
    if (Handler()) return Handler()(window, command);
    return window.RunCommand(command);
}
} // namespace

CSpecDescDlg::CSpecDescDlg(wxWindow* owner) : m_pOwner(owner), m_BusyTimer(this)
{
    m_Caption = LoadStringResource(IDS_DESCRIBE_CAPTION);
    IQxWindowHost* host = IQxWindowHost::Get();
    if (host)
    {
        host->DelayAutoRefresh();
        m_FindText = host->GetFindText();
        // A new window starts its searches downwards, whatever direction the host last used, and
        // without the flag that hides the whole-word choice.
        m_FindFlags = (host->GetFindFlags() & ~kFindHideWholeWord) | kFindDown;
        m_bHistoryAllowed = !host->InHistoryMode();
    }
    CQxAppState* app = GetAppState();
    // Remembered for OnOK, which waits for a busy server only if the server was idle when this
    // window was made. With no application state it counts as idle.
    m_bServerIdleAtStart = !(app && app->m_ServerState.IsBusy());
}

CSpecDescDlg::~CSpecDescDlg()
{
    m_BusyTimer.Stop();
    if (m_pFindDialog) m_pFindDialog->Destroy();
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->DelayAutoRefresh();
}

void CSpecDescDlg::SetDescription(const wxString& text, bool skipComments)
{
    m_Text = text;
    // Line ends become single '\n' before anything measures the text, because link positions are
    // indexes into m_Text and must fit what the control shows.
    m_Text.Replace("\r\n", "\n");
    m_bSkipComments = skipComments;
    // Zero makes SkipCommentLines count again for the new text.
    m_CommentLines = 0;
    if (m_Text.size() > kTextLimit)
    {
        // The notice is added after the cut, so the stored text can be a little longer than
        // kTextLimit.
        m_Text.Truncate(kTextLimit);
        m_Text +=
            FormatStringResource(IDS_DESCRIBE_TEXT_CUT, {wxString::Format("%zu", kTextLimit)});
    }
}

bool CSpecDescDlg::Create(wxWindow* owner)
{
    m_pOwner = owner;
    long style = wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT;
    if (!m_bModeless) style &= ~wxMINIMIZE_BOX;
    if (!wxFrame::Create(owner, wxID_ANY, m_Caption, wxDefaultPosition, wxSize(640, 480), style,
                         "SpecDescDlg"))
        return false;
    if (m_bModeless)
        if (IQxWindowHost* host = IQxWindowHost::Get()) host->AddModelessWindow(this);
    // The mark must stand after at least one character: Find gives -1 when it is missing and 0
    // when it comes first, and both count as no. ScanLinks passes the result on to the scanner.
    m_bDiff2Output = m_Caption.Find(" <> ") > 0;
    BuildControls();
    // Taken before the saved placement is restored, so the smallest size allowed is the one the
    // controls were built for and not the one the user last chose.
    m_InitialSize = GetSize();
    SetMinSize(m_InitialSize);
    CreateTextFont();
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), m_PlacementName);
    m_Placement.Restore();
    // The order matters: ShowText builds the byte table and puts the caret at 0, SkipCommentLines
    // moves the caret, and ScanLinks needs both the table and the caret's final place.
    ShowText();
    if (m_bSkipComments) SkipCommentLines();
    ScanLinks();
    SetTitle(m_Caption);
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->SetPanesRedraw(true);
    // From here on DestroyWindow hands a modeless window to the host instead of destroying it
    // directly.
    m_bCreated = true;
    LayoutControls();
    OutsideModalGrab(this);
    Show();
    Raise();
    m_pText->SetFocus();
    return true;
}

// Takes down this window with the windows it opened. It walks a copy of the child list, so a child
// that changes m_Children while it closes cannot upset the loop.
void CSpecDescDlg::DestroyWindow()
{
    // The windows this one opened go first: they report to it.
    for (CSpecDescDlg* child : std::vector<CSpecDescDlg*>(m_Children))
        child->DestroyWindow();
    m_Children.clear();
    for (wxWindow* info : m_FileInfoWindows)
        info->Destroy();
    m_FileInfoWindows.clear();
    // A modeless window was entered in the host's list by Create, so the host is told of its end.
    // Without a host, or for a window not fully created, Destroy is called here.
    IQxWindowHost* host = IQxWindowHost::Get();
    if (m_bModeless && host && m_bCreated)
        host->ModelessClosed(this);
    else
        Destroy();
}

void CSpecDescDlg::BuildControls()
{
    // The menus are trimmed before the bar is attached. Items the installation does not offer are
    // destroyed rather than greyed, and MakeContextMenu leaves the same ones out of the context
    // menu.
    if (wxMenuBar* bar = LoadMenuBarResource(IDD_DESCRIBE))
    {
        // The options menu only for a changelist described without a key.
        if ((!m_bChangeDescription || m_ServerKey != 0) && bar->GetMenuCount() > 3)
            delete bar->Remove(3);
        IQxWindowHost* host = IQxWindowHost::Get();
        if (!(host && host->HasMorvaneTools()))
            if (wxMenuItem* item = bar->FindItem(ToWx(ID_FILE_REVISION_GRAPH)))
                item->GetMenu()->Destroy(item);
        if (!TrackerEnabled())
            if (wxMenuItem* item = bar->FindItem(ToWx(ID_DESCRIBE_TRACKER)))
                item->GetMenu()->Destroy(item);
        SetMenuBar(bar);
    }
    auto* panel = this;
    m_pText = new wxStyledTextCtrl(panel, ToWx(IDC_DESCRIBE_TEXT));
    // The control's built-in menu is turned off because OnTextContextMenu shows the window's own.
    m_pText->UsePopUp(wxSTC_POPUP_NEVER);
    m_pText->SetWrapMode(wxSTC_WRAP_NONE);
    m_pText->SetMarginWidth(1, 0);
    m_pText->SetUseTabs(true);
    m_pText->SetTabWidth(4);
    // With this code page the control's positions are UTF-8 byte offsets, which is what the table
    // in ShowText is computed for.
    m_pText->SetCodePage(wxSTC_CP_UTF8);
    m_pOK = new wxButton(panel, wxID_OK, LoadStringResource(IDS_DESCRIBE_BUTTON_OK));
    m_pPrint = new wxButton(panel, ToWx(IDC_DESCRIBE_PRINT),
                            LoadStringResource(IDS_DESCRIBE_BUTTON_PRINT));
    // Only the buttons this window shows are made: each costs about a
    // millisecond, and most windows show two of the eight.
    if (m_bShowPrevNext)
    {
        const wxBitmap arrows = LoadBitmapResource(IDB_DESCRIBE_ARROWS);
        if (arrows.IsOk() && arrows.GetWidth() >= 32)
        {
            // Two 16-pixel images, white the transparent colour.
            auto image = [&](int index)
            {
                wxBitmap cell = arrows.GetSubBitmap(wxRect(16 * index, 0, 16, arrows.GetHeight()));
                cell.SetMask(new wxMask(cell, *wxWHITE));
                return cell;
            };
            m_pPrevious = new wxBitmapButton(panel, ToWx(IDC_DESCRIBE_PREVIOUS), image(0));
            m_pNext = new wxBitmapButton(panel, ToWx(IDC_DESCRIBE_NEXT), image(1));
        }
        else
        {
            m_pPrevious = new wxButton(panel, ToWx(IDC_DESCRIBE_PREVIOUS), "<");
            m_pNext = new wxButton(panel, ToWx(IDC_DESCRIBE_NEXT), ">");
        }
        m_pPrevious->SetToolTip(LoadStringResource(IDS_DESCRIBE_PREVIOUS_TIP));
        m_pNext->SetToolTip(LoadStringResource(IDS_DESCRIBE_NEXT_TIP));
    }
    if (m_bCanEdit)
        m_pEdit = new wxButton(panel, ToWx(IDC_DESCRIBE_EDIT),
                               LoadStringResource(IDS_DESCRIBE_BUTTON_EDIT));
    if (m_bShowFixes)
        m_pFixes = new wxButton(panel, ToWx(IDC_DESCRIBE_FIXES),
                                LoadStringResource(IDS_DESCRIBE_BUTTON_FIXES));
    if (m_bShowLabelFiles)
        m_pLabelFiles = new wxButton(panel, ToWx(IDC_DESCRIBE_LABEL_FILES),
                                     LoadStringResource(IDS_DESCRIBE_BUTTON_LABEL_FILES));
    if (m_bChangeDescription && m_ServerKey == 0)
    {
        m_pOption = new CCoolButton(panel, ToWx(IDC_DESCRIBE_OPTION),
                                    LoadStringResource(IDS_DESCRIBE_BUTTON_OPTION));
        // While ID_DESCRIBE_OPTION_NONE is in force the drop-down id is 0 and OnOptionButton opens
        // the menu itself. With another option the button goes back to none, and the separate
        // drop-down command opens the menu.
        m_pOption->SetDropDownIds(IDC_DESCRIBE_OPTION, m_DescribeOption == ID_DESCRIBE_OPTION_NONE
                                                           ? 0
                                                           : uint32_t(ID_DESCRIBE_OPTION_DROPDOWN));
        m_pOption->SetToolTip(LoadStringResource(IDS_DESCRIBE_OPTION_TIP));
    }
    // Beyond the plain dialog size, room for the text.
    SetClientSize(FromDIP(wxSize(620, 420)));

    // Menu items and buttons share one handler, so a command behaves the same from either. The
    // accelerators below arrive there too, as menu events.
    Bind(wxEVT_MENU, &CSpecDescDlg::OnCommand, this);
    Bind(wxEVT_BUTTON, &CSpecDescDlg::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &CSpecDescDlg::OnUpdateCommand, this);
    Bind(wxEVT_CLOSE_WINDOW, &CSpecDescDlg::OnCloseWindow, this);
    Bind(wxEVT_ICONIZE, &CSpecDescDlg::OnIconize, this);
    Bind(wxEVT_SIZE, &CSpecDescDlg::OnSize, this);
    Bind(wxEVT_TIMER, &CSpecDescDlg::OnBusyTick, this);
    Bind(wxEVT_FIND, &CSpecDescDlg::OnFindDialog, this);
    Bind(wxEVT_FIND_NEXT, &CSpecDescDlg::OnFindDialog, this);
    Bind(wxEVT_FIND_CLOSE, &CSpecDescDlg::OnFindDialog, this);
    Bind(wxEVT_QX_MESSAGE, &CSpecDescDlg::OnBusMessage, this);
    m_pText->Bind(wxEVT_KEY_DOWN, &CSpecDescDlg::OnTextKeyDown, this);
    m_pText->Bind(wxEVT_KEY_UP, &CSpecDescDlg::OnTextKeyUp, this);
    m_pText->Bind(wxEVT_LEFT_UP, &CSpecDescDlg::OnTextLeftUp, this);
    m_pText->Bind(wxEVT_CONTEXT_MENU, &CSpecDescDlg::OnTextContextMenu, this);
    // The buttons pass the search keys on to the window.
    for (wxWindow* button : {static_cast<wxWindow*>(m_pOK), static_cast<wxWindow*>(m_pPrint),
                             static_cast<wxWindow*>(m_pPrevious), static_cast<wxWindow*>(m_pNext),
                             static_cast<wxWindow*>(m_pEdit), static_cast<wxWindow*>(m_pFixes),
                             static_cast<wxWindow*>(m_pLabelFiles)})
        if (button)
            button->Bind(wxEVT_KEY_DOWN,
                         [this](wxKeyEvent& event)
                         {
                             // The search is put off with CallAfter so that it runs when the key
                             // event is over, since it moves the focus away from the button that
                             // is handling the key.
                             if (event.ControlDown() && event.GetKeyCode() == 'F')
                                 CallAfter([this] { OnFind(); });
                             else if (event.GetKeyCode() == WXK_F3)
                             {
                                 const bool next = !event.ShiftDown();
                                 CallAfter([this, next] { OnFindNextPrevious(next); });
                             }
                             else
                                 event.Skip();
                         });
    // A frame has no dialog handling of Enter and Esc, so both keys are mapped to the ids that
    // OnCommand treats as OK and Cancel.
    wxAcceleratorEntry keys[] = {
        {wxACCEL_NORMAL, WXK_RETURN, wxID_OK},
        {wxACCEL_NORMAL, WXK_ESCAPE, wxID_CANCEL},
    };
    SetAcceleratorTable(wxAcceleratorTable(int(std::size(keys)), keys));
}

// Builds the text's font and colours from the settings, at creation and again from OnFont. Without
// application state it uses the system's normal size, normal weight and upright letters.
void CSpecDescDlg::CreateTextFont()
{
    CQxAppState* app = GetAppState();
    wxString face = app ? wxString(app->m_Settings.m_DialogFontFace.Get()) : wxString();
    // The most a font description holds.
    if (face.size() > kFaceLimit) face.Truncate(kFaceLimit);
    // The sign of the stored size is dropped, so -13 and 13 both give 13; 0 falls back to the size
    // of the normal font.
    int size = app ? std::abs(app->m_Settings.m_DialogFontSize.load()) : 0;
    const int weight = app ? app->m_Settings.m_DialogFontWeight.load() : wxFONTWEIGHT_NORMAL;
    const bool italic = app && app->m_Settings.m_DialogFontItalic.load() != 0;
    m_bManyColours = wxDisplayDepth() > 8;
    if (size <= 0) size = wxNORMAL_FONT->GetPointSize();
    wxFontInfo info(size);
    info.Family(wxFONTFAMILY_TELETYPE).Italic(italic);
    if (!face.empty()) info.FaceName(face);
    wxFont font(info);
    // Font weights run from 1 to 1000, so a stored value outside that range is moved to the nearer
    // end.
    font.SetNumericWeight(std::clamp(weight, 1, 1000));
    m_pText->StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    const wxColour face3d = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    m_pText->StyleSetBackground(wxSTC_STYLE_DEFAULT, face3d);
    m_pText->StyleSetForeground(wxSTC_STYLE_DEFAULT, text);
    // Copies the default style to all the others. The link style therefore has to be set after
    // this call, or its colour and underline would be lost.
    m_pText->StyleClearAll();
    const uint32_t rgb = uint32_t(text.GetRGB());
    m_pText->StyleSetForeground(kLinkStyle, wxColour(LinkColour(rgb, m_bManyColours)));
    m_pText->StyleSetUnderline(kLinkStyle, true);
    m_pText->SetCaretForeground(text);
    m_pText->SetSelBackground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    m_pText->SetSelForeground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    // The first call comes before the text is scanned and has no links to mark; a later font
    // change marks them again.
    if (!m_Links.empty()) ScanLinks();
}

// Picks a link colour that differs from the usual text colours. Values are 0xBBGGRR: black gives
// blue, or green on a display with few colours, and white gives magenta. Otherwise, if there is
// any blue, blue and green are inverted, so 0x808080 becomes 0x7F7F80. A colour without blue, such
// as pure red 0x0000FF, is returned unchanged and links then differ by their underline alone.
uint32_t CSpecDescDlg::LinkColour(uint32_t c, bool manyColours)
{
    if (c == 0) return manyColours ? 0xFF0000u : 0x008000u; // blue, else green
    if (c == 0xFFFFFFu) return 0xFF00FFu;
    if (c & 0xFF0000u) return c ^ 0xFFFF00u;
    return c;
}

void CSpecDescDlg::ShowText()
{
    // The control refuses changes while it is read-only, so the lock is lifted just for the new
    // text. The undo buffer is emptied so that the fill cannot be undone.
    m_pText->SetReadOnly(false);
    m_pText->SetText(m_Text);
    m_pText->SetReadOnly(true);
    m_pText->EmptyUndoBuffer();
    // Character index to byte position: the control counts UTF-8 bytes
    // (a plain ASCII text needs no table).
    m_Bytes.clear();
    const std::wstring& wide = m_Text.ToStdWstring();
    bool ascii = true;
    for (wchar_t c : wide)
        if (uint32_t(c) >= 0x80)
        {
            ascii = false;
            break;
        }
    if (!ascii)
    {
        // One entry per character and one for the end of the text, so an end position converts
        // too. "aé€" gives 0, 1, 3, 6: the letters take 1, 2 and 3 bytes.
        m_Bytes.assign(wide.size() + 1, 0);
        long bytes = 0;
        for (size_t i = 0; i < wide.size(); ++i)
        {
            m_Bytes[i] = bytes;
            const uint32_t v = uint32_t(wide[i]);
            bytes += v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
        }
        m_Bytes[wide.size()] = bytes;
    }
    m_pText->GotoPos(0);
}

long CSpecDescDlg::BytePos(long charPos) const
{
    const long chars = long(m_Text.size());
    charPos = std::clamp<long>(charPos, 0, chars);
    // An empty table means plain ASCII, where both counts agree. Positions outside the text are
    // first brought to its nearer end, which keeps the index within the table.
    return m_Bytes.empty() ? charPos : m_Bytes[size_t(charPos)];
}

long CSpecDescDlg::CharPos(long bytePos) const
{
    if (m_Bytes.empty()) return std::clamp<long>(bytePos, 0, long(m_Text.size()));
    // The table ascends, so a binary search finds the character. A byte inside a character gives
    // the next one: with 0, 1, 3, 6, byte 2 gives character 2.
    auto it = std::lower_bound(m_Bytes.begin(), m_Bytes.end(), bytePos);
    return long(it - m_Bytes.begin());
}

void CSpecDescDlg::SkipCommentLines()
{
    if (m_CommentLines == 0)
    {
        const int lines = m_pText->GetLineCount();
        for (int i = 0; i < lines; ++i)
        {
            // Blanks before the '#' are allowed, and the first 1024 characters of a line are
            // enough to decide.
            const wxString line = m_pText->GetLine(i).Left(1024);
            const size_t first = line.find_first_not_of(" \t");
            if (first != wxString::npos && line[first] == '#') ++m_CommentLines;
        }
    }
    m_pText->SetFirstVisibleLine(m_CommentLines);
    m_pText->GotoPos(m_pText->PositionFromLine(m_CommentLines));
}

void CSpecDescDlg::MoveCaretPastComments()
{
    long start = 0, end = 0;
    GetSel(start, end);
    // A selection or caret that has left the start of the text is the user's own place and is
    // kept.
    if (start != 0) return;
    m_pText->SetFirstVisibleLine(m_CommentLines);
    m_pText->GotoPos(m_pText->PositionFromLine(m_CommentLines));
}

void CSpecDescDlg::ScanLinks()
{
    // Text from another server gets no links, and IsCommandEnabled refuses link commands for it as
    // well.
    if (m_bOtherServer) return;
    CQxDescribeLinks::Keywords keys;
    keys.separator = LoadStringResource(IDS_DESCRIBE_PATH_SEPARATOR).ToStdWstring();
    keys.shelvedHeading =
        Trimmed(LoadStringResource(IDS_DESCRIBE_FILES_HEADING), "\r\n", "\r\n").ToStdWstring();
    keys.fixesHeading =
        Trimmed(LoadStringResource(IDS_DESCRIBE_FIXES_HEADING), "\n", "\n").ToStdWstring();
    keys.fixChange = LoadStringResource(IDS_DESCRIBE_FIX_CHANGE).ToStdWstring();
    keys.ownerLabel = CQxDescribeLinks::OwnerLabel(m_OwnerFieldName.ToStdWstring());
    // The scanner works on characters, so the caret is converted from bytes before it is passed.
    const long caret = CharPos(m_pText->GetCurrentPos());
    const std::wstring text = m_Text.ToStdWstring();
    m_Links = CQxDescribeLinks::Scan(text, size_t(caret), keys, {m_ObjectKind, m_bDiff2Output});
    // Without a link the text's look is left as it is.
    if (m_Links.empty()) return;
    // The styles of the whole text in one step.
    std::vector<char> styles(size_t(BytePos(long(m_Text.size()))), 0);
    // The style array has one entry per byte, so link ends are converted from characters. After a
    // single two-byte letter, a link over characters 2 to 5 fills bytes 3 to 5, its end being
    // exclusive.
    for (const CQxDescribeLinks::Link& link : m_Links)
        std::fill(styles.begin() + BytePos(link.start), styles.begin() + BytePos(link.end),
                  char(kLinkStyle));
    m_pText->StartStyling(0);
    m_pText->SetStyleBytes(int(styles.size()), styles.data());
}

wxString CSpecDescDlg::GetSelText() const
{
    return m_pText->GetSelectedText();
}

// Gives character positions, the lower one first; both are equal when nothing is selected.
void CSpecDescDlg::GetSel(long& start, long& end) const
{
    start = CharPos(m_pText->GetSelectionStart());
    end = CharPos(m_pText->GetSelectionEnd());
}

void CSpecDescDlg::SetSel(long start, long end)
{
    m_pText->SetSelection(BytePos(start), BytePos(end));
}

// Returns a bit mask of the command groups that suit the selected text, 0 when nothing is
// selected. It weighs the kind of link at the selection, whether both ends lie on one line, and
// whether history is allowed. IsCommandEnabled tests a command's group against it.
uint32_t CSpecDescDlg::ClassifySelection() const
{
    long start = 0, end = 0;
    GetSel(start, end);
    if (start == end) return 0;
    const int index = CQxDescribeLinks::FindLink(m_Links, uint32_t(start), uint32_t(end));
    const uint8_t kind = index < 0 ? uint8_t(CQxDescribeLinks::kNone) : m_Links[size_t(index)].kind;
    const bool oneLine =
        m_pText->LineFromPosition(BytePos(start)) == m_pText->LineFromPosition(BytePos(end));
    return CQxDescribeLinks::ClassifySelection(GetSelText().ToStdWstring(), kind, oneLine,
                                               m_bHistoryAllowed);
}

// The one place that decides whether a command may run: the menus, the update events, link clicks
// and OnCommand all ask it. Commands not named in the switch are either describe options or link
// commands that depend on the selection.
bool CSpecDescDlg::IsCommandEnabled(uint32_t command) const
{
    switch (command)
    {
    case ID_EDIT_COPY:
    {
        long start = 0, end = 0;
        GetSel(start, end);
        return start != end;
    }
    case ID_EDIT_SELECT_ALL:
    case ID_PREFERENCES:
    case IDC_DESCRIBE_PRINT:
    case ID_FILE_PAGE_SETUP:
    case ID_DESCRIBE_LINK_INFO:
        return true;
    case ID_FRAME_FIND:
        return m_pFindDialog == nullptr;
    // The program ships no help file on this platform.
    case ID_HELP:
        return false;
    case ID_FRAME_FIND_NEXT:
    case ID_FRAME_FIND_PREVIOUS:
        return !m_FindText.empty();
    default:
        break;
    }
    // The option in force cannot be chosen again. An option value of 0 counts as the short form,
    // so that item is off in this case too.
    if (IsOption(command))
        return m_bChangeDescription && command != m_DescribeOption &&
               !(command == ID_DESCRIBE_OPTION_SHORT && m_DescribeOption == 0);
    const uint32_t group = CQxDescribeLinks::GroupOf(command);
    // Group 0 means the command does not act on a link or selection and is unknown here, so it is
    // refused.
    if (m_bOtherServer || group == 0 || !(ClassifySelection() & group)) return false;
    if (command == ID_STATUS_FIND_IN_DEPOT) return m_ServerKey == 0;
    return true;
}

std::unique_ptr<wxMenu> CSpecDescDlg::MakeContextMenu(bool optionMenu)
{
    std::unique_ptr<wxMenu> menu =
        PopupOf(optionMenu ? IDR_DESCRIBE_OPTIONS : IDR_DESCRIBE_CONTEXT);
    if (!menu) return nullptr;
    if (!optionMenu)
    {
        IQxWindowHost* host = IQxWindowHost::Get();
        if (!(host && host->HasMorvaneTools()))
            if (wxMenuItem* item = menu->FindItem(ToWx(ID_FILE_REVISION_GRAPH)))
                menu->Destroy(item);
        if (!TrackerEnabled())
            if (wxMenuItem* item = menu->FindItem(ToWx(ID_DESCRIBE_TRACKER))) menu->Destroy(item);
    }
    // The items' states are set while the menu is built, from the selection at that moment, so a
    // caller that wants a link selected must do so first.
    for (wxMenuItem* item : menu->GetMenuItems())
        if (!item->IsSeparator()) item->Enable(IsCommandEnabled(CommandIds::FromWx(item->GetId())));
    return menu;
}

// Acts on the link at a character position. A right click just selects it, so that the context
// menu fits it; a left click selects it and runs the command of its kind. A position outside the
// links changes nothing.
void CSpecDescDlg::OnLinkClick(long position, bool left)
{
    for (const CQxDescribeLinks::Link& link : m_Links)
    {
        // Links are in ascending order, so the search can stop at the first one that starts later.
        // The end is exclusive: a link from 10 to 15 is hit at 14 but not at 15.
        if (link.start > uint32_t(position)) break;
        if (uint32_t(position) >= link.end) continue;
        if (!left)
        {
            SetSel(link.start, link.end);
            return;
        }
        const uint32_t command = CQxDescribeLinks::ClickCommand(link.kind);
        if (command == 0) return;
        // Selected before the test below, because IsCommandEnabled and the command's handler go by
        // the selection.
        SetSel(link.start, link.end);
        if (IsCommandEnabled(command)) Dispatch(*this, command);
        return;
    }
}

void CSpecDescDlg::OnTextLeftUp(wxMouseEvent& event)
{
    event.Skip();
    long start = 0, end = 0;
    GetSel(start, end);
    // A drag that selected text is no click.
    if (start != end) return;
    // The "close" variant gives no position for a click in empty space, so a click beyond the end
    // of a line does not open the link that ends it.
    const int pos = m_pText->PositionFromPointClose(event.GetX(), event.GetY());
    if (pos == wxSTC_INVALID_POSITION) return;
    const long at = CharPos(pos);
    // Put off until the control has finished with the mouse event, because the command may open
    // windows or change the selection.
    CallAfter([this, at] { OnLinkClick(at, true); });
}

void CSpecDescDlg::OnTextContextMenu(wxContextMenuEvent& event)
{
    wxPoint point = event.GetPosition();
    // The default position means the menu was asked for from the keyboard. It then opens at the
    // mouse pointer and the selection stays as it is.
    if (point == wxDefaultPosition)
        point = m_pText->ScreenToClient(wxGetMousePosition());
    else
    {
        point = m_pText->ScreenToClient(point);
        const int pos = m_pText->PositionFromPointClose(point.x, point.y);
        if (pos != wxSTC_INVALID_POSITION) OnLinkClick(CharPos(pos), false);
    }
    if (std::unique_ptr<wxMenu> menu = MakeContextMenu(false))
        m_pText->PopupMenu(menu.get(), point);
}

bool CSpecDescDlg::ServerBusy() const
{
    CQxAppState* app = GetAppState();
    return app && app->m_ServerState.IsBusy();
}

void CSpecDescDlg::Beep() const
{
    MessageBeep(MB_OK);
}

// Reports to the owner: 0 says the window is done, another value is the id of the request. The
// message carries m_ReportAs if it is set, else this window's address, as the sender. Without an
// owner or a bus, or for a window that is not modeless, nothing is sent.
void CSpecDescDlg::PostToOwner(uintptr_t wParam)
{
    if (!m_bModeless || !m_pOwner) return;
    MessageBus* bus = MessageBus::Current();
    if (!bus) return;
    const intptr_t self = m_ReportAs ? m_ReportAs : reinterpret_cast<intptr_t>(this);
    bus->Post(WindowTarget::Attach(m_pOwner), WM_BROWSE_DIALOG_DONE, wParam, self);
}

void CSpecDescDlg::OnOK()
{
    // A second OK during the wait is ignored, so the busy cursor and the disabling are not applied
    // twice.
    if (m_BusyTimer.IsRunning()) return;
    if (m_bServerIdleAtStart && ServerBusy())
    {
        // Waits for another window's command without holding up the
        // window thread: a timer, the window disabled meanwhile.
        m_BusyWaited = 0;
        wxBeginBusyCursor();
        Disable();
        m_BusyTimer.Start(kBusyTickMs);
        return;
    }
    FinishOK();
}

void CSpecDescDlg::OnBusyTick(wxTimerEvent&)
{
    m_BusyWaited += kBusyTickMs;
    CQxAppState* app = GetAppState();
    const int limit = app ? app->m_Settings.m_BusyWaitTime.load() : 0;
    const bool busy = ServerBusy();
    // With a limit of 200 the ticks at 50, 100 and 150 keep waiting and the one at 200 gives up. A
    // limit of 0 gives up at the first tick.
    if (busy && m_BusyWaited < limit) return;
    // Undoes what OnOK set up, before either outcome, so the window is usable again even when it
    // stays open.
    m_BusyTimer.Stop();
    Enable();
    wxEndBusyCursor();
    if (busy)
    {
        // Still busy: the toolbar's cancel asks the user; the window stays.
        if (IQxWindowHost* host = IQxWindowHost::Get()) host->PostFrameCommand(ID_CANCEL_COMMAND);
        return;
    }
    FinishOK();
}

void CSpecDescDlg::FinishOK()
{
    m_Placement.Save();
    // A window that reports to nobody ends itself, as its closing does.
    if (!m_bModeless)
    {
        Destroy();
        return;
    }
    // The window is hidden, not destroyed: its address may travel in the message just posted, and
    // the owner handles that later.
    PostToOwner(0);
    Hide();
}

void CSpecDescDlg::OnCloseWindow(wxCloseEvent& event)
{
    // A close that cannot be refused, or a window that reports to nobody, ends in destruction.
    // Otherwise the close is vetoed and turned into a report and a hide.
    if (!event.CanVeto() || !m_bModeless)
    {
        Destroy();
        return;
    }
    event.Veto();
    // A window already hidden has made its report, so a further close does not send a second one.
    if (!IsShown()) return;
    PostToOwner(0);
    Hide();
}

// Asks the owner for another description and hides meanwhile. The panes' redraw is switched off
// here and on again by Create when a window opens. A title of 0 leaves the title alone.
void CSpecDescDlg::Request(uint32_t id, uint32_t title)
{
    m_Placement.Save();
    if (title) SetTitle(LoadStringResource(title));
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->SetPanesRedraw(false);
    PostToOwner(id);
    Hide();
}

void CSpecDescDlg::OnPrevNext(uint32_t id)
{
    // A window with its own server key does not depend on the main connection, so a busy server
    // holds it back only when the key is 0.
    if (!m_bShowPrevNext || (m_ServerKey == 0 && ServerBusy()))
    {
        Beep();
        return;
    }
    m_pText->SetReadOnly(false);
    m_pText->SetText(LoadStringResource(IDS_DESCRIBE_WAIT_TEXT));
    m_pText->SetReadOnly(true);
    // Paints the waiting text at once; otherwise it would not be drawn before the window hides.
    Update();
    Request(id, IDS_DESCRIBE_WAIT_TITLE);
}

void CSpecDescDlg::RequestDescribeOption(uint32_t id)
{
    if (!m_bChangeDescription || (m_ServerKey == 0 && ServerBusy()))
    {
        Beep();
        return;
    }
    Request(id, IDS_DESCRIBE_OPTION_WAIT_TITLE);
}

void CSpecDescDlg::OnOptionButton()
{
    // Works as a switch: with no option in force it offers the menu, with one in force it asks for
    // the description without it.
    if (m_DescribeOption == ID_DESCRIBE_OPTION_NONE)
        OnOptionDropDown();
    else
        RequestDescribeOption(ID_DESCRIBE_OPTION_NONE);
}

void CSpecDescDlg::OnOptionDropDown()
{
    if (std::unique_ptr<wxMenu> menu = MakeContextMenu(true))
    {
        const wxRect r = m_pOption ? m_pOption->GetRect() : wxRect();
        // GetBottom is the last row inside the button, so one more is the first row below it: a
        // button at 400 with height 28 opens the menu at 428. Without the button the empty
        // rectangle gives the window's top left corner.
        PopupMenu(menu.get(), wxPoint(r.GetLeft(), r.GetBottom() + 1));
    }
    // PopupMenu returns once the menu is closed, so the button's pressed look is reset at the
    // right time.
    if (m_pOption) m_pOption->ResetDropDownState();
}

void CSpecDescDlg::OnEdit()
{
    // Editing needs an idle server whatever the server key, unlike the requests for another
    // description.
    if (ServerBusy() || !m_bCanEdit)
    {
        Beep();
        return;
    }
    m_Placement.Save();
    PostToOwner(IDC_DESCRIBE_EDIT);
    Hide();
}

void CSpecDescDlg::OnPrint()
{
    wxString text = m_Text;
    // Drops the leading '#' lines one by one, so "# a\n# b\n\nText\n" is printed as "Text" after
    // trimming. A last line without a line break stops the loop. If nothing is left, the whole
    // text is printed.
    while (text.StartsWith("#") && text.Find('\n') != wxNOT_FOUND)
        text = text.Mid(size_t(text.Find('\n')) + 1);
    text = Trimmed(text, "\r\n", "\r\n\t ");
    if (text.empty()) text = m_Text;
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->PrintText(text, m_Caption);
}

void CSpecDescDlg::OnFont()
{
    CQxAppState* app = GetAppState();
    IQxWindowHost* host = IQxWindowHost::Get();
    if (!app || !host) return;
    CQxSettings& s = app->m_Settings;
    // The old values are kept to compare with after the preferences page, so the styles are
    // rebuilt only when the font really changed.
    const std::wstring face = s.m_DialogFontFace.Get();
    const int size = s.m_DialogFontSize, weight = s.m_DialogFontWeight,
              italic = s.m_DialogFontItalic;
    host->ShowPreferencesPage(IDD_PREF_PAGE_FORMS);
    if (face != s.m_DialogFontFace.Get() || size != s.m_DialogFontSize ||
        weight != s.m_DialogFontWeight || italic != s.m_DialogFontItalic)
        CreateTextFont();
}

// Brings the focus to the text before a search that began elsewhere. The selection is read before
// the focus moves and set again after it, so the search starts from that place.
void CSpecDescDlg::PrepareSearch()
{
    if (wxWindow::FindFocus() == m_pText) return;
    long start = 0, end = 0;
    MoveCaretPastComments();
    GetSel(start, end);
    m_pText->SetFocus();
    SetSel(start, end);
}

void CSpecDescDlg::OnFind()
{
    PrepareSearch();
    if (m_pFindDialog) return;
    // The find dialog keeps a pointer to this data, so it must outlive this call. It is shared
    // between windows and refilled from this window's own fields before each use.
    static wxFindReplaceData data;
    data.SetFindString(m_FindText);
    data.SetFlags(m_FindFlags & (kFindDown | kFindWholeWord | kFindMatchCase));
    m_pFindDialog = new wxFindReplaceDialog(this, &data, wxString());
    m_pFindDialog->Show();
}

void CSpecDescDlg::OnFindDialog(wxFindDialogEvent& event)
{
    if (event.GetEventType() == wxEVT_FIND || event.GetEventType() == wxEVT_FIND_NEXT)
    {
        m_FindText = event.GetFindString();
        m_FindFlags = event.GetFlags() & (kFindDown | kFindWholeWord | kFindMatchCase);
        // Copied by value for the delayed call, which runs after the dialog is gone. A close event
        // skips this part and just removes the dialog.
        const int flags = m_FindFlags;
        const wxString text = m_FindText;
        CallAfter([this, flags, text] { FindText(flags, text); });
    }
    // A search from the dialog closes it; F3 repeats it.
    if (m_pFindDialog)
    {
        m_pFindDialog->Destroy();
        m_pFindDialog = nullptr;
    }
}

void CSpecDescDlg::OnFindNextPrevious(bool next)
{
    PrepareSearch();
    if (m_FindText.empty()) return;
    // The direction is turned round, not set: after an upward search, "previous" goes down.
    const int flags = (next ? m_FindFlags : (m_FindFlags ^ kFindDown)) | kFindRepeated;
    const wxString text = m_FindText;
    CallAfter([this, flags, text] { FindText(flags, text); });
}

// Searches from the edge of the selection, so the current hit is not found again: with 10 to 14
// selected, down starts at 14 and up at 10. There is no wrap at the ends, and a failed search
// leaves the selection alone. The positions stay in the control's bytes, so no conversion is
// needed.
bool CSpecDescDlg::FindText(int flags, const wxString& text)
{
    if (text.empty()) return false;
    const int start = m_pText->GetSelectionStart(), end = m_pText->GetSelectionEnd();
    // A range whose end lies before its start searches backwards.
    if (flags & kFindDown)
        m_pText->SetTargetRange(end, m_pText->GetLength());
    else
        m_pText->SetTargetRange(start, 0);
    int searchFlags = 0;
    if (flags & kFindWholeWord) searchFlags |= wxSTC_FIND_WHOLEWORD;
    if (flags & kFindMatchCase) searchFlags |= wxSTC_FIND_MATCHCASE;
    m_pText->SetSearchFlags(searchFlags);
    const int found = m_pText->SearchInTarget(text);
    if (found < 0) return false;
    m_pText->SetSelection(m_pText->GetTargetStart(), m_pText->GetTargetEnd());
    m_pText->EnsureCaretVisible();
    return true;
}

void CSpecDescDlg::OnTextKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (event.ControlDown() && !event.AltDown())
    {
        switch (key)
        {
        case 'C':
            // Copying goes through the command so that the clipboard gets the line ends made
            // there; the control's own copy is kept from running by not skipping the event.
            CallAfter([this] { ProcessCommand(ToWx(ID_EDIT_COPY)); });
            return;
        case 'F':
            CallAfter([this] { OnFind(); });
            return;
        case 'T':
            OnFont();
            return;
        default:
            break;
        }
    }
    else if (key == WXK_F3)
    {
        const bool next = !event.ShiftDown();
        CallAfter([this, next] { OnFindNextPrevious(next); });
        return;
    }
    event.Skip();
}

void CSpecDescDlg::OnTextKeyUp(wxKeyEvent& event)
{
    // When Tab brings the focus into the text, its key-up arrives here, and a caret still at the
    // start moves on to the form proper.
    if (event.GetKeyCode() == WXK_TAB) MoveCaretPastComments();
    event.Skip();
}

void CSpecDescDlg::OnCommand(wxCommandEvent& event)
{
    const int wxId = event.GetId();
    if (wxId == wxID_OK)
    {
        OnOK();
        return;
    }
    if (wxId == wxID_CANCEL)
    {
        // Goes through the close event, so Esc and the close box end the window in the same way.
        Close();
        return;
    }
    const uint32_t id = CommandIds::FromWx(wxId);
    switch (id)
    {
    case IDC_DESCRIBE_PREVIOUS:
    case IDC_DESCRIBE_NEXT:
        OnPrevNext(id);
        return;
    case IDC_DESCRIBE_EDIT:
        OnEdit();
        return;
    case IDC_DESCRIBE_OPTION:
        OnOptionButton();
        return;
    case ID_DESCRIBE_OPTION_DROPDOWN:
        OnOptionDropDown();
        return;
    case IDC_DESCRIBE_FIXES:
        OnFixes();
        return;
    case IDC_DESCRIBE_LABEL_FILES:
        OnLabelFiles();
        return;
    case IDC_DESCRIBE_PRINT:
        OnPrint();
        return;
    case ID_FILE_PAGE_SETUP:
        if (IQxWindowHost* host = IQxWindowHost::Get()) host->PageSetup();
        return;
    case ID_DESCRIBE_LINK_INFO:
        ShowMessageBox(this, LoadStringResource(IDS_DESCRIBE_LINK_INFO), GetTitle(),
                       MB_OK | MB_ICONINFORMATION);
        return;
    case ID_EDIT_COPY:
        if (IsCommandEnabled(id))
        {
            wxString text = GetSelText();
            // First down to '\n', then up to "\r\n"; replacing '\n' directly would turn an
            // existing "\r\n" into "\r\r\n".
            text.Replace("\r\n", "\n");
            text.Replace("\n", "\r\n");
            CopyTextToClipboard(text);
        }
        return;
    case ID_EDIT_SELECT_ALL:
        m_pText->SelectAll();
        return;
    case ID_PREFERENCES:
        OnFont();
        return;
    case ID_FRAME_FIND:
        OnFind();
        return;
    case ID_FRAME_FIND_NEXT:
        OnFindNextPrevious(true);
        return;
    case ID_FRAME_FIND_PREVIOUS:
        OnFindNextPrevious(false);
        return;
    case WM_CLOSE_MODELESS:
        // Hides without a report, unlike OK and the close box.
        Hide();
        return;
    case WM_CLIENT_CHANGED:
    case WM_USER_CHANGED:
    {
        // Kind 3 is affected by either change, kind 4 by the client alone and kind 9 by the user
        // alone. Just the edit button goes; the text stays readable.
        const bool affected = id == WM_CLIENT_CHANGED ? (m_ObjectKind == 3 || m_ObjectKind == 4)
                                                      : (m_ObjectKind == 3 || m_ObjectKind == 9);
        // The object belongs to another client or user now.
        if (affected && m_pEdit)
        {
            m_pEdit->Disable();
            m_pEdit->Hide();
        }
        return;
    }
    default:
        break;
    }
    if (IsOption(id))
    {
        RequestDescribeOption(id);
        return;
    }
    // A link command that does not suit the selection beeps; an id that belongs to no group is
    // ignored silently.
    if (IsCommandEnabled(id))
        Dispatch(*this, id);
    else if (CQxDescribeLinks::GroupOf(id) != 0)
        Beep();
}

void CSpecDescDlg::OnUpdateCommand(wxUpdateUIEvent& event)
{
    const uint32_t id = CommandIds::FromWx(event.GetId());
    if (id == 0 || event.GetId() == wxID_OK || event.GetId() == wxID_CANCEL) return;
    // Other controls keep the state set elsewhere, so the edit button disabled after a client or
    // user change is not enabled again here.
    if (IsOption(id) || CQxDescribeLinks::GroupOf(id) != 0 || id == ID_EDIT_COPY ||
        id == ID_FRAME_FIND || id == ID_FRAME_FIND_NEXT || id == ID_FRAME_FIND_PREVIOUS ||
        id == ID_HELP)
        event.Enable(IsCommandEnabled(id));
}

void CSpecDescDlg::OnIconize(wxIconizeEvent& event)
{
    event.Skip();
    if (event.IsIconized())
    {
        // Minimized, the window is titled by its subject if it has one; restoring brings the
        // caption back.
        if (!m_Subject.empty()) SetTitle(m_Subject);
    }
    else
        SetTitle(m_Caption);
}

void CSpecDescDlg::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_pText) LayoutControls();
}

// Places the controls by hand in fixed slots, so a missing button leaves a gap. With a client area
// of 620 by 420 and buttons of 80 by 30, the row is at 386: Print at 4, previous 88, next 172,
// edit 256, the last slot 340 and OK 536. The option, fixes and label buttons share that last
// slot, so a window should show no more than one of them.
void CSpecDescDlg::LayoutControls()
{
    const wxSize client = GetClientSize();
    const int W = client.x, H = client.y;
    const wxSize b = m_pOK->GetBestSize();
    const int w = std::max(b.x, FromDIP(80)), h = b.y;
    const int y = H - h - 4;
    m_pOK->SetSize(W - w - 4, y, w, h);
    m_pPrint->SetSize(4, y, w, h);
    if (m_pPrevious)
    {
        m_pPrevious->SetSize(w + 8, y, w, h);
        m_pNext->SetSize(2 * w + 12, y, w, h);
    }
    if (m_pEdit) m_pEdit->SetSize(3 * w + 16, y, w, h);
    if (m_pOption) m_pOption->SetSize(4 * w + 20, y, w + 18, h);
    if (m_pFixes) m_pFixes->SetSize(4 * w + 20, y, w, h);
    if (m_pLabelFiles) m_pLabelFiles->SetSize(4 * w + 20, y, w, h);
    // The text ends 6 pixels above the buttons: 4 plus 376 is 380 in the same example. The limits
    // keep a very small window from giving a negative size.
    m_pText->SetSize(4, 4, std::max(0, W - 8), std::max(0, H - h - 14));
}
