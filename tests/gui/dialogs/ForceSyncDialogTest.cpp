// The reconcile's dialog: names with special characters shown plain and
// kept escaped, removal from both lists, OK only after a choice, the question before the have
// revisions, and the new changelist.
#include "CForceSyncDlg.h"
#include "CQxListBox.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/radiobut.h>

#include <functional>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
using Lines = std::vector<std::wstring>;

CQxListBox* Rows(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* list = dynamic_cast<CQxListBox*>(child)) return list;
        if (CQxListBox* inner = Rows(child)) return inner;
    }
    return nullptr;
}

void Choose(wxWindow* dialog, uint32_t radio)
{
    auto* r = dynamic_cast<wxRadioButton*>(dialog->FindWindow(CommandIds::ToWx(radio)));
    ASSERT_NE(r, nullptr);
    r->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, r->GetId());
    event.SetEventObject(r);
    r->GetEventHandler()->ProcessEvent(event);
}

void Ok(wxWindow* dialog)
{
    wxWindow* ok = dialog->FindWindow(wxID_OK);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(click);
}

class ForceSyncDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                asked.push_back(text.ToStdWstring());
                return answer;
            });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    Lines asked;
    int answer = IDYES;
};
} // namespace

TEST_F(ForceSyncDialog, ChoicesListsAndQuestions)
{
    const std::wstring question = LoadStringResource(IDS_FORCE_SYNC_QUESTION).ToStdWstring();
    struct Row
    {
        const char* name;
        std::function<void(CForceSyncDlg&)> act;
        int answer;
        int result;
        int choice, change;
        Lines edited, missing;
        bool asked;
    } rows[] = {
        {"the have revisions after Yes",
         [](CForceSyncDlg& d) { Choose(&d, IDC_FORCE_SYNC_SYNC); },
         IDYES,
         IDOK,
         CForceSyncDlg::kSyncChoice,
         0,
         {L"/ws/a%40b.c", L"/ws/c.c"},
         {L"/ws/gone.c"},
         true},
        {"No to the question keeps the dialog",
         [](CForceSyncDlg& d) { Choose(&d, IDC_FORCE_SYNC_SYNC); },
         IDNO,
         IDCANCEL,
         CForceSyncDlg::kSyncChoice,
         0,
         {L"/ws/a%40b.c", L"/ws/c.c"},
         {L"/ws/gone.c"},
         true},
        {"a name with @ is found by Remove",
         [](CForceSyncDlg& d)
         {
             CQxListBox* list = Rows(&d);
             const int row = list->FindString("/ws/a@b.c", true);
             ASSERT_NE(row, wxNOT_FOUND);
             list->SetSelection(row);
             list->SetSelection(list->FindString("/ws/gone.c", true));
             d.OnRemove();
             Choose(&d, IDC_FORCE_SYNC_OPEN);
         },
         IDYES,
         IDOK,
         CForceSyncDlg::kOpenChoice,
         0,
         {L"/ws/c.c"},
         {},
         false},
        {"a numbered changelist",
         [](CForceSyncDlg& d)
         {
             Choose(&d, IDC_FORCE_SYNC_OPEN);
             dynamic_cast<wxChoice*>(d.FindWindow(CommandIds::ToWx(IDC_FORCE_SYNC_CHANGE)))
                 ->SetSelection(2);
         },
         IDYES,
         IDOK,
         CForceSyncDlg::kOpenChoice,
         12,
         {L"/ws/a%40b.c", L"/ws/c.c"},
         {L"/ws/gone.c"},
         false},
        {"a refused new changelist keeps the dialog",
         [](CForceSyncDlg& d)
         {
             Choose(&d, IDC_FORCE_SYNC_OPEN);
             dynamic_cast<wxChoice*>(d.FindWindow(CommandIds::ToWx(IDC_FORCE_SYNC_CHANGE)))
                 ->SetSelection(1);
         },
         IDYES,
         IDCANCEL,
         CForceSyncDlg::kOpenChoice,
         0,
         {L"/ws/a%40b.c", L"/ws/c.c"},
         {L"/ws/gone.c"},
         false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        asked.clear();
        answer = r.answer;
        Lines edited = {L"/ws/a@b.c", L"/ws/c.c"}, missing = {L"/ws/gone.c"};
        CForceSyncDlg dialog(nullptr);
        dialog.m_pEditedFiles = &edited;
        dialog.m_pMissingFiles = &missing;
        dialog.m_ChangeChoices = {L"Default change", L"New changelist", L"12 fix"};
        dialog.m_DefaultChoice = L"Default change";
        dialog.m_NewChangelist = [] { return -1; };
        dialog.CallAfter(
            [&]
            {
                [&]
                {
                    ASSERT_NE(Rows(&dialog), nullptr);
                    EXPECT_EQ(Rows(&dialog)->GetCount(), 3u);
                    EXPECT_NE(Rows(&dialog)->FindString("/ws/a@b.c", true), wxNOT_FOUND);
                    EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
                    r.act(dialog);
                    EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
                }();
                Ok(&dialog);
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
        EXPECT_EQ(dialog.DoModal(), r.result);
        EXPECT_EQ(dialog.m_Choice, r.choice);
        if (r.result == IDOK)
        {
            EXPECT_EQ(dialog.m_Change, r.change);
        }
        EXPECT_EQ(edited, r.edited);
        EXPECT_EQ(missing, r.missing);
        EXPECT_EQ(!asked.empty() && asked[0] == question, r.asked);
    }
}
