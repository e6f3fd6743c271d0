// The integrate options page: what the server level hides in the
// preferences and in the sheet, the forced deletion/re-add type, the file
// specification of kind 2, and the preferences' apply (every value, in
// order, stopping at the first failed write).
#include "CIntegOptionsPage.h"
#include "COptionsTreeDlg.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "OptionsFixture.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <memory>
#include <set>
#include <string>

using guiplatform::CommandIds::ToWx;

namespace
{
// Runs one page class in two places: a plain dialog that stands for the sheet, and the real
// preferences tree. InSheet only builds the page, so a test can set its fields before Show makes
// the windows; InPreferences does everything at once, so settings must be stored before it is
// called. Click works the controls by resource id. Results are read from the fields, the controls,
// and Stored, which loads the settings file afresh and so sees only what was really written.
struct IntegOptionsPageTest : OptionsFixture
{
    void TearDown() override
    {
        tree.reset();
        page.reset();
        if (host) host->Destroy();
        OptionsFixture::TearDown();
    }
    // The page in a sheet's place: a plain dialog as its parent.
    CIntegOptionsPage& InSheet(int level, int kind)
    {
        // The level goes in before the page is built, since what the page shows and forces depends
        // on it. No page window exists yet, so the caller can still change fields.
        state->m_ServerState.m_ServerLevel = level;
        host = new wxDialog(nullptr, wxID_ANY, "sheet");
        page = std::make_unique<CIntegOptionsPage>();
        page->m_bPreferences = 0;
        page->m_IntegKind = kind;
        return *page;
    }
    void Show(CIntegOptionsPage& p)
    {
        ASSERT_NE(p.Create(host), nullptr);
        host->Show();
        ASSERT_TRUE(PumpPending());
    }
    // The page in the preferences dialog, selected.
    CIntegOptionsPage& InPreferences(int level)
    {
        state->m_ServerState.m_ServerLevel = level;
        tree = std::make_unique<COptionsTreeDlg>();
        // The tree makes a page's window on first selection, so starting here is what gives this
        // page its controls and its part in the apply.
        tree->m_StartPage = IDD_PREF_PAGE_INTEGRATE;
        EXPECT_TRUE(tree->Create());
        tree->Show();
        EXPECT_TRUE(PumpPending());
        return *tree->GetPage<CIntegOptionsPage>(IDD_PREF_PAGE_INTEGRATE);
    }
    static wxWindow* Ctl(CQxOptionsPage& p, uint32_t id)
    {
        return p.GetWindow() ? p.GetWindow()->FindWindow(ToWx(id)) : nullptr;
    }
    // The controls of the list that the user sees.
    static std::set<uint32_t> Shown(CQxOptionsPage& p)
    {
        std::set<uint32_t> out;
        // IsShownOnScreen also looks at the parents, so the host must already be shown or the set
        // comes out empty. Controls outside this list are not judged.
        for (uint32_t id :
             {IDC_INTEGOPT_BASE_VIA_DEL_READD, IDC_INTEGOPT_FORCE_DIRECT,
              IDC_INTEGOPT_PROPAGATE_TYPES, IDC_INTEGOPT_PERMIT_DEL_READD, IDC_INTEGOPT_BASELESS,
              IDC_INTEGOPT_OLD_SERVER, IDC_INTEGOPT_DELETE_SOURCE, IDC_INTEGOPT_ALL_FILES,
              IDC_INTEGOPT_INTEG_CHG_NEW, IDC_INTEGOPT_NO_COPY})
            if (wxWindow* w = Ctl(p, id); w && w->IsShownOnScreen()) out.insert(id);
        return out;
    }
    // A check box or radio button changed as a click would.
    static void Click(CQxOptionsPage& p, uint32_t id)
    {
        wxWindow* w = Ctl(p, id);
        ASSERT_NE(w, nullptr) << id;
        // SetValue sends no event in wx, so the page's handler is reached by the event built here.
        // A check box is flipped, not set: its result depends on the state before, and a second
        // click undoes the first. A radio button always ends up on.
        wxCommandEvent event;
        if (auto* check = dynamic_cast<wxCheckBox*>(w))
        {
            check->SetValue(!check->GetValue());
            event.SetEventType(wxEVT_CHECKBOX);
        }
        else if (auto* radio = dynamic_cast<wxRadioButton*>(w))
        {
            radio->SetValue(true);
            event.SetEventType(wxEVT_RADIOBUTTON);
        }
        event.SetId(w->GetId());
        event.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(event);
    }
    static bool Enabled(CQxOptionsPage& p, uint32_t id) { return Ctl(p, id)->IsEnabled(); }

    std::unique_ptr<COptionsTreeDlg> tree;
    std::unique_ptr<CIntegOptionsPage> page;
    wxDialog* host = nullptr;
};
} // namespace

TEST_F(IntegOptionsPageTest, ServerLevelHidesInBothModes)
{
    const uint32_t base = IDC_INTEGOPT_BASE_VIA_DEL_READD, direct = IDC_INTEGOPT_FORCE_DIRECT,
                   types = IDC_INTEGOPT_PROPAGATE_TYPES, permit = IDC_INTEGOPT_PERMIT_DEL_READD,
                   baseless = IDC_INTEGOPT_BASELESS, reverse = IDC_INTEGOPT_OLD_SERVER,
                   del = IDC_INTEGOPT_DELETE_SOURCE, files = IDC_INTEGOPT_ALL_FILES,
                   chg = IDC_INTEGOPT_INTEG_CHG_NEW, copy = IDC_INTEGOPT_NO_COPY;
    struct Row
    {
        bool preferences;
        int level, kind;
        std::set<uint32_t> shown;
    };
    // The rows sit on both sides of the level limits. permit and baseless are absent at 7 and
    // present at 8, while reverse is there at 6 and gone at 7. types shows at 10 but not at 8,
    // base and direct at 18 but not at 10. del belongs to the sheet, chg to the preferences, and
    // files needs kind 2, so only the sheet row of level 10 has it.
    const Row rows[] = {
        {true, 0, 0, {chg, copy}},
        {true, 7, 0, {chg, copy}},
        {true, 8, 0, {permit, baseless, chg, copy}},
        {true, 10, 0, {types, permit, baseless, chg, copy}},
        {true, 18, 0, {base, direct, types, permit, baseless, chg, copy}},
        {false, 0, 1, {reverse, del, copy}},
        {false, 6, 1, {reverse, del, copy}},
        {false, 7, 1, {del, copy}},
        {false, 8, 1, {permit, baseless, del, copy}},
        {false, 10, 2, {types, permit, baseless, del, files, copy}},
        {false, 18, 0, {base, direct, types, permit, baseless, del, copy}},
    };
    for (const Row& r : rows)
    {
        CIntegOptionsPage* p = nullptr;
        if (r.preferences)
            p = &InPreferences(r.level);
        else
        {
            p = &InSheet(r.level, r.kind);
            // InPreferences has already shown its dialog; the sheet's page still has to be
            // created.
            Show(*p);
        }
        EXPECT_EQ(Shown(*p), r.shown) << r.preferences << " level " << r.level;
        TearDown();
        SetUp();
    }
}

TEST_F(IntegOptionsPageTest, SheetForcesTheDeletionTypeOnOlderServers)
{
    // Level 16: the type becomes 2 and only its own radio follows the check.
    CIntegOptionsPage& p = InSheet(16, 0);
    // The start value must differ from 2, so that the check after Show proves the page changed the
    // field by itself, without a click.
    p.m_DelReaddType = 0;
    p.m_PermitDelReadd = 0;
    Show(p);
    EXPECT_EQ(p.m_DelReaddType, 2);
    auto* all = dynamic_cast<wxRadioButton*>(Ctl(p, IDC_INTEGOPT_DEL_READD_ALL));
    EXPECT_TRUE(all->GetValue());
    EXPECT_FALSE(Enabled(p, IDC_INTEGOPT_DEL_READD_SKIP));
    EXPECT_FALSE(Enabled(p, IDC_INTEGOPT_DEL_READD_ALL));
    // The check writes its field at once, without OK, and updates the radio buttons in the same
    // step. The type stays forced, so the other two remain off.
    Click(p, IDC_INTEGOPT_PERMIT_DEL_READD);
    EXPECT_EQ(p.m_PermitDelReadd, 1);
    EXPECT_TRUE(Enabled(p, IDC_INTEGOPT_DEL_READD_ALL));
    EXPECT_FALSE(Enabled(p, IDC_INTEGOPT_DEL_READD_SKIP));
    EXPECT_FALSE(Enabled(p, IDC_INTEGOPT_DEL_READD_REPLACE));
    TearDown();
    SetUp();

    // Level 17: the chosen type stays; all three follow the check.
    CIntegOptionsPage& q = InSheet(17, 0);
    // TearDown destroyed the page that p referred to, so q is a new one. 1 differs from the forced
    // 2; if it survives Show, this level left the choice alone.
    q.m_DelReaddType = 1;
    Show(q);
    EXPECT_EQ(q.m_DelReaddType, 1);
    EXPECT_FALSE(Enabled(q, IDC_INTEGOPT_DEL_READD_REPLACE));
    Click(q, IDC_INTEGOPT_PERMIT_DEL_READD);
    for (uint32_t id :
         {IDC_INTEGOPT_DEL_READD_SKIP, IDC_INTEGOPT_DEL_READD_REPLACE, IDC_INTEGOPT_DEL_READD_ALL})
        EXPECT_TRUE(Enabled(q, id)) << id;
}

TEST_F(IntegOptionsPageTest, FileSpecificationOfABranch)
{
    // With kind 2, an empty m_FileSpec selects all files and turns the edit off; the second half
    // starts with a text and gets the opposite.
    CIntegOptionsPage& p = InSheet(18, 2);
    Show(p);
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(Ctl(p, IDC_INTEGOPT_ALL_FILES))->GetValue());
    EXPECT_FALSE(Enabled(p, IDC_INTEGOPT_FILE_SPEC));
    TearDown();
    SetUp();

    CIntegOptionsPage& q = InSheet(18, 2);
    q.m_FileSpec = "//depot/src/...";
    Show(q);
    auto* edit = dynamic_cast<wxTextCtrl*>(Ctl(q, IDC_INTEGOPT_FILE_SPEC));
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(Ctl(q, IDC_INTEGOPT_SOME_FILES))->GetValue());
    EXPECT_TRUE(edit->IsEnabled());
    EXPECT_EQ(edit->GetValue(), "//depot/src/...");
    // Choosing all files wipes the specification from the field and the edit together, without
    // waiting for OK.
    Click(q, IDC_INTEGOPT_ALL_FILES);
    EXPECT_TRUE(q.m_FileSpec.empty());
    EXPECT_TRUE(edit->GetValue().empty());
    EXPECT_FALSE(edit->IsEnabled());
    // The sheet's page stores nothing.
    state->m_Settings.SetIntegDefIsNoCopy(0);
    // The click changes the page's own value, so OnOK has something it could write; the 0 read
    // back shows that it did not.
    Click(q, IDC_INTEGOPT_NO_COPY);
    q.OnOK();
    EXPECT_EQ(Stored([](CQxSettings& s) { return s.m_IntegDefIsNoCopy.load(); }), 0);
}

TEST_F(IntegOptionsPageTest, PreferencesApplyStoresAllInOrderAndStopsAtAFailure)
{
    CQxSettings& s = state->m_Settings;
    // Set before the dialog exists, because the page takes its values when it is created.
    // DeleteSource has no control in the preferences, so its 1 shows what the apply does with an
    // option the user can't see.
    s.SetIntegDefIsDeleteSource(1);
    s.SetSyncFirstDefault(0);
    CIntegOptionsPage& p = InPreferences(18);
    // The host grows to the page: nothing of it is cut off.
    const wxSize best = p.GetWindow()->GetBestSize(), room = p.GetWindow()->GetSize();
    EXPECT_GE(room.x, best.x);
    EXPECT_GE(room.y, best.y);
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/options-integrate.png", tree.get());
    for (uint32_t id :
         {IDC_INTEGOPT_NO_COPY, IDC_INTEGOPT_FORCE, IDC_INTEGOPT_FORCE_DIRECT,
          IDC_INTEGOPT_PERMIT_DEL_READD, IDC_INTEGOPT_BASELESS, IDC_INTEGOPT_PROPAGATE_TYPES,
          IDC_INTEGOPT_BASE_VIA_DEL_READD, IDC_INTEGOPT_SYNC_FIRST, IDC_INTEGOPT_DEL_READD_SKIP,
          IDC_INTEGOPT_INTEG_CHG_NEW, IDC_INTEGOPT_RENAME_CHG_NEW})
        Click(p, id);

    // The fourth write fails: the three before it stay, none after it is
    // made, and the user hears of it once.
    FailWritesFrom(3);
    // Writes are counted from 0: numbers 0, 1 and 2 store NoCopy, Force and ForceDirect, and
    // number 3, DeleteSource, fails. The -1 afterwards lets writes through again.
    DialogsFixture::Click(tree.get(), IDC_OPTIONS_APPLY);
    FailWritesFrom(-1);
    EXPECT_EQ(boxes.size(), 1u);
    using Read = int (*)(CQxSettings&);
    struct Value
    {
        const char* name;
        Read read;
        int afterFailure, afterApply;
    };
    // The first three rows hold their new values even after the failure. DeleteSource keeps its
    // old 1 until the full apply makes it 0, and DelReaddType likewise goes from 2 to 0 through
    // the skip button. RenameUseNewChglist is 1 in both columns.
    const Value values[] = {
        {"NoCopy", [](CQxSettings& c) { return c.m_IntegDefIsNoCopy.load(); }, 1, 1},
        {"Force", [](CQxSettings& c) { return c.m_IntegDefIsForceInteg.load(); }, 1, 1},
        {"ForceDirect", [](CQxSettings& c) { return c.m_IntegDefIsForceDirect.load(); }, 1, 1},
        {"DeleteSource", [](CQxSettings& c) { return c.m_IntegDefIsDeleteSource.load(); }, 1, 0},
        {"PermitDelReadd", [](CQxSettings& c) { return c.m_IntegDefIsPermitDelReadd.load(); }, 0,
         1},
        {"DelReaddType", [](CQxSettings& c) { return c.m_IntegDefDelReaddType.load(); }, 2, 0},
        {"PropagateTypes", [](CQxSettings& c) { return c.m_IntegDefIsPropagateTypes.load(); }, 0,
         1},
        {"BaseViaDelReadd", [](CQxSettings& c) { return c.m_IntegDefIsBaseViaDelReadd.load(); }, 0,
         1},
        {"UseNewChglist", [](CQxSettings& c) { return c.m_IntegDefUseNewChglist.load(); }, 0, 1},
        {"RenameUseNewChglist", [](CQxSettings& c) { return c.m_RenameDefUseNewChglist.load(); }, 1,
         1},
        {"Baseless", [](CQxSettings& c) { return c.m_IntegDefIsBaselessMerge.load(); }, 0, 1},
        {"SyncFirst", [](CQxSettings& c) { return c.m_SyncFirstDefault.load(); }, 0, 1},
    };
    for (const Value& v : values)
        EXPECT_EQ(Stored(v.read), v.afterFailure) << v.name;
    // The recorded message is dropped first, so an empty list means the second apply raised none.
    // Nothing is clicked again: the page still holds the values that were not written.
    boxes.clear();
    DialogsFixture::Click(tree.get(), IDC_OPTIONS_APPLY);
    EXPECT_TRUE(boxes.empty());
    for (const Value& v : values)
        EXPECT_EQ(Stored(v.read), v.afterApply) << v.name;
}

TEST_F(IntegOptionsPageTest, PreferencesBelowLevelsClearOrKeepHiddenValues)
{
    // Below 18 the two newest options are stored as 0; below 8 the hidden
    // deletion and baseless options keep what was stored.
    CQxSettings& s = state->m_Settings;
    // All four start at 1, so a 0 found later was written by the apply and a 1 was kept.
    s.SetIntegDefIsBaseViaDelReadd(1);
    s.SetIntegDefIsForceDirect(1);
    s.SetIntegDefIsPermitDelReadd(1);
    s.SetIntegDefIsBaselessMerge(1);
    // Level 7 lies below both limits at once. Nothing is clicked, so every change comes from OK
    // alone, which applies this page because it was shown.
    InPreferences(7);
    DialogsFixture::Click(tree.get(), wxID_OK);
    EXPECT_EQ(Stored([](CQxSettings& c) { return c.m_IntegDefIsBaseViaDelReadd.load(); }), 0);
    EXPECT_EQ(Stored([](CQxSettings& c) { return c.m_IntegDefIsForceDirect.load(); }), 0);
    EXPECT_EQ(Stored([](CQxSettings& c) { return c.m_IntegDefIsPermitDelReadd.load(); }), 1);
    EXPECT_EQ(Stored([](CQxSettings& c) { return c.m_IntegDefIsBaselessMerge.load(); }), 1);
}
