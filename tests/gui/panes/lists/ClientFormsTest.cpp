// The clients pane's forms against the test server, through the real form
// sheet: depot folders added to the current client's view, a new client
// typed without the wizard (current at once, back on Cancel, the sync
// offer after it is stored), a new client named in the template prompt,
// and the local template made from a client whose name also stands inside
// its depot paths.
#include "CClientListCtrl.h"
#include "CClientView.h"
#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CMsgBox.h"
#include "CNewClientDlg.h"
#include "CQxLivePaneOperations.h"
#include "CQxOperationDialogs.h"
#include "CQxSpecDlg.h"
#include "CQxSpecSheet.h"
#include "CTemplateNameDlg.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "panes/pending/PendingFixture.h"

#include <wx/modalhook.h>
#include <wx/textctrl.h>

using guiplatform::CommandIds::ToWx;

namespace
{
// A client "main" whose name also stands inside the depot paths of its
// view; ws is alice's current client. Change 1 is submitted.
const char* const kFormsDepot = R"({"users": [{"name": "alice"}],
  "clients": [
    {"name": "ws", "owner": "alice", "root": "@ROOT@", "host": "", "desc": "Alice's own.",
     "view": ["//depot/... //ws/..."]},
    {"name": "main", "owner": "alice", "root": "/home/alice/main", "host": "",
     "desc": "The main workspace, not a mainline.",
     "view": ["//depot/main/... //main/main/...", "//depot/doc/... //main/doc/..."]}],
  "changes": [{"change": 1, "user": "alice", "client": "ws", "desc": "One.",
               "files": [{"path": "//depot/main/a.c", "content": "a\n"}]}]})";

// The name prompt answered with a name (Cancel when empty), its wizard
// box left clear.
struct NamePrompt : wxModalDialogHook
{
    int Enter(wxDialog* dialog) override
    {
        if (auto* named = dynamic_cast<CTemplateNameDlg*>(dialog); named && !typed.empty())
        {
            // Each typed name through OK while the dialog stays open.
            wxTheApp->CallAfter(
                [this, named]
                {
                    templateShown = named->GetTitle();
                    templateText = named->m_TemplateName;
                    presetName = named->m_NewName;
                    auto* edit =
                        dynamic_cast<wxTextCtrl*>(named->FindWindow(ToWx(IDC_TEMPLATE_NAME_NEW)));
                    for (const wxString& name : typed)
                        if (edit && named->IsModal())
                        {
                            edit->ChangeValue(name);
                            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                            ok.SetEventObject(named->FindWindow(wxID_OK));
                            named->GetEventHandler()->ProcessEvent(ok);
                        }
                    if (named->IsModal()) named->EndModal(wxID_CANCEL);
                });
            return wxID_NONE;
        }
        auto* prompt = dynamic_cast<CNewClientDlg*>(dialog);
        auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(ToWx(IDC_NEW_CLIENT_NAME)));
        if (!prompt || !edit || answer.empty()) return wxID_CANCEL;
        ++asked;
        wxWindow* box = dialog->FindWindow(ToWx(IDC_NEW_NAME_WIZARD));
        wizardBox = box && box->IsShown();
        edit->ChangeValue(answer);
        // Answered through its own OK, which checks the name.
        wxTheApp->CallAfter(
            [prompt]
            {
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                ok.SetEventObject(prompt->FindWindow(wxID_OK));
                prompt->GetEventHandler()->ProcessEvent(ok);
            });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    wxString answer;
    int asked = 0;
    bool wizardBox = false;
    // The template prompt: the names typed in turn, what it showed.
    std::vector<wxString> typed;
    wxString templateShown, templateText, presetName;
};

struct ClientFormsFixture : PendingFixture
{
    void SetUp() override
    {
        PendingFixture::SetUp();
        SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                            { return new CQxSpecSheet(g_pMainFrame.load()); });
        SetMsgBoxHook(
            [this](CMsgBox& box)
            {
                questions.push_back(box.GetText().ToStdWstring());
                return questionAnswer;
            });
        prompt.Register();
    }
    void TearDown() override
    {
        prompt.Unregister();
        SetMsgBoxHook(nullptr);
        PendingFixture::TearDown();
        SetSpecSheetFactory(nullptr);
    }
    void OpenLive()
    {
        Open();
        frame->SetPaneOperations(std::make_unique<CQxLivePaneOperations>(*frame));
        frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
        StartServer(19, kFormsDepot);
        ASSERT_TRUE(
            PumpUntil([&] { return LockFree() && CQxCommandRunner::Get().Running() == 0; }, 20000));
        app.m_ServerState.m_ServerLevel.store(19);
        frame->OnViewClients();
        ASSERT_TRUE(Settled());
    }
    CClientListCtrl* List() { return static_cast<CClientView*>(frame->GetRightPane(4))->GetList(); }
    bool Settled()
    {
        return PumpUntil(
            [&]
            {
                return List()->m_nLoadState != 1 && CQxCommandRunner::Get().Running() == 0 &&
                       NoEventsPending();
            },
            20000);
    }
    CQxSpecSheet* WaitForm()
    {
        if (!PumpUntil([&] { return List()->IsClientFormOpen() && NoEventsPending(); }, 20000))
            return nullptr;
        return dynamic_cast<CQxSpecSheet*>(List()->m_pEditWindow);
    }
    void Press(CQxSpecSheet* sheet, int id)
    {
        wxWindow* button = sheet->FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        ASSERT_TRUE(PumpUntil(
            [&] { return !List()->IsClientFormOpen() && LockFree() && Settled(); }, 20000));
    }
    // The client's form as the server stores it now.
    std::wstring StoredForm(const std::wstring& name)
    {
        CCmd_Describe describe;
        if (!guiplatform::RunAndWait(describe,
                                     [&] { return describe.Run(CCmd_Describe::kClient, name); })
                 .Succeeded(describe))
            return std::wstring();
        return describe.GetDescription();
    }
    std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        for (const auto& c : Sent())
            if (!c.empty()) out.push_back(c[0]);
        return out;
    }

    NamePrompt prompt;
    std::vector<std::wstring> questions;
    int questionAnswer = IDC_MSGBOX_THIRD;
};
} // namespace

TEST_F(ClientFormsFixture, DepotFoldersAddedToTheViewReachTheStoredFormSelected)
{
    OpenLive();
    app.m_Settings.SetUseDepotInClientView(0);
    app.m_Settings.SetClearAndReload(1);
    // What the depot pane hands the list: a folder with a blank and an
    // empty folder.
    List()->m_ViewAdditions = {L"//depot/my dir/...",
                               L"//depot/empty <contains no files or folders>"};
    List()->ShowCurrentClient();
    CQxSpecSheet* sheet = WaitForm();
    ASSERT_NE(sheet, nullptr);
    auto* view = dynamic_cast<wxTextCtrl*>(sheet->GetPage()->ControlOf(L"View"));
    ASSERT_NE(view, nullptr);
    // The added lines stand selected after the marker's empty line.
    EXPECT_EQ(view->GetStringSelection(),
              "\"//depot/my dir/...\" \"//ws/my dir/...\"\n//depot/empty/... //ws/empty/...");
    EXPECT_TRUE(List()->m_ViewAdditions.empty());
    SaveScreenshot("quorl-client-form-added-view.png", sheet);

    Press(sheet, wxID_OK);
    const std::wstring stored = StoredForm(L"ws");
    EXPECT_NE(stored.find(L"\n\t//depot/... //ws/...\n"
                          L"\t\"//depot/my dir/...\" \"//ws/my dir/...\"\n"
                          L"\t//depot/empty/... //ws/empty/...\n"),
              std::wstring::npos)
        << stored;
    // The changed view offers its sync (answered: not now).
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(L"view of the client workspace has changed"), std::wstring::npos);
    EXPECT_EQ(app.m_Settings.GetClient(), L"ws");
}

TEST_F(ClientFormsFixture, ANewClientIsCurrentAtOnceAndItsCancelledFormGoesBack)
{
    OpenLive();
    prompt.answer = "fresh";
    ASSERT_TRUE(List()->OnNewClient());
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_TRUE(prompt.wizardBox);
    CQxSpecSheet* sheet = WaitForm();
    ASSERT_NE(sheet, nullptr);
    // The list framework knows the form, so the pane's activation focuses
    // it and minimising the main window takes it along.
    const CQxListCtrl& framework = *List();
    EXPECT_EQ(framework.m_pEditWindow, static_cast<wxWindow*>(sheet));
    EXPECT_EQ(app.m_Settings.GetClient(), L"fresh");
    EXPECT_NE(frame->GetTitle().Find("fresh"), wxNOT_FOUND) << frame->GetTitle();
    Press(sheet, ToWx(IDC_SPEC_CANCEL));
    EXPECT_EQ(app.m_Settings.GetClient(), L"ws");
    EXPECT_EQ(frame->GetTitle().Find("fresh"), wxNOT_FOUND) << frame->GetTitle();
    for (const auto& c : Sent())
        EXPECT_FALSE(c.size() > 1 && c[0] == "client" && c[1] == "-i") << "never stored";
    EXPECT_TRUE(questions.empty());
}

TEST_F(ClientFormsFixture, AStoredNewClientOffersItsSyncWhichRunsUnderTheFormsKey)
{
    OpenLive();
    app.m_Settings.SetDontShowYouHaveCr8NewClient(0);
    prompt.answer = "fresh";
    questionAnswer = IDC_MSGBOX_FIRST; // sync now
    ASSERT_TRUE(List()->OnNewClient());
    CQxSpecSheet* sheet = WaitForm();
    ASSERT_NE(sheet, nullptr);
    const size_t before = Commands().size();
    Press(sheet, wxID_OK);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(L"new client workspace is stored"), std::wstring::npos);
    // The store, then at once the workspace's sync to the head revisions.
    const std::vector<std::string> after = Commands();
    ASSERT_GE(after.size(), before + 2);
    EXPECT_EQ(after[before], "client");
    EXPECT_EQ(after[before + 1], "sync");
    const auto sent = Sent();
    EXPECT_EQ(sent[before + 1], (std::vector<std::string>{"sync", "#head"}));
    EXPECT_EQ(app.m_Settings.GetClient(), L"fresh");
    EXPECT_GE(List()->FindInNames("fresh"), 0);
}

TEST_F(ClientFormsFixture, TheLocalTemplateRenamesOnlyTheClientNotItsDepotFolders)
{
    OpenLive();
    app.m_Settings.SetLocalCliTemplateSw(1);
    List()->SelectRow(List()->FindInList("main"), true);
    wxCommandEvent store(wxEVT_MENU, ToWx(ID_CLIENT_SAVE_TEMPLATE));
    store.SetEventObject(List());
    List()->GetEventHandler()->ProcessEvent(store);
    ASSERT_TRUE(PumpUntil([&] { return !app.m_Settings.m_LocalCliTemplate.Get().empty(); }, 20000));
    const std::wstring stored = app.m_Settings.m_LocalCliTemplate.Get();
    EXPECT_NE(stored.find(L"//depot/main/... //@default@/main/..."), std::wstring::npos) << stored;

    // A new client made from it carries its own name where "main" was the
    // name, and every depot side unchanged.
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(List()->CreateNewClient(L"fresh", L"", true, 2, L"@default@"));
    CQxSpecSheet* sheet = WaitForm();
    ASSERT_NE(sheet, nullptr);
    const std::wstring form = List()->GetEditSpec()->GetFormText();
    for (const wchar_t* part :
         {L"Client:\tfresh\n", L"Root:\t/home/alice/fresh\n",
          L"The fresh workspace, not a mainline.", L"//depot/main/... //fresh/main/...",
          L"//depot/doc/... //fresh/doc/..."})
        EXPECT_NE(form.find(part), std::wstring::npos) << part << "\n" << form;
    Press(sheet, ToWx(IDC_SPEC_CANCEL));

    wxCommandEvent clear(wxEVT_MENU, ToWx(ID_CLIENT_CLEAR_TEMPLATE));
    clear.SetEventObject(List());
    List()->GetEventHandler()->ProcessEvent(clear);
    EXPECT_TRUE(app.m_Settings.m_LocalCliTemplate.Get().empty());
}

TEST_F(ClientFormsFixture, ANewClientFromATemplateIsNamedInTheTemplatePromptAndSwitchedTo)
{
    OpenLive();
    std::vector<wxString> warnings;
    guiplatform::SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned)
        {
            warnings.push_back(text);
            return int(guiplatform::IDOK);
        });
    // The template's own name is refused on this server, then a new one.
    prompt.typed = {"main", "  fromtpl "};
    List()->SelectRow(List()->FindInList("main"), true);
    List()->OnNewFromTemplate();
    CQxSpecSheet* sheet = WaitForm();
    guiplatform::SetMessageBoxHook(nullptr);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(prompt.templateShown,
              guiplatform::LoadStringResource(IDS_TEMPLATE_NAME_CLIENT_CAPTION));
    EXPECT_EQ(prompt.templateText, "main");
    EXPECT_EQ(prompt.presetName, "ws"); // the current client
    const wxString client = guiplatform::LoadStringResource(IDS_CLIENT_KIND).Lower();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              guiplatform::FormatStringResource(IDS_TEMPLATE_NAME_IN_USE, {client, client}));
    EXPECT_EQ(app.m_Settings.GetClient(), L"fromtpl");
    // The form is the template's, under the new name.
    auto* view = dynamic_cast<wxTextCtrl*>(sheet->GetPage()->ControlOf(L"View"));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->GetValue().Find("//fromtpl/main/..."), wxNOT_FOUND) << view->GetValue();
    Press(sheet, ToWx(IDC_SPEC_CANCEL));
    EXPECT_EQ(app.m_Settings.GetClient(), L"ws");
}
