/*
 * Shows one file's details in a form that runs modal or modeless, and opens a change's description
 * from its list of openers. The opener fills the text members first, as OnInitDialog copies them
 * into the fields once. Picking a row puts its change number in m_ChangeText, OnDescribe sends a
 * command for it, and OnMessage takes the reply and opens m_pDescribe. A modeless close is posted
 * to the owner, and DestroyWindow takes the describe window down before this one.
 */
#include "CFileInfoDlg.h"

#include "CCmd_Describe.h"
#include "CQxListBox.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
// The size in bytes from which FormatSize changes to KB: 9999 shows as "9,999" and 10000 as "10
// KB".
constexpr uint64_t kKilobyteFrom = 10000;
} // namespace

CFileInfoDlg::CFileInfoDlg(wxWindow* owner) : m_pOwner(owner) {}

CFileInfoDlg::~CFileInfoDlg() = default;

// On false the window was neither registered with the host nor shown, and it still exists for the
// caller to dispose of.
bool CFileInfoDlg::Create()
{
    if (!OnInitDialog(m_pOwner)) return false;
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->AddModelessWindow(this);
    Show();
    return true;
}

int CFileInfoDlg::DoModal()
{
    // Without an owner no close report can be posted and DestroyWindow does not go through the
    // host, which was never told of a modal dialog.
    m_pOwner = nullptr;
    if (!OnInitDialog(nullptr)) return -1;
    ShowModal();
    return IDOK;
}

void CFileInfoDlg::DestroyWindow()
{
    // Its describe window first, so that the main window's list loses it.
    if (m_pDescribe) m_pDescribe->DestroyWindow();
    m_pDescribe = nullptr;
    IQxWindowHost* host = IQxWindowHost::Get();
    // A window with an owner is handed to the host to be taken off its list; any other destroys
    // itself.
    if (m_pOwner && host)
        host->ModelessClosed(this);
    else
        Destroy();
}

wxString CFileInfoDlg::FormatSize(uint64_t size)
{
    const bool kilobytes = size >= kKilobyteFrom;
    // Adding 512 before the division rounds to the nearest KB: 1234567 gives 1206, shown as "1,206
    // KB".
    const wxString digits =
        wxString::Format("%llu", (unsigned long long)(kilobytes ? (size + 512) / 1024 : size));
    wxString text;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three; the test on i keeps one from leading the text.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    if (kilobytes) text += " KB";
    return text;
}

// Returns the line without the locked marker and whatever follows it, and puts the holder in
// lockHolder, which stays empty for a line that is not locked.
wxString CFileInfoDlg::ListedLine(const wxString& given, wxString& lockHolder)
{
    lockHolder.clear();
    wxString line = given;
    line.Trim(false);
    const wxString marker = LoadStringResource(IDS_FILE_INFO_LOCKED);
    const int at = marker.empty() ? wxNOT_FOUND : line.Find(marker);
    if (at == wxNOT_FOUND) return line;
    line.Truncate(size_t(at));
    line.Trim(true);
    // The holder: the "user@client" word, after a " - " before its at sign.
    wxString holder = line;
    const int firstAt = holder.Find('@');
    const int dash = holder.Find(" - ");
    // Only a dash before the at sign is a prefix to drop: "x - bob@ws edit" gives "bob@ws", while
    // in "bob@ws - edit" the dash comes later and the first blank ends the name.
    if (firstAt != wxNOT_FOUND && dash != wxNOT_FOUND && dash < firstAt)
        holder = holder.Mid(size_t(dash) + 3);
    const int blank = holder.Find(' ');
    if (blank != wxNOT_FOUND) holder.Truncate(size_t(blank));
    lockHolder = holder;
    return line;
}

// Takes the text between the change word and the next "(". If the word is "change", "edit change
// 123 (text)" gives "123", and "edit default change (text)" gives an empty string, which leaves
// the describe button disabled.
wxString CFileInfoDlg::ChangeOfLine(const wxString& line)
{
    const wxString word = LoadStringResource(IDS_FILE_INFO_CHANGE_WORD);
    const int at = word.empty() ? wxNOT_FOUND : line.Find(word);
    if (at == wxNOT_FOUND) return wxString();
    const wxString rest = line.Mid(size_t(at) + word.size());
    const int paren = rest.Find('(');
    if (paren == wxNOT_FOUND) return wxString();
    wxString number = rest.Left(size_t(paren));
    number.Trim(true).Trim(false);
    return number;
}

bool CFileInfoDlg::OnInitDialog(wxWindow* parent)
{
    if (!LoadDialogResource(this, parent, IDD_FILE_INFO)) return false;
    m_pList = new CQxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLB_HSCROLL);
    if (!AttachDialogControl(this, "ctl1105", m_pList)) return false;
    SetName("FileInfoDlg");
    // Kept so that OnIconize can put the title back after a minimise.
    m_Caption = GetTitle();
    // The list looks read-only: the dialog's face colour behind it.
    m_pList->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    for (const wxString& opener : m_OpenedBy)
    {
        wxString holder;
        m_pList->AddString(ListedLine(opener, holder));
        // The last locked line names the holder.
        if (!holder.empty()) m_LockedBy = holder;
    }
    wxWindow* sizeLabel = FindWindow(ToWx(IDC_FILE_INFO_SIZE_LABEL));
    wxWindow* sizeEdit = FindWindow(ToWx(IDC_FILE_INFO_SIZE));
    // A size of 0 counts as no size, and the label and field are hidden.
    if (m_FileSize == 0)
    {
        if (sizeLabel) sizeLabel->Hide();
        if (sizeEdit) sizeEdit->Hide();
    }
    else
        m_SizeText = FormatSize(m_FileSize);
    // The table holds pointers to the members, so the loop that reads them must stay after the
    // code that sets m_LockedBy and m_SizeText.
    const std::pair<uint32_t, const wxString*> fields[] = {
        {IDC_FILE_INFO_DEPOT_PATH, &m_DepotPath},
        {IDC_FILE_INFO_CLIENT_PATH, &m_ClientPath},
        {IDC_FILE_INFO_HEAD_REV, &m_HeadRevText},
        {IDC_FILE_INFO_HAVE_REV, &m_HaveRevText},
        {IDC_FILE_INFO_HEAD_ACTION, &m_HeadActionText},
        {IDC_FILE_INFO_HEAD_CHANGE, &m_HeadChangeText},
        {IDC_FILE_INFO_HEAD_TYPE, &m_HeadTypeText},
        {IDC_FILE_INFO_HEAD_TIME, &m_HeadTimeText},
        {IDC_FILE_INFO_LOCKED_BY, &m_LockedBy},
        {IDC_FILE_INFO_SIZE, &m_SizeText},
    };
    for (const auto& [id, text] : fields)
        if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(ToWx(id)))) edit->ChangeValue(*text);
    // Stays disabled until a row with a change number is picked.
    if (wxWindow* describe = FindWindow(ToWx(IDC_FILE_INFO_DESCRIBE))) describe->Disable();

    Bind(wxEVT_CLOSE_WINDOW, &CFileInfoDlg::OnClose, this);
    Bind(wxEVT_BUTTON, &CFileInfoDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CFileInfoDlg::OnDescribe, this, ToWx(IDC_FILE_INFO_DESCRIBE));
    m_pList->Bind(wxEVT_LISTBOX, &CFileInfoDlg::OnSelChangeOpenedList, this);
    m_pList->Bind(wxEVT_LISTBOX_DCLICK, &CFileInfoDlg::OnDblClkOpenedList, this);
    Bind(wxEVT_QX_MESSAGE, &CFileInfoDlg::OnMessage, this);
    Bind(wxEVT_ICONIZE, &CFileInfoDlg::OnIconize, this);
    // Escape acts as the cancel button, and so ends in Close like the other ways out.
    SetEscapeId(wxID_CANCEL);
    Layout();
    Fit();
    SetMinSize(GetSize());
    if (parent) CentreOnParent();
    return true;
}

void CFileInfoDlg::Close()
{
    if (IsModal())
    {
        EndModal(wxID_OK);
        return;
    }
    // The owner destroys the dialog; one report is enough.
    if (m_bReported) return;
    // The owner handles the posted message later, and a second close before then would send it the
    // same window again.
    m_bReported = true;
    Hide();
    MessageBus* bus = MessageBus::Current();
    if (m_pOwner && bus)
        bus->Post(WindowTarget::Attach(m_pOwner), WM_FILE_INFO_CLOSED, 0,
                  reinterpret_cast<intptr_t>(static_cast<wxWindow*>(this)));
    else
        Destroy();
}

void CFileInfoDlg::OnClose(wxCloseEvent& event)
{
    // A close that cannot be refused destroys the window at once. Any other is vetoed, because
    // Close ends the modal loop or leaves the destroying to the owner.
    if (!event.CanVeto())
    {
        Destroy();
        return;
    }
    event.Veto();
    Close();
}

void CFileInfoDlg::OnCancel(wxCommandEvent&)
{
    Close();
}

void CFileInfoDlg::OnSelChangeOpenedList(wxCommandEvent&)
{
    const int row = m_pList->GetSelection();
    m_ChangeText =
        row == wxNOT_FOUND ? wxString() : ChangeOfLine(m_pList->GetString(unsigned(row)));
    if (wxWindow* describe = FindWindow(ToWx(IDC_FILE_INFO_DESCRIBE)))
        describe->Enable(!m_ChangeText.empty());
}

void CFileInfoDlg::OnDblClkOpenedList(wxCommandEvent& event)
{
    // The row is read again first, so that the describe uses the row double-clicked and not an
    // earlier selection.
    OnSelChangeOpenedList(event);
    if (!m_ChangeText.empty()) OnDescribe(event);
}

void CFileInfoDlg::OnDescribe(wxCommandEvent&)
{
    long change = 0;
    // ChangeOfLine returns any text it finds, so what is not a positive number is turned away
    // here.
    if (!m_ChangeText.ToLong(&change) || change <= 0) return;
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(WindowTarget::Attach(this), true, false, m_ServerKey);
    // When the command does not start no reply will come, and the unique_ptr frees it on return.
    if (!command->Run(CCmd_Describe::kChangeDescription, std::to_wstring(change))) return;
    command.release(); // the reply hands it back
    if (IQxWindowHost* host = IQxWindowHost::Get())
        host->SetStatusBarText(LoadStringResource(IDS_DESCRIBING_CHANGE));
}

void CFileInfoDlg::OnMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_DESCRIBE_DONE:
    {
        // Takes back the ownership that OnDescribe released; the command is freed at the end of
        // this case, after its description has been copied or read into the window.
        std::unique_ptr<CQxCommand> command = event.TakePayload<CQxCommand>();
        auto* describe = dynamic_cast<CCmd_Describe*>(command.get());
        // A failed describe opens no window, but the status bar text set by OnDescribe is still
        // cleared below.
        if (describe && !command->GetError())
        {
            auto* window = new CSpecDescDlg(this);
            window->m_bModeless = true;
            window->SetDescription(describe->GetDescription(), true);
            window->m_Subject = describe->GetObjectName();
            window->m_Caption = LoadStringResource(IDS_CHANGE_DESCRIPTION_CAPTION);
            window->m_ObjectKind = CCmd_Describe::kChange;
            window->m_ServerKey = m_ServerKey;
            if (window->Create(this))
                m_pDescribe = window;
            else
                window->DestroyWindow();
        }
        if (IQxWindowHost* host = IQxWindowHost::Get()) host->SetStatusBarText(wxString());
        event.SetResult(0);
        break;
    }
    case WM_BROWSE_DIALOG_DONE:
    {
        auto* window = reinterpret_cast<CSpecDescDlg*>(event.GetLParam());
        // Forgotten before it is destroyed, so that DestroyWindow does not destroy the describe
        // window a second time.
        if (window == m_pDescribe) m_pDescribe = nullptr;
        if (window) window->DestroyWindow();
        event.SetResult(1);
        break;
    }
    default:
        event.Skip();
        break;
    }
}

void CFileInfoDlg::OnIconize(wxIconizeEvent& event)
{
    // Lets the default handling of the minimise or restore go on besides the title change.
    event.Skip();
    if (event.IsIconized())
    {
        if (m_MinimizedCaption.empty())
            m_MinimizedCaption = LoadStringResource(IDS_FILE_INFO_MINIMIZED);
        SetTitle(m_MinimizedCaption);
    }
    else
        SetTitle(m_Caption);
}
