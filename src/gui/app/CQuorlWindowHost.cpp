/*
 * Hands the requests of dialogs and the describe window on to the main frame, so that they need
 * not know its class. Results come straight from the frame at the moment of the call. Commands are
 * the exception in timing, as they are queued, and the two target lookups walk from a view to its
 * control, giving 0 when a link is missing.
 */
#include "CQuorlWindowHost.h"

#include "CDepotTreeCtrl.h"
#include "CDepotView.h"
#include "CMainFrame.h"
#include "CQxListCtrl.h"
#include "CQxPaneView.h"
#include "CommandIds.h"

void CQuorlWindowHost::AddModelessWindow(wxWindow* window)
{
    m_Frame.AddModelessWindow(window);
}

void CQuorlWindowHost::ModelessClosed(wxWindow* window)
{
    m_Frame.OnModelessClosed(window);
}

void CQuorlWindowHost::SetStatusBarText(const wxString& text)
{
    m_Frame.SetStatusBarText(text);
}

void CQuorlWindowHost::DelayAutoRefresh()
{
    m_Frame.DelayAutoRefresh();
}

void CQuorlWindowHost::SetPanesRedraw(bool redraw)
{
    m_Frame.SetPanesRedraw(redraw);
}

bool CQuorlWindowHost::PrintText(const wxString& text, const wxString& title)
{
    return m_Frame.PrintText(text, title);
}

void CQuorlWindowHost::PageSetup()
{
    m_Frame.OnFilePageSetup();
}

wxString CQuorlWindowHost::GetFindText() const
{
    return m_Frame.m_strFind;
}

int CQuorlWindowHost::GetFindFlags() const
{
    return m_Frame.m_nFindFlagsList;
}

void CQuorlWindowHost::ShowPreferencesPage(uint32_t page)
{
    m_Frame.ShowPreferences(true, false, 0, page);
}

void CQuorlWindowHost::PostFrameCommand(uint32_t command)
{
    // Queued rather than handled here: the call returns before the command runs, so the caller can
    // finish its own work first.
    wxCommandEvent event(wxEVT_MENU, guiplatform::CommandIds::ToWx(command));
    event.SetEventObject(&m_Frame);
    m_Frame.GetEventHandler()->AddPendingEvent(event);
}

bool CQuorlWindowHost::InHistoryMode() const
{
    return m_Frame.IsInHistoryMode();
}

bool CQuorlWindowHost::HasMorvaneTools() const
{
    return m_Frame.m_bMorvaneRevGraph;
}

guiplatform::TargetId CQuorlWindowHost::GetPaneTarget(int pane) const
{
    // The cast gives null both for a missing pane and for one of another class.
    auto* view = dynamic_cast<CQxPaneView*>(m_Frame.GetRightPane(pane));
    auto* list = view ? dynamic_cast<CQxListCtrl*>(view->GetContent()) : nullptr;
    return list ? list->GetBusTarget() : 0;
}

guiplatform::TargetId CQuorlWindowHost::GetDepotTarget() const
{
    // The tree may be missing even when the view exists, so both are tested.
    auto* view = dynamic_cast<CDepotView*>(m_Frame.GetDepotView());
    CDepotTreeCtrl* tree = view ? view->GetTree() : nullptr;
    return tree ? tree->GetBusTarget() : 0;
}
