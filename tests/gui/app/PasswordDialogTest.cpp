// The password prompt driven programmatically under the display: what it
// answers for OK and Cancel, the keep box by server level, the refusal
// of non-ASCII passwords, and the prompt asked from a worker thread.
#include "CGetPwdDlg.h"
#include "CQxAppState.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "LanguageModuleTest.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <atomic>
#include <thread>

using namespace guiplatform;

namespace
{
class PasswordDialog : public LanguageModuleTest
{
protected:
    void SetUp() override
    {
        LanguageModuleTest::SetUp();
        before = GetAppState();
        SetAppState(&state);
        state.m_Settings.SetUser(L"bob", false, false, false);
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        SetAppState(before);
        LanguageModuleTest::TearDown();
    }

    static wxTextCtrl* Edit(wxWindow* d)
    {
        return dynamic_cast<wxTextCtrl*>(d->FindWindow(CommandIds::ToWx(1152)));
    }
    static wxCheckBox* Keep(wxWindow* d)
    {
        return dynamic_cast<wxCheckBox*>(d->FindWindow(CommandIds::ToWx(1147)));
    }
    static void Click(wxWindow* d, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(d->FindWindow(id));
        d->GetEventHandler()->ProcessEvent(click);
    }

    CQxAppState state;
    CQxAppState* before = nullptr;
};
} // namespace

TEST_F(PasswordDialog, OkAnswersTheTrimmedTextAndTheKeepBoxByServerLevel)
{
    struct Row
    {
        int level;
        const wchar_t* typed;
        bool tick;
        const char* password;
        bool keep, boxShown;
    } rows[] = {
        {10, L"  s3cret\t ", true, "s3cret", true, true},
        {17, L"pw", false, "pw", false, true},
        {10, L"", false, "", false, true},     // an empty password is accepted
        {18, L"pw", true, "pw", false, false}, // tickets: no stored password
    };
    for (const Row& r : rows)
    {
        state.m_ServerState.m_ServerLevel = r.level;
        CGetPwdDlg dialog(nullptr);
        bool checked = false;
        dialog.CallAfter(
            [&]
            {
                checked = true;
                wxTextCtrl* edit = Edit(&dialog);
                ASSERT_NE(edit, nullptr);
                EXPECT_TRUE(edit->HasFlag(wxTE_PASSWORD));
                auto* label =
                    dynamic_cast<wxStaticText*>(dialog.FindWindow(CommandIds::ToWx(1153)));
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->GetLabel(), "Password for user bob:");
                wxCheckBox* keep = Keep(&dialog);
                ASSERT_NE(keep, nullptr);
                EXPECT_EQ(keep->IsShown(), r.boxShown);
                EXPECT_FALSE(keep->GetValue());
                // Wider only.
                const wxSize size = dialog.GetSize();
                EXPECT_EQ(dialog.GetMinWidth(), size.x);
                EXPECT_EQ(dialog.GetMinHeight(), size.y);
                EXPECT_EQ(dialog.GetMaxHeight(), size.y);
                edit->ChangeValue(r.typed);
                keep->SetValue(r.tick);
                Click(&dialog, wxID_OK);
            });
        EXPECT_EQ(dialog.DoModal(), IDOK) << r.level;
        EXPECT_TRUE(checked);
        EXPECT_EQ(dialog.GetPassword(), r.password) << r.level;
        EXPECT_EQ(dialog.m_bRememberPassword, r.keep) << r.level;
    }
}

TEST_F(PasswordDialog, CancelAndARefusedNonAsciiPassword)
{
    int boxes = 0;
    wxString boxText;
    SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned type)
        {
            ++boxes;
            boxText = text;
            EXPECT_EQ(type & MB_ICONMASK, unsigned(MB_ICONWARNING));
            return int(IDOK);
        });
    CGetPwdDlg dialog(nullptr);
    dialog.CallAfter(
        [&]
        {
            Edit(&dialog)->ChangeValue(L"p\u00e4ss");
            Click(&dialog, wxID_OK);
            // Refused: the field is emptied and the prompt stays.
            EXPECT_EQ(boxes, 1);
            EXPECT_EQ(boxText, LoadStringResource(IDS_PASSWORD_ASCII_ONLY) +
                                   LoadStringResource(IDS_PASSWORD_TYPE_AGAIN));
            EXPECT_TRUE(Edit(&dialog)->GetValue().empty());
            EXPECT_TRUE(dialog.GetPassword().empty());
            EXPECT_TRUE(dialog.IsModal());
            Edit(&dialog)->ChangeValue("typed");
            Keep(&dialog)->SetValue(true);
            Click(&dialog, wxID_CANCEL);
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.m_bRememberPassword);
    EXPECT_TRUE(dialog.GetPassword().empty());
}

TEST_F(PasswordDialog, AskedFromAWorkerIsAnsweredOnTheUiThread)
{
    state.m_ServerState.m_ServerLevel = 10;
    WxMessageBus bus;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    const std::thread::id ui = std::this_thread::get_id();
    int modalCount = 0;

    // The UI thread answers whichever prompt is open over the frame.
    struct Answer
    {
        const wchar_t* text;
        bool tick;
        int button;
    };
    Answer answer{};
    int seenModal = -1;
    bool parentIsFrame = false;
    wxTimer answerer;
    answerer.Bind(wxEVT_TIMER,
                  [&](wxTimerEvent&)
                  {
                      for (wxWindow* w : wxTopLevelWindows)
                          if (auto* d = dynamic_cast<CGetPwdDlg*>(w); d && d->IsModal())
                          {
                              seenModal = modalCount;
                              parentIsFrame = d->GetParent() == frame;
                              Edit(d)->ChangeValue(answer.text);
                              Keep(d)->SetValue(answer.tick);
                              Click(d, answer.button);
                              return;
                          }
                  });
    answerer.Start(20);

    for (Answer a : {Answer{L"hunter2", true, wxID_OK}, Answer{L"nope", true, wxID_CANCEL}})
    {
        answer = a;
        seenModal = -1;
        std::atomic<bool> done{false};
        std::wstring password;
        bool keep = false, ok = false;
        std::thread::id shownOn;
        std::thread worker(
            [&]
            {
                ok = CGetPwdDlg::AskFromAnyThread(
                    bus,
                    [&]() -> wxWindow*
                    {
                        shownOn = std::this_thread::get_id();
                        return frame;
                    },
                    modalCount, password, keep);
                done = true;
            });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
        worker.join();
        EXPECT_EQ(shownOn, ui);
        EXPECT_EQ(seenModal, 1);
        EXPECT_TRUE(parentIsFrame);
        EXPECT_EQ(modalCount, 0);
        if (a.button == wxID_OK)
        {
            EXPECT_TRUE(ok);
            EXPECT_EQ(password, L"hunter2");
            EXPECT_TRUE(keep);
        }
        else
        {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(password.empty());
            EXPECT_FALSE(keep);
        }
    }
    answerer.Stop();
    frame->Destroy();
    EXPECT_TRUE(WaitDestroyed(frame)) << "the frame deleted";
}
