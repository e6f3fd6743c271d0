// The depot pane's filters and find dialog against the test server: the
// opened-files filter, a list of names and specs searched one by one,
// the find dialog's results and the filter dialog.
#include "DepotPaneFixture.h"

#include "CFindFilesDlg.h"
#include "CQxListBox.h"
#include "CommandIds.h"
#include "FilterDepotDlg.h"
#include "QxResourceIds.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace
{
using Fixture = DepotPaneFixture;
using guiplatform::CommandIds::ToWx;

std::vector<std::wstring> Sorted(std::vector<std::wstring> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

struct FilterFixture : DepotPaneFixture
{
    std::vector<std::string> FilesCommands()
    {
        std::vector<std::string> out;
        for (const std::string& c : Commands())
            if (c.rfind("files ", 0) == 0) out.push_back(c);
        return out;
    }
    // The refresh a filter ends with has run when the chain count grows.
    bool WaitFilterRefresh(int chains)
    {
        return PumpUntil([&] { return !Tree().IsBuildingFilter(); }, 10000) && WaitChain(chains);
    }
    std::string DumpStatus()
    {
        std::string out;
        CStatusView* status = frame->GetStatusPane();
        for (int i = 0; i < status->GetRowCount(); ++i)
            out += wxString(status->GetRowText(i)).utf8_string() + "\n";
        return out;
    }
    static FilterDepotDlg* ShownFilterDialog()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<FilterDepotDlg*>(w))
                if (d->IsShown()) return d;
        return nullptr;
    }
};
} // namespace

TEST_F(FilterFixture, OpenedFilterChangesOnlyWhenTheReplyListsFiles)
{
    StartServer();
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();

    // Nothing opened on this client: no empty filter hides the tree.
    app.m_Settings.SetClient(L"nobody", false, false, false);
    tree.FilterToOpened(false);
    ASSERT_TRUE(PumpUntil([&] { return StatusHas(L"No files are opened"); }, 10000))
        << ::testing::PrintToString(Commands()) << DumpStatus();
    EXPECT_FALSE(tree.IsFilterActive());
    EXPECT_EQ(Texts(tree.GetRootItem()).size(), 2u);

    app.m_Settings.SetClient(L"ws", false, false, false);
    tree.FilterToOpened(false);
    ASSERT_TRUE(WaitFilterRefresh(2));
    EXPECT_TRUE(tree.IsFilterActive());
    EXPECT_EQ(tree.GetFilterPaths(), (std::vector<std::wstring>{L"//depot/main/f1.txt"}));
    EXPECT_NE(tree.GetCaption().find(guiplatform::LoadStringResource(IDS_DEPOT_CAPTION_FILTERED)),
              wxString::npos);
    int mode = -1;
    EXPECT_EQ(tree.OnGetDepotFilter(&mode), CDepotTreeCtrl::kFilterOpenedHere);
    EXPECT_EQ(mode, CDepotTreeCtrl::kFilterOpenedHere);
    const wxTreeItemId main =
        OpenFolder(Child(OpenFolder(Child(tree.GetRootItem(), "//depot")), " main"));
    EXPECT_EQ(Texts(main).size(), 1u);
    EXPECT_TRUE(Child(main, "f1.txt").IsOk());
    SaveScreenshot("depot-filtered-opened.png", frame);

    // A second try that finds nothing keeps the filter in force.
    app.m_Settings.SetClient(L"nobody", false, false, false);
    tree.OnDepotFilterOpened(2);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return CountCommands("opened") == 3 && !app.m_ServerState.IsBusy() && NoEventsPending();
        },
        10000));
    EXPECT_TRUE(tree.IsFilterActive());
    EXPECT_EQ(tree.GetFilterMode(), CDepotTreeCtrl::kFilterOpenedHere);
    EXPECT_EQ(tree.GetFilterPaths().size(), 1u);
    app.m_Settings.SetClient(L"ws", false, false, false);

    // The clear command drops it and shows the whole tree again.
    wxCommandEvent clear(wxEVT_MENU, ToWx(ID_DEPOT_FILTER_CLEAR));
    tree.GetEventHandler()->ProcessEvent(clear);
    ASSERT_TRUE(WaitChain(3));
    EXPECT_FALSE(tree.IsFilterActive());
    EXPECT_EQ(tree.OnGetDepotFilter(&mode), 0);
    EXPECT_EQ(Texts(tree.GetRootItem()).size(), 2u);
}

TEST_F(FilterFixture, SpecListSearchesEveryEntryInOrderAndGoesOnPastOneThatFindsNothing)
{
    StartServer();
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();
    // A bare name, an empty line, a spec that finds nothing, a spec with
    // trailing blanks and a carriage return.
    const wxString text = "a.c\n\n//depot/none/...\n//depot/ext/*.c   \r\n";
    tree.FilterBySpecList(text);
    ASSERT_TRUE(WaitFilterRefresh(2));
    EXPECT_EQ(FilesCommands(),
              (std::vector<std::string>{"files //ws/...a.c", "files //depot/none/...",
                                        "files //depot/ext/*.c"}));
    EXPECT_EQ(
        Sorted(tree.GetFilterPaths()),
        (std::vector<std::wstring>{L"//depot/ext/b.c", L"//depot/ext/c.c", L"//depot/main/a.c"}));
    EXPECT_EQ(tree.GetFilterMode(), CDepotTreeCtrl::kFilterSpecList);
    EXPECT_EQ(tree.GetFilterText(), text);
    int mode = -1;
    EXPECT_EQ(tree.OnGetDepotFilter(&mode), 0) << "a list filter is not an opened filter";
    const wxTreeItemId depot = OpenFolder(Child(tree.GetRootItem(), "//depot"));
    EXPECT_EQ(Texts(depot), (std::vector<wxString>{" ext", " main"}));

    // A list that finds nothing at all, or asks for an option, leaves the
    // filter as it was and still ends with a refresh.
    tree.FilterBySpecList("-a //depot/...\n//depot/none/...");
    ASSERT_TRUE(WaitFilterRefresh(3));
    EXPECT_EQ(FilesCommands().size(), 4u) << "the option is never sent";
    EXPECT_TRUE(StatusHas(L"begins with"));
    EXPECT_TRUE(StatusHas(L"No files match"));
    EXPECT_EQ(tree.GetFilterPaths().size(), 3u);
    EXPECT_EQ(tree.GetFilterMode(), CDepotTreeCtrl::kFilterSpecList);

    // The local view converts the depot paths to workspace paths first.
    app.m_Settings.SetShowEntireDepot(2);
    const int fstats = CountCommands("fstat");
    tree.OnRefresh();
    ASSERT_TRUE(WaitChain(4));
    EXPECT_GT(CountCommands("fstat"), fstats);
    EXPECT_EQ(Sorted(tree.GetFilterPaths()),
              (std::vector<std::wstring>{wxString(root + "/ext/b.c").ToStdWstring(),
                                         wxString(root + "/ext/c.c").ToStdWstring(),
                                         wxString(root + "/main/a.c").ToStdWstring()}));
    EXPECT_TRUE(tree.IsFilterActive());

    // An empty list clears the filter.
    tree.FilterBySpecList(" \n");
    ASSERT_TRUE(WaitChain(5));
    EXPECT_FALSE(tree.IsFilterActive());
}

TEST_F(FilterFixture, FindDialogSearchesShowsAndFilters)
{
    StartServer();
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();
    auto openFind = [&]
    {
        wxCommandEvent find(wxEVT_MENU, ToWx(ID_FRAME_FIND));
        tree.GetEventHandler()->ProcessEvent(find);
        return tree.GetFindDialog();
    };
    auto gone = [&] { return PumpUntil([&] { return tree.GetFindDialog() == nullptr; }, 3000); };

    // A text without separator searches names containing it in the view.
    CFindFilesDlg* dialog = openFind();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_ResultCode, CFindFilesDlg::kFocusSpec);
    dialog->GetSpecBox()->SetValue("foo");
    dialog->OnOK();
    EXPECT_EQ(dialog->m_Spec, "//ws/...foo...");
    EXPECT_EQ(app.m_Settings.GetRecentFindStr(0), L"//ws/...foo...");
    ASSERT_TRUE(gone());

    // The recent texts come back; an empty spec beeps and reports nothing.
    dialog = openFind();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetSpecBox()->GetCount(), 1u);
    dialog->GetSpecBox()->SetValue("");
    dialog->OnOK();
    dialog->OnFilter();
    EXPECT_TRUE(PumpPending()) << "the refusals handled";
    EXPECT_EQ(tree.GetFindDialog(), dialog);
    EXPECT_EQ(dialog->m_ResultCode, CFindFilesDlg::kFocusSpec) << "a beep changes no code";

    // Filter by the spec: the search's files become the filter.
    dialog->GetSpecBox()->SetValue("//depot/ext/...");
    dialog->OnFilter();
    ASSERT_TRUE(gone());
    ASSERT_TRUE(WaitFilterRefresh(2));
    EXPECT_EQ(tree.GetFilterMode(), CDepotTreeCtrl::kFilterFound);
    EXPECT_EQ(
        Sorted(tree.GetFilterPaths()),
        (std::vector<std::wstring>{L"//depot/ext/a.h", L"//depot/ext/b.c", L"//depot/ext/c.c"}));

    // With the list used last, Filter takes exactly the listed files; an
    // empty list beeps and keeps the filter.
    app.m_Settings.SetCloseAfterFind(0);
    dialog = openFind();
    ASSERT_NE(dialog, nullptr);
    dialog->m_ResultCode = CFindFilesDlg::kFocusList;
    dialog->OnFilter();
    EXPECT_EQ(tree.GetFilterPaths().size(), 3u);
    EXPECT_EQ(tree.GetFindDialog(), dialog);
    dialog->GetList()->AddString("//depot/main/a.c#2 - edit change 2 (text)");
    dialog->GetList()->AddString("//depot/main/f2.txt#1 - add change 1 (text)");
    dialog->GetList()->SetSelection(0);
    EXPECT_TRUE(dialog->IsShownOnScreen());
    SaveScreenshot("depot-find-files-dialog.png", dialog);

    // Showing a file with "CloseAfterFind" off keeps the dialog open.
    dialog->m_ResultCode = CFindFilesDlg::kFocusList;
    dialog->OnOK();
    EXPECT_TRUE(
        PumpUntil([&] { return !dialog->m_SelectedFile.empty() && NoEventsPending(); }, 10000))
        << "a file shown";
    EXPECT_EQ(dialog->m_SelectedFile, "//depot/main/a.c");
    EXPECT_EQ(tree.GetFindDialog(), dialog);
    EXPECT_TRUE(dialog->IsShown());

    dialog->m_ResultCode = CFindFilesDlg::kFocusList;
    dialog->OnFilter();
    ASSERT_TRUE(gone());
    ASSERT_TRUE(WaitFilterRefresh(3));
    EXPECT_EQ(tree.GetFilterPaths(),
              (std::vector<std::wstring>{L"//depot/main/a.c", L"//depot/main/f2.txt"}));
    EXPECT_EQ(tree.GetFilterMode(), CDepotTreeCtrl::kFilterFound);

    // The menu's Find reaches the pane that has the focus; Cancel reports
    // and the dialog goes.
    tree.SetFocus();
    EXPECT_TRUE(
        PumpUntil([&] { return wxWindow::FindFocus() == &tree && NoEventsPending(); }, 10000))
        << "the tree focused";
    wxMenuItem* item = nullptr;
    wxMenu* menu = nullptr;
    item = frame->GetMenuBar()->FindItem(ToWx(ID_FRAME_FIND), &menu);
    ASSERT_TRUE(item && menu);
    menu->SendEvent(ToWx(ID_FRAME_FIND));
    dialog = tree.GetFindDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->OnCancel();
    EXPECT_TRUE(gone());
}

TEST_F(FilterFixture, FilterDialogPresetsItsChoiceAndRunsIt)
{
    StartServer();
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();
    auto radio = [](wxDialog& d, uint32_t id)
    { return dynamic_cast<wxRadioButton*>(d.FindWindow(ToWx(id))); };
    auto text = [](wxDialog& d)
    { return dynamic_cast<wxTextCtrl*>(d.FindWindow(ToWx(IDC_DEPOT_FILTER_LIST_TEXT))); };
    {
        // After a find filter no button is chosen and the text is off.
        FilterDepotDlg dialog(&tree);
        dialog.m_Choice = CDepotTreeCtrl::kFilterFound - 1;
        ASSERT_TRUE(dialog.Build());
        for (uint32_t id :
             {IDC_DEPOT_FILTER_ANY_CLIENT, IDC_DEPOT_FILTER_THIS_CLIENT, IDC_DEPOT_FILTER_BY_LIST})
            EXPECT_FALSE(radio(dialog, id)->GetValue());
        EXPECT_FALSE(text(dialog)->IsEnabled());
    }

    // The list choice opens with its text on; OK runs the list filter.
    tree.FilterBySpecList("//depot/ext/b.c");
    ASSERT_TRUE(WaitFilterRefresh(2));
    bool checked = false;
    wxTheApp->CallAfter(
        [&]
        {
            FilterDepotDlg* dialog = ShownFilterDialog();
            if (!dialog) return;
            checked = radio(*dialog, IDC_DEPOT_FILTER_BY_LIST)->GetValue() &&
                      text(*dialog)->IsEnabled() && text(*dialog)->GetValue() == "//depot/ext/b.c";
            text(*dialog)->SetValue("//depot/ext/c.c");
            SaveScreenshot("depot-filter-dialog.png", dialog);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog->GetEventHandler()->ProcessEvent(ok);
        });
    wxCommandEvent command(wxEVT_MENU, ToWx(ID_DEPOT_FILTER));
    tree.GetEventHandler()->ProcessEvent(command);
    EXPECT_TRUE(checked);
    ASSERT_TRUE(WaitFilterRefresh(3));
    EXPECT_EQ(tree.GetFilterPaths(), (std::vector<std::wstring>{L"//depot/ext/c.c"}));

    // The dialog's clear button clears the filter.
    wxTheApp->CallAfter(
        [&]
        {
            FilterDepotDlg* dialog = ShownFilterDialog();
            if (!dialog) return;
            wxCommandEvent clearButton(wxEVT_BUTTON, ToWx(IDC_DEPOT_FILTER_CLEAR));
            dialog->GetEventHandler()->ProcessEvent(clearButton);
        });
    tree.GetEventHandler()->ProcessEvent(command);
    ASSERT_TRUE(WaitChain(4));
    EXPECT_FALSE(tree.IsFilterActive());
}
