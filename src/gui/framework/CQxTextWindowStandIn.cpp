/*
 * Shows a text in a read-only control and settles in OnClose who ends the window's life. A modal
 * window only leaves its loop, a modeless one with someone to tell hides and reports once, and
 * otherwise it destroys itself. PrepareForDiff is an optional step after construction that changes
 * the font and size.
 */
#include "CQxTextWindowStandIn.h"

#include "WxMessageBus.h"

#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace
{
// A diff's window: room for about a hundred columns and forty lines.
constexpr int kDiffWidth = 820;
constexpr int kDiffHeight = 560;
} // namespace

CQxTextWindowStandIn::CQxTextWindowStandIn(wxWindow* owner, const wxString& title,
                                           const wxString& text, uint32_t closedMessage)
    : wxDialog(owner, wxID_ANY, title, wxDefaultPosition, wxSize(560, 300),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_ClosedMessage(closedMessage)
{
    SetName("TextWindowStandIn");
    m_pText = new wxTextCtrl(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pText, 1, wxEXPAND | wxALL, 6);
    SetSizer(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &CQxTextWindowStandIn::OnClose, this);
}

wxString CQxTextWindowStandIn::GetText() const
{
    return m_pText->GetValue();
}

// Keeps the control's point size and changes only the font family; the size is given in
// device-independent pixels and converted for the window's display.
void CQxTextWindowStandIn::PrepareForDiff()
{
    wxFont fixed(wxFontInfo(m_pText->GetFont().GetPointSize()).Family(wxFONTFAMILY_TELETYPE));
    m_pText->SetFont(fixed);
    SetSize(FromDIP(wxSize(kDiffWidth, kDiffHeight)));
    if (GetParent()) CentreOnParent();
}

void CQxTextWindowStandIn::OnClose(wxCloseEvent& event)
{
    if (IsModal())
    {
        EndModal(wxID_CLOSE);
        return;
    }
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    wxWindow* owner = GetParent();
    // A close that cannot be vetoed must be carried out at once, so it destroys the window without
    // a report even when an owner and a message are set.
    if (!bus || !owner || !event.CanVeto() || m_ClosedMessage == 0)
    {
        Destroy();
        return;
    }
    event.Veto();
    // The owner destroys the window; one report is enough.
    if (m_bReported) return;
    // Set before the post, so a second close of the hidden window is vetoed without sending the
    // owner the same pointer again.
    m_bReported = true;
    Hide();
    bus->Post(guiplatform::WindowTarget::Attach(owner), m_ClosedMessage, 0,
              reinterpret_cast<intptr_t>(static_cast<wxWindow*>(this)));
}
