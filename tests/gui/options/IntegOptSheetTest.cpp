// The integrate options sheet and its revision-range page: no Apply, the
// texts of the chosen kinds without a leading "#" or "@", the value-type
// rule, and the browse that asks the labels or the clients pane.
#include "CIntegOptSheet.h"
#include "CommandIds.h"
#include "OptionsFixture.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
// Drives a live integrate sheet against a fake pane over a real message bus. A test calls Open,
// sets the pages' fields and only then calls Show, because the controls take their first state
// from those fields. Press, Type and Choose act on the range page's controls by resource id. A
// browse goes from its button through m_PaneOfType to the pane, which logs the request in asked;
// the test then answers it over the same bus.
struct IntegOptSheetTest : OptionsFixture
{
    void SetUp() override
    {
        OptionsFixture::SetUp();
        bus = std::make_unique<WxMessageBus>();
        MessageBus::SetCurrent(bus.get());
        pane = new wxFrame(nullptr, wxID_ANY, "pane");
        pane->Bind(wxEVT_QX_MESSAGE,
                   [this](QxMessageEvent& e)
                   {
                       if (e.GetMessage() == WM_BROWSE_OBJECTS)
                           asked.push_back({e.GetWParam(), e.GetLParam()});
                   });
        paneTarget = WindowTarget::Attach(pane);
    }
    void TearDown() override
    {
        // The sheet goes first, while the pane it may ask and the bus still exist. Destroy only
        // schedules the frame's deletion, so WaitDestroyed must finish before the bus is
        // withdrawn.
        sheet.reset();
        pane->Destroy();
        WaitDestroyed(pane);
        MessageBus::SetCurrent(nullptr);
        OptionsFixture::TearDown();
    }
    CIntegOptSheet& Open()
    {
        sheet = std::make_unique<CIntegOptSheet>(LoadStringResource(IDS_INTEG_OPTIONS_CAPTION),
                                                 nullptr, 1);
        sheet->m_OptionsPage.m_bPreferences = 0;
        // Replaces the lookup of an open pane. Types other than label and client get 0 instead of
        // a target, and the log shows which type each end asked for.
        sheet->m_RangePage.m_PaneOfType = [this](int type)
        {
            types.push_back(type);
            return type == CIntegRevRange::kTypeLabel || type == CIntegRevRange::kTypeClient
                       ? paneTarget
                       : TargetId(0);
        };
        return *sheet;
    }
    void Show()
    {
        ASSERT_TRUE(sheet->Create());
        sheet->Show();
        ASSERT_TRUE(PumpPending());
    }
    wxWindow* Ctl(uint32_t id)
    {
        return sheet->m_RangePage.GetWindow()->FindWindow(CommandIds::ToWx(id));
    }
    void Press(uint32_t id)
    {
        wxWindow* w = Ctl(id);
        ASSERT_NE(w, nullptr) << id;
        // Setting a wx control from code sends no command event, so the state is set first and the
        // matching event is then sent by hand. A control that is neither radio button nor choice
        // is treated as a push button.
        wxCommandEvent event(wxEVT_BUTTON, w->GetId());
        if (auto* radio = dynamic_cast<wxRadioButton*>(w))
        {
            radio->SetValue(true);
            event.SetEventType(wxEVT_RADIOBUTTON);
        }
        else if (auto* box = dynamic_cast<wxChoice*>(w))
        {
            event.SetEventType(wxEVT_CHOICE);
            event.SetInt(box->GetSelection());
        }
        event.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(event);
    }
    void Type(uint32_t id, const char* text)
    {
        dynamic_cast<wxTextCtrl*>(Ctl(id))->ChangeValue(text);
    }
    void Choose(uint32_t id, int index)
    {
        dynamic_cast<wxChoice*>(Ctl(id))->SetSelection(index);
        Press(id);
    }

    std::unique_ptr<WxMessageBus> bus;
    wxFrame* pane = nullptr;
    TargetId paneTarget = 0;
    // The wParam and lParam of each browse request: the target that wants the answer, and the
    // message to answer with.
    std::vector<std::pair<uintptr_t, intptr_t>> asked;
    std::vector<int> types;
    std::unique_ptr<CIntegOptSheet> sheet;
};
} // namespace

TEST_F(IntegOptSheetTest, NoApplyAndTheRangeTexts)
{
    CIntegOptSheet& s = Open();
    s.m_RangePage.m_FromKind = CIntegRevRange::kRevision;
    s.m_RangePage.m_FromText = "3";
    Show();
    EXPECT_EQ(s.FindWindow(wxID_APPLY), nullptr);
    EXPECT_NE(s.FindWindow(wxID_OK), nullptr);
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Ctl(IDC_INTEGRANGE_FROM_REV))->GetValue(), "3");
    // "To" at the head: its fields are off.
    for (uint32_t id : {IDC_INTEGRANGE_TO_REV, IDC_INTEGRANGE_TO_VALUE, IDC_INTEGRANGE_TO_TYPE,
                        IDC_INTEGRANGE_TO_BROWSE})
        EXPECT_FALSE(Ctl(id)->IsEnabled()) << id;
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/integ-options-sheet.png", &s);

    // The kinds are indexes into fromKinds and toKinds and also the values expected in the page's
    // fields: 0 for no bound, 1 for a revision, 2 for a typed value.
    struct Row
    {
        int fromKind;
        const char* fromRev;
        const char* fromValue;
        int toKind;
        const char* toRev;
        const char* toValue;
        const char* from;
        const char* to;
    };
    // Text of a kind that is not chosen must not leak into the result. In the second row From is
    // by value, so "9" is ignored and " @release-1.0 " loses its spaces and its "@", while "##12"
    // loses both signs. In the third, From has kind 0, so "5" and "x" give an empty text.
    const Row rows[] = {
        {1, "#7", "", 0, "", "", "7", ""},
        {2, "9", " @release-1.0 ", 1, "##12", "", "release-1.0", "12"},
        {0, "5", "x", 2, "", "@2026/12/01", "", "2026/12/01"},
    };
    const uint32_t fromKinds[] = {IDC_INTEGRANGE_FROM_NONE, IDC_INTEGRANGE_FROM_BY_REV,
                                  IDC_INTEGRANGE_FROM_BY_VALUE};
    const uint32_t toKinds[] = {IDC_INTEGRANGE_TO_HEAD, IDC_INTEGRANGE_TO_BY_REV,
                                IDC_INTEGRANGE_TO_BY_VALUE};
    for (const Row& r : rows)
    {
        // One sheet serves all rows, as OK leaves its windows alive; each row therefore overwrites
        // both kinds and all four edits.
        Press(fromKinds[r.fromKind]);
        Press(toKinds[r.toKind]);
        Type(IDC_INTEGRANGE_FROM_REV, r.fromRev);
        Type(IDC_INTEGRANGE_FROM_VALUE, r.fromValue);
        Type(IDC_INTEGRANGE_TO_REV, r.toRev);
        Type(IDC_INTEGRANGE_TO_VALUE, r.toValue);
        DialogsFixture::Click(&s, wxID_OK);
        EXPECT_EQ(s.GetReturnCode(), wxID_OK);
        EXPECT_EQ(s.m_RangePage.m_FromKind, r.fromKind);
        EXPECT_EQ(s.m_RangePage.m_ToKind, r.toKind);
        EXPECT_EQ(s.m_RangePage.m_FromText, r.from) << r.fromRev << r.fromValue;
        EXPECT_EQ(s.m_RangePage.m_ToText, r.to) << r.toRev << r.toValue;
    }
}

TEST_F(IntegOptSheetTest, ValueTypesHintAndBrowse)
{
    CIntegOptSheet& s = Open();
    s.m_RangePage.m_FromKind = CIntegRevRange::kValue;
    s.m_RangePage.m_FromTypeIndex = CIntegRevRange::kTypeLabel;
    s.m_RangePage.m_ToKind = CIntegRevRange::kValue;
    Show();
    EXPECT_TRUE(Ctl(IDC_INTEGRANGE_FROM_BROWSE)->IsEnabled());
    EXPECT_FALSE(Ctl(IDC_INTEGRANGE_FROM_HINT)->IsShown());
    EXPECT_FALSE(Ctl(IDC_INTEGRANGE_TO_BROWSE)->IsEnabled()) << "a changelist is not browsed";

    // Date: the hint shows and there is nothing to browse.
    Choose(IDC_INTEGRANGE_TO_TYPE, CIntegRevRange::kTypeDate);
    EXPECT_TRUE(Ctl(IDC_INTEGRANGE_TO_HINT)->IsShown());
    EXPECT_FALSE(Ctl(IDC_INTEGRANGE_TO_BROWSE)->IsEnabled());

    // A label from the labels pane, a workspace from the clients pane;
    // each answer fills its own end.
    Press(IDC_INTEGRANGE_FROM_BROWSE);
    Choose(IDC_INTEGRANGE_TO_TYPE, CIntegRevRange::kTypeClient);
    Press(IDC_INTEGRANGE_TO_BROWSE);
    // The requests are awaited through the event loop. The two ends name different reply messages,
    // which is how their answers are told apart.
    ASSERT_TRUE(PumpUntil([&] { return asked.size() == 2; }));
    EXPECT_EQ(types, (std::vector<int>{CIntegRevRange::kTypeLabel, CIntegRevRange::kTypeClient}));
    EXPECT_EQ(asked[0].second, intptr_t(WM_BROWSE_RESULT));
    EXPECT_EQ(asked[1].second, intptr_t(WM_BROWSE_RESULT2));
    // The answers carry pointers to these strings, so the strings must outlive the sends. The
    // edits are checked right after, with no pumping between.
    const wxString label = "release-1.0", client = "bob-ws";
    bus->Send(TargetId(asked[0].first), WM_BROWSE_RESULT, 0, intptr_t(&label));
    bus->Send(TargetId(asked[1].first), WM_BROWSE_RESULT2, 0, intptr_t(&client));
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Ctl(IDC_INTEGRANGE_FROM_VALUE))->GetValue(), label);
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Ctl(IDC_INTEGRANGE_TO_VALUE))->GetValue(), client);

    // Cancel: the fields the host gave stay as they were.
    DialogsFixture::Click(&s, wxID_CANCEL);
    // The edits now hold both answers, yet the fields are still empty: a browse fills only the
    // control, and Cancel does not copy it back.
    EXPECT_EQ(s.GetReturnCode(), wxID_CANCEL);
    EXPECT_TRUE(s.m_RangePage.m_FromText.empty());
    EXPECT_TRUE(s.m_RangePage.m_ToText.empty());
}
