/*
 * Settles a resolve without a base by taking one side whole. Create picks the starting side from
 * the settings, ApplySide makes the captions follow m_Side, and OnAccept turns that side into the
 * outcome of the request.
 */
#include "CMerge2Dlg.h"

#include "CQxAppState.h"
#include "CQxResolveRequest.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/button.h>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
// Below this server level the head revision cannot be compared.
constexpr int kHeadDiffLevel = 10;
} // namespace

CMerge2Dlg::CMerge2Dlg(wxWindow* owner) : CMergeDlgBase(owner, IDD_MERGE2) {}

bool CMerge2Dlg::Create()
{
    if (!LoadTemplate()) return false;
    SetName("Merge2Dlg");
    CQxAppState* app = GetAppState();
    RestorePlacement();
    // Only the setting 1 starts on theirs; other values, or no application state, start on yours.
    SelectSide(app && app->m_Settings.m_Resolve2wayDefault.load() == 1 ? kTheirs : kYours);
    return true;
}

void CMerge2Dlg::ApplySide()
{
    const bool yours = m_Side == kYours;
    if (wxWindow* accept = FindWindow(ToWx(IDC_MERGE_ACCEPT)))
        accept->SetLabel(LoadStringResource(yours ? IDS_MERGE_CAPTION_ACCEPT_YOURS
                                                  : IDS_MERGE_CAPTION_ACCEPT_THEIRS));
    if (wxWindow* open = FindWindow(ToWx(IDC_MERGE_OPEN)))
        open->SetLabel(
            LoadStringResource(yours ? IDS_MERGE_CAPTION_OPEN : IDS_MERGE_CAPTION_OPEN_THEIRS));
}

void CMerge2Dlg::OnAccept()
{
    SavePlacement();
    // Yours is accepted without a question. Answering no for theirs leaves the dialog open.
    if (m_Side == kYours) return Finish(CQxResolveRequest::kYours, IDOK);
    if (ConfirmYesNo(IDS_MERGE_ACCEPT_THEIRS_ASK)) Finish(CQxResolveRequest::kTheirs, IDOK);
}

void CMerge2Dlg::OnDiffButton()
{
    RunDiff(kYoursFile, kTheirsFile, m_YoursLabel.c_str(), m_TheirsLabel.c_str());
}

void CMerge2Dlg::OnDiffMenu()
{
    CQxAppState* app = GetAppState();
    // Without application state the level is 0, which counts as below the limit of 10.
    const int level = app ? app->m_ServerState.m_ServerLevel.load() : 0;
    PopupDiffMenu(m_Side == kYours ? IDR_MERGE2_YOURS_MENU : IDR_MERGE2_THEIRS_MENU,
                  level < kHeadDiffLevel);
}
