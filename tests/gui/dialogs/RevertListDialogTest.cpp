// The revert list: what the caller's list holds after OK or Cancel,
// with and without removals, on servers that take the revision part and
// on ones that take plain paths.
#include "CQxListBox.h"
#include "CRevertListDlg.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
using Lines = std::vector<std::wstring>;

// The dialog's list box, the one CQxListBox in it.
CQxListBox* Rows(wxWindow* window)
{
    // Searches depth first and returns the first match, so a list nested in a panel is found too.
    // Null means that there is none in the whole subtree.
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* list = dynamic_cast<CQxListBox*>(child)) return list;
        if (CQxListBox* inner = Rows(child)) return inner;
    }
    return nullptr;
}

Lines Shown(CQxListBox* list)
{
    Lines rows;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        rows.push_back(list->GetString(i).ToStdWstring());
    return rows;
}

// Selects the rows showing texts and presses Remove.
void RemoveRows(wxWindow* dialog, const Lines& texts)
{
    CQxListBox* list = Rows(dialog);
    // Clears the selection first, because the calls below add to it. Removing two rows with one
    // press, as the Cancel case does, needs them selected together.
    list->SetSelection(wxNOT_FOUND);
    for (const std::wstring& t : texts)
        list->SetSelection(list->FindString(t, true));
    // Selecting from code sends no event, so the list box event is processed by hand to let the
    // dialog enable Remove. The checks around the click show the button enabled by a selection and
    // disabled again once the selected rows are gone.
    wxCommandEvent changed(wxEVT_LISTBOX, list->GetId());
    changed.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(changed);
    wxWindow* remove = dialog->FindWindow(CommandIds::ToWx(IDC_REVERT_LIST_REMOVE));
    ASSERT_TRUE(remove->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, remove->GetId());
    click.SetEventObject(remove);
    remove->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(remove->IsEnabled());
}
} // namespace

using RevertListDialog = DialogsFixture;

// From kLevelRevertUnchanged on, the list shows plain paths; one level below, it shows "#1" and
// the like. OK without removals leaves the caller's list exactly as given, unsorted and with its
// revisions. After a removal, OK replaces it with the remaining rows as shown, so
// "//depot/c.txt#3" comes back as "//depot/c.txt" on the newer level and unchanged on the older
// one.
TEST_F(RevertListDialog, CallersListAfterOkAndCancel)
{
    // Deliberately out of order: a result that starts with c proves the list was left alone, and
    // one that starts with a or b proves it was rebuilt from the sorted rows.
    const Lines given = {L"//depot/c.txt#3", L"//depot/a.txt#1", L"//depot/b.txt#2"};
    struct Row
    {
        const char* name;
        int level;
        Lines shown; // sorted, as the user sees them
        Lines removed;
        int button;
        int answer;
        // Compared with m_bListChanged, which stays true when removals are cancelled. The flag
        // alone therefore does not tell that the caller's list was altered; the answer of DoModal
        // has to be read too.
        bool changed;
        Lines after;
    } rows[] = {
        {"OK untouched keeps the revision parts",
         kLevelRevertUnchanged,
         {L"//depot/a.txt", L"//depot/b.txt", L"//depot/c.txt"},
         {},
         wxID_OK,
         IDOK,
         false,
         given},
        {"removals then OK give the rest sorted and plain",
         kLevelRevertUnchanged,
         {L"//depot/a.txt", L"//depot/b.txt", L"//depot/c.txt"},
         {L"//depot/b.txt"},
         wxID_OK,
         IDOK,
         true,
         {L"//depot/a.txt", L"//depot/c.txt"}},
        {"an older server keeps the revision parts",
         kLevelRevertUnchanged - 1,
         {L"//depot/a.txt#1", L"//depot/b.txt#2", L"//depot/c.txt#3"},
         {L"//depot/a.txt#1"},
         wxID_OK,
         IDOK,
         true,
         {L"//depot/b.txt#2", L"//depot/c.txt#3"}},
        {"removals then Cancel leave the list",
         kLevelRevertUnchanged,
         {L"//depot/a.txt", L"//depot/b.txt", L"//depot/c.txt"},
         {L"//depot/a.txt", L"//depot/c.txt"},
         wxID_CANCEL,
         IDCANCEL,
         true,
         given},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Set before the dialog is made, so that whichever step reads the level sees this row's
        // value.
        state->m_ServerState.m_ServerLevel = r.level;
        // The dialog gets a pointer to this copy, so it is declared before the dialog and outlives
        // it. A new copy per row keeps one row's removals out of the next.
        Lines files = given;
        CRevertListDlg dialog(nullptr);
        dialog.SetFileList(&files);
        // Shows that the queued steps did run; without it a row could pass with its checks
        // skipped.
        bool ran = false;
        dialog.CallAfter(
            [&]
            {
                ran = true;
                // A failed ASSERT returns from the function it stands in. The inner lambda limits
                // that return to the checks, so the click after it still happens and DoModal can
                // end.
                [&]
                {
                    ASSERT_NE(Rows(&dialog), nullptr);
                    EXPECT_EQ(Shown(Rows(&dialog)), r.shown);
                    // Nothing selected: nothing to remove.
                    EXPECT_FALSE(
                        dialog.FindWindow(CommandIds::ToWx(IDC_REVERT_LIST_REMOVE))->IsEnabled());
                    if (!r.removed.empty()) RemoveRows(&dialog, r.removed);
                    if (r.button == wxID_OK)
                    {
                        SaveScreenshot("quorl-revert-list.png", &dialog);
                    }
                }();
                DialogsFixture::Click(&dialog, r.button);
            });
        EXPECT_EQ(dialog.DoModal(), r.answer);
        EXPECT_TRUE(ran);
        EXPECT_EQ(dialog.m_bListChanged, r.changed);
        EXPECT_EQ(files, r.after);
    }
}
