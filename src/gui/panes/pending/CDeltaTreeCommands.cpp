// CDeltaTreeCtrl's command rules: for every command the tree takes,
// whether it is enabled and, where it changes with the selection, its
// menu text. The menu bar and the toolbars ask them through the frame
// while the pane is the active one; the context menu asks the same.
#include "CDeltaTreeCtrl.h"

#include "CQxAppState.h"
#include "CQxFileStats.h"
#include "CommandIds.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/event.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
// A job name in a menu text is cut to this many characters.
constexpr size_t kNameChars = 50;

// The commands whose rules are below.
constexpr uint32_t kRuled[] = {ID_CHANGE_NEW,
                               ID_PENDING_EDIT_CHANGE_FORM,
                               ID_PENDING_DESCRIBE_CHANGE,
                               ID_PENDING_DELETE_CHANGE,
                               ID_PENDING_REVERT_UNCHANGED,
                               ID_FILE_REVERT,
                               ID_PENDING_RESOLVE,
                               ID_PENDING_RESOLVE_MERGE_TOOL,
                               ID_PENDING_AUTO_RESOLVE,
                               ID_PENDING_FIND_INTEG_SOURCE,
                               ID_PENDING_INTEG_SOURCE_HISTORY,
                               ID_PENDING_INTEG_SOURCE_INFO,
                               ID_JOB_DESCRIBE,
                               ID_PENDING_REMOVE_FIX};
} // namespace

void CDeltaTreeCtrl::BindCommandRules()
{
    for (uint32_t id : kRuled)
        Bind(
            wxEVT_UPDATE_UI,
            [this, id](wxUpdateUIEvent& e)
            {
                bool enabled = false;
                wxString text;
                if (!GetCommandState(id, enabled, text)) return e.Skip();
                e.Enable(enabled);
                if (!text.empty()) e.SetText(text);
            },
            ToWx(id));
}

bool CDeltaTreeCtrl::GetCommandState(uint32_t id, bool& enabled, wxString& text)
{
    CQxAppState* app = GetAppState();
    const bool busy = !app || app->m_ServerState.IsBusy();
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    const wxTreeItemId first = FirstSelected();
    const bool one = count == 1;
    const int level = first.IsOk() ? GetItemLevel(first) : -1;
    const bool myChange = first.IsOk() && IsMyChangeItem(first);
    const int number = level == 1 ? GetChangeNumber(first) : -1;
    // A file of the selection, or the one changelist, has a resolve state.
    auto resolveState = [&](bool anyOwnFile)
    {
        if (level == 2 && IsMyFileItem(first))
            return anyOwnFile ? FindUnresolvedFiles() || FindResolvedFiles(false)
                              : SelectionHasUnresolvedFile() || FindSelectedResolvedFiles(false);
        return one && myChange && (ChangeHasUnresolvedFile(first) || ChangeHasResolvedFile(first));
    };
    // File information's rule, which the integration source's previews share.
    auto fileInfoOk = [&]
    {
        const CQxFileStats* f = one ? GetFile(first) : nullptr;
        return f && (f->m_HaveRev > 1 || (f->m_MyOpenAction != CQxFileStats::kActionAdd &&
                                          f->m_MyOpenAction != CQxFileStats::kActionBranch));
    };
    const wxTreeItemId anchor = FromItem(Logic().m_hAnchor);
    switch (id)
    {
    case ID_CHANGE_NEW:
        enabled = !busy && !m_ChangeFormOpen;
        return true;
    case ID_PENDING_EDIT_CHANGE_FORM:
        enabled = !busy && !m_ChangeFormOpen && first.IsOk() &&
                  ((one && myChange && (HasFileChild(first) || number > 0)) ||
                   (IsMyChangeChild(first) && HasFileChild(GetItemParent(first))));
        return true;
    case ID_PENDING_DESCRIBE_CHANGE:
        enabled = !busy && one && level == 1 && number > 0;
        text = enabled ? FormatStringResource(IDS_PENDING_MENU_DESCRIBE_CHANGE_NUMBER,
                                              {std::to_wstring(number)})
                       : LoadStringResource(IDS_PENDING_MENU_DESCRIBE_CHANGE);
        return true;
    case ID_PENDING_DELETE_CHANGE:
        enabled = !busy && one && myChange && !HasChildren(first) && number > 0;
        text = LoadStringResource(IDS_PENDING_MENU_DELETE_CHANGE);
        return true;
    case ID_PENDING_REVERT_UNCHANGED:
        enabled = !busy && SingleMyChangeWithFiles();
        return true;
    case ID_FILE_REVERT:
        enabled = !busy && count > 0 && (SelectionHasMyFile() || SingleMyChangeWithFiles());
        return true;
    case ID_PENDING_RESOLVE:
    case ID_PENDING_RESOLVE_MERGE_TOOL:
        enabled = !busy && count > 0 && resolveState(false);
        return true;
    case ID_PENDING_AUTO_RESOLVE:
        enabled = !busy && count > 0 && resolveState(true);
        return true;
    case ID_PENDING_FIND_INTEG_SOURCE:
    case ID_PENDING_INTEG_SOURCE_HISTORY:
    case ID_PENDING_INTEG_SOURCE_INFO:
        enabled = !busy && one && level == 2 && fileInfoOk();
        return true;
    case ID_JOB_DESCRIBE:
    {
        const std::wstring job =
            anchor.IsOk() && GetItemLevel(anchor) == 2 && !IsFileItem(anchor)
                ? CPendingItemText::TrimLeft(GetItemText(anchor).ToStdWstring())
                : std::wstring();
        enabled = !busy && SelectionHasJob() && !job.empty();
        text = enabled ? FormatStringResource(IDS_JOB_MENU_DESCRIBE, {job.substr(0, kNameChars)})
                       : LoadStringResource(IDS_PENDING_MENU_DESCRIBE_JOB);
        return true;
    }
    case ID_PENDING_REMOVE_FIX:
        enabled = !busy && one && level == 2 && !IsFileItem(first);
        text = LoadStringResource(IDS_PENDING_MENU_REMOVE_FIX);
        return true;
    default:
        return false;
    }
}
