/*
 * A modal dialog that asks how to resolve one file, showing names and chunk counts but no file
 * text. The constructor builds the labels and buttons and starts a timer; after that the buttons,
 * the close box and the timer all end in Choose or Stop. Both stop the timer, write the answer to
 * the request's m_Result and end the modal loop, so the caller finds the result in the request and
 * the return code tells a stop from a skip.
 */
#include "CQxMergeStandIn.h"

#include "CQxAppState.h"
#include "CQxResolveRequest.h"
#include "ClientMerge.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
constexpr int kPollMs = 200;

wxString Count(int n)
{
    return wxString::Format("%d", n);
}
} // namespace

CQxMergeStandIn::CQxMergeStandIn(wxWindow* parent, CQxResolveRequest& request,
                                 const CQxFrameDialogs::MergeOptions& options)
    : wxDialog(parent, wxID_ANY,
               FormatStringResource(options.threeWay ? IDS_MERGE_TITLE_THREE_WAY
                                                     : IDS_MERGE_TITLE_TWO_WAY,
                                    {wxString(request.m_File)})),
      m_Request(request)
{
    SetName("MergeStandIn");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto line = [&](const wxString& text)
    { sizer->Add(new wxStaticText(this, wxID_ANY, text), 0, wxLEFT | wxRIGHT | wxTOP, 8); };
    line(FormatStringResource(IDS_MERGE_YOURS, {wxString(request.m_Yours)}));
    line(FormatStringResource(IDS_MERGE_THEIRS, {wxString(request.m_Theirs).Trim(false)}));
    if (!request.m_Base.empty())
        line(FormatStringResource(IDS_MERGE_BASE, {wxString(request.m_Base)}));
    // The counts are read inside the callback, so the merge is used only while WithMerge lends it.
    if (options.threeWay)
        request.WithMerge(
            [&](ClientMerge& merge)
            {
                line(FormatStringResource(
                    IDS_MERGE_CHUNKS, {Count(merge.YourChunks()), Count(merge.TheirChunks()),
                                       Count(merge.BothChunks()), Count(merge.ConflictChunks())}));
            });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto button = [&](uint32_t text, std::function<void()> action)
    {
        auto* b = new wxButton(this, wxID_ANY, LoadStringResource(text));
        // The handler keeps its own copy of action, because the parameter is gone once the
        // constructor has moved on, while clicks come later.
        b->Bind(wxEVT_BUTTON, [action](wxCommandEvent&) { action(); });
        buttons->Add(b, 0, wxALL, 4);
        return b;
    };
    button(IDS_MERGE_ACCEPT_THEIRS, [this] { Choose(CQxResolveRequest::kTheirs); });
    button(IDS_MERGE_ACCEPT_YOURS, [this] { Choose(CQxResolveRequest::kYours); });
    if (options.threeWay)
    {
        m_pMerged = button(IDS_MERGE_ACCEPT_MERGED, [this] { Choose(CQxResolveRequest::kMerged); });
        // A merged result with conflicts would hold the conflict marks.
        m_pMerged->Enable(CanAcceptMerged());
        m_pMerged->SetDefault();
    }
    button(IDS_MERGE_SKIP, [this] { Choose(CQxResolveRequest::kSkip); });
    button(IDS_MERGE_STOP, [this] { Stop(); });
    sizer->Add(buttons, 0, wxALL, 6);
    SetSizerAndFit(sizer);
    // Escape presses no button, so a stray key cannot answer for the file; closing the window
    // counts as a skip.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Choose(CQxResolveRequest::kSkip); });

    // The timer has no other owner, so it receives its own events and the handler is bound on it,
    // not on the dialog.
    m_Poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPoll(); });
    m_Poll.Start(kPollMs);
}

bool CQxMergeStandIn::CanAcceptMerged() const
{
    // Stays false unless the callback runs and finds 0 conflicts, so the merged button is off when
    // no merge could be examined.
    bool clean = false;
    m_Request.WithMerge([&](ClientMerge& merge) { clean = merge.ConflictChunks() == 0; });
    return clean;
}

void CQxMergeStandIn::Choose(int choice)
{
    // Ignores a click, close or tick that comes when no modal loop is running: EndModal needs one,
    // and a late call would overwrite the answer already given.
    if (!IsModal()) return;
    m_Poll.Stop();
    m_Request.m_Result = choice;
    EndModal(choice == CQxResolveRequest::kSkip ? guiplatform::IDCANCEL : guiplatform::IDOK);
}

void CQxMergeStandIn::Stop()
{
    if (!IsModal()) return;
    m_Poll.Stop();
    // The file itself is recorded as skipped, just as with the skip button; only the return code
    // tells the caller to stop resolving.
    m_Request.m_Result = CQxResolveRequest::kSkip;
    EndModal(int(IDC_MERGE_STOP_RESOLVING));
}

void CQxMergeStandIn::OnPoll()
{
    // Nobody waits for the answer any more: the dialog has nothing to do.
    CQxAppState* app = GetAppState();
    // Checked every 200 ms, so the dialog also goes away without user input when the merge is gone
    // or the program is quitting, and the file counts as skipped.
    if (!m_Request.GetMerge() || (app && app->m_ServerState.IsQuitting()))
        Choose(CQxResolveRequest::kSkip);
}
