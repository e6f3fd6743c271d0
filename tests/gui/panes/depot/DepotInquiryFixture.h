// The depot pane's inquiries and integrates end to end: the window over
// the test server, with the frame's dialogs replaced by recording ones
// (the windows that are modeless stay the program's stand-ins) and a
// scripted integrate dialog.
#pragma once

#include "CQxOperationDialogs.h"
#include "DepotPaneFixture.h"
#include "IQxIntegrateDialog.h"
#include "QxMessageBox.h"

#include <functional>
#include <vector>

// What the scripted integrate dialog was told and what it answers.
struct IntegDialogScript
{
    // Told.
    std::vector<std::wstring> specs, choices;
    std::wstring branch;
    bool branchMode = false, preset = false, created = false, destroyed = false;
    // Starts at -1 so that a request kind of 0 can be told from a SetRequestKind that never came.
    int kind = -1, change = 0;
    std::vector<bool> enables;
    // Answers.
    std::vector<std::wstring> sources, targets;
    std::wstring branchOrTarget, sourceRoot;
    CQxIntegOptions options;
    bool syncFirst = false;
    int createdChange = 0;
};

// Writes what the setters are told into the script and answers the getters from it, with no window
// behind it. The script belongs to RecordingDialogs and is held by reference, so a test can still
// read it after the pane has let the dialog go; it must outlive the dialog.
class ScriptedIntegDialog : public IQxIntegrateDialog
{
public:
    explicit ScriptedIntegDialog(IntegDialogScript& script) : m(script) {}
    void SetCallerValue(int) override {}
    void SetPresetOptions(bool preset) override { m.preset = preset; }
    void SetOpenedByDepotPane(bool) override {}
    void SetBranchMode(bool on, const std::wstring& branch) override
    {
        m.branchMode = on;
        m.branch = branch;
    }
    void SetRequestKind(int kind) override { m.kind = kind; }
    void SetReportTo(guiplatform::TargetId) override {}
    void SetChangelistList(const std::vector<std::wstring>& choices) override
    {
        m.choices = choices;
    }
    void SetChange(int change) override { m.change = change; }
    bool SetSpecsFromSelection(const std::vector<std::wstring>& specs) override
    {
        m.specs = specs;
        return true;
    }
    // Notes the call and reports success in one expression: the assignment's value, true, is what
    // the caller gets.
    bool Create() override { return m.created = true; }
    std::vector<std::wstring> GetSourceSpecs() const override { return m.sources; }
    std::vector<std::wstring> GetTargetSpecs() const override { return m.targets; }
    // Answers from the scripted options, not from what SetChange was told. A test that needs both
    // to agree has to set options.change itself.
    int GetChangeNumber() const override { return m.options.change; }
    std::wstring GetBranchOrTarget() const override { return m.branchOrTarget; }
    std::wstring GetRevRangeText() const override { return std::wstring(); }
    std::wstring GetSourceRootText() const override { return m.sourceRoot; }
    CQxIntegOptions GetOptions() const override { return m.options; }
    bool GetSyncFirst() const override { return m.syncFirst; }
    int GetCreatedChange() const override { return m.createdChange; }
    // Does nothing, so GetCreatedChange goes on answering the scripted number after the pane has
    // cleared it.
    void ClearCreatedChange() override {}
    void EnableButtons(bool enable) override { m.enables.push_back(enable); }
    void DestroyDialog() override { m.destroyed = true; }

private:
    IntegDialogScript& m;
};

struct RecordingDialogs : CQxOperationDialogs
{
    using CQxOperationDialogs::CQxOperationDialogs;
    bool RunDiff2Choice(wxWindow*, Diff2Choice& choice) override
    {
        // Recorded before answer may alter it, so choices holds what the pane proposed and not
        // what the scripted user made of it.
        choices.push_back(choice);
        if (!answer) return false;
        answer(choice);
        return true;
    }
    wxWindow* OpenDiff2Output(wxWindow* owner, Diff2Output output) override
    {
        // The copy has to be taken first: the next line moves output into the base class's window.
        outputs.push_back(output);
        return CQxOperationDialogs::OpenDiff2Output(owner, std::move(output));
    }
    wxWindow* OpenFileInfoWindow(wxWindow* owner, const FileInfo& info) override
    {
        infos.push_back(info);
        return CQxOperationDialogs::OpenFileInfoWindow(owner, info);
    }
    bool OpenDepotHistory(wxWindow* owner, const DepotHistory& setup,
                          std::unique_ptr<CCmd_History>& command) override
    {
        histories.push_back(setup);
        return CQxOperationDialogs::OpenDepotHistory(owner, setup, command);
    }
    std::unique_ptr<IQxIntegrateDialog> MakeIntegrateDialog(wxWindow* owner) override
    {
        // Counts requests for the program's own dialog too, not just scripted ones.
        ++integDialogs;
        if (realIntegrate) return CQxOperationDialogs::MakeIntegrateDialog(owner);
        // All scripted dialogs of a test share this one script: a second dialog overwrites what
        // the first was told and appends to its enables.
        return std::make_unique<ScriptedIntegDialog>(integ);
    }

    std::function<void(Diff2Choice&)> answer; // null: cancelled
    std::vector<Diff2Choice> choices;
    std::vector<Diff2Output> outputs;
    std::vector<FileInfo> infos;
    std::vector<DepotHistory> histories;
    IntegDialogScript integ;
    int integDialogs = 0;
    // The program's integrate dialog instead of the script.
    bool realIntegrate = false;
};

struct DepotInquiryFixture : DepotPaneFixture
{
    void TearDown() override
    {
        // The hook captures this fixture, so it goes before the base class takes the rest down.
        guiplatform::SetMessageBoxHook(nullptr);
        DepotPaneFixture::TearDown();
    }
    // The window connected, the recording dialogs in, message boxes
    // answered with answerBox; insert goes into the depot before its
    // pending change 3.
    void Connect(std::vector<std::string> extra = {}, const std::string& insert = std::string())
    {
        // The edit is set before the server starts on the data. The inserted text lands directly
        // before change 3's opening brace, so it must be a whole list entry with its own trailing
        // comma. If the data has no such change, find gives npos and insert throws.
        if (!insert.empty())
            editFixture = [insert](std::string& data)
            { data.insert(data.find("{\"change\": 3"), insert); };
        StartServer(std::string(), extra);
        OpenConnected();
        // The frame takes ownership two lines on; the raw pointer is kept for the test's reads and
        // is good only while the frame keeps these dialogs.
        auto d = std::make_unique<RecordingDialogs>(*frame);
        dialogs = d.get();
        frame->SetFrameDialogs(std::move(d));
        // The hook reads answerBox when a box comes up, so a test can change the answer between
        // two operations.
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text.ToStdWstring());
                return answerBox;
            });
    }
    // Selects exactly these items.
    void Select(std::vector<wxTreeItemId> items)
    {
        Tree().UnselectAll();
        for (const wxTreeItemId& item : items)
            Tree().SetSelectState(item, true);
    }
    wxTreeItemId MainFolder()
    {
        const wxTreeItemId depot = OpenFolder(Child(Tree().GetRootItem(), "//depot"));
        return OpenFolder(Child(depot, " main"));
    }
    // The first command the server received that starts with prefix.
    std::string FirstCommand(const std::string& prefix)
    {
        // rfind with position 0 matches at the start of the line alone, so a prefix further along
        // in a command does not count.
        for (const std::string& c : Commands())
            if (c.rfind(prefix, 0) == 0) return c;
        return std::string();
    }
    // Waits for count commands named name and an idle server.
    bool WaitCommands(const std::string& name, int count)
    {
        // The count is a total that includes commands run earlier in the test; waiting for one
        // more means passing the earlier count plus one.
        return PumpUntil(
            [&] { return CountCommands(name) >= count && !app.m_ServerState.IsBusy(); }, 10000);
    }
    // The replies' posted messages handled.
    void Settle() { EXPECT_TRUE(PumpPending()) << "the posted messages handled"; }

    RecordingDialogs* dialogs = nullptr;
    int answerBox = guiplatform::IDOK;
};
