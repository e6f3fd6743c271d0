// The behaviour, pane and editors pages of the preferences, driven
// through the preferences dialog: what each apply leaves in the settings
// file, read back from the registry.
#include "CEditorsPage.h"
#include "COptionsTreeDlg.h"
#include "CQxAppState.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "dialogs/DialogsFixture.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

using namespace guiplatform;

namespace
{
// Each test stores some settings, opens a page in a modeless dialog, works its controls through
// hand-made events, applies, and compares the stored values and the messages caught in boxes. The
// message hook answers IDOK at once, so no box waits for a user. A dialog stays open over several
// applies until Open replaces it, and the controls keep their state meanwhile. Settings carry over
// between the blocks and rows of one test, so later steps start from what earlier ones stored.
struct PreferencePages : DialogsFixture
{
    void SetUp() override
    {
        DialogsFixture::SetUp();
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text);
                return IDOK;
            });
    }
    void TearDown() override
    {
        if (dialog) dialog->Destroy();
        dialog = nullptr;
        // The hook holds a pointer to this fixture, so it has to be removed before the fixture
        // goes away.
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    CQxSettings& S() { return state->m_Settings; }
    // The dialog shown modeless on a page; the page's window.
    wxWindow* Open(uint32_t item)
    {
        // A new dialog is built on each call, so settings stored just before Open are the ones the
        // page shows. Window pointers from an earlier Open must not be used afterwards.
        if (dialog) dialog->Destroy();
        dialog = new COptionsTreeDlg();
        EXPECT_TRUE(dialog->Create());
        dialog->Show();
        EXPECT_TRUE(dialog->SelectItem(item));
        CQxOptionsPage* page = dialog->GetPage(item);
        wxWindow* w = page ? page->GetWindow() : nullptr;
        // What the user sees: the page shown in the host, not a blank one.
        EXPECT_TRUE(w && w->IsShownOnScreen() && w->GetSize().GetWidth() > 0);
        PumpIdle();
        return w;
    }
    void Apply()
    {
        boxes.clear();
        dialog->OnApply();
    }
    // The stored text of a value of "Options" ("Settings" when named); "-"
    // when absent.
    std::string Stored(const std::string& name, const std::string& section = "Options")
    {
        std::wstring out;
        if (S().Profile().GetProfileString(section, name, out) != 0) return "-";
        return wxString(out).ToStdString();
    }
    void Forget(const std::string& name, const std::string& section = "Options")
    {
        // Deleting a value before an apply tells a write from no write: "-" afterwards means that
        // the apply left it alone, even where the text would have been the same.
        S().Profile().DeleteProfileValue(section, name);
    }
    template <class T> T* Find(wxWindow* page, uint32_t id)
    {
        // A wrong id and a control of another class both give null, which the setters below assert
        // against.
        return dynamic_cast<T*>(page->FindWindow(CommandIds::ToWx(id)));
    }
    void Check(wxWindow* page, uint32_t id, bool on)
    {
        auto* box = Find<wxCheckBox>(page, id);
        ASSERT_NE(box, nullptr) << id;
        box->SetValue(on);
        // SetValue raises no event of its own. Without this one the page would not enable or clear
        // the controls that depend on the box.
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on);
        box->GetEventHandler()->ProcessEvent(event);
    }
    void Choose(wxWindow* page, uint32_t id)
    {
        auto* radio = Find<wxRadioButton>(page, id);
        ASSERT_NE(radio, nullptr) << id;
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        radio->GetEventHandler()->ProcessEvent(event);
    }
    void Type(wxWindow* page, uint32_t id, const wxString& text)
    {
        auto* edit = Find<wxTextCtrl>(page, id);
        ASSERT_NE(edit, nullptr) << id;
        // ChangeValue sends no text event, and it works on a disabled edit too, which some tests
        // rely on.
        edit->ChangeValue(text);
    }
    bool Radio(wxWindow* page, uint32_t id) { return Find<wxRadioButton>(page, id)->GetValue(); }
    bool Enabled(wxWindow* page, uint32_t id)
    {
        return page->FindWindow(CommandIds::ToWx(id))->IsEnabled();
    }
    bool Shown(wxWindow* page, uint32_t id)
    {
        return page->FindWindow(CommandIds::ToWx(id))->IsShown();
    }

    COptionsTreeDlg* dialog = nullptr;
    std::vector<wxString> boxes;
};
} // namespace

TEST_F(PreferencePages, BehaviourPagesStoreTheirRules)
{
    {
        SCOPED_TRACE("warnings: a check off stores its flag on, on again off");
        wxWindow* page = Open(IDD_PREF_PAGE_DIALOGS);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(Find<wxCheckBox>(page, IDC_PREF_DIALOGS_DISCARD_FORM)->GetValue());
        SaveScreenshot("pref-dialogs-page.png", dialog, true);
        Check(page, IDC_PREF_DIALOGS_DISCARD_FORM, false);
        Apply();
        EXPECT_EQ(Stored("DontShowDiscardFormChgs"), "1");
        Check(page, IDC_PREF_DIALOGS_DISCARD_FORM, true);
        Apply();
        EXPECT_EQ(Stored("DontShowDiscardFormChgs"), "0");
    }
    {
        SCOPED_TRACE("display: a start option outside 0 to 2 shows and stores 2");
        // The setter takes 7 as it is, so the correction belongs to the page: it shows the
        // connection choice, and the apply writes 2 although no control was touched.
        ASSERT_TRUE(S().SetOptionStartUpOption(7));
        wxWindow* page = Open(IDD_PREF_PAGE_DISPLAY);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(Radio(page, IDC_PREF_DISPLAY_CONNECTION));
        Apply();
        EXPECT_EQ(Stored("OptionStartUpOption"), "2");
    }
    {
        SCOPED_TRACE("annotate: without the integration filter both checks hide and store 0");
        // Both values start as 1, so the 0 found at the end can only come from the apply.
        ASSERT_TRUE(S().SetEnableSubChgIntegFilter(0));
        ASSERT_TRUE(S().SetAnnotateIncInteg(1));
        ASSERT_TRUE(S().SetTLVIncInteg(1));
        wxWindow* page = Open(IDD_PREF_PAGE_FILE_UTILITIES);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(Shown(page, IDC_PREF_ANNOTATE_INC_INTEG));
        EXPECT_FALSE(Shown(page, IDC_PREF_TLV_INC_INTEG));
        Apply();
        EXPECT_EQ(Stored("AnnotateIncInteg"), "0");
        EXPECT_EQ(Stored("TLVIncInteg"), "0");
    }
    {
        SCOPED_TRACE("resolve defaults, copied when the dialog is built");
        // This has to be stored before Open, because the dialog copies the value while it is being
        // built; a later change would not show on the page.
        ASSERT_TRUE(S().SetResolveDefault(1));
        wxWindow* page = Open(IDD_PREF_PAGE_AUTO_RESOLVE);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(Radio(page, IDC_PREF_RESOLVE_YOURS));
        EXPECT_TRUE(Radio(page, IDC_PREF_RESOLVE3_MERGED)); // the default 2
        // The settings are independent of each other: SAFE stores 2 for the first, THEIRS stores 1
        // for the two-way one, and the three-way one, left untouched, is still stored as 2.
        Choose(page, IDC_PREF_RESOLVE_SAFE);
        Choose(page, IDC_PREF_RESOLVE2_THEIRS);
        Apply();
        EXPECT_EQ(Stored("ResolveDefault"), "2");
        EXPECT_EQ(Stored("Resolve2wayDefault"), "1");
        EXPECT_EQ(Stored("Resolve3wayDefault"), "2");
    }
    {
        SCOPED_TRACE("double click");
        wxWindow* page = Open(IDD_PREF_PAGE_DOUBLE_CLICK);
        ASSERT_NE(page, nullptr);
        Choose(page, IDC_PREF_CLICK_HISTORY);
        Apply();
        EXPECT_EQ(Stored("DoubleClickOption"), "7");
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PreferencePages, DepotPageClampsTheBusyWaitAndWritesWithoutARecentConnection)
{
    // The stored wait is never below 100 in these rows: 50 is raised to it, and empty text or
    // "abc" gives it too. Blanks in front are dropped, so " 250" stores 250, and 9999 passes
    // unchanged. The 100 typed after 9999 also shows that the value is really written again.
    const struct
    {
        const char* typed;
        const char* stored;
    } rows[] = {{"50", "100"},  {"abc", "100"}, {" 250", "250"}, {"9999", "9999"},
                {"100", "100"}, {"", "100"},    {"12ab", "100"}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.typed);
        wxWindow* page = Open(IDD_PREF_PAGE_DEPOT);
        ASSERT_NE(page, nullptr);
        Type(page, IDC_PREF_DEPOT_BUSY_WAIT, r.typed);
        Apply();
        EXPECT_EQ(Stored("BusyWaitTime"), r.stored);
    }
    // Expanding to a path before any recent connection: every value is
    // written and nothing is reported.
    ASSERT_TRUE(S().GetRecentPcu(0).empty());
    wxWindow* page = Open(IDD_PREF_PAGE_DEPOT);
    EXPECT_FALSE(Enabled(page, IDC_PREF_DEPOT_EXPAND_TEXT));
    Choose(page, IDC_PREF_DEPOT_EXPAND_PATH);
    EXPECT_TRUE(Enabled(page, IDC_PREF_DEPOT_EXPAND_TEXT));
    Type(page, IDC_PREF_DEPOT_EXPAND_TEXT, "//depot/main");
    // The blanks on both sides are dropped before storing, which leaves 500.
    Type(page, IDC_PREF_DEPOT_EXT_SORT_MAX, " 500 ");
    Type(page, IDC_PREF_DEPOT_BUSY_WAIT, "300");
    SaveScreenshot("pref-depot-page.png", dialog, true);
    Apply();
    // The flag is the number of the choice: 2 for expanding to a path, which also writes the path,
    // and 1 for the last expansion further down.
    EXPECT_EQ(Stored("ExpandFlag"), "2");
    EXPECT_EQ(Stored("ExpandPath"), "//depot/main");
    EXPECT_EQ(Stored("ExtSortMax"), "500");
    EXPECT_EQ(Stored("BusyWaitTime"), "300");
    EXPECT_TRUE(boxes.empty());
    // Another expand choice leaves the path alone.
    Forget("ExpandPath");
    // The stored path was just deleted while the same page stays open, so "-" after the apply
    // proves that flag 1 is stored without the path.
    Choose(page, IDC_PREF_DEPOT_EXPAND_LAST);
    EXPECT_FALSE(Enabled(page, IDC_PREF_DEPOT_EXPAND_TEXT));
    Apply();
    EXPECT_EQ(Stored("ExpandFlag"), "1");
    EXPECT_EQ(Stored("ExpandPath"), "-");
    // The client path check leads its highlight.
    Check(page, IDC_PREF_DEPOT_CLIENT_PATH, false);
    EXPECT_FALSE(Enabled(page, IDC_PREF_DEPOT_HILITE));
    Check(page, IDC_PREF_DEPOT_CLIENT_PATH, true);
    EXPECT_TRUE(Enabled(page, IDC_PREF_DEPOT_HILITE));
}

TEST_F(PreferencePages, ChangelistsPageLimitsAndCounts)
{
    // The expected texts come from the string resources, so the rows hold for whatever wording
    // these contain.
    const wxString notNumber = LoadStringResource(IDS_PREF_NOT_A_NUMBER);
    const wxString range = FormatStringResource(IDS_PREF_OUT_OF_RANGE, {"0", "9999999"});
    // The limits behind the rows: the warning limit is cut to 2000000000, so 2000000001 loses one
    // while 1999999999 stays. The description length is forced into 31 to 250, so 10 becomes 31,
    // 300 becomes 250, and 80 stays. These two are corrected without a message, while a bad count
    // is refused with one.
    const struct
    {
        const char* name;
        const char* warn;
        const char* desc;
        // When false, all changes are fetched and the typed count of 100 is not stored. When true,
        // the count is checked, and a refused one holds back the page's other values as well: the
        // 6000 typed beside "many" is not stored.
        bool fetchSome;
        const char* count;
        // Expected: the message (empty: none), then the stored values
        // ("=" for unchanged).
        wxString message;
        const char* warnOut;
        const char* descOut;
        const char* countOut;
    } rows[] = {
        {"ten digits above the cap", "2000000001", "10", false, "100", "", "2000000000", "31", "="},
        {"ten digits below the cap", "1999999999", "300", false, "100", "", "1999999999", "250",
         "="},
        {"nine digits as typed", " 999999999", "80", false, "100", "", "999999999", "80", "="},
        {"a given number of 0 stores 1", "5000", "31", true, "0", "", "5000", "31", "1"},
        {"the highest count", "5000", "31", true, "9999999", "", "5000", "31", "9999999"},
        {"a count the store cannot read back", "6000", "31", true, "10000000", range, "=", "=",
         "="},
        {"a count that is no number", "6000", "31", true, "many", notNumber, "=", "=", "="},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // These are read before the page opens because "=" means equal to them. The rows build on
        // each other: the two refused rows at the end find 5000, 31 and 9999999 from the row
        // before and must leave them so.
        const std::string warnBefore = Stored("WarnLimit"),
                          descBefore = Stored("UseLongChglistDesc"),
                          countBefore = Stored("FetchChangeCount");
        wxWindow* page = Open(IDD_PREF_PAGE_CHANGELISTS);
        ASSERT_NE(page, nullptr);
        Type(page, IDC_PREF_CHG_WARN_LIMIT, r.warn);
        Type(page, IDC_PREF_CHG_DESC_LENGTH, r.desc);
        Choose(page, r.fetchSome ? IDC_PREF_CHG_FETCH_SOME : IDC_PREF_CHG_FETCH_ALL);
        // The count edit follows the radio's event. It is filled in below even when disabled, to
        // show that its text is then ignored.
        EXPECT_EQ(Enabled(page, IDC_PREF_CHG_FETCH_COUNT), r.fetchSome);
        Type(page, IDC_PREF_CHG_FETCH_COUNT, r.count);
        Apply();
        // The whole list is compared, so a refused count must be reported exactly once, and an
        // accepted or corrected one not at all.
        EXPECT_EQ(boxes,
                  r.message.empty() ? std::vector<wxString>{} : std::vector<wxString>{r.message});
        auto expect = [](const char* want, const std::string& before)
        { return *want == '=' ? before : std::string(want); };
        EXPECT_EQ(Stored("WarnLimit"), expect(r.warnOut, warnBefore));
        EXPECT_EQ(Stored("UseLongChglistDesc"), expect(r.descOut, descBefore));
        EXPECT_EQ(Stored("FetchChangeCount"), expect(r.countOut, countBefore));
    }
    {
        SCOPED_TRACE("a stored length outside the range is corrected unchanged");
        // The setter accepts 20, which is under the lower limit of 31. The apply raises it
        // although no control was touched.
        ASSERT_TRUE(S().SetUseLongChglistDesc(20));
        Open(IDD_PREF_PAGE_CHANGELISTS);
        Apply();
        EXPECT_EQ(Stored("UseLongChglistDesc"), "31");
    }
    {
        SCOPED_TRACE("reverting unchanged files follows submitting only changed ones");
        // The pair starts out contradictory, with the revert on but the option it depends on off.
        // The page shows the revert as off and disabled, and the stored 1 makes the final 0 a real
        // write.
        ASSERT_TRUE(S().SetSubmitOnlyChged(0));
        ASSERT_TRUE(S().SetRevertUnchged(1));
        wxWindow* page = Open(IDD_PREF_PAGE_CHANGELISTS);
        EXPECT_FALSE(Find<wxCheckBox>(page, IDC_PREF_CHG_REVERT_UNCHANGED)->GetValue());
        EXPECT_FALSE(Enabled(page, IDC_PREF_CHG_REVERT_UNCHANGED));
        Check(page, IDC_PREF_CHG_SUBMIT_ONLY_CHANGED, true);
        EXPECT_TRUE(Enabled(page, IDC_PREF_CHG_REVERT_UNCHANGED));
        Check(page, IDC_PREF_CHG_REVERT_UNCHANGED, true);
        // Turning the leading check off clears the dependent one as well as disabling it, so the
        // apply stores 0 for both.
        Check(page, IDC_PREF_CHG_SUBMIT_ONLY_CHANGED, false);
        EXPECT_FALSE(Find<wxCheckBox>(page, IDC_PREF_CHG_REVERT_UNCHANGED)->GetValue());
        Apply();
        EXPECT_EQ(Stored("SubmitOnlyChged"), "0");
        EXPECT_EQ(Stored("RevertUnchged"), "0");
    }
}

TEST_F(PreferencePages, LabelsJobsHistoryAndClientsPages)
{
    {
        SCOPED_TRACE("labels: the fifth radio stores 6, a stored 4 shows the sixth");
        wxWindow* page = Open(IDD_PREF_PAGE_LABELS);
        ASSERT_NE(page, nullptr);
        // The radios have consecutive ids, so adding 4 gives the fifth. Their order is not that of
        // the stored numbers: the fifth stores 6 and the sixth stores 4.
        Choose(page, IDC_PREF_LABELS_DROP_FIRST + 4);
        Apply();
        EXPECT_EQ(Stored("LabelDragDropOption"), "6");
        ASSERT_TRUE(S().SetLabelDragDropOption(4));
        // The page has to be fetched again, since Open destroys the dialog that owned the earlier
        // window. The untouched apply that follows must keep 4 and not turn it into the radio's
        // position.
        page = Open(IDD_PREF_PAGE_LABELS);
        EXPECT_TRUE(Radio(page, IDC_PREF_LABELS_DROP_FIRST + 5));
        Apply();
        EXPECT_EQ(Stored("LabelDragDropOption"), "4");
    }
    {
        SCOPED_TRACE("history and jobs: a given number of 0 stores 1, above the range nothing");
        // Both pages follow one rule with a highest count of 1000000. A typed 0 is stored as 1
        // without a refusal; then 1000001, typed into the same open page, is refused with one
        // message and the 1 stays.
        const struct
        {
            uint32_t item, some, count;
            const char* name;
        } pages[] = {{IDD_PREF_PAGE_HISTORY, IDC_PREF_HIST_FETCH_SOME, IDC_PREF_HIST_FETCH_COUNT,
                      "FetchHistCount"},
                     {IDD_PREF_PAGE_JOBS, IDC_PREF_JOBS_FETCH_SOME, IDC_PREF_JOBS_FETCH_COUNT,
                      "FetchJobCount"}};
        for (const auto& p : pages)
        {
            SCOPED_TRACE(p.name);
            wxWindow* page = Open(p.item);
            ASSERT_NE(page, nullptr);
            Choose(page, p.some);
            Type(page, p.count, "0");
            Apply();
            EXPECT_EQ(Stored(p.name), "1");
            Type(page, p.count, "1000001");
            Apply();
            EXPECT_EQ(boxes, std::vector<wxString>{
                                 FormatStringResource(IDS_PREF_OUT_OF_RANGE, {"0", "1000000"})});
            EXPECT_EQ(Stored(p.name), "1");
        }
    }
    {
        SCOPED_TRACE("jobs: a poll check changed elsewhere is not written back over");
        wxWindow* page = Open(IDD_PREF_PAGE_JOBS);
        EXPECT_TRUE(Shown(page, IDC_PREF_JOBS_AUTO_POLL));
        // The connection page, earlier in the apply, turns polling on.
        wxWindow* connection = dialog->GetPage(IDD_PREF_PAGE_CONNECTION)->GetWindow();
        ASSERT_NE(connection, nullptr);
        Check(connection, IDC_PREF_CONN_POLL_JOBS, true);
        // The poll check on the jobs page has not been touched. If that page wrote it regardless,
        // it could replace the 1 just stored by the connection page with its own older state.
        Apply();
        EXPECT_EQ(Stored("AutoPollJobs"), "1");
        // Its own changes are written.
        Check(page, IDC_PREF_JOBS_AUTO_POLL, true);
        Apply();
        EXPECT_EQ(Stored("AutoPollJobs"), "1");
        // The stored value is 1 at this point, so the 0 afterwards shows the page writing a change
        // of its own.
        Check(page, IDC_PREF_JOBS_AUTO_POLL, false);
        Apply();
        EXPECT_EQ(Stored("AutoPollJobs"), "0");
        // With server polling off, the jobs page hides its poll check. The dialog is opened again
        // so that the page is built from this setting.
        ASSERT_TRUE(S().SetAutoPollServer(0));
        page = Open(IDD_PREF_PAGE_JOBS);
        EXPECT_FALSE(Shown(page, IDC_PREF_JOBS_AUTO_POLL));
    }
    {
        SCOPED_TRACE("clients: the three always-values are rewritten unchanged");
        for (const char* name : {"UseDepotInClientView"})
            Forget(name);
        // With the values deleted, whatever is found after the untouched apply was written by it:
        // 1 for the depot value, 0 for the two kept under "Settings". ClearAndReload is deleted as
        // well, to show the opposite case.
        Forget("LocalCliTemplateSw", "Settings");
        Forget("UseClientSpecSubmitOpts", "Settings");
        Forget("ClearAndReload");
        Open(IDD_PREF_PAGE_CLIENTS);
        Apply();
        EXPECT_EQ(Stored("UseDepotInClientView"), "1");
        EXPECT_EQ(Stored("LocalCliTemplateSw", "Settings"), "0");
        EXPECT_EQ(Stored("UseClientSpecSubmitOpts", "Settings"), "0");
        EXPECT_EQ(Stored("ClearAndReload"), "-"); // only when changed
    }
}

TEST_F(PreferencePages, EditorsPageNormalisesItsLists)
{
    // This list is put in lower case and loses the blanks around its commas. Blanks inside an
    // entry stay, as in "a b", and so do empty entries: "x ,  ,y" keeps both commas.
    const struct
    {
        const char* typed;
        const char* openForEdit;
    } lower[] = {{"C , H ,  CPP", "c,h,cpp"}, {"a b,c", "a b,c"}, {"x ,  ,y", "x,,y"}};
    for (const auto& r : lower)
        EXPECT_EQ(CEditorsPage::NormalizeOpenForEditExts(r.typed), r.openForEdit) << r.typed;
    // This list keeps its case but loses leading dots and empty entries. In " \t..txt,, " the
    // blank, the tab and both dots go, then the two empty entries, which leaves "txt".
    const struct
    {
        const char* typed;
        const char* temp;
    } temp[] = {
        {".htm, .HTML, .exe,", "htm,HTML,exe"}, {" \t..txt,, ", "txt"}, {"", ""}, {".a,.b", "a,b"}};
    for (const auto& r : temp)
        EXPECT_EQ(CEditorsPage::NormalizeTempForExts(r.typed), r.temp) << r.typed;

    ASSERT_TRUE(S().SetEditApp(L"gedit"));
    ASSERT_TRUE(S().SetAssociation(L"py", L"idle"));
    wxWindow* page = Open(IDD_PREF_PAGE_EDITORS);
    ASSERT_NE(page, nullptr);
    // The cast is unchecked, so it relies on this page id belonging to a CEditorsPage. A row's
    // text is the extension and its program joined by a tab.
    EXPECT_EQ(static_cast<CEditorsPage*>(dialog->GetPage(IDD_PREF_PAGE_EDITORS))
                  ->Associations()
                  .RowText(0),
              "py\tidle");
    // A copy for every file (the default): no list.
    EXPECT_TRUE(Radio(page, IDC_PREF_EDIT_TEMP_ALWAYS));
    EXPECT_FALSE(Enabled(page, IDC_PREF_EDIT_TEMP_EXTS));
    SaveScreenshot("pref-editors-page.png", dialog, true);
    // Unchanged after normalising: not written again.
    Forget("UseTempForExts");
    // Normalising gives "htm,html,exe". The stored value was deleted after the page opened, so "-"
    // at the end shows that the apply skipped it.
    Type(page, IDC_PREF_EDIT_TEMP_EXTS, ".htm, .html, .exe");
    EXPECT_FALSE(Enabled(page, IDC_PREF_EDIT_OPEN_FOR_EDIT_EXTS));
    Check(page, IDC_PREF_EDIT_USE_OPEN_FOR_EDIT, true);
    EXPECT_TRUE(Enabled(page, IDC_PREF_EDIT_OPEN_FOR_EDIT_EXTS));
    Type(page, IDC_PREF_EDIT_OPEN_FOR_EDIT_EXTS, "DOC , Txt");
    // Only the outer blanks are dropped and the case is kept. The stored program was "gedit", so a
    // difference in case alone counts as a change and is written.
    Type(page, IDC_PREF_EDIT_APP, "  GEdit ");
    Apply();
    EXPECT_EQ(Stored("UseTempForExts"), "-");
    EXPECT_EQ(Stored("UseOpenForEditExts"), "doc,txt");
    EXPECT_EQ(Stored("EditApp"), "GEdit");
    EXPECT_TRUE(boxes.empty());
}
