/*
 * Carries a modeless dialog from loading to its answer, which goes to the owner as a posted
 * message. A derived dialog calls LoadModeless, FitAndPlace and ShowModeless in that order, since
 * Restore works on the placement that Init has set up. After the reply the window stays until the
 * owner calls DestroyWindow.
 */
#include "CQxModelessDlg.h"

#include "CQxPlacedDialog.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr uintptr_t kReplyRun = 1, kReplyCancel = 2;
} // namespace

CQxModelessDlg::CQxModelessDlg(wxWindow* owner, const wchar_t* placementName)
    : m_pOwner(owner), m_PlacementName(placementName)
{
}

CQxModelessDlg::~CQxModelessDlg() = default;

// Without a host or an owner there is nobody to take the closing over, so the window destroys
// itself.
void CQxModelessDlg::DestroyWindow()
{
    IQxWindowHost* host = IQxWindowHost::Get();
    if (host && m_pOwner)
        host->ModelessClosed(this);
    else
        Destroy();
}

bool CQxModelessDlg::LoadModeless(uint32_t templateId)
{
    if (!LoadDialogResource(this, m_pOwner, templateId)) return false;
    // With no owner or no bus the target stays 0, and Reply then posts nothing.
    if (m_pOwner && MessageBus::Current())
        m_OwnerTarget = WindowTarget::Attach(m_pOwner, *MessageBus::Current());
    // The program has no help file on this platform.
    if (wxWindow* help = FindWindow(ToWx(ID_HELP))) help->Hide();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CQxModelessDlg::OnClose, this);
    return true;
}

void CQxModelessDlg::FitAndPlace()
{
    Fit();
    SetMinSize(GetSize());
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), m_PlacementName);
}

void CQxModelessDlg::ShowModeless()
{
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->AddModelessWindow(this);
    m_Placement.Restore();
    Show();
}

void CQxModelessDlg::ReplyFinished(bool preview)
{
    // Saved before the reply, because the owner may end the window on receiving it.
    m_Placement.Save();
    Reply(kReplyRun, preview ? 1 : 0);
}

void CQxModelessDlg::OnCancel()
{
    Reply(kReplyCancel, 0);
}

void CQxModelessDlg::Reply(uintptr_t button, intptr_t lParam)
{
    MessageBus* bus = MessageBus::Current();
    if (bus && m_OwnerTarget) bus->Post(m_OwnerTarget, ReplyMessage(), button, lParam);
}

void CQxModelessDlg::OnClose(wxCloseEvent& event)
{
    // A close that cannot be refused goes on to the default handling, and no reply is sent.
    if (!event.CanVeto())
    {
        event.Skip();
        return;
    }
    // The owner ends the window after the reply.
    event.Veto();
    OnCancel();
}
