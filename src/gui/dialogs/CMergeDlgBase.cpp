/*
 * Drives a resolve dialog from template to answer around one request. SetRequest comes first,
 * because LoadTemplate copies the labels out of the request and DoModal refuses to run without
 * one. Button, menu and focus events then either change m_Side through SelectSide, call the
 * derived dialog's hooks, or start server commands whose replies come back through OnMessage. The
 * side or path such a command was started for waits in m_HeadDiffSide or m_InfoPath until then.
 * Finish is the one place that writes the decided result and ends the modal loop, and the poll
 * timer calls it when the merge has gone.
 */
#include "CMergeDlgBase.h"

#include "CCmd_History.h"
#include "CCmd_PrepBrowse.h"
#include "CCoolButton.h"
#include "CQxAppState.h"
#include "CQxFileInfoCommand.h"
#include "CQxFrameDialogs.h"
#include "CQxLauncher.h"
#include "CQxPlacedDialog.h"
#include "CQxResolveRequest.h"
#include "CQxSettings.h"
#include "CViewerDlg.h"
#include "ClientMerge.h"
#include "CommandIds.h"
#include "Error.h"
#include "FileSys.h"
#include "IQxPaneHost.h"
#include "IQxWindowHost.h"
#include "QxAppServices.h"
#include "QxCopyOpener.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerText.h"
#include "ResourceModule.h"
#include "StrBuf.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <dlfcn.h>

#include <cwchar>
#include <cwctype>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
constexpr const wchar_t* kPlacementName = L"MergeDlgs";
// Nobody may wait for the answer any more: looked at this often.
constexpr int kPollMs = 200;
constexpr int kStatusErrorLevel = 3;

// Null while there is no application state, so callers test the result before use.
CQxSettings* Settings()
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}

// A window in a window group of its own takes input while a modal
// dialog's grab holds the others.
void ReleaseFromModalGrab(wxWindow* window)
{
    using NewGroup = void* (*)();
    using AddWindow = void (*)(void* group, void* window);
    using Unref = void (*)(void* object);
    // The toolkit functions are looked up by name at run time, which spares a link dependency on
    // them. The statics keep the lookup to one per process, and if one name is missing the
    // function does nothing and the window simply stays under the grab.
    static const auto newGroup =
        reinterpret_cast<NewGroup>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
    static const auto add =
        reinterpret_cast<AddWindow>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
    static const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    void* widget = window ? static_cast<void*>(window->GetHandle()) : nullptr;
    if (!newGroup || !add || !unref || !widget) return;
    void* group = newGroup();
    if (!group) return;
    add(group, widget);
    unref(group); // the window holds it
}

bool SameNoCase(const std::wstring& a, const wchar_t* b)
{
    return wxString(a).IsSameAs(b, false);
}
} // namespace

// Just stores its arguments; the window is made in LoadTemplate, so a failed load can still be
// reported as false.
CMergeDlgBase::CMergeDlgBase(wxWindow* owner, uint32_t templateId)
    : m_pOwner(owner), m_TemplateId(templateId)
{
}

CMergeDlgBase::~CMergeDlgBase()
{
    // The timer's handler holds this, so no tick may arrive once the object's parts start to go.
    m_Poll.Stop();
}

// The request is kept as a plain pointer and not owned, so it has to outlive its use by the
// dialog.
void CMergeDlgBase::SetRequest(CQxResolveRequest* request, int serverKey)
{
    m_pRequest = request;
    m_ServerKey = serverKey;
    // A dialog that cannot open still answers.
    if (m_pRequest) m_pRequest->m_Result = CQxResolveRequest::kSkip;
}

// Notes the top-level windows that exist before the modal loop starts; ReleaseNewWindows later
// treats what is not in that set as opened from here. Returns the end code handed to Finish, or
// IDCANCEL at once without a request.
int CMergeDlgBase::DoModal()
{
    if (!m_pRequest) return IDCANCEL;
    for (wxWindow* window : wxTopLevelWindows)
        m_Before.insert(window);
    return ShowModal();
}

void CMergeDlgBase::ReleaseNewWindows()
{
    // The file information and history windows opened from here are
    // used while this dialog waits; a modal one holds its own grab.
    for (wxWindow* window : wxTopLevelWindows)
    {
        // A hidden window is passed over without being noted, so a later call still picks it up
        // once it is shown. The same holds for a modal dialog below.
        if (window == this || m_Before.count(window) || !window->IsShown()) continue;
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal()) continue;
        // Noted so that a window is given its group once and not again on every tick. The set's
        // pointers are compared but never followed, so an entry may outlive its window.
        m_Before.insert(window);
        ReleaseFromModalGrab(window);
    }
}

bool CMergeDlgBase::LoadTemplate()
{
    // Both early returns come before any event is bound or the timer started, so a failed load
    // leaves nothing running.
    if (!LoadDialogResource(this, m_pOwner, m_TemplateId)) return false;
    // The diff button goes into the template's place for it, made there
    // rather than moved in, which the toolkit would leave unpainted.
    wxWindow* place = FindWindow(wxString::Format("ctl%u_container", unsigned(IDC_MERGE_DIFF)));
    if (!place) return false;
    // The placeholder gives up its id, so a search for IDC_MERGE_DIFF finds the button inside it
    // and not the placeholder.
    place->SetId(wxID_ANY);
    m_pDiff = new CCoolButton(place, ToWx(IDC_MERGE_DIFF), LoadStringResource(IDS_MERGE_DIFF));
    m_pDiff->SetDropDownIds(IDC_MERGE_DIFF, IDC_MERGE_DIFF_DROPDOWN);
    auto* holder = new wxBoxSizer(wxHORIZONTAL);
    holder->Add(m_pDiff, wxSizerFlags(1).Expand());
    place->SetSizer(holder);
    // The place becomes at least as large as the Open button wants to be, which keeps the two
    // buttons alike.
    if (wxWindow* open = FindWindow(ToWx(IDC_MERGE_OPEN))) place->SetMinSize(open->GetBestSize());
    m_YoursLabel = m_pRequest ? m_pRequest->m_Yours : std::wstring();
    m_TheirsLabel = m_pRequest ? m_pRequest->m_Theirs : std::wstring();
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(ToWx(IDC_MERGE_YOURS_LABEL))))
    {
        // ChangeValue, unlike SetValue, sends no text event while the dialog is still being built.
        edit->ChangeValue(m_YoursLabel);
        edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { OnEditFocus(e, kYours); });
    }
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(ToWx(IDC_MERGE_THEIRS_LABEL))))
    {
        edit->ChangeValue(m_TheirsLabel);
        edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { OnEditFocus(e, kTheirs); });
    }
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(ToWx(IDC_MERGE_RESULT_STATUS))))
        edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { OnEditFocus(e, kResult); });

    // wxWidgets runs handlers bound later first. A derived dialog that binds the same event after
    // LoadTemplate therefore sees it before these do, and has to Skip what it wants handled here.
    Bind(wxEVT_BUTTON, &CMergeDlgBase::OnButton, this);
    Bind(wxEVT_RADIOBUTTON, &CMergeDlgBase::OnButton, this);
    Bind(wxEVT_MENU, &CMergeDlgBase::OnMenu, this);
    Bind(wxEVT_QX_MESSAGE, &CMergeDlgBase::OnMessage, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMergeDlgBase::OnClose, this);
    // Enter never ends the dialog: only Accept does.
    SetAffirmativeId(wxID_NONE);
    // Escape acts as a click on Cancel and so takes OnButton's way out, with the placement saved
    // and skip as the result.
    SetEscapeId(wxID_CANCEL);
    m_Poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPoll(); });
    m_Poll.Start(kPollMs);
    return true;
}

void CMergeDlgBase::RestorePlacement()
{
    // The fitted size has to be taken before the stored placement is applied, since it sets both
    // the limits and the smallest width. With a fitted size of 600 by 240, a stored width of 500
    // comes out as 600, one of 800 stays, and the height is 240 either way.
    Fit();
    m_InitialSize = GetSize();
    // Only sideways.
    SetMinSize(m_InitialSize);
    // The default coordinate leaves the width without an upper limit, while the height's maximum
    // equals its minimum.
    SetMaxSize(wxSize(wxDefaultCoord, m_InitialSize.GetHeight()));
    // m_pPlaced is declared before m_Placement, which is given its pointer, so it is also
    // destroyed after it.
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), kPlacementName);
    m_Placement.Restore();
    // A stored height of another layout gives way to this one's.
    SetSize(wxSize(std::max(GetSize().GetWidth(), m_InitialSize.GetWidth()),
                   m_InitialSize.GetHeight()));
}

// The first call wins. A late close event or tick after Accept returns at the flag and cannot turn
// the stored answer back into skip.
void CMergeDlgBase::Finish(int result, int endCode)
{
    if (m_bFinished) return;
    m_bFinished = true;
    m_Poll.Stop();
    if (m_pRequest) m_pRequest->m_Result = result;
    // EndModal is valid only while the modal loop runs; outside it the return code alone is kept.
    if (IsModal())
        EndModal(endCode);
    else
        SetReturnCode(endCode);
}

// Brings the window into line with the chosen side. Radio buttons, label focus and the derived
// dialogs all come through here, so the controls and m_Side change together.
void CMergeDlgBase::SelectSide(int side)
{
    // Set before anything else: the SetFocus below comes back through OnEditFocus, which does
    // nothing when its side already equals m_Side. Set later, it would queue another SelectSide.
    m_Side = side;
    // This array and the next are indexed by Side, so their order must stay yours, theirs, result.
    const uint32_t radios[] = {IDC_MERGE_YOURS, IDC_MERGE_THEIRS, IDC_MERGE_RESULT};
    for (int i = 0; i < 3; ++i)
        if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(ToWx(radios[i]))))
            radio->SetValue(i == side);
    const uint32_t markers[] = {IDC_MERGE_YOURS_MARKER, IDC_MERGE_THEIRS_MARKER,
                                IDC_MERGE_RESULT_MARKER};
    for (int i = 0; i < 3; ++i)
        if (wxWindow* marker = FindWindow(ToWx(markers[i]))) marker->Show(i == side);
    // The result has no label path to ask the server about, and OnFileInfo and OnHistory return at
    // once for it.
    const bool ownFile = side != kResult;
    for (uint32_t id : {IDC_MERGE_FILE_INFO, IDC_MERGE_HISTORY})
        if (wxWindow* w = FindWindow(ToWx(id))) w->Enable(ownFile);
    ApplySide();
    const uint32_t edits[] = {IDC_MERGE_YOURS_LABEL, IDC_MERGE_THEIRS_LABEL};
    // edits has just two entries, so the side may index it only when it is yours or theirs.
    if (ownFile)
        if (wxWindow* edit = FindWindow(ToWx(edits[side]))) edit->SetFocus();
    Layout();
}

void CMergeDlgBase::OnEditFocus(wxFocusEvent& event, int side)
{
    // Skipped so that the text control still gets its own focus handling, which wxWidgets needs
    // for the caret to work.
    event.Skip();
    // SelectSide moves the focus itself, so it waits until the current focus event is done.
    if (side != m_Side) CallAfter([this, side] { SelectSide(side); });
}

// ---------------------------------------------------------------------------
// Events

void CMergeDlgBase::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == ToWx(IDC_MERGE_YOURS))
        SelectSide(kYours);
    else if (id == ToWx(IDC_MERGE_THEIRS))
        SelectSide(kTheirs);
    else if (id == ToWx(IDC_MERGE_RESULT))
        SelectSide(kResult);
    else if (id == ToWx(IDC_MERGE_ACCEPT))
        OnAccept();
    else if (id == ToWx(IDC_MERGE_DIFF))
    {
        OnDiffButton();
        RestoreDiffFocus();
    }
    else if (id == ToWx(IDC_MERGE_OPEN))
    {
        ViewFile(SideFile(m_Side));
        // Runs even when the user cancelled the viewer choice, because ViewFile returns nothing to
        // tell the cases apart.
        if (m_Side == kResult) OnResultOpened();
    }
    else if (id == ToWx(IDC_MERGE_FILE_INFO))
        OnFileInfo();
    else if (id == ToWx(IDC_MERGE_HISTORY))
        OnHistory();
    else if (id == wxID_CANCEL)
    {
        SavePlacement();
        Finish(CQxResolveRequest::kSkip, IDCANCEL);
    }
    else if (id == ToWx(IDC_MERGE_STOP_RESOLVING))
    {
        SavePlacement();
        // The request's result is skip, as with Cancel; the end code alone tells the caller of
        // DoModal that the whole resolve should stop.
        Finish(CQxResolveRequest::kSkip, int(IDC_MERGE_STOP_RESOLVING));
    }
    else
        event.Skip();
}

void CMergeDlgBase::OnMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == ToWx(IDC_MERGE_DIFF_DROPDOWN))
        OnDiffMenu();
    else if (id == ToWx(ID_MERGE_HEAD_YOURS))
        DiffAgainstHead(kYours);
    else if (id == ToWx(ID_MERGE_HEAD_THEIRS))
        DiffAgainstHead(kTheirs);
    else if (id == ToWx(ID_MERGE_HEAD_RESULT))
        DiffAgainstHead(kResult);
    else
        event.Skip();
}

// The event is not skipped, so wxDialog's own close handling stays out and closing ends the same
// way as Cancel.
void CMergeDlgBase::OnClose(wxCloseEvent&)
{
    SavePlacement();
    Finish(CQxResolveRequest::kSkip, IDCANCEL);
}

// Runs every kPollMs. A null merge means the worker no longer waits, and the dialog then ends with
// skip without saving its placement.
void CMergeDlgBase::OnPoll()
{
    if (IsModal()) ReleaseNewWindows();
    CQxAppState* app = GetAppState();
    if (!m_pRequest || !m_pRequest->GetMerge() || (app && app->m_ServerState.IsQuitting()))
        Finish(CQxResolveRequest::kSkip, IDCANCEL);
}

// Replies arrive here as messages. TakePayload hands over the command, which is destroyed when the
// handler it is passed to returns.
void CMergeDlgBase::OnMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_PREPBROWSE_DONE:
        OnPrepBrowseDone(event.TakePayload<CQxCommand>());
        break;
    case WM_FILE_INFO_DONE:
        OnFileInfoDone(event.TakePayload<CQxCommand>());
        break;
    case WM_FILE_INFO_CLOSED:
        // The closed window sends its own pointer and leaves its destruction to this dialog.
        if (auto* window = reinterpret_cast<wxWindow*>(event.GetLParam())) window->Destroy();
        break;
    default:
        // An unknown message returns before SetResult, so whoever handles it next sets the answer.
        event.Skip();
        return;
    }
    event.SetResult(0);
}

// ---------------------------------------------------------------------------
// The shared services

wxString CMergeDlgBase::SideLabel(int side) const
{
    switch (side)
    {
    case kYours:
        return m_YoursLabel;
    case kTheirs:
        return m_TheirsLabel;
    default:
        return LoadStringResource(IDS_MERGE_LABEL_MERGED);
    }
}

CMergeDlgBase::MergeFile CMergeDlgBase::SideFile(int side) const
{
    return side == kYours ? kYoursFile : side == kTheirs ? kTheirsFile : kResultFile;
}

namespace
{
// The pointer belongs to the merge and may be null, so it is used only inside the WithMerge
// callback that supplied the merge.
FileSys* FileOf(ClientMerge& merge, CMergeDlgBase::MergeFile file)
{
    switch (file)
    {
    case CMergeDlgBase::kBaseFile:
        return merge.BaseFile();
    case CMergeDlgBase::kYoursFile:
        return merge.YourFile();
    case CMergeDlgBase::kTheirsFile:
        return merge.TheirFile();
    default:
        return merge.ResultFile();
    }
}
} // namespace

// Copies the path and type out while the merge is held, so callers can open dialogs or start
// programs afterwards without touching it. On false, path and type keep what they held.
bool CMergeDlgBase::FileFacts(MergeFile file, std::wstring& path, int& type) const
{
    bool found = false;
    if (m_pRequest)
        m_pRequest->WithMerge(
            [&](ClientMerge& merge)
            {
                if (FileSys* f = FileOf(merge, file))
                {
                    path = FromServerCharSet(*f->Path());
                    type = int(f->GetType());
                    found = true;
                }
            });
    return found;
}

// For theirs, "  //depot/a.c#12" gives the path "//depot/a.c" and revision 12. Digits are read up
// to the first other character, so "#head" gives 0, while a label without "#" leaves -1. A yours
// label comes back unchanged, with -1.
std::wstring CMergeDlgBase::SidePath(const std::wstring& label, bool theirs, int* revision)
{
    if (revision) *revision = -1;
    if (!theirs) return label;
    size_t start = 0;
    while (start < label.size() && std::iswspace(label[start]))
        ++start;
    const size_t hash = label.find(L'#', start);
    if (hash == std::wstring::npos) return label.substr(start);
    if (revision)
    {
        int rev = 0;
        for (size_t i = hash + 1; i < label.size() && std::iswdigit(label[i]); ++i)
            rev = rev * 10 + int(label[i] - L'0');
        *revision = rev;
    }
    return label.substr(start, hash - start);
}

// A left "x.TMP" with a right "logo.png" takes the extension of the right; a left "a.bmp" is used
// without looking at the right one.
std::wstring CMergeDlgBase::DiffExtension(const std::wstring& left, const std::wstring& right)
{
    const std::wstring ext = GetFileExtension(left);
    return SameNoCase(ext, L"tmp") ? GetFileExtension(right) : ext;
}

// A text pair, or the setting for a diff program that takes binaries, decides without reading the
// files. Otherwise equal contents are reported before the association is looked up, so an
// identical pair never leads to the message about a missing program.
CMergeDlgBase::DiffStep CMergeDlgBase::DecideDiff(FileSys& left, FileSys& right, bool text,
                                                  const CQxSettings& settings)
{
    if (text || settings.m_DiffAppIsBinary.load() != 0) return kDiffRun;
    Error e;
    if (!left.ContentsDiffer(&right, &e)) return kDiffSame;
    const std::wstring ext =
        DiffExtension(FromServerCharSet(*left.Path()), FromServerCharSet(*right.Path()));
    if (ext.empty() || settings.GetDiffAssociation(ext).empty()) return kDiffNoProgram;
    return kDiffRun;
}

// One unicode and one plain text file give 1, two unicode files give 2, and a unicode with a utf16
// file gives kUtf16Files.
int CMergeDlgBase::UnicodeFlag(std::initializer_list<int> types)
{
    int count = 0;
    bool utf16 = false;
    for (int type : types)
    {
        // The low four bits carry the base type; modifier bits above them must not disturb the
        // comparison.
        const int code = type & 0x0F;
        if (code == FST_UNICODE || code == FST_UTF16) ++count;
        if (code == FST_UTF16) utf16 = true;
    }
    return count > 0 && utf16 ? CQxLauncher::kUtf16Files : count;
}

// Paths, types and the decision are gathered inside WithMerge, because DecideDiff needs the live
// file objects. The message box and the launch come after it, so the merge is not held while the
// user reads.
bool CMergeDlgBase::RunDiff(MergeFile left, MergeFile right, const wchar_t* leftLabel,
                            const wchar_t* rightLabel)
{
    CQxSettings* settings = Settings();
    if (!m_pRequest || !settings) return false;
    std::wstring leftPath, rightPath;
    int leftType = 0, rightType = 0;
    DiffStep step = kDiffRun;
    bool found = false;
    m_pRequest->WithMerge(
        [&](ClientMerge& merge)
        {
            FileSys* l = FileOf(merge, left);
            FileSys* r = FileOf(merge, right);
            // Leaves found false, so a merge without one of the files ends like one that has gone:
            // false, with no message.
            if (!l || !r) return;
            found = true;
            leftPath = FromServerCharSet(*l->Path());
            rightPath = FromServerCharSet(*r->Path());
            leftType = int(l->GetType());
            rightType = int(r->GetType());
            // The three-way dialog also counts the file's own type.
            const bool text = (FileSys::IsTextType(FileSysType(leftType)) &&
                               FileSys::IsTextType(FileSysType(rightType))) ||
                              (m_bTextFile && m_TemplateId == IDD_MERGE3);
            step = DecideDiff(*l, *r, text, *settings);
        });
    if (!found) return false;
    if (step == kDiffSame || step == kDiffNoProgram)
    {
        ShowAppMessageBox(this,
                          FormatStringResource(step == kDiffSame ? IDS_MERGE_FILES_SAME
                                                                 : IDS_MERGE_NO_DIFF_PROGRAM,
                                               {leftPath, rightPath}),
                          MB_OK | MB_ICONINFORMATION);
        return false;
    }
    CQxLauncher* launcher = GetLauncher();
    if (!launcher) return false;
    // The slots are fixed: the two paths, then "-l" with the left label, then "-r" with the right
    // one. A missing label leaves its own pair unset and does not move the other.
    CQxLauncher::Texts texts;
    texts[0] = leftPath;
    texts[1] = rightPath;
    if (leftLabel)
    {
        texts[2] = std::wstring(L"-l");
        texts[3] = std::wstring(leftLabel);
    }
    if (rightLabel)
    {
        texts[4] = std::wstring(L"-r");
        texts[5] = std::wstring(rightLabel);
    }
    std::wstring error;
    // The inner cast makes the launcher receive the address of the wxWindow part of this object,
    // which the reinterpret_cast alone would not ensure.
    if (launcher->RunApp(CQxLauncher::kDiff, CQxLauncher::kWaitInPlace,
                         reinterpret_cast<LaunchOwner*>(static_cast<wxWindow*>(this)),
                         UnicodeFlag({leftType, rightType}), nullptr, &error, texts))
        return true;
    // A failed launch without error text stays silent; the caller still gets false.
    if (!error.empty()) ShowAppMessageBox(this, error, MB_OK | MB_ICONWARNING);
    return false;
}

void CMergeDlgBase::ViewFile(MergeFile file)
{
    std::wstring path;
    int type = 0;
    if (!FileFacts(file, path, type)) return;
    CViewerDlg dialog(this);
    if (dialog.DoModal() != IDOK) return;
    QxCopyOpener::Request request;
    request.file = path;
    request.viewer = dialog.GetViewer().ToStdWstring();
    request.text = FileSys::IsTextType(FileSysType(type)) != 0;
    // The desktop's associated program is a choice, not a viewer path, so it is kept out of the
    // recent viewers.
    if (request.viewer != QxCopyOpener::kAssociated)
        if (CQxSettings* settings = Settings()) settings->AddRecentViewer(request.viewer);
    // "theirs" is a copy of the server's file: the shared opener never
    // lets the desktop run it.
    QxCopyOpener::Open(this, request,
                       [this](std::wstring& viewer)
                       {
                           // Lets the opener ask for another viewer; its text is replaced only
                           // when the user confirms, and false means they gave up.
                           CViewerDlg again(this);
                           if (again.DoModal() != IDOK) return false;
                           viewer = again.GetViewer().ToStdWstring();
                           return true;
                       });
}

void CMergeDlgBase::PopupDiffMenu(uint32_t menuId, bool grayHead)
{
    std::unique_ptr<wxMenuBar> bar(LoadMenuBarResource(menuId));
    if (bar && bar->GetMenuCount() > 0)
    {
        // Remove detaches the menu from the bar and passes its ownership on, so it needs its own
        // pointer and outlives nothing but this block.
        std::unique_ptr<wxMenu> menu(bar->Remove(0));
        // Each item is looked up first because wxMenu::Enable asserts on an id the menu does not
        // have.
        if (grayHead)
            for (uint32_t id : {ID_MERGE_HEAD_YOURS, ID_MERGE_HEAD_THEIRS, ID_MERGE_HEAD_RESULT})
                if (menu->FindItem(ToWx(id))) menu->Enable(ToWx(id), false);
        const wxRect r = m_pDiff->GetRect();
        PopupMenu(menu.get(), wxPoint(r.GetLeft(), r.GetBottom() + 1));
    }
    // Also reached when no menu could be loaded, so the button does not stay in its dropped-down
    // state.
    m_pDiff->ResetDropDownState();
}

void CMergeDlgBase::RestoreDiffFocus()
{
    if (wxWindow* open = FindWindow(ToWx(IDC_MERGE_OPEN))) open->SetFocus();
    Refresh();
    m_pDiff->SetFocus();
}

bool CMergeDlgBase::ConfirmYesNo(uint32_t text, bool noFirst)
{
    // With noFirst the No button is the default, so a hasty Enter declines. Any answer other than
    // Yes counts as no.
    return ShowAppMessageBox(this, LoadStringResource(text),
                             MB_YESNO | MB_ICONQUESTION |
                                 (noFirst ? unsigned(MB_DEFBUTTON2) : 0u)) == IDYES;
}

void CMergeDlgBase::ReportFileError(uint32_t prefix, const std::wstring& text)
{
    PostStatusMsg(LoadStringResource(prefix).ToStdWstring() + L" " + text, kStatusErrorLevel);
}

// ---------------------------------------------------------------------------
// File information, history and the head revision

void CMergeDlgBase::OnFileInfo()
{
    if (m_Side == kResult) return;
    // Kept in a member because OnFileInfoDone needs the path again when the reply arrives.
    m_InfoPath = SidePath(m_Side == kYours ? m_YoursLabel : m_TheirsLabel, m_Side == kTheirs);
    // "opened -a" and then the file's own state under the same key, so
    // this thread never waits on the server.
    auto info = std::make_unique<CQxFileInfoCommand>(m_InfoPath);
    // This dialog is the target, so the reply comes to OnMessage under the id set next.
    info->Init(WindowTarget::Attach(this), true, true, m_ServerKey);
    info->SetReplyMsg(WM_FILE_INFO_DONE);
    // When the command does not start, no reply will come, and the unique_ptr still owns and frees
    // it.
    if (!info->Run()) return;
    info.release(); // the reply hands it back
    if (IQxWindowHost* host = IQxWindowHost::Get())
        host->SetStatusBarText(LoadStringResource(IDS_STARTUP_FILE_INFO));
}

void CMergeDlgBase::OnFileInfoDone(std::unique_ptr<CQxCommand> command)
{
    auto* info = dynamic_cast<CQxFileInfoCommand*>(command.get());
    IQxPaneHost* host = QxPaneHost();
    CQxSettings* settings = Settings();
    CQxAppState* app = GetAppState();
    if (info && !info->GetError() && host && settings && !(app && app->m_ServerState.IsQuitting()))
    {
        // Brought up to date before GetUserAtClient is read for the window's contents.
        settings->UpdateUserAtClient();
        CQxFrameDialogs::FileInfo shown =
            CQxFrameDialogs::MakeFileInfo(info->m_pStats.get(), m_InfoPath,
                                          info->GetFileStatsList(), settings->GetUserAtClient());
        info->GetFileStatsList().clear();
        host->GetFrameDialogs().OpenFileInfoWindow(this, shown);
        // Lets the new window take input now and not only at the next tick.
        if (IsModal()) ReleaseNewWindows();
    }
    // Clears the text set by OnFileInfo, whether or not the command succeeded.
    if (IQxWindowHost* window = IQxWindowHost::Get()) window->SetStatusBarText(wxString());
}

void CMergeDlgBase::OnHistory()
{
    if (m_Side == kResult) return;
    int revision = -1;
    m_InfoPath =
        SidePath(m_Side == kYours ? m_YoursLabel : m_TheirsLabel, m_Side == kTheirs, &revision);
    IQxPaneHost* host = QxPaneHost();
    if (!host) return;
    // The main window hands the reply to the depot tree, which opens the
    // history window under this key.
    auto history = std::make_unique<CCmd_History>();
    history->Init(host->GetBusTarget(), true, true, m_ServerKey);
    // The revision and path travel with the command, since the reply goes to another window that
    // cannot see this dialog's members. For yours the revision is -1.
    history->m_CallerValue = revision;
    history->m_CallerText = m_InfoPath;
    if (!history->Run(m_InfoPath)) return;
    history.release(); // the reply hands it back
    if (IQxWindowHost* window = IQxWindowHost::Get())
        window->SetStatusBarText(LoadStringResource(IDS_HISTORY_STARTING));
}

void CMergeDlgBase::DiffAgainstHead(int side)
{
    if (!m_pRequest) return;
    // The user may select another side before the reply comes, so the side asked for is kept apart
    // from m_Side.
    m_HeadDiffSide = side;
    auto print = std::make_unique<CCmd_PrepBrowse>();
    print->Init(WindowTarget::Attach(this), true, true, m_ServerKey);
    if (print->Run(m_pRequest->m_File, L"text", CCmd_PrepBrowse::kHeadRevision, false))
    {
        print.release(); // the reply hands it back
        if (IQxWindowHost* window = IQxWindowHost::Get())
            window->SetStatusBarText(LoadStringResource(IDS_DEPOT_STATUS_FETCH_VIEW));
    }
    // Runs whether or not the fetch started, as the menu leaves the button's look to be cleared in
    // both cases.
    RestoreDiffFocus();
}

// Completes DiffAgainstHead: the fetched head revision goes on the left and the remembered side's
// merge file on the right. Unlike RunDiff it starts the program without comparing contents or
// looking for an association.
void CMergeDlgBase::OnPrepBrowseDone(std::unique_ptr<CQxCommand> command)
{
    if (IQxWindowHost* window = IQxWindowHost::Get()) window->SetStatusBarText(wxString());
    auto* print = dynamic_cast<CCmd_PrepBrowse*>(command.get());
    if (!print || command->GetError() || !m_pRequest) return;
    const std::wstring head = print->GetTempFilePath();
    std::wstring path;
    int type = 0;
    // The merge may have ended while the head revision was being fetched; then there is nothing to
    // compare with.
    if (!FileFacts(SideFile(m_HeadDiffSide), path, type)) return;
    CQxLauncher* launcher = GetLauncher();
    if (!launcher) return;
    const wxString label = SideLabel(m_HeadDiffSide);
    std::wstring error;
    if (!launcher->RunApp(
            CQxLauncher::kDiff, CQxLauncher::kWaitInPlace,
            reinterpret_cast<LaunchOwner*>(static_cast<wxWindow*>(this)), UnicodeFlag({type}),
            nullptr, &error,
            {head.c_str(), path.c_str(), L"-l", head.c_str(), L"-r", label.wc_str()}) &&
        !error.empty())
        ShowAppMessageBox(this, error, MB_OK | MB_ICONWARNING);
}
