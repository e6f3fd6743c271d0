/*
 * Shows the files of a label as tickable rows and gives the ticked paths back to the opener.
 * Create opens the window and starts an fstat whose answers arrive as bus messages: OnFstatBatch
 * collects formatted rows in m_Rows, and OnFstatDone has FillList put them into the list. m_pFetch
 * identifies the running command, so that answers of another one are ignored. Finish reads the
 * ticks from the list, fills the owner's vector and replies.
 */
#include "CLabelDelSync.h"

#include "CCmd_Fstat.h"
#include "CLabelAddReplace.h"
#include "CQxAppState.h"
#include "CReviewList.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr const wchar_t* kPlacementName = L"LabelDelSync";

void StatusBar(const wxString& text)
{
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->SetStatusBarText(text);
}
} // namespace

CLabelDelSync::SpecIndex::SpecIndex(const std::vector<std::wstring>& specs)
{
    // A folder spec loses its three dots but keeps the slash: "//depot/dir/..." is stored as
    // "//depot/dir/", so that "//depot/dirx/a.c" does not match it. Specs with another ending must
    // match a path exactly.
    for (const std::wstring& spec : specs)
        if (spec.size() >= 4 && spec.compare(spec.size() - 4, 4, L"/...") == 0)
            m_Folders.insert(spec.substr(0, spec.size() - 3));
        else
            m_Exact.insert(spec);
}

bool CLabelDelSync::SpecIndex::Matches(const std::wstring& path) const
{
    // Only the part before "#" is compared, which lets FillList pass whole rows. Without a "#",
    // find gives npos and substr keeps the entire path.
    const std::wstring bare = path.substr(0, path.find(L'#'));
    if (m_Exact.count(bare)) return true;
    if (m_Folders.empty()) return false;
    // Every folder the path lies in, from the depot's root down.
    for (size_t slash = bare.find(L'/'); slash != std::wstring::npos;
         slash = bare.find(L'/', slash + 1))
        if (m_Folders.count(bare.substr(0, slash + 1))) return true;
    return false;
}

CLabelDelSync::CLabelDelSync(wxWindow* owner) : CQxModelessDlg(owner, kPlacementName) {}

CLabelDelSync::~CLabelDelSync() = default;

bool CLabelDelSync::Create()
{
    if (!OnInitDialog()) return false;
    ShowModeless();
    m_pReviewList->GetList()->SetFocus();
    // The label's files, every one of them, not only those in the view.
    MessageBus* bus = MessageBus::Current();
    // Without a bus no answer could arrive. The window stays open with an empty list, and the
    // result is still true because only a failed window counts as failure.
    if (!bus) return true;
    auto command = std::make_unique<CCmd_Fstat>();
    command->Init(WindowTarget::Attach(this, *bus), true, false, 0);
    // When the command does not start, the unique_ptr deletes it on return and the window stays
    // open.
    if (!command->RunFile(false, L"//...@" + m_LabelName.ToStdWstring(), true, 0))
    {
        StatusBar(wxString());
        return true;
    }
    // From here on the pointer is only compared with the sender of an answer, not used to reach
    // the command.
    m_pFetch = command.release(); // the reply brings it back
    StatusBar(LoadStringResource(IDS_LABEL_LISTING_FILES));
    return true;
}

bool CLabelDelSync::OnInitDialog()
{
    if (!LoadModeless(IDD_LABEL_DEL_SYNC)) return false;
    wxWindow* place = FindWindow(ToWx(IDC_LABEL_DEL_SYNC_PLACE));
    if (!place) return false;
    m_pReviewList = new CReviewList(place, ToWx(IDC_LABEL_DEL_SYNC_LIST), wxPoint(0, 0),
                                    place->GetClientSize(), wxLB_EXTENDED | wxLB_HSCROLL);
    // The list was given a fixed size inside its placeholder, so it has to be resized along with
    // it.
    place->Bind(wxEVT_SIZE,
                [this, place](wxSizeEvent& event)
                {
                    m_pReviewList->SetSize(place->GetClientSize());
                    event.Skip();
                });
    // Fixed-pitch rows line their columns up.
    wxFont fixed = GetFont();
    fixed.SetFamily(wxFONTFAMILY_TELETYPE);
    m_pReviewList->GetList()->SetFont(fixed);
    SetTitle(m_Caption);
    if (auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK)); ok && !m_OkText.empty())
        ok->SetLabel(m_OkText);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(false); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(true); }, ToWx(IDC_LABEL_PREVIEW));
    // Both buttons share a handler that only restores the row order; it does not tick the rows.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectAllOrNone(); },
        ToWx(IDC_REVIEW_SELECT_ALL));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectAllOrNone(); },
        ToWx(IDC_REVIEW_SELECT_NONE));
    Bind(wxEVT_SET_CURSOR, &CLabelDelSync::OnSetCursor, this);
    Bind(wxEVT_QX_MESSAGE, &CLabelDelSync::OnMessage, this);
    FitAndPlace();
    return true;
}

void CLabelDelSync::OnMessage(QxMessageEvent& event)
{
    if (event.GetMessage() != WM_FSTAT_DONE)
    {
        event.Skip();
        return;
    }
    // One message number serves two payload types, and lParam tells which it is. Taking the
    // payload as the wrong type would misread it, so this test comes first.
    if (event.GetLParam() == CCmd_Fstat::kBatchLParam)
    {
        if (auto batch = event.TakePayload<CQxFstatBatch>()) OnFstatBatch(*batch);
    }
    else if (auto command = event.TakePayload<CQxCommand>())
    {
        if (auto* fstat = dynamic_cast<CCmd_Fstat*>(command.get()))
        {
            // Released only after the cast has succeeded, when the typed pointer takes over; a
            // command of another kind is still deleted by its first owner.
            command.release();
            OnFstatDone(std::unique_ptr<CCmd_Fstat>(fstat));
        }
    }
    event.SetResult(0);
}

void CLabelDelSync::OnFstatBatch(const CQxFstatBatch& batch)
{
    if (batch.command != m_pFetch) return;
    for (const auto& file : batch.records)
    {
        if (!file) continue;
        ++m_RowCount;
        wxString row = FormatStringResource(
            IDS_LABEL_FILE_LINE,
            {file->m_DepotPath, wxString::Format("%d", int(file->m_HeadRev)), file->GetHeadType(),
             wxString::Format("%d", int(file->m_HeadChange)),
             CQxFileStats::GetActionName(file->m_HeadAction)});
        // A trailing line break in the formatted text would become part of the list row.
        while (row.EndsWith("\n") || row.EndsWith("\r"))
            row.RemoveLast();
        m_Rows.push_back(row.ToStdWstring());
    }
}

void CLabelDelSync::OnFstatDone(std::unique_ptr<CCmd_Fstat> command)
{
    if (!command || command.get() != m_pFetch) return;
    // Cleared before the error check, so that the fetch counts as over in either case. The command
    // itself is deleted when this method returns.
    m_pFetch = nullptr;
    StatusBar(wxString());
    // After an error the rows collected so far are not shown, and the list stays empty.
    if (command->GetError()) return;
    AddToStatus(FormatStringResource(IDS_LABEL_FILE_COUNT,
                                     {m_LabelName, wxString::Format("%d", m_RowCount)})
                    .ToStdWstring(),
                kStatusCompleted);
    FillList();
}

void CLabelDelSync::FillList()
{
    m_RowKinds = 0;
    // Without specs nothing matches, and every row ends up plain and unticked.
    const SpecIndex selection(m_SelectSpecs ? *m_SelectSpecs : std::vector<std::wstring>());
    wxArrayString first, rest;
    // Both groups keep the server's order: rows c, a, b with a and b selected become a, b, c, the
    // first two ticked.
    for (const std::wstring& row : m_Rows)
        if (!row.empty()) (selection.Matches(row) ? first : rest).push_back(wxString(row));
    // Both bits together (1 | 2 = 3) mark a mixed list, the only case OnSelectAllOrNone acts on.
    if (!first.empty()) m_RowKinds |= kTickedRows;
    if (!rest.empty()) m_RowKinds |= kPlainRows;
    const size_t ticked = first.size();
    for (const wxString& row : rest)
        first.push_back(row);
    PutRows(first, ticked);
}

void CLabelDelSync::PutRows(const wxArrayString& rows, size_t ticked)
{
    // One insert of every row: a row at a time takes the list ever
    // longer as it grows.
    CReviewList* review = m_pReviewList;
    review->ResetContent();
    CQxCheckListBox* list = review->GetList();
    if (!rows.empty()) list->Append(rows);
    // FillList places the rows to be ticked at the front, so they are indices 0 to ticked - 1.
    for (size_t i = 0; i < ticked; ++i)
        list->Check(unsigned(i), true);
    // The review list counts its rows and ticks again.
    review->OnCheckChange();
}

void CLabelDelSync::OnSelectAllOrNone()
{
    // A mixed list goes back to the server's order before every row is
    // ticked or unticked.
    if (m_RowKinds != (kTickedRows | kPlainRows)) return;
    // The list is in the server's order from now on, so another press does not rebuild it;
    // FillList sets the bits anew.
    m_RowKinds = 0;
    wxArrayString rows;
    for (const std::wstring& row : m_Rows)
        if (!row.empty()) rows.push_back(wxString(row));
    PutRows(rows, 0);
}

void CLabelDelSync::Finish(bool preview)
{
    if (m_Result)
    {
        // What the vector held before is discarded, so no ticks means an empty result. The rows
        // come from the list and not from m_Rows, whose order can differ, and the text after the
        // revision is cut off.
        m_Result->clear();
        CQxCheckListBox* list = m_pReviewList->GetList();
        for (unsigned i = 0; i < list->GetCount(); ++i)
            if (list->IsChecked(i))
                m_Result->push_back(
                    CLabelAddReplace::CutAfterRevision(list->GetString(i).ToStdWstring()));
    }
    ReplyFinished(preview);
}

void CLabelDelSync::OnSetCursor(wxSetCursorEvent& event)
{
    CQxAppState* app = GetAppState();
    // Skipping the event while the server is idle leaves the usual cursor in place.
    if (app && app->m_ServerState.IsBusy())
        event.SetCursor(*wxHOURGLASS_CURSOR);
    else
        event.Skip();
}
