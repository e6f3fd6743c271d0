// The form page's window tests: the application state with the shipped
// strings, a frame that holds one page, and forms as the test server
// writes them, so that the page shows what the program would.
#pragma once

#include "CQxSpecDlg.h"
#include "CommandFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

// A client form and its definition at level 24, with a comment header.
inline const wchar_t* const kClientForm =
    L"# A client form.\n#  Client:      The client name.\n#  Root:        The client's root "
    L"folder.\n\n"
    L"Client:\tws\n\nUpdate:\t2026/12/01 10:00:00\n\nAccess:\t2026/12/01 10:00:00\n\n"
    L"Owner:\talice\n\nHost:\tbox\n\nDescription:\n\tCreated by alice.\n\nRoot:\t/tmp/ws\n\n"
    L"Options:\tnoallwrite noclobber nocompress unlocked nomodtime normdir\n\n"
    L"SubmitOptions:\tsubmitunchanged\n\nLineEnd:\tlocal\n\nView:\n\t//depot/... //ws/...\n";
inline const wchar_t* const kClientDef =
    L"Client;code:301;rq;ro;len:32;seq:1;;Update;code:302;type:date;ro;len:20;seq:2;;"
    L"Access;code:303;type:date;ro;len:20;seq:3;;Owner;code:304;len:32;fmt:L;seq:4;;"
    L"Host;code:305;len:32;fmt:R;seq:5;;View;code:311;type:wlist;words:2;len:64;;"
    L"Description;code:306;type:text;len:128;seq:6;;Root;code:307;rq;type:line;len:64;seq:7;;"
    L"AltRoots;code:308;type:llist;len:64;;Options;code:309;type:line;len:64;seq:8;;"
    L"SubmitOptions;code:313;type:select;len:25;val:submitunchanged/submitunchanged+reopen/"
    L"revertunchanged/revertunchanged+reopen/leaveunchanged/leaveunchanged+reopen;seq:9;;"
    L"LineEnd;code:310;type:select;len:12;val:local/unix/mac/win/share;seq:10;;";
// A pending changelist with its jobs before JobStatus, and two files.
inline const wchar_t* const kChangeForm =
    L"Change:\t5\n\nClient:\tws\n\nUser:\talice\n\nStatus:\tpending\n\n"
    L"Description:\n\tFix the readme.\n\nJobs:\n\tjob1\n\nJobStatus:\topen\n\n"
    L"Files:\n\t//depot/README.txt\t# edit\n\t//depot/a.txt\t# edit\n";
inline const wchar_t* const kChangeDef =
    L"Change;code:201;rq;ro;len:10;;Date;code:202;type:date;ro;len:20;;Client;code:203;ro;len:32;;"
    L"User;code:204;ro;len:32;;Status;code:205;ro;len:10;;Description;code:206;type:text;rq;;"
    L"Jobs;code:209;type:wlist;len:32;;JobStatus;code:211;type:select;val:open/closed;;"
    L"Files;code:210;type:llist;len:64;;";

class FormPage : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.LoadFile(QUORL_SHIPPED_MODULE));
        guiplatform::SetCurrentLanguageModule(&module);
        SetAppState(&app);
        app.SetHost(&host);
        app.m_ServerState.m_ServerLevel = 24;
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text.ToStdWstring());
                return answer;
            });
        frame = new wxFrame(nullptr, wxID_ANY, "form", wxPoint(20, 20), wxSize(1000, 720));
    }
    void TearDown() override
    {
        frame->Destroy();
        EXPECT_TRUE(WaitDestroyed(frame));
        guiplatform::SetMessageBoxHook(nullptr);
        SetAppState(nullptr);
        guiplatform::SetCurrentLanguageModule(nullptr);
    }
    // A page of the form in the frame, shown and laid out.
    CQxSpecDlg* Open(const wchar_t* form, const wchar_t* def, int type)
    {
        if (page) page->Destroy();
        page = new CQxSpecDlg(frame);
        EXPECT_TRUE(page->SetSpec(form, def, type, false));
        EXPECT_TRUE(page->BuildControls());
        frame->SendSizeEvent();
        frame->Show();
        EXPECT_TRUE(PumpUntil([this] { return page->IsShownOnScreen(); }));
        PumpPending(2000);
        return page;
    }
    template <class T> T* Control(const std::wstring& tag)
    {
        return dynamic_cast<T*>(page->ControlOf(tag));
    }
    // Composes the page and gives the text to send; empty when refused.
    std::wstring Compose()
    {
        return page->Model().ComposeSpecText() ? page->Model().GetSpecText() : std::wstring();
    }
    // The value line of a field in a composed text.
    static std::wstring Line(const std::wstring& text, const std::wstring& tag)
    {
        size_t at = text.find(L"\n" + tag + L":");
        if (at == std::wstring::npos && text.compare(0, tag.size() + 1, tag + L":") == 0)
            at = 0;
        else if (at != std::wstring::npos)
            ++at;
        if (at == std::wstring::npos) return std::wstring();
        return text.substr(at, text.find(L'\n', at) - at);
    }
    static void Settle() { EXPECT_TRUE(PumpInput()); }

    guiplatform::LanguageModule module;
    CQxAppState app;
    ScriptedHost host;
    wxFrame* frame = nullptr;
    CQxSpecDlg* page = nullptr;
    std::vector<std::wstring> boxes;
    int answer = guiplatform::IDYES;
};
