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
#include "QxServerLevels.h"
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
                               ID_PENDING_REMOVE_FIX,
                               ID_FILE_DIFF_HAVE,
                               ID_DEPOT_FILE_INFO,
                               ID_FILE_HISTORY,
                               ID_DEPOT_ANNOTATE,
                               ID_DEPOT_ANNOTATE_ALL,
                               ID_DEPOT_ANNOTATE_CHANGES,
                               ID_DEPOT_ANNOTATE_ALL_CHANGES,
                               ID_FILE_VIEW,
                               ID_DEPOT_VIEW_BROWSE,
                               ID_FILE_OPEN_IN_EDITOR,
                               ID_DEPOT_EDIT_BROWSE,
                               ID_DEPOT_EDIT_CHOOSE,
                               ID_DEPOT_VIEW_RECENT_0,
                               ID_DEPOT_VIEW_RECENT_0 + 1,
                               ID_DEPOT_VIEW_RECENT_0 + 2,
                               ID_DEPOT_VIEW_RECENT_0 + 3,
                               ID_DEPOT_VIEW_RECENT_0 + 4,
                               ID_DEPOT_EDIT_RECENT_0,
                               ID_DEPOT_EDIT_RECENT_0 + 1,
                               ID_DEPOT_EDIT_RECENT_0 + 2,
                               ID_DEPOT_EDIT_RECENT_0 + 3,
                               ID_DEPOT_EDIT_RECENT_0 + 4,
                               ID_FRAME_EXPLORER,
                               ID_FRAME_COMMAND_PROMPT,
                               ID_USER_SWITCH,
                               ID_CLIENT_SWITCH,
                               ID_PENDING_MOVE_FILES,
                               ID_PENDING_FILE_TYPE,
                               ID_STATUS_FIND_IN_PENDING,
                               ID_STATUS_FIND_IN_DEPOT,
                               ID_PENDING_ADD_FIX,
                               ID_PENDING_SELECT_CHANGED,
                               ID_PENDING_SELECT_UNCHANGED};
// kRuled spells out slots 0 to 4 by hand for viewing and for editing. If kRecentViewers changes,
// the build stops here until both runs of ids match it again.
static_assert(CQxSettings::kRecentViewers == 5, "one rule per recent viewer slot");
} // namespace

// Puts one update handler per id on the tree itself. The questions mostly start at the frame and
// are passed down by OnFrameCommandUpdate. An id that GetCommandState knows but kRuled lacks would
// get no handler from here.
void CDeltaTreeCtrl::BindCommandRules()
{
    for (uint32_t id : kRuled)
        Bind(
            wxEVT_UPDATE_UI,
            [this, id](wxUpdateUIEvent& e)
            {
                bool enabled = false;
                wxString text;
                // False means there is no rule for this id, which is different from a rule that
                // says disabled. Skipping leaves the question to another handler.
                if (!GetCommandState(id, enabled, text)) return e.Skip();
                e.Enable(enabled);
                // Many rules set no text. An empty one must not reach SetText, or the item would
                // lose the label it was built with.
                if (!text.empty()) e.SetText(text);
            },
            ToWx(id));
}

// Works out one command's state afresh from the selection at the moment of asking; nothing is
// cached. Returns true when a rule exists, even if it answers disabled. Besides the update
// handlers, BuildContextMenu calls it to get item texts, so both show the same wording.
bool CDeltaTreeCtrl::GetCommandState(uint32_t id, bool& enabled, wxString& text)
{
    CQxAppState* app = GetAppState();
    // Without an application state the tree counts as busy, so every rule that tests busy is off
    // and may use app afterwards without a crash.
    const bool busy = !app || app->m_ServerState.IsBusy();
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    // With several items selected, most rules judge the selection by this first item alone; those
    // that need exactly one item also test one.
    const wxTreeItemId first = FirstSelected();
    const bool one = count == 1;
    // Level 0 is a root, 1 a changelist, 2 a file or job below it. -1 stands for no selection and
    // matches none of the level tests.
    const int level = first.IsOk() ? GetItemLevel(first) : -1;
    const bool myChange = first.IsOk() && IsMyChangeItem(first);
    // A positive number is a numbered changelist, 0 the default one, and -1 means that the first
    // item is no changelist.
    const int number = level == 1 ? GetChangeNumber(first) : -1;
    // A file of the selection, or the one changelist, has a resolve state.
    auto resolveState = [&](bool anyOwnFile)
    {
        // An own file in front allows a multiple selection; anything else must be exactly one own
        // changelist. Only auto resolve passes true and so asks the wider pair of searches.
        if (level == 2 && IsMyFileItem(first))
            return anyOwnFile ? FindUnresolvedFiles() || FindResolvedFiles(false)
                              : SelectionHasUnresolvedFile() || FindSelectedResolvedFiles(false);
        return one && myChange && (ChangeHasUnresolvedFile(first) || ChangeHasResolvedFile(first));
    };
    // File information's rule, which the integration source's previews share.
    auto fileInfoOk = [&]
    {
        const CQxFileStats* f = one ? GetFile(first) : nullptr;
        // A file opened for add or branch needs more than one revision behind it. For example,
        // have revision 1 with add gives false, revision 2 with add gives true, and revision 1
        // with any other action gives true.
        return f && (f->m_HaveRev > 1 || (f->m_MyOpenAction != CQxFileStats::kActionAdd &&
                                          f->m_MyOpenAction != CQxFileStats::kActionBranch));
    };
    // The job rule reads the anchor, not the first selected item. ShowContextMenu moves the anchor
    // to an item clicked outside the selection, so the menu names that job.
    const wxTreeItemId anchor = FromItem(Logic().m_hAnchor);
    switch (id)
    {
    case ID_CHANGE_NEW:
        enabled = !busy && !m_ChangeFormOpen;
        return true;
    case ID_PENDING_EDIT_CHANGE_FORM:
        // Two ways in: a single own changelist that is numbered or holds a file, or a child of an
        // own changelist that holds a file. The default changelist, number 0, is therefore off
        // while it has no files. The second way sets no limit on the count.
        enabled = !busy && !m_ChangeFormOpen && first.IsOk() &&
                  ((one && myChange && (HasFileChild(first) || number > 0)) ||
                   (IsMyChangeChild(first) && HasFileChild(GetItemParent(first))));
        return true;
    case ID_PENDING_DESCRIBE_CHANGE:
        // Ownership is not asked, so other users' changelists qualify too; the default changelist
        // does not, having no number to describe.
        enabled = !busy && one && level == 1 && number > 0;
        text = enabled ? FormatStringResource(IDS_PENDING_MENU_DESCRIBE_CHANGE_NUMBER,
                                              {std::to_wstring(number)})
                       : LoadStringResource(IDS_PENDING_MENU_DESCRIBE_CHANGE);
        return true;
    case ID_PENDING_DELETE_CHANGE:
        // HasChildren counts jobs as well as files, so a changelist with only a fix attached
        // cannot be deleted from here either.
        enabled = !busy && one && myChange && !HasChildren(first) && number > 0;
        text = LoadStringResource(IDS_PENDING_MENU_DELETE_CHANGE);
        return true;
    case ID_PENDING_REVERT_UNCHANGED:
        enabled = !busy && SingleMyChangeWithFiles();
        return true;
    case ID_FILE_REVERT:
        // Either the selection holds an own file, or it is one own changelist with files, whose
        // content is then the target.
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
        // The name is taken from the item's label without its leading blanks. It stays empty when
        // the anchor is missing, is a file or is not on level 2, and the rule below then turns the
        // command off.
        const std::wstring job =
            anchor.IsOk() && GetItemLevel(anchor) == 2 && !IsFileItem(anchor)
                ? CPendingItemText::TrimLeft(GetItemText(anchor).ToStdWstring())
                : std::wstring();
        enabled = !busy && SelectionHasJob() && !job.empty();
        // Only the menu text is shortened: a name of 60 characters shows its first 50.
        text = enabled ? FormatStringResource(IDS_JOB_MENU_DESCRIBE, {job.substr(0, kNameChars)})
                       : LoadStringResource(IDS_PENDING_MENU_DESCRIBE_JOB);
        return true;
    }
    case ID_PENDING_REMOVE_FIX:
        enabled = !busy && one && level == 2 && !IsFileItem(first);
        text = LoadStringResource(IDS_PENDING_MENU_REMOVE_FIX);
        return true;
    case ID_FILE_DIFF_HAVE:
        // An own file, or an own changelist that holds one; a changelist with nothing but jobs has
        // nothing to diff.
        enabled = !busy && count > 0 && first.IsOk() &&
                  (IsMyFileItem(first) || (myChange && HasFileChild(first)));
        // The singular text needs exactly one item on level 2. Two files, or one changelist, give
        // the plural.
        text = LoadStringResource(one && level == 2 ? IDS_PENDING_MENU_DIFF_FILE
                                                    : IDS_PENDING_MENU_DIFF_FILES);
        return true;
    case ID_DEPOT_FILE_INFO:
    case ID_FILE_HISTORY:
        enabled = !busy && one && level == 2 && fileInfoOk();
        return true;
    case ID_DEPOT_ANNOTATE:
    case ID_DEPOT_ANNOTATE_ALL:
    case ID_DEPOT_ANNOTATE_CHANGES:
    case ID_DEPOT_ANNOTATE_ALL_CHANGES:
        enabled = CanAnnotate();
        return true;
    case ID_PENDING_ADD_FIX:
        // Adding a fix also needs the job window, so the command stays off while m_hJobWnd is
        // null.
        enabled = !busy && one && level == 1 && myChange && number > 0 && m_hJobWnd;
        // The text depends on the number alone, so a disabled item still names its changelist.
        // Without a number it stays empty and the existing label is kept.
        if (number > 0)
            text = FormatStringResource(IDS_SUBMITTED_MENU_ADD_FIXES, {std::to_wstring(number)});
        return true;
    case ID_PENDING_SELECT_CHANGED:
    case ID_PENDING_SELECT_UNCHANGED:
        // The comparison reads local digests, which older servers lack.
        enabled = QxServerLevel() >= kLevelLocalDigests && first.IsOk() &&
                  ((one && myChange) || (GetFile(first) && IsMyChangeChild(first)));
        return true;
    case ID_STATUS_FIND_IN_DEPOT:
        enabled = CanFindInDepot();
        text = LoadStringResource(IDS_LOCATE_IN_DEPOT_PANE);
        return true;
    case ID_STATUS_FIND_IN_PENDING:
        // A new search starts afresh.
        m_FindPath.clear();
        enabled = CanFindInOtherClients();
        return true;
    case ID_PENDING_MOVE_FILES:
        // Unlike the file type rule below, moving files also waits until the changelist form is
        // closed.
        enabled = !busy && count > 0 && !m_ChangeFormOpen && SelectionHasMyFile();
        return true;
    case ID_PENDING_FILE_TYPE:
        enabled = !busy && count > 0 && SelectionHasMyFile();
        return true;
    case ID_USER_SWITCH:
    {
        const std::wstring owner = GetSelectedChangeUser();
        // Switching to the user already in force would do nothing, so an owner equal to the
        // current user turns the command off, as does an unknown owner.
        enabled = !busy && one && level == 1 && !myChange && !owner.empty() && app &&
                  owner != app->m_Settings.GetUser();
        return true;
    }
    case ID_CLIENT_SWITCH:
    {
        bool underMine = false;
        // The order of the terms matters: GetItemLevel fills underMine, which is read only after
        // it, and first is checked before it is passed on.
        enabled = !busy && one && first.IsOk() && GetItemLevel(first, &underMine) == 1 &&
                  !underMine && !GetSelectedChangeClient().empty();
        return true;
    }
    case ID_FRAME_EXPLORER:
    case ID_FRAME_COMMAND_PROMPT:
        enabled = first.IsOk() && IsMyFileItem(first);
        return true;
    default:
        break;
    }
    // Viewing and editing: one own file, and a recent slot only when used.
    const bool recentView =
        id >= ID_DEPOT_VIEW_RECENT_0 && id < ID_DEPOT_VIEW_RECENT_0 + CQxSettings::kRecentViewers;
    const bool recentEdit =
        id >= ID_DEPOT_EDIT_RECENT_0 && id < ID_DEPOT_EDIT_RECENT_0 + CQxSettings::kRecentViewers;
    if (recentView || recentEdit || id == ID_FILE_VIEW || id == ID_DEPOT_VIEW_BROWSE ||
        id == ID_FILE_OPEN_IN_EDITOR || id == ID_DEPOT_EDIT_BROWSE || id == ID_DEPOT_EDIT_CHOOSE)
    {
        enabled = !busy && SingleMyFileSelected();
        if (recentView || recentEdit)
        {
            // Both ranges index the same list of recent programs, so ID_DEPOT_EDIT_RECENT_0 + 3
            // and ID_DEPOT_VIEW_RECENT_0 + 3 both give slot 3.
            const int slot =
                int(id - (recentView ? ID_DEPOT_VIEW_RECENT_0 : ID_DEPOT_EDIT_RECENT_0));
            enabled = enabled && app && !app->m_Settings.GetRecentViewer(slot).empty();
        }
        return true;
    }
    // No rule: enabled and text are left as the caller set them.
    return false;
}
