/*
 * Carries a form command from fetch to window to end by handing its ownership along: Fetch lets go
 * of it once it has started, Open takes it into m_pCommand only when the window was made, and
 * Close destroys it. The list's edit window fields are set and cleared together with m_pCommand.
 */
#include "CQxListFormFlow.h"

#include "CCmd_EditSpec.h"
#include "CQxListCtrl.h"
#include "CQxSpecSheetApi.h"
#include "QxListPaneServices.h"
#include "ResourceModule.h"

CQxListFormFlow::CQxListFormFlow(CQxListCtrl& list) : m_List(list) {}

// Defined here because unique_ptr needs the complete CCmd_EditSpec to delete it.
CQxListFormFlow::~CQxListFormFlow() = default;

bool CQxListFormFlow::WarnIfOpen(uint32_t formType)
{
    if (!m_List.m_bEditWindowOpen && !m_pCommand) return false;
    m_List.WarnEditWindowOpen(formType);
    return true;
}

bool CQxListFormFlow::Fetch(const std::function<bool(CCmd_EditSpec&)>& run, uint32_t fetchingText)
{
    auto command = std::make_unique<CCmd_EditSpec>();
    command->Init(m_List.GetBusTarget(), true, true, 0);
    // A fetch that did not start leaves the command with the unique_ptr, which deletes it on
    // return.
    if (!run(*command)) return false;
    command.release(); // the reply brings it back
    qxlistpane::StatusBar(guiplatform::LoadStringResource(fetchingText));
    return true;
}

bool CQxListFormFlow::Open(std::unique_ptr<CCmd_EditSpec>& command,
                           const std::function<void(CCmd_EditSpec&)>& failed)
{
    if (!command) return false;
    // The order matters: no window is tried after an error or while another form is open. On
    // failure the command stays with the caller.
    const bool opened = !command->GetError() && !m_List.m_bEditWindowOpen &&
                        command->CreateSpecDlg(m_List.GetBusTarget());
    if (!opened)
    {
        if (failed) failed(*command);
        command->ReleaseServerLock();
    }
    else
    {
        m_List.m_bEditWindowOpen = true;
        m_List.m_pEditWindow = dynamic_cast<wxWindow*>(command->GetSheet());
        m_pCommand = std::move(command);
    }
    qxlistpane::StatusBar(wxString());
    return opened;
}

bool CQxListFormFlow::IsOpen(const CCmd_EditSpec* command) const
{
    return command && command == m_pCommand.get();
}

void CQxListFormFlow::Close(int result, bool keepKey)
{
    // A kept form skips these steps, but its command is still destroyed below.
    if (m_pCommand && result != kFormKept)
    {
        qxlistpane::StatusBar(wxString());
        if (!keepKey) m_pCommand->ReleaseServerLock();
        if (CQxSpecSheetApi* sheet = m_pCommand->GetSheet()) sheet->Discard();
    }
    m_List.m_pEditWindow = nullptr;
    m_List.m_bEditWindowOpen = false;
    m_pCommand.reset();
}
