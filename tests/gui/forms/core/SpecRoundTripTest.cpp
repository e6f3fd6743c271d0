// Forms fetched from the test server through the edit command, read by
// the model, composed without a change and stored with the send command:
// for each form type at each server level the server takes the text and
// its object stays as it was. Then the cases a page must not break: a
// list field in the middle of the definition, a select value its list
// no longer holds, and the password of user forms.
#include "FormModelFixture.h"

#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_SendSpec.h"
#include "CQxSpecSheetApi.h"

namespace
{
using namespace std::chrono;

// The sheet as the page will be: its model reads the fetched form.
struct ModelSheet : CQxSpecSheetApi
{
    void SetCommand(CCmd_EditSpec*) override {}
    bool SetSpec(const std::wstring& f, const std::wstring& d, int t, bool s) override
    {
        return model.SetSpec(f, d, t, s);
    }
    void SetChangeOptions(bool, bool, bool, bool, bool, bool) override {}
    void SetClientRoot(const std::wstring&, bool) override {}
    std::wstring GetSpecText() override { return model.GetSpecText(); }
    std::wstring GetChangeDescription() override { return model.GetChangeDescription(); }
    void UpdateObject(CQxRowObject) override {}
    bool GetSaved() override { return true; }
    void DestroyControls() override {}
    bool CreateModeless(guiplatform::TargetId) override { return true; }
    void EndDialog(int) override {}
    void Discard() override {}
    CQxSpecModel model;
};

const char* const kDepot = R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
    "users": [{"name": "bob"}, {"name": "carol", "password": "pw"}],
    "labels": [{"name": "l1", "owner": "bob"}],
    "branches": [{"name": "br", "owner": "bob", "view": ["//depot/... //depot/br/..."]}],
    "jobs": [{"name": "job1", "user": "bob", "desc": "First line.\n\nAfter a blank line."},
             {"name": "job2", "user": "bob", "status": "suspended"}],
    "jobspec": {"values": {"Status": "open/closed"}},
    "changes": [{"change": 1, "files": [{"path": "//depot/a.c", "content": "a\n"}]},
                {"change": 3, "status": "pending", "client": "ws", "user": "bob", "jobs": ["job1"]}],
    "opened": [{"client": "ws", "path": "//depot/a.c", "change": 3}]})";

// The text without the lines the server rewrites on every store.
std::wstring WithoutTimes(const std::wstring& text)
{
    std::wstring out;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(at, end - at);
        // A new label or branch takes the clock's time when stored.
        if (line.rfind(L"Update:", 0) != 0 && line.rfind(L"Access:", 0) != 0 &&
            line.rfind(L"Date:", 0) != 0)
            out += line + L"\n";
        at = end + 1;
    }
    return out;
}

std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '%' && i + 2 < s.size())
        {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += s[i];
    return out;
}
} // namespace

class FormRoundTrip : public FormModel
{
protected:
    void SetUp() override
    {
        FormModel::SetUp();
        SetSpecSheetFactory([this](guiplatform::TargetId) { return &sheet; });
    }
    void TearDown() override
    {
        SetSpecSheetFactory(nullptr);
        FormModel::TearDown();
    }
    void Start(int level, int connections)
    {
        StartDepot(kDepot, connections, {"--level", std::to_string(level)});
        app.m_ServerState.m_ServerLevel = level;
    }
    // The form fetched by an edit command and read into the sheet's model;
    // the edit holds the server lock until Send has stored the form.
    bool Edit(int type, const std::wstring& name)
    {
        auto* command = new CCmd_EditSpec;
        command->Init(replyTo, true, true);
        bool ran = type == CCmd_Describe::kChange
                       ? command->RunChange(std::stoi(name), false, false, false, false, false)
                       : command->Run(type, name);
        EXPECT_TRUE(ran);
        if (!ran) delete command;
        size_t count = collector.replies.size();
        if (!ran || !WaitForReplies(count + 1)) return false;
        edit.reset(dynamic_cast<CCmd_EditSpec*>(collector.replies.back().release()));
        collector.replies.pop_back();
        if (!edit) return false;
        EXPECT_FALSE(edit->GetError()) << Utf8FromWide(edit->GetErrorText());
        fetched = edit->GetFormText();
        return edit->CreateSpecDlg(replyTo);
    }
    // Stores the model's composed text under the edit's key and ends the
    // edit; the server's error text, empty when none.
    std::wstring Send(int type)
    {
        CCmd_SendSpec send;
        send.Init(0, false, false, edit->GetServerKey());
        EXPECT_TRUE(send.Run(type, sheet.model.GetSpecText()));
        edit->EndSpecDlg(send.GetError() ? CCmd_EditSpec::kIdCancel : CCmd_EditSpec::kIdOk);
        edit->ReleaseServerLock();
        return send.GetError() ? send.GetErrorText() : std::wstring();
    }
    std::wstring Fetch(int type, const std::wstring& name)
    {
        CCmd_Describe describe;
        describe.Init(0, false);
        EXPECT_TRUE(describe.Run(type, name));
        return describe.GetDescription();
    }
    // The forms the server was given, as it got them.
    std::vector<std::string> FormsSent() const
    {
        std::vector<std::string> out;
        std::set<std::string> formFrames;
        for (const auto& f : RecordEvents())
        {
            if (f.size() >= 4 && f[0] == "frame" && f[3] == "srv-form")
                formFrames.insert(f[1] + " " + f[2]);
            if (f.size() >= 6 && f[0] == "var" && f[4] == "data" &&
                formFrames.count(f[1] + " " + f[2]))
                out.push_back(Unescape(f[5]));
        }
        return out;
    }
    ModelSheet sheet;
    std::unique_ptr<CCmd_EditSpec> edit;
    std::wstring fetched;
};

TEST_F(FormRoundTrip, EveryFormTypeAtEveryLevelGoesBackUnchanged)
{
    struct Kind
    {
        int type;
        const wchar_t* name;
    } kinds[] = {{CCmd_Describe::kClient, L"ws"}, {CCmd_Describe::kUser, L"bob"},
                 {CCmd_Describe::kLabel, L"l1"},  {CCmd_Describe::kBranch, L"br"},
                 {CCmd_Describe::kJob, L"job1"},  {CCmd_Describe::kChange, L"3"}};
    for (int level : {3, 12, 16, 24})
    {
        Start(level, 3 * int(std::size(kinds)));
        for (const Kind& kind : kinds)
        {
            SCOPED_TRACE("type " + std::to_string(kind.type) + " at level " +
                         std::to_string(level));
            ASSERT_TRUE(Edit(kind.type, kind.name)) << Utf8FromWide(fetched);
            FormTestView view(sheet.model);
            ASSERT_TRUE(sheet.model.ComposeSpecText())
                << (view.errors.empty() ? "" : Utf8FromWide(view.errors[0]))
                << (view.messages.empty() ? "" : Utf8FromWide(view.messages[0]));
            EXPECT_TRUE(view.questions.empty());
            EXPECT_EQ(Send(kind.type), L"") << Utf8FromWide(sheet.model.GetSpecText());
            EXPECT_EQ(WithoutTimes(Fetch(kind.type, kind.name)), WithoutTimes(fetched));
        }
        ASSERT_EQ(FinishServer(), 0);
        std::vector<std::string> sent = FormsSent();
        ASSERT_EQ(sent.size(), std::size(kinds));
        EXPECT_NE(sent[0].find("Client:\tws\n"), std::string::npos) << sent[0];
        // The option groups went back as one line.
        EXPECT_EQ(sent[0].find('\x10'), std::string::npos) << sent[0];
    }
}

TEST_F(FormRoundTrip, AListFieldInTheMiddleLeavesTheOtherValuesTheirTags)
{
    // Level 12: the definition keeps its order, with View before Root.
    Start(12, 3);
    ASSERT_TRUE(Edit(CCmd_Describe::kClient, L"ws"));
    ASSERT_LT(sheet.model.GetDefinition().find(L"View;"),
              sheet.model.GetDefinition().find(L"Root;"));
    FormTestView view(sheet.model);
    view.typed = {{L"Host", L"elsewhere"}, {L"Description", L"Edited."}};
    ASSERT_TRUE(sheet.model.ComposeSpecText());
    EXPECT_EQ(Send(CCmd_Describe::kClient), L"");
    std::wstring now = Fetch(CCmd_Describe::kClient, L"ws");
    EXPECT_NE(now.find(L"\nHost:\telsewhere\n"), std::wstring::npos) << Utf8FromWide(now);
    EXPECT_NE(now.find(L"\nDescription:\n\tEdited.\n"), std::wstring::npos);
    EXPECT_NE(now.find(L"\nRoot:\t" + WideFromUtf8(root) + L"\n"), std::wstring::npos);
    EXPECT_NE(now.find(L"\nView:\n\t//depot/... //ws/...\n"), std::wstring::npos);
}

TEST_F(FormRoundTrip, AStatusTheJobSpecNoLongerListsSurvives)
{
    Start(24, 3);
    ASSERT_TRUE(Edit(CCmd_Describe::kJob, L"job2"));
    FormTestView view(sheet.model);
    EXPECT_EQ(sheet.model.DisplayText(sheet.model.Store().Find(L"Status")), L"");
    ASSERT_TRUE(sheet.model.ComposeSpecText());
    EXPECT_EQ(Send(CCmd_Describe::kJob), L"");
    EXPECT_NE(Fetch(CCmd_Describe::kJob, L"job2").find(L"\nStatus:\tsuspended\n"),
              std::wstring::npos);
}

TEST_F(FormRoundTrip, UserPasswords)
{
    struct Row
    {
        const char* name;
        int level;
        std::wstring typed; // empty: untouched
        bool yes;
        bool changed;
    } rows[] = {
        {"level 5 untouched", 5, L"", false, false},
        {"level 5 a new one, Yes", 5, L"new1", true, true},
        {"level 5 a new one, No", 5, L"new2", false, true},
        {"level 12 untouched", 12, L"", false, false},
        {"level 20 untouched", 20, L"", false, false},
    };
    app.m_Settings.SetShowCommandTrace(1); // the trace shows no password either
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Start(row.level, 3);
        ASSERT_TRUE(Edit(CCmd_Describe::kUser, L"carol"));
        std::wstring before = GetSpecFieldValue(L"Password", fetched);
        ASSERT_FALSE(before.empty()) << Utf8FromWide(fetched);
        // The page shows the connection's password in place of the digest
        // (the one a user editing their own form would have).
        sheet.model.SetShownPassword(L"pw");
        FormTestView view(sheet.model);
        view.typed[L"Password"] = row.typed.empty() ? L"pw" : row.typed;
        view.answers = {row.yes};
        window.status.clear();
        ASSERT_TRUE(sheet.model.ComposeSpecText());
        EXPECT_EQ(view.questions.size(), row.changed ? 1u : 0u);
        EXPECT_EQ(Send(CCmd_Describe::kUser), L"");
        std::wstring after = GetSpecFieldValue(L"Password", Fetch(CCmd_Describe::kUser, L"carol"));
        EXPECT_EQ(after == before, !row.changed) << Utf8FromWide(after);
        ASSERT_EQ(FinishServer(), 0);
        std::vector<std::string> sent = FormsSent();
        ASSERT_EQ(sent.size(), 1u);
        std::string want = row.changed ? Utf8FromWide(row.typed) : Utf8FromWide(before);
        EXPECT_NE(sent[0].find("\nPassword:\t" + want + "\n"), std::string::npos) << sent[0];
        if (row.changed)
        {
            EXPECT_EQ(sheet.model.KeepPasswordAsDefault(), row.yes);
        }
        bus.DispatchPending();
        for (const auto& [level, line] : window.status)
            for (const std::wstring& secret : {before, std::wstring(L"pw"), row.typed})
            {
                if (!secret.empty() && secret != CQxSpecModel::kMaskedPassword)
                {
                    EXPECT_EQ(line.find(secret), std::wstring::npos) << Utf8FromWide(line);
                }
            }
    }
}
