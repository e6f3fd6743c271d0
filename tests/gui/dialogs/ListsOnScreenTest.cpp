// The list boxes the dialogs put into their templates' placeholders are
// on the screen with the dialog: shown, inside its client area, and
// their first row drawn. Reading the rows back passes even when the
// user sees an empty box, so the rows' pixels are looked at, before any
// idle step has run.
#include "CAddListDlg.h"
#include "CBookmarks.h"
#include "CFavorites.h"
#include "CQxListBox.h"
#include "CRevertListDlg.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
CQxListBox* FindList(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* list = dynamic_cast<CQxListBox*>(child)) return list;
        if (CQxListBox* inner = FindList(child)) return inner;
    }
    return nullptr;
}

// The spread of brightness over the list's first row in the picture of
// the dialog at path: 0 where the box is blank (one flat colour), large
// where a row's text is drawn on its background.
int FirstRowSpread(const std::string& path, wxDialog& dialog, CQxListBox* list)
{
    wxImage shot;
    if (!shot.LoadFile(path, wxBITMAP_TYPE_PNG)) return -1;
    const wxPoint at = list->GetScreenPosition() - dialog.GetScreenPosition();
    const int right = std::min(at.x + list->GetSize().x - 2, shot.GetWidth());
    const int bottom = std::min(at.y + 2 * list->GetCharHeight() + 4, shot.GetHeight());
    int low = 255, high = 0;
    for (int y = std::max(at.y + 2, 0); y < bottom; ++y)
        for (int x = std::max(at.x + 2, 0); x < right; ++x)
        {
            const int v = (shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y)) / 3;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    return high - low;
}

// Checks what the user sees of the dialog's list, from inside its modal
// loop, and leaves the dialog's picture as shot in the build folder.
void CheckListOnScreen(wxDialog& dialog, const std::string& shot)
{
    CQxListBox* list = FindList(&dialog);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetCount(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return dialog.IsShownOnScreen(); }));
    EXPECT_TRUE(list->IsShownOnScreen());
    const wxRect inDialog(dialog.ScreenToClient(list->GetScreenPosition()), list->GetSize());
    EXPECT_TRUE(wxRect(dialog.GetClientSize()).Contains(inDialog));
    EXPECT_GT(inDialog.height, 2 * list->GetCharHeight());
    EXPECT_GT(inDialog.width, 4 * list->GetCharHeight());

    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const std::string path = QUORL_SCREENSHOT_DIR "/" + shot;
    int spread = -1;
    // Waits for the paint: a blank box stays flat however long it waits.
    PumpUntil(
        [&]
        {
            if (!SaveScreenshot(path, &dialog, true)) return true;
            spread = FirstRowSpread(path, dialog, list);
            return spread > 96;
        },
        3000);
    EXPECT_GT(spread, 96) << "the first row of " << shot << " is not drawn";
}
} // namespace

class ListsOnScreen : public DialogsFixture
{
protected:
    std::wstring Make(const std::string& name)
    {
        const std::filesystem::path p = home + "/tree/" + name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "x\n";
        return p.wstring();
    }
    template <class Dialog> void Check(Dialog& dialog, const std::string& shot)
    {
        dialog.CallAfter(
            [&]
            {
                CheckListOnScreen(dialog, shot);
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
        dialog.DoModal();
    }
};

TEST_F(ListsOnScreen, EachDialogsRowsAreDrawnInsideItsWindow)
{
    {
        SCOPED_TRACE("add list");
        CAddListDlg dialog(nullptr);
        ASSERT_TRUE(dialog.Setup({Make("a.txt"), Make("b.txt"), Make("c.txt")}, {L"Default change"},
                                 L"Default change", CAddListDlg::kCommandMode, 4));
        Check(dialog, "quorl-add-list-rows.png");
    }
    {
        SCOPED_TRACE("revert list");
        std::vector<std::wstring> files = {L"//depot/a.c#3", L"//depot/b.c#1"};
        CRevertListDlg dialog(nullptr);
        dialog.SetFileList(&files);
        Check(dialog, "quorl-revert-list-rows.png");
    }
    {
        SCOPED_TRACE("favorites");
        state->m_Settings.SetFavoriteMenuName(0, L"tcp:1666 ws alice");
        state->m_Settings.SetFavoriteIsSubMenu(0, 0);
        CFavorites dialog(nullptr);
        Check(dialog, "quorl-favorites-rows.png");
    }
    {
        SCOPED_TRACE("bookmarks");
        state->m_Settings.SetBookmarkMenuName(0, L"//depot/README.txt");
        state->m_Settings.SetBookmarkIsSubMenu(0, 0);
        CBookmarks dialog(nullptr);
        Check(dialog, "quorl-bookmarks-rows.png");
    }
}
