// The client filter dialog: what it shows of the stored flags and texts,
// what OK stores (texts kept under cleared boxes, as typed), that Cancel
// stores nothing, and an owner picked from the users pane.
#include "CClientFilterDlg.h"
#include "CQxListBrowse.h"
#include "CQxListFilters.h"
#include "CQxLivePaneOperations.h"
#include "CUserListCtrl.h"
#include "CUserView.h"
#include "CommandIds.h"
#include "panes/pending/PendingFixture.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

using guiplatform::IDCANCEL;
using guiplatform::IDOK;
using guiplatform::CommandIds::ToWx;

namespace
{
// Runs the steps in turn, each once its condition holds; a timer, so the
// modal loops can run between two polls.
struct Steps : wxTimer
{
    // Each pair is a condition and the action to run once it holds.
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps;
    size_t next = 0;
    void Notify() override
    {
        // At most one step runs per tick. next is advanced before the action is called, and that
        // matters: an action can open a modal dialog whose loop lets this timer tick again before
        // the action returns, and the same step would then run a second time.
        if (next < steps.size() && steps[next].first()) steps[next++].second();
        // Ends the timer after the last step, and at the first tick when there are no steps.
        if (next == steps.size()) Stop();
    }
};

// Sets the stored filter, runs the dialog with scripted input and reads the filter back. Store
// comes before the dialog is made, Run plays the input inside the modal loop, and Stored shows
// what the dialog left behind.
struct FilterFixture : PendingFixture
{
    template <class T> static T* Find(wxWindow* d, uint32_t id)
    {
        // Null when the control is missing or of another type. The callers use the result at once,
        // so the id and the type have to fit.
        return dynamic_cast<T*>(d->FindWindow(ToWx(id)));
    }
    // A click: the control changes and its event goes to the dialog.
    static void Click(wxWindow* d, uint32_t id) { Press(d, ToWx(id)); }
    // The same for a window id (OK and Cancel have the toolkit's).
    static void Press(wxWindow* d, int id)
    {
        wxWindow* w = d->FindWindow(id);
        ASSERT_NE(w, nullptr) << id;
        // A user can't click a disabled control, so the test must not either. This makes the order
        // of clicks part of what is tested.
        ASSERT_TRUE(w->IsEnabled()) << id;
        wxEventType type = wxEVT_BUTTON;
        if (auto* box = dynamic_cast<wxCheckBox*>(w))
        {
            // SetValue changes the box without sending an event, so the event is made by hand
            // below; without it the dialog would not notice the click.
            box->SetValue(!box->GetValue());
            type = wxEVT_CHECKBOX;
        }
        else if (auto* radio = dynamic_cast<wxRadioButton*>(w))
        {
            // Choosing one radio button clears the others of its group.
            radio->SetValue(true);
            type = wxEVT_RADIOBUTTON;
        }
        wxCommandEvent e(type, w->GetId());
        e.SetEventObject(w);
        // The handler runs within this call, so a button whose handler shows a modal dialog
        // returns from here only when that dialog is closed.
        w->GetEventHandler()->ProcessEvent(e);
    }
    static void Type(wxWindow* d, uint32_t id, const wchar_t* text)
    {
        // Null leaves the text alone. SetValue also works on a disabled edit, which lets the tests
        // put text under a cleared box.
        if (text) Find<wxTextCtrl>(d, id)->SetValue(text);
    }
    // The dialog run modally; act runs inside its modal loop once it shows.
    int Run(CClientFilterDlg& dialog, std::function<void()> act)
    {
        // The timer has to run before DoModal, which doesn't return until the dialog ends. The
        // step waits until the dialog is modal, and act has to end it with OK or Cancel, or
        // DoModal would go on waiting.
        steps.steps = {{[&] { return dialog.IsModal() && dialog.IsShown(); }, std::move(act)}};
        // The same timer serves one dialog after another, so it starts again at the first step.
        steps.next = 0;
        steps.Start(20);
        const int result = dialog.DoModal();
        // The dialog may have ended before the steps were done, and the step refers to locals of
        // this call.
        steps.Stop();
        return result;
    }
    void Store(int flags, const wchar_t* owner, const wchar_t* host, const wchar_t* desc)
    {
        CQxSettings& s = app.m_Settings;
        s.SetClientFilteredFlags(flags);
        s.SetClientFilterOwner(owner);
        s.SetClientFilterHost(host);
        s.SetClientFilterDesc(desc);
    }
    // Flags, owner, host and description, in the order Store takes them, so that one comparison
    // covers the whole filter.
    std::tuple<int, std::wstring, std::wstring, std::wstring> Stored()
    {
        CQxSettings& s = app.m_Settings;
        return {s.m_ClientFilteredFlags.load(), s.m_ClientFilterOwner.Get(),
                s.m_ClientFilterHost.Get(), s.m_ClientFilterDesc.Get()};
    }
    Steps steps;
};

// Short names for the flags. Owner, host and description are independent parts that are joined
// with |, as in kMe | kThis.
constexpr int kMe = CQxListFilters::kOwnerIsMe, kOwner = CQxListFilters::kOwnerIsNamed,
              kThis = CQxListFilters::kHostIsThisComputer, kHost = CQxListFilters::kHostIsNamed,
              kDesc = CQxListFilters::kDescriptionHas;
} // namespace

TEST_F(FilterFixture, BoxesAndChoicesAgainstStoredFlagsAndTexts)
{
    Open();
    struct Case
    {
        const char* what;
        int storedFlags;
        // On opening: the owner box and its named choice, the owner, host
        // and description edits enabled.
        bool ownerBox, ownerNamed, ownerEdit, hostEdit, descEdit;
        // Clicked in this order. A box comes before the choice that belongs to it, since Press
        // fails on a control that is disabled at that moment.
        std::vector<uint32_t> clicks;
        const wchar_t *owner, *host, *desc; // typed (null: left)
        // What is stored after OK. Ticking the owner and host boxes alone gives kMe | kThis, so
        // those are the choices a newly ticked box starts with; the named ones need a click of
        // their own.
        int flags;
        std::wstring storedOwner, storedHost, storedDesc;
    } cases[] = {
        {"own clients open with the owner edit off",
         kMe,
         true,
         false,
         false,
         false,
         false,
         {},
         nullptr,
         nullptr,
         nullptr,
         kMe,
         L"bob",
         L"box",
         L"night"},
        {"owner and host by name",
         0,
         false,
         false,
         false,
         false,
         false,
         {IDC_CLIENT_FILTER_OWNER_BOX, IDC_CLIENT_FILTER_OWNER_NAMED, IDC_CLIENT_FILTER_HOST_BOX,
          IDC_CLIENT_FILTER_HOST_NAMED},
         L"carol",
         L"lab",
         nullptr,
         kOwner | kHost,
         L"carol",
         L"lab",
         L"night"},
        {"own clients on this computer",
         0,
         false,
         false,
         false,
         false,
         false,
         {IDC_CLIENT_FILTER_OWNER_BOX, IDC_CLIENT_FILTER_HOST_BOX},
         nullptr,
         nullptr,
         nullptr,
         kMe | kThis,
         L"bob",
         L"box",
         L"night"},
        {"named choices open with their edits on",
         kOwner | kHost | kDesc,
         true,
         true,
         true,
         true,
         true,
         {},
         nullptr,
         nullptr,
         nullptr,
         kOwner | kHost | kDesc,
         L"bob",
         L"box",
         L"night"},
        {"all boxes cleared keep the typed texts",
         kOwner | kHost | kDesc,
         true,
         true,
         true,
         true,
         true,
         {IDC_CLIENT_FILTER_OWNER_BOX, IDC_CLIENT_FILTER_HOST_BOX, IDC_CLIENT_FILTER_DESC_BOX},
         L"dave",
         L" far ",
         L"Typed",
         0,
         L"dave",
         L" far ",
         L"Typed"},
        {"a description stored untrimmed",
         kThis,
         false,
         false,
         false,
         false,
         false,
         {IDC_CLIENT_FILTER_DESC_BOX},
         nullptr,
         nullptr,
         L" builds ",
         kThis | kDesc,
         L"bob",
         L"box",
         L" builds "},
        {"back to own clients from a named owner",
         kOwner,
         true,
         true,
         true,
         false,
         false,
         {IDC_CLIENT_FILTER_OWNER_ME},
         nullptr,
         nullptr,
         nullptr,
         kMe,
         L"bob",
         L"box",
         L"night"},
    };
    for (const Case& c : cases)
    {
        // Every case starts from the same three texts, so nothing an earlier case stored can reach
        // it. An expected "bob", "box" or "night" therefore means that the text was kept.
        Store(c.storedFlags, L"bob", L"box", L"night");
        // The second argument is the bus target of the users pane. These cases don't browse, so
        // they give none.
        CClientFilterDlg dialog(frame, 0);
        const int result = Run(
            dialog,
            [&]
            {
                // The checks come before any click and so show what the dialog made of the stored
                // flags.
                EXPECT_EQ(Find<wxCheckBox>(&dialog, IDC_CLIENT_FILTER_OWNER_BOX)->GetValue(),
                          c.ownerBox)
                    << c.what;
                EXPECT_EQ(Find<wxRadioButton>(&dialog, IDC_CLIENT_FILTER_OWNER_NAMED)->GetValue(),
                          c.ownerNamed)
                    << c.what;
                EXPECT_EQ(Find<wxTextCtrl>(&dialog, IDC_CLIENT_FILTER_OWNER)->IsEnabled(),
                          c.ownerEdit)
                    << c.what;
                EXPECT_EQ(Find<wxTextCtrl>(&dialog, IDC_CLIENT_FILTER_HOST)->IsEnabled(),
                          c.hostEdit)
                    << c.what;
                EXPECT_EQ(Find<wxTextCtrl>(&dialog, IDC_CLIENT_FILTER_DESC)->IsEnabled(),
                          c.descEdit)
                    << c.what;
                // The stored owner is shown in every case, even where its edit is disabled.
                EXPECT_EQ(Find<wxTextCtrl>(&dialog, IDC_CLIENT_FILTER_OWNER)->GetValue(), "bob")
                    << c.what;
                for (uint32_t id : c.clicks)
                    Click(&dialog, id);
                // Typed after the clicks, so in the case with all boxes cleared the texts go into
                // edits that are switched off and still have to be stored, blanks included.
                Type(&dialog, IDC_CLIENT_FILTER_OWNER, c.owner);
                Type(&dialog, IDC_CLIENT_FILTER_HOST, c.host);
                Type(&dialog, IDC_CLIENT_FILTER_DESC, c.desc);
                // One picture is enough. The case is found by its text, so the two have to be
                // changed together.
                if (std::string(c.what) == "owner and host by name")
                    SaveScreenshot("quorl-client-filter.png", &dialog);
                Press(&dialog, wxID_OK);
            });
        EXPECT_EQ(result, IDOK) << c.what;
        // In the untrimmed case, for example, the stored kThis and a click on the description box
        // give kThis | kDesc, and " builds " keeps both its blanks.
        EXPECT_EQ(Stored(), std::make_tuple(c.flags, c.storedOwner, c.storedHost, c.storedDesc))
            << c.what;
    }
}

TEST_F(FilterFixture, CancelStoresNothing)
{
    Open();
    // With kMe stored the owner box is already ticked, so the named choice can be clicked without
    // it.
    Store(kMe, L"bob", L"box", L"night");
    CClientFilterDlg dialog(frame, 0);
    const int result = Run(dialog,
                           [&]
                           {
                               // Changes flags and texts alike, so a dialog that wrote any of them
                               // before OK would be caught.
                               Click(&dialog, IDC_CLIENT_FILTER_OWNER_NAMED);
                               Click(&dialog, IDC_CLIENT_FILTER_HOST_BOX);
                               Click(&dialog, IDC_CLIENT_FILTER_DESC_BOX);
                               Type(&dialog, IDC_CLIENT_FILTER_OWNER, L"carol");
                               Type(&dialog, IDC_CLIENT_FILTER_DESC, L"x");
                               Press(&dialog, wxID_CANCEL);
                           });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Stored(), std::make_tuple(kMe, std::wstring(L"bob"), std::wstring(L"box"),
                                        std::wstring(L"night")));
}

TEST_F(FilterFixture, BrowseTakesTheOwnerTheUsersPaneOffers)
{
    Open();
    frame->SetPaneOperations(std::make_unique<CQxLivePaneOperations>(*frame));
    StartDemoServer();
    // The pane's list is asked for only once the start has settled: no lock held and no command
    // running.
    ASSERT_TRUE(
        PumpUntil([&] { return LockFree() && CQxCommandRunner::Get().Running() == 0; }, 20000));
    CUserListCtrl* users = static_cast<CUserView*>(frame->GetRightPane(3))->GetList();
    // The stored owner is empty, so a "bob" at the end can only have come from the users pane.
    Store(kMe, L"", L"", L"");
    CClientFilterDlg dialog(frame, users->GetBusTarget());
    bool browsed = false;
    // The users pane loads its list for the request, then its browse
    // dialog shows the users; bob is taken.
    Steps inner;
    // A second timer for the browse dialog. It is started before the click on the browse button,
    // because that click may not return until the browse dialog has closed.
    inner.steps = {{[&]
                    {
                        // The pointer is null while no browse dialog exists, so it is tested
                        // first. More than one row shown means that the users have arrived.
                        CQxListBrowse* b = CQxListBrowse::g_pListBrowse;
                        return b && b->IsModal() && b->IsShownOnScreen() && b->GetShownCount() > 1;
                    },
                    [&]
                    {
                        CQxListBrowse& b = *CQxListBrowse::g_pListBrowse;
                        // Rows are found by the name in their first column, so the order of the
                        // users doesn't matter.
                        for (long i = 0; i < b.GetShownCount(); ++i)
                            if ((*b.GetShownRow(i))[0] == L"bob")
                                b.GetList()->SetItemState(
                                    i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                    wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
                        // Set before OnOK, which ends the dialog, so the outer step can tell
                        // "closed again" from "not opened yet".
                        browsed = true;
                        b.OnOK();
                    }}};
    wxString shownOwner;
    steps.steps = {{[&] { return dialog.IsModal() && dialog.IsShown(); },
                    [&]
                    {
                        // The dialog opened on the user's own clients. The named choice is made
                        // first, since Press needs the browse button enabled.
                        Click(&dialog, IDC_CLIENT_FILTER_OWNER_NAMED);
                        inner.Start(20);
                        Click(&dialog, IDC_CLIENT_FILTER_BROWSE);
                    }},
                   {[&] { return browsed && !CQxListBrowse::g_pListBrowse; },
                    [&]
                    {
                        // Read before OK and while the dialog still runs, to show that the picked
                        // name appears in the edit and not only in the settings.
                        shownOwner = Find<wxTextCtrl>(&dialog, IDC_CLIENT_FILTER_OWNER)->GetValue();
                        Press(&dialog, wxID_OK);
                    }}};
    steps.next = 0;
    steps.Start(20);
    const int result = dialog.DoModal();
    steps.Stop();
    // The inner timer still runs if the browse dialog never came, and its steps refer to locals of
    // this test.
    inner.Stop();
    EXPECT_TRUE(browsed) << "the users pane's browse dialog showed";
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shownOwner, "bob");
    // The named flag has taken the place of kMe, and no host or description flag has come with it.
    EXPECT_EQ(std::get<0>(Stored()), kOwner);
    EXPECT_EQ(std::get<1>(Stored()), L"bob");
}
