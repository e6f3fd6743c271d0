// The form model's tests: the command tests' fixture (the application
// state with the shipped strings, the status lines the main window gets,
// the test server when a test starts one), and a view that answers the
// model as a page would: each control shows what the form opened with
// unless the test typed something else, questions get the answers set.
#pragma once

// The fixture starts the test server from the command tests' data folder.
#undef QUORL_TEST_DATA
#define QUORL_TEST_DATA QUORL_COMMANDS_TEST_DATA
#include "DepotFixture.h"

#include <deque>
#include <set>

#include "CQxSpecModel.h"

struct FormTestView : IQxSpecFormView
{
    explicit FormTestView(CQxSpecModel& model) : model(model) { model.SetView(this); }

    bool HasControl(int, const std::wstring& tag) override { return !hidden.count(tag); }
    std::wstring GetControlText(int field, const std::wstring& tag) override
    {
        auto it = typed.find(tag);
        return it != typed.end() ? it->second : model.DisplayText(field);
    }
    bool GetCheckRows(int, const std::wstring& tag, std::vector<CheckRow>& out) override
    {
        auto it = rows.find(tag);
        if (it != rows.end())
        {
            out = it->second;
            return true;
        }
        const CSpecData& d = model.Store();
        for (const std::wstring& s : tag == L"Jobs" ? d.m_Jobs : d.m_Files)
            out.push_back({s, true});
        return true;
    }
    bool NameInList(const std::wstring& name, bool inNames) override
    {
        return (inNames ? names : column).count(name) > 0;
    }
    void ShowFieldError(const std::wstring& text, int field) override
    {
        errors.push_back(text);
        errorFields.push_back(field);
    }
    void ShowMessage(const std::wstring& text, Icon icon) override
    {
        messages.push_back(text);
        icons.push_back(icon);
    }
    bool AskYesNo(const std::wstring& text, Icon, bool) override
    {
        questions.push_back(text);
        if (answers.empty()) return false;
        bool yes = answers.front();
        answers.pop_front();
        return yes;
    }

    CQxSpecModel& model;
    std::map<std::wstring, std::wstring> typed;
    std::map<std::wstring, std::vector<CheckRow>> rows;
    std::set<std::wstring> hidden, column, names;
    std::deque<bool> answers;
    std::vector<std::wstring> errors, messages, questions;
    std::vector<int> errorFields;
    std::vector<Icon> icons;
};

class FormModel : public DepotFixture
{
protected:
    void SetUp() override
    {
        DepotFixture::SetUp();
        app.m_ServerState.m_ServerLevel = 40;
    }
    std::wstring Text(int id) { return host.strings[id]; }
    std::wstring Format(int id, const std::vector<std::wstring>& inserts)
    {
        return FormatStringResource(id, inserts);
    }
};
