// The form page: which control each field gets, how the controls read
// back into the text to send, and the layout as the page grows.
#include "FormPageFixture.h"

#include "CReviewList.h"

TEST_F(FormPage, AClientFormShowsItsFieldsAndSendsWhatWasTyped)
{
    Open(kClientForm, kClientDef, CQxSpecModel::kClient);
    auto* client = Control<wxTextCtrl>(L"Client");
    auto* description = Control<wxTextCtrl>(L"Description");
    auto* view = Control<wxTextCtrl>(L"View");
    ASSERT_TRUE(client && description && view);
    EXPECT_FALSE(client->IsEditable());
    EXPECT_EQ(page->LabelOf(L"Client")->GetLabel(), "Client:");
    EXPECT_EQ(page->LabelOf(L"Root")->GetLabel(), "Root:*");
    EXPECT_TRUE(description->IsMultiLine());
    EXPECT_EQ(view->GetValue(), "//depot/... //ws/...");
    EXPECT_EQ(Control<wxChoice>(L"LineEnd")->GetStringSelection(), "local");
    EXPECT_EQ(Control<wxChoice>(L"SubmitOptions")->GetCount(), 6u);
    // Tool tips come from the comment header.
    ASSERT_TRUE(page->ControlOf(L"Root")->GetToolTip());
    EXPECT_EQ(page->ControlOf(L"Root")->GetToolTipText(), "The client's root folder.");
    EXPECT_FALSE(page->ControlOf(L"Owner")->GetToolTip());
    // The rows run top to bottom in field order, View last.
    EXPECT_LT(page->ControlOf(L"Owner")->GetPosition().y,
              page->ControlOf(L"Description")->GetPosition().y);
    EXPECT_LT(page->ControlOf(L"LineEnd")->GetPosition().y, view->GetPosition().y);
    SaveScreenshot("form-page-client.png", frame);

    // Typed into the description; Ctrl+Enter is the page's default action.
    int actions = 0;
    page->SetDefaultAction([&] { ++actions; });
    description->SetFocus();
    description->SelectAll();
    Settle();
    wxUIActionSimulator sim;
    sim.Text("New words");
    sim.Char(WXK_RETURN, wxMOD_CONTROL);
    Settle();
    EXPECT_TRUE(PumpUntil([&] { return actions == 1; }));
    const std::wstring sent = Compose();
    EXPECT_NE(sent.find(L"Description:\n\tNew words\n"), std::wstring::npos) << sent;
    EXPECT_EQ(Line(sent, L"Root"), L"Root:\t/tmp/ws");
    EXPECT_EQ(Line(sent, L"LineEnd"), L"LineEnd:\tlocal");
    EXPECT_NE(sent.find(L"View:\n\t//depot/... //ws/...\n"), std::wstring::npos) << sent;
    EXPECT_TRUE(boxes.empty());
}
