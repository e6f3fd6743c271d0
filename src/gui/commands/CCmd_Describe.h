// CCmd_Describe: fetches a changelist description or an object's form
// with its form definition. The text of every output line and block is
// joined with "\r\n"; a server that sends no definition leaves the
// built-in one of the type. Also run synchronously inside other commands
// on their connection.
#pragma once

#include <string>

#include "CQxCommand.h"
#include "QxListCommands.h"

class CCmd_Describe : public CQxCommand, public IQxDescribeCommand
{
public:
    // Form types.
    enum : int
    {
        kChangeDescription = 1,
        kBranch = 2,
        kChange = 3,
        kClient = 4,
        kJob = 6,
        kLabel = 7,
        kUser = 9,
        kDescriptionWithDiff = 10,
        kGroup = 11,
    };
    // The diff modes of a description with diffs: the menu ids of -ds,
    // -du, -dc, -dn, and the one that asks for none.
    enum : uint32_t
    {
        kDiffSummary = 33093,
        kDiffUnified = 33094,
        kDiffContext = 33095,
        kDiffRcs = 33096,
        kDiffNone = 33097,
    };

    explicit CCmd_Describe(CGuiClient* shared = nullptr);

    // False for a type it does not know (nothing runs).
    bool Run(int type, const std::wstring& name, const std::wstring& templateName = {},
             bool force = false, uint32_t diffMode = 0, bool update = false);

    std::wstring GetDescription() const override { return m_Description; }
    const std::wstring& GetSpecDef() const { return m_SpecDef; }
    const std::wstring& GetObjectName() const { return m_ObjectName; }
    int GetType() const { return m_Type; }
    uint32_t GetDiffMode() const { return m_DiffMode; }
    bool WithDiff() const { return m_WithDiff; }

    // The definition used when the server sends none; empty for a type
    // without one.
    static std::wstring BuiltInSpecDef(int type);

    // What a list pane asks of it: flags is the diff mode, toFile the
    // update flag of Run.
    bool RunDescribe(int specType, const std::wstring& name, const std::wstring& templ, bool force,
                     int flags, bool toFile) override
    {
        return Run(specType, name, templ, force, uint32_t(flags), toFile);
    }
    std::wstring GetDescribeName() const override { return m_ObjectName; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputTagged(StrDict*) override {}
    void OnOutputText(const std::wstring& text, int length) override;
    void OnFormDefinition(const std::wstring& definition) override { m_SpecDef = definition; }
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    void AfterRun() override;
    bool IsQueueable() override { return true; }

private:
    std::wstring m_ObjectName;
    std::wstring m_Description;
    std::wstring m_SpecDef;
    int m_Type = 0;
    uint32_t m_DiffMode = 0;
    bool m_WithDiff = false;
};

// Surrounding double quotes trimmed from both ends.
std::wstring TrimDoubleQuotes(const std::wstring& text);
