// The pending tree's revert replies: reverted files leave the tree in
// place, or a depot refresh reloads both panes past 500 files.
#include "CDeltaTreeCtrl.h"

#include "CCmd_Revert.h"
#include "CMainFrame.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

namespace
{
// More reverted files than this refresh instead of updating items.
constexpr size_t kMaxInPlaceFiles = 500;
} // namespace

void CDeltaTreeCtrl::OnRevertDone(std::unique_ptr<CCmd_Revert> command)
{
    if (!command) return;
    bool followed = false;
    if (!command->GetError())
    {
        std::vector<std::wstring>& reverted = command->GetRevertedList();
        const size_t n = reverted.size();
        if (n <= kMaxInPlaceFiles)
            followed = RemoveRevertedFiles(reverted, true, 0, 0, command->GetServerKey(), 0);
        else if (CMainFrame* frame = g_pMainFrame.load())
        {
            frame->UpdateDepotView(true, command->GetServerKey());
            followed = true;
        }
        AddToStatus(
            guiplatform::FormatStringResource(IDS_LISTOP_REVERTED, {wxString::Format("%zu", n)})
                .ToStdWstring(),
            kStatusCompleted);
    }
    // A follow-up owns the key, unless the window is closing.
    if (!followed || MainWindowClosing()) command->ReleaseServerLock();
}

bool CDeltaTreeCtrl::RemoveRevertedFiles(const std::vector<std::wstring>& lines, bool tellDepot,
                                         int notAllReverted, int stillToRevert, int /*key*/,
                                         int /*filterMode*/)
{
    Freeze();
    for (const std::wstring& line : lines)
    {
        const std::wstring depotPath = line.substr(0, line.rfind(L'#'));
        if (tellDepot && m_DepotTarget)
            if (auto* bus = guiplatform::MessageBus::Current())
                bus->Send(m_DepotTarget, WM_PANE_FILE_UPDATE,
                          reinterpret_cast<uintptr_t>(depotPath.c_str()), 0);
        const wxTreeItemId item = FindFileItem(depotPath);
        if (!item.IsOk()) continue;
        const wxTreeItemId change = GetItemParent(item);
        DeleteFileItem(item);
        if (GetChildCount(change) == 0 && notAllReverted == 0)
        {
            ClearExpandedState(change);
            SetChildCount(change, 0);
            SetItemValue(change, kNotLoaded);
        }
        UpdateChangeImage(change);
    }
    Thaw();
    Refresh();
    // The follow-up revert of unchanged files comes with the revert
    // flows; nothing is left to start here.
    if (stillToRevert == 0) SetStatusText(wxString());
    return false;
}
