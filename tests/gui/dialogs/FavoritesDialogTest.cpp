// The favorite connections editor over stored slots: the entries listed
// without their expand paths, an edit that keeps the expand path, the
// stored form written back at OK only, export then import (the
// exporter's line and empty lines passed over, the expand path lost, a
// dropped line taking no slot), the full list at 16 headings, and one
// message for a store that fails.
#include "CFavorites.h"
#include "CQxListBox.h"
#include "CQxMenuListFile.h"
#include "CQxToolsFile.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
using Lines = std::vector<std::wstring>;

// The cases share one path: Store fills the settings slots, Run drives the modal dialog, Rows
// reads what it lists and Stored reads what OK wrote back. Message boxes are answered with Yes and
// their texts gathered in shown, in order.
class FavoritesDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                shown.push_back(text.ToStdWstring());
                return IDYES;
            });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    // The position in the vector is the slot number, so an entry with an empty name leaves a gap
    // in the store. The second value is the heading flag, 1 for a heading.
    void Store(const std::vector<std::pair<std::wstring, int>>& slots)
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            state->m_Settings.SetFavoriteMenuName(int(i), slots[i].first);
            state->m_Settings.SetFavoriteIsSubMenu(int(i), slots[i].second);
        }
    }
    // Empty slots are passed over, so a position in the result is a count of entries and not a
    // slot number. The [H] mark lets one comparison cover both the name and the heading flag.
    Lines Stored() const
    {
        Lines out;
        for (int i = 0; i < CQxSettings::kFavoriteSlots; ++i)
            if (!state->m_Settings.GetFavoriteMenuName(i).empty())
                out.push_back((state->m_Settings.GetFavoriteIsSubMenu(i) ? L"[H] " : L"") +
                              state->m_Settings.GetFavoriteMenuName(i));
        return out;
    }
    static Lines Rows(CFavorites& dialog)
    {
        Lines out;
        auto* list =
            dynamic_cast<CQxListBox*>(dialog.FindWindow(CommandIds::ToWx(IDC_ENTRY_EDITOR_LIST)));
        // If the list control is not found the result is empty, and the caller's comparison fails
        // without a null access.
        for (unsigned i = 0; list && i < list->GetCount(); ++i)
            out.push_back(list->GetString(i).ToStdWstring());
        return out;
    }
    // Runs the dialog with the steps, then the button that closes it.
    int Run(CFavorites& dialog, const std::function<void()>& steps, int button)
    {
        // The steps and the button are copied into the queued call, while the dialog is taken by
        // reference and has to live until DoModal returns. The EndModal after the click covers a
        // dialog that refused to close.
        dialog.CallAfter(
            [&, steps, button]
            {
                steps();
                Click(&dialog, button);
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
        return dialog.DoModal();
    }
    Lines shown;
};
} // namespace

TEST_F(FavoritesDialog, EditKeepsTheExpandPathAndOkStoresTheListCancelNothing)
{
    // The first entry carries the expand path //depot/src after the @ and the description Main
    // after the #. The empty second slot is the gap that the listing has to close.
    Store({{L"tcp:1666 ws alice@//depot/src#Main", 0},
           {L"", 0},
           {L"Servers", 1},
           {L"\"my host:1666\" ws2", 0}});
    const std::wstring suffix = LoadStringResource(IDS_ENTRY_HEADING_SUFFIX).ToStdWstring();
    {
        // The cancelled dialog gets a block of its own, so it is gone before the second one reads
        // the same slots.
        CFavorites dialog(nullptr);
        EXPECT_EQ(Run(
                      dialog,
                      [&]
                      {
                          // The gap closed, the expand path not shown.
                          EXPECT_EQ(Rows(dialog),
                                    (Lines{L"tcp:1666 ws alice\tMain", L"Servers" + suffix,
                                           L"    \"my host:1666\" ws2"}));
                          dialog.Select(1);
                          dialog.OnDown(); // the heading below the last favorite
                      },
                      wxID_CANCEL),
                  IDCANCEL);
        // OnDown changed the order in the dialog only. After Cancel the stored order is as before,
        // with the expand path still in the first entry.
        EXPECT_EQ(Stored(), (Lines{L"tcp:1666 ws alice@//depot/src#Main", L"[H] Servers",
                                   L"\"my host:1666\" ws2"}));
    }
    CFavorites dialog(nullptr);
    std::vector<CFavorites::EditRequest> asked;
    // Takes the place of the edit form. The request is copied before its entry is overwritten, so
    // asked holds what the editor sent and not the answer.
    dialog.m_EditEntry = [&](CFavorites::EditRequest& request)
    {
        asked.push_back(request);
        request.entry = L"tcp:1666 ws alice\tBuild";
        return true;
    };
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      dialog.Select(0);
                      dialog.OnEdit();
                      SaveScreenshot("quorl-favorites.png", &dialog);
                  },
                  wxID_OK),
              IDOK);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].entry, L"tcp:1666 ws alice\tMain");
    EXPECT_EQ(asked[0].mode, 2);
    // The request had no expand path in it and neither had the answer, yet @//depot/src is back in
    // the stored form. The editor therefore has to hold it apart from the text it hands out, and
    // only Main turns into Build.
    EXPECT_EQ(Stored(), (Lines{L"tcp:1666 ws alice@//depot/src#Build", L"[H] Servers",
                               L"\"my host:1666\" ws2"}));
    EXPECT_TRUE(shown.empty());
}

TEST_F(FavoritesDialog, ExportThenImportGivesTheEntriesBackWithoutExpandPaths)
{
    Store({{L"tcp:1666 ws alice@//depot/src#Main", 0}, {L"Servers", 1}, {L"ssl:b:1666 ws", 0}});
    const std::string path = home + "/favorites.txt";
    CFavorites dialog(nullptr);
    // One path answers both the export and the import, so the import reads exactly what the export
    // has just written.
    dialog.m_PickFile = [&](bool, const wxString&, const wxString&) { return wxString(path); };
    Lines before, after;
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      before = Rows(dialog);
                      dialog.OnExport();
                      dialog.OnImport();
                      after = Rows(dialog);
                  },
                  wxID_OK),
              IDOK);
    // The same three again, no entry made of the exporter's line.
    ASSERT_EQ(after.size(), 6u) << ::testing::PrintToString(after);
    // The imported rows come after the heading Servers, so the first favorite is now indented
    // although it stood before any heading in the original list. The heading itself is compared
    // with before[1], which already has its suffix.
    EXPECT_EQ(Lines(after.begin() + 3, after.end()),
              (Lines{L"    tcp:1666 ws alice\tMain", before[1], L"    ssl:b:1666 ws"}));
    // A favorite before any heading asks once.
    EXPECT_EQ(shown, Lines{FormatStringResource(IDS_ENTRY_FILE_NO_HEADING,
                                                {wxString("tcp:1666 ws alice #Main")})
                               .ToStdWstring()});
    // The fourth stored entry is the first imported one. With no expand path, the # follows the
    // user directly.
    EXPECT_EQ(Stored()[3], L"tcp:1666 ws alice#Main");
    // The bytes: the mark, the exporter's line, one entry a line.
    std::ifstream in(path, std::ios::binary);
    // Read in binary so that the line ends and the leading mark are compared as they are on disk.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::wstring user = state->m_Settings.GetUser(false);
    // In the file a description follows a space and #, while a heading is a line that starts with
    // #. That is how the import tells the two apart.
    EXPECT_EQ(bytes, CQxToolsFile::EncodeUtf16(
                         FormatStringResource(IDS_FAVORITES_FILE_USER_LINE, {user}).ToStdWstring() +
                         L"\r\ntcp:1666 ws alice #Main\r\n#Servers\r\nssl:b:1666 ws\r\n"));
}

// Four slots are free. Imported, good:1, second:2 and third:3 fill them, as the empty line and the
// port with @ use none. The long line is then the first that finds no room, and last:4 after it
// adds neither a row nor a second message.
TEST_F(FavoritesDialog, AnImportDropsBadLinesSkipsEmptyOnesAndStopsWhenFull)
{
    // 60 stored, so 4 slots are left.
    std::vector<std::pair<std::wstring, int>> slots;
    for (int i = 0; i < 60; ++i)
        slots.push_back({L"tcp:" + std::to_wstring(1000 + i), 0});
    Store(slots);
    const std::string path = home + "/in.txt";
    // Far longer than a message should show, so the text of the message proves that the line was
    // cut to kShownLength.
    std::string rest(200000, 'x');
    // One line ends in a bare newline and the others in a carriage return and newline; both ends
    // have to be taken.
    std::ofstream(path, std::ios::binary) << CQxToolsFile::EncodeUtf16(
        L"#Imported\r\n\r\nbad@port ws\r\ngood:1 ws #Fine\nsecond:2\r\n"
        L"third:3\r\n" +
        std::wstring(rest.begin(), rest.end()) + L"\r\nlast:4\r\n");
    CFavorites dialog(nullptr);
    dialog.m_PickFile = [&](bool, const wxString&, const wxString&) { return wxString(path); };
    Lines rows;
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      dialog.OnImport();
                      rows = Rows(dialog);
                  },
                  wxID_CANCEL),
              IDCANCEL);
    // 60 stored rows and 4 imported ones. The ASSERT guards the range built from row 60 below.
    ASSERT_EQ(rows.size(), 64u);
    EXPECT_EQ(Lines(rows.begin() + 60, rows.end()),
              (Lines{L"Imported" + LoadStringResource(IDS_ENTRY_HEADING_SUFFIX).ToStdWstring(),
                     L"    good:1 ws\tFine", L"    second:2", L"    third:3"}));
    // One line of the rest in the full list's message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], FormatStringResource(IDS_FAVORITES_IMPORT_FULL,
                                             {std::wstring(CQxMenuListFile::kShownLength, L'x')})
                            .ToStdWstring());
}

TEST_F(FavoritesDialog, SixteenHeadingsStopAddAndAFailingStoreSaysSoOnce)
{
    std::vector<std::pair<std::wstring, int>> slots;
    // Every slot filled here is a heading, up to the limit on submenus, so the list starts out
    // with no room for another heading.
    for (int i = 0; i < CFavorites::kMaxSubMenus; ++i)
        slots.push_back({L"H" + std::to_wstring(i), 1});
    Store(slots);
    CFavorites dialog(nullptr);
    int edits = 0;
    // Counts the calls and accepts each request, so an Add that got as far as the edit form would
    // show in edits.
    dialog.m_EditEntry = [&](CFavorites::EditRequest&)
    {
        ++edits;
        return true;
    };
    // A store without its registry key refuses every value.
    CQxAppState failing;
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      Click(&dialog, CommandIds::ToWx(IDC_ENTRY_EDITOR_ADD));
                      EXPECT_EQ(edits, 0);
                      // The store is swapped after the dialog has listed the good one and just
                      // before Run clicks OK, so it is the writing back that fails.
                      SetAppState(&failing);
                  },
                  wxID_OK),
              IDOK);
    // The fixture's state goes back before failing leaves its scope, and before TearDown runs.
    SetAppState(state.get());
    // Many values are refused, but one message is expected for the whole save.
    EXPECT_EQ(shown, Lines{LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED).ToStdWstring()});
}
