// The resolve dialogs over a merge of real files: the shared rules of
// their diffs and labels, the three-way dialog's counts, status and
// every Accept outcome, the two-way dialog's sides and its question
// before theirs, the ways out that skip, and the end by itself once
// nobody waits for the answer.
#include "CMerge2Dlg.h"
#include "CMerge3Dlg.h"
#include "CQxLaunchHost.h"
#include "CQxLauncher.h"
#include "CQxResolveRequest.h"
#include "CQxSettings.h"
#include "ClientMerge.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "FileSys.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "StrBuf.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
// The dialog tests write yours, theirs, a result and, for three-way, a base to disk, put a
// FileMerge over them and run a resolve dialog on a request that points to it. Run queues an act
// that works the controls inside the modal loop; the dialog leaves its decision in the request's
// m_Result, and Run returns the end code. Questions go to a hook that notes the text in boxes and
// replies with answer, so a test sets answer before the click. Prepare comes before the dialog is
// built, because it replaces the merge and the request.
constexpr const char* kBase = "a\nb\nc\n";
// Yours changes the second line and theirs the third, so the two do not overlap and kMerged can
// hold both changes.
constexpr const char* kYours = "a\nB\nc\n";
constexpr const char* kTheirs = "a\nb\nC\n";
constexpr const char* kMerged = "a\nB\nC\n";
// Of these markers only "<<<<" matters to MarkersResolved below.
constexpr const char* kConflict = "a\n>>>> ORIGINAL\nb\n==== THEIRS\nC\n<<<<\n";

// NewForType hands over a bare pointer. The unique_ptr takes it at once, so the caller owns the
// object. Only the path is set; nothing is opened or created on disk.
std::unique_ptr<FileSys> MakeFile(const std::string& path, FileSysType type)
{
    std::unique_ptr<FileSys> f(FileSys::NewForType(type));
    f->SetPath(StrBuf(path.c_str()));
    return f;
}

// Replaces the whole file. Binary mode keeps the line ends as given, and the temporary stream
// closes at the end of the statement, so the next reader finds the full text.
void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A merge engine over four files on disk, with chunk counts to show; the
// result holds markers while it has a "<<<<" line.
struct FileMerge : ClientMerge
{
    // Without a base, baseFile stays null and BaseFile() answers null, which is how a two-way
    // merge looks to the dialog. The objects only name the files; Prepare writes their contents.
    FileMerge(const std::string& dir, FileSysType type, bool base)
    {
        if (base) baseFile = MakeFile(dir + "/base", type);
        yours = MakeFile(dir + "/yours.txt", type);
        theirs = MakeFile(dir + "/theirs.txt", type);
        result = MakeFile(dir + "/result", type);
        resultPath = dir + "/result";
    }
    int AutoResolve(int) override { return 0; }
    int Resolve(Error*) override { return 0; }
    int CheckMergedResult() override { return 0; }
    // Reads the file anew on each call, so it follows what a test or the merge program has just
    // written. A missing file reads as empty text and therefore counts as resolved: the "result
    // gone" row cannot rely on this answer to come out as a skip.
    int MarkersResolved() override
    {
        std::ifstream in(resultPath);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.find("<<<<") == std::string::npos ? 1 : 0;
    }
    FileSys* BaseFile() override { return baseFile.get(); }
    FileSys* YourFile() override { return yours.get(); }
    FileSys* TheirFile() override { return theirs.get(); }
    FileSys* ResultFile() override { return result.get(); }
    int YourChunks() override { return chunks[0]; }
    int TheirChunks() override { return chunks[1]; }
    int BothChunks() override { return chunks[2]; }
    int ConflictChunks() override { return chunks[3]; }
    // With no digests to give, the dialog cannot tell a result made yours from an edited one by
    // asking the merge.
    const StrPtr* MergeDigest() override { return nullptr; }
    const StrPtr* YourDigest() override { return nullptr; }
    const StrPtr* TheirDigest() override { return nullptr; }
    void SetNames(const StrPtr*, const StrPtr*, const StrPtr*) override {}
    void SetBaseDigest(const StrPtr*) override {}
    void SetShowAll() override {}
    void SetDiffFlags(const StrPtr*) override {}
    void Open(const StrPtr&, Error*, CharSetCvt*, int) override {}
    void Write(const StrPtr&, const StrPtr*, Error*) override {}
    void Close(Error*) override {}
    void Select(int, Error*) override {}
    void SetResultPerms(const StrPtr*, Error*) override {}
    void SetYourPerms(const StrPtr*, Error*) override {}
    void SetTheirTime(const StrPtr*) override {}

    // The merge owns these, and the accessors above lend plain pointers that are good only while
    // it lives.
    std::unique_ptr<FileSys> baseFile, yours, theirs, result;
    std::string resultPath;
    // In the order yours, theirs, both, conflict. The counts are not worked out from the files:
    // one change on each side fits kYours and kTheirs, and a test that starts from a conflict sets
    // the last one itself.
    int chunks[4] = {1, 1, 0, 0};
};

// The launcher's side of the program, as far as a wait in place needs.
struct PlainLaunchHost : CQxLaunchHost
{
    Facts GetFacts() override { return {}; }
    void AddToStatus(const std::wstring&, int) override {}
    void BeginModalWait(LaunchOwner*, const std::wstring&, bool) override {}
    // Keeps events flowing while the launcher waits for a program, so the dialog can still paint
    // and react.
    void PumpModalWait() override { wxYield(); }
    void EndModalWait() override {}
    // The delay is ignored: the step runs on a later turn of the event loop, not inside this call.
    void RunAfter(int, std::function<void()> step) override { wxTheApp->CallAfter(step); }
    void HideMainWindow() override {}
};

// Holds one merge and one request at a time, which Prepare replaces for each row. The request's
// state has only a plain pointer to the merge, so the order in which the two are dropped matters.
class MergeDialogs : public DialogsFixture
{
protected:
    // Must differ from the end codes the tests expect, and from the -1 that Run gives when Create
    // fails.
    static constexpr int kLeftOpen = -2;
    // Also the time a dialog has to end by itself after the act. It has to be longer than the
    // dialog takes to notice that its worker is gone, or the "gone" row would end with kLeftOpen.
    static constexpr int kFallbackMs = 1500;
    void SetUp() override
    {
        DialogsFixture::SetUp();
        dir = home + "/merge";
        std::filesystem::create_directories(dir);
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                // Both members are reached through this, so a test can change the answer between
                // two questions.
                boxes.push_back(text);
                return answer;
            });
    }
    void TearDown() override
    {
        // The hook holds this and must go before the fixture does.
        SetMessageBoxHook(nullptr);
        // The request goes before the merge that its state points to.
        request.reset();
        merge.reset();
        DialogsFixture::TearDown();
    }
    // A merge of the texts (no base: two-way) with a request waiting on it.
    void Prepare(const char* base, const char* result, bool threeWay = true)
    {
        // A null base and threeWay false belong together: the first leaves the file unwritten, the
        // second keeps FileMerge and the request's m_Base without one.
        if (base) Write(dir + "/base", base);
        Write(dir + "/yours.txt", kYours);
        Write(dir + "/theirs.txt", kTheirs);
        Write(dir + "/result", result);
        // Destroys the merge of an earlier row, so no dialog on the old request may still be open
        // here.
        merge = std::make_unique<FileMerge>(dir, FST_TEXT, threeWay);
        shared = std::make_shared<CQxResolveRequest::State>();
        // Lent, not owned. While it is set the worker counts as waiting; the "gone" row clears it
        // to take that worker away.
        shared->merge = merge.get();
        request = std::make_unique<CQxResolveRequest>(shared);
        request->m_File = L"//depot/a.txt";
        request->m_Yours = L"/ws/a.txt";
        // The leading space and the two revisions are on purpose: the dialog shows the label as it
        // is, while SidePath has to strip it down to the path and revision 3.
        request->m_Theirs = L" //depot/a.txt#3,#4";
        request->m_Base = threeWay ? L"//depot/a.txt#2" : L"";
        request->m_TextFile = true;
        request->m_Result = -1;
    }
    // Runs the dialog modally with act done inside its loop; the end code,
    // kLeftOpen when the dialog was still open a while after.
    template <class Dialog> int Run(Dialog& dialog, std::function<void(Dialog&)> act)
    {
        dialog.SetRequest(request.get(), 7);
        // -1 means that no loop ran and act was not called.
        if (!dialog.Create()) return -1;
        // Lives on the stack around DoModal, so it is stopped when Run returns and cannot fire for
        // a dialog that is gone.
        wxTimer fallback;
        fallback.Bind(wxEVT_TIMER,
                      [&dialog](wxTimerEvent&)
                      {
                          // EndModal is only allowed while the dialog is modal, and the act may
                          // already have ended it.
                          if (dialog.IsModal()) dialog.EndModal(kLeftOpen);
                      });
        dialog.CallAfter(
            [&dialog, &fallback, act]
            {
                act(dialog);
                // Started only after act returns, so the seconds an act spends pumping events do
                // not count against the dialog.
                fallback.StartOnce(kFallbackMs);
            });
        return dialog.DoModal();
    }
    static void Radio(wxWindow* dialog, uint32_t id)
    {
        wxWindow* radio = dialog->FindWindow(ToWx(id));
        ASSERT_NE(radio, nullptr);
        // Setting the value from code sends no event in wxWidgets, so the event a user's click
        // would cause is made by hand below.
        static_cast<wxRadioButton*>(radio)->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, ToWx(id));
        click.SetEventObject(radio);
        // ProcessEvent returns after the handlers have run, so a caller can check labels and
        // markers on its next line.
        radio->GetEventHandler()->ProcessEvent(click);
    }
    static wxString Label(wxWindow* dialog, uint32_t id)
    {
        wxWindow* w = dialog->FindWindow(ToWx(id));
        // A missing control gives an empty label, so the comparison fails with a message where a
        // null pointer would crash.
        return w ? w->GetLabel() : wxString();
    }
    static bool Shown(wxWindow* dialog, uint32_t id)
    {
        wxWindow* w = dialog->FindWindow(ToWx(id));
        // A missing control counts as hidden. IsShown asks only for the control's own state, not
        // whether its parents are on the screen.
        return w && w->IsShown();
    }

    std::string dir;
    std::unique_ptr<FileMerge> merge;
    // Kept beside the request so that a test can reach the state the request was built on and
    // change it as the worker would.
    std::shared_ptr<CQxResolveRequest::State> shared;
    std::unique_ptr<CQxResolveRequest> request;
    std::vector<wxString> boxes;
    // Read at the moment a question comes. Yes is the default, so a test that expects to be
    // stopped has to set IDNO.
    int answer = IDYES;
};
} // namespace

TEST_F(MergeDialogs, TheSharedRulesOfDiffsAndLabels)
{
    // The theirs label's path and the revision its history selects.
    struct LabelRow
    {
        // Only a theirs label is taken apart: leading blanks go, the text from # on is cut, and
        // the first number counts, so "#3,#4" gives 3. A yours path is a local file whose name may
        // contain #, so it stays whole and has no revision.
        const wchar_t* label;
        bool theirs;
        const wchar_t* path;
        int revision;
    } labels[] = {{L" //depot/a.txt#3,#4", true, L"//depot/a.txt", 3},
                  {L"//depot/a.txt#12", true, L"//depot/a.txt", 12},
                  {L"  //depot/a.txt", true, L"//depot/a.txt", -1},
                  {L"/ws/a#b.txt", false, L"/ws/a#b.txt", -1}};
    for (const LabelRow& row : labels)
    {
        // Starts at 0, so the -1 expected for a label without a revision has to be written by
        // SidePath.
        int revision = 0;
        EXPECT_EQ(CMergeDlgBase::SidePath(row.label, row.theirs, &revision), row.path) << row.label;
        EXPECT_EQ(revision, row.revision) << row.label;
    }
    // A left ".tmp" file takes the right one's extension.
    EXPECT_EQ(CMergeDlgBase::DiffExtension(L"/t/x.TMP", L"/ws/p.png"), L"png");
    // An extension other than tmp on the left is kept, whatever the right file has.
    EXPECT_EQ(CMergeDlgBase::DiffExtension(L"/t/x.gif", L"/ws/p.png"), L"gif");
    EXPECT_EQ(CMergeDlgBase::UnicodeFlag({FST_TEXT, FST_TEXT}), 0);
    EXPECT_EQ(CMergeDlgBase::UnicodeFlag({FST_UNICODE, FST_TEXT}), 1);
    // UTF-16 outweighs unicode: the list holds both, and the answer is 16, not 1.
    EXPECT_EQ(CMergeDlgBase::UnicodeFlag({FST_UNICODE, FST_UTF16}), 16);

    // The diff decisions over files on disk.
    Write(dir + "/l.png", "same");
    // Equal to l.png byte for byte, while other.png differs. That separates "same" from the rows
    // where a program is needed.
    Write(dir + "/r.png", "same");
    Write(dir + "/other.png", "different");
    Write(dir + "/x.tmp", "a");
    CQxSettings& settings = state->m_Settings;
    // The rows fix the order of the decision. Text runs at once. Otherwise equal files stop with
    // kDiffSame even though a program is set. Files that differ run if the extension has an
    // association or the diff program takes binaries, and end with kDiffNoProgram if neither
    // holds. The x.tmp rows look up "png", taken from the right file.
    struct DiffRow
    {
        const char* left;
        const char* right;
        bool text;
        const wchar_t* association; // for "png"
        int binaryFlag;             // "DiffAppIsBinary"
        CMergeDlgBase::DiffStep step;
    } diffs[] = {
        // Text files are never compared first, even when equal.
        {"l.png", "r.png", true, L"", 0, CMergeDlgBase::kDiffRun},
        {"l.png", "r.png", false, L"/usr/bin/cmp", 0, CMergeDlgBase::kDiffSame},
        {"l.png", "other.png", false, L"", 0, CMergeDlgBase::kDiffNoProgram},
        {"l.png", "other.png", false, L"/usr/bin/cmp", 0, CMergeDlgBase::kDiffRun},
        {"x.tmp", "other.png", false, L"/usr/bin/cmp", 0, CMergeDlgBase::kDiffRun},
        {"x.tmp", "other.png", false, L"", 0, CMergeDlgBase::kDiffNoProgram},
        {"l.png", "other.png", false, L"", 1, CMergeDlgBase::kDiffRun},
    };
    for (const DiffRow& row : diffs)
    {
        SCOPED_TRACE(std::string(row.left) + " " + row.right);
        // Both settings are written for every row, also when empty or 0, so nothing carries over
        // from the row before.
        settings.SetDiffAssociation(L"png", row.association);
        settings.SetDiffAppIsBinary(row.binaryFlag);
        // Both files are binary in every row, so whether the pair counts as text comes from
        // row.text alone.
        auto left = MakeFile(dir + "/" + row.left, FST_BINARY);
        auto right = MakeFile(dir + "/" + row.right, FST_BINARY);
        EXPECT_EQ(CMergeDlgBase::DecideDiff(*left, *right, row.text, settings), row.step);
    }
}

TEST_F(MergeDialogs, ThreeWayOpensWithTheCountsAndEveryAcceptComesOutAsDecided)
{
    // The result as the user leaves it, the answer to the question about
    // markers, the outcome and the end code.
    struct Row
    {
        const char* name;
        // Null keeps the conflict text on disk, an empty string removes the file, and other text
        // replaces it.
        const char* result;
        int answer;
        int outcome;
        // In the "markers kept, no" row the dialog stays open after No, so Run's timer ends it
        // with kLeftOpen. The request must still come out as a skip then.
        int end;
    } rows[] = {
        {"untouched", kMerged, IDYES, CQxResolveRequest::kMerged, IDOK},
        {"made yours", kYours, IDYES, CQxResolveRequest::kYours, IDOK},
        {"made theirs", kTheirs, IDYES, CQxResolveRequest::kTheirs, IDOK},
        {"edited", "a\nB\nC\nd\n", IDYES, CQxResolveRequest::kEdit, IDOK},
        {"markers edited, yes", "x\n<<<<\n", IDYES, CQxResolveRequest::kEdit, IDOK},
        {"markers kept, no", nullptr, IDNO, CQxResolveRequest::kSkip, kLeftOpen},
        {"result gone", "", IDYES, CQxResolveRequest::kSkip, IDCANCEL},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        boxes.clear();
        answer = row.answer;
        // The dialog opens on a clean merge or on the conflict; the user's change comes later,
        // inside the act, so that it happens while the dialog is up.
        Prepare(kBase, row.result ? kMerged : kConflict);
        // Has to be set by hand to agree with the conflict text, since the counts do not follow
        // the file.
        if (!row.result) merge->chunks[3] = 1;
        CMerge3Dlg dialog(nullptr);
        const int end = Run<CMerge3Dlg>(
            dialog,
            [&](CMerge3Dlg& d)
            {
                EXPECT_EQ(d.GetSide(), CMergeDlgBase::kResult);
                EXPECT_EQ(Label(&d, IDC_MERGE_YOURS_CHUNKS), "1");
                EXPECT_EQ(Label(&d, IDC_MERGE_CONFLICT_CHUNKS), row.result ? "0" : "1");
                EXPECT_EQ(d.GetResultStatus(),
                          LoadStringResource(row.result ? IDS_MERGE_STATUS_READY
                                                        : IDS_MERGE_STATUS_CONFLICTS));
                EXPECT_EQ(Label(&d, IDC_MERGE_ACCEPT),
                          LoadStringResource(IDS_MERGE_CAPTION_ACCEPT_RESULT));
                EXPECT_TRUE(Shown(&d, IDC_MERGE_RESULT_MARKER));
                EXPECT_FALSE(Shown(&d, IDC_MERGE_YOURS_MARKER));
                // History is off while the result is selected; the theirs test below sees it
                // enabled once that side is chosen.
                EXPECT_FALSE(d.FindWindow(ToWx(IDC_MERGE_HISTORY))->IsEnabled());
                EXPECT_FALSE(Shown(&d, IDC_MERGE_RERESOLVE_1));
                if (!row.result)
                {
                    EXPECT_TRUE(d.IsShownOnScreen());
                    SaveScreenshot("quorl-merge3-dialog.png", &d);
                }
                // The "untouched" row writes the same text again and still expects kMerged, so
                // saving without a change must not count as an edit. Likewise a result equal to
                // kYours or kTheirs comes out as that side, not as kEdit.
                if (row.result && *row.result)
                    Write(dir + "/result", row.result);
                else if (row.result)
                    std::filesystem::remove(dir + "/result");
                // The status follows the file when the dialog is activated.
                d.UpdateMergeStatus();
                // Accept has to judge the file as it is now: the "result gone" row expects a
                // cancel without a question.
                Click(&d, ToWx(IDC_MERGE_ACCEPT));
            });
        EXPECT_EQ(end, row.end);
        EXPECT_EQ(request->m_Result, row.outcome);
        // Only a result with markers asks.
        const bool markers =
            !row.result || std::string(row.result).find("<<<<") != std::string::npos;
        // The "result gone" row is an empty string here, so it counts as having no markers and
        // expects no question.
        EXPECT_EQ(boxes.size(), markers ? 1u : 0u);
    }
}

TEST_F(MergeDialogs, ThreeWayTheirsAsksOnlyWhenYoursHasChanges)
{
    for (int yoursChunks : {0, 1})
    {
        SCOPED_TRACE(yoursChunks);
        boxes.clear();
        Prepare(kBase, kMerged);
        // Replaces the 1 that FileMerge starts with. With 0 there is nothing of yours to lose by
        // taking theirs.
        merge->chunks[0] = yoursChunks;
        CMerge3Dlg dialog(nullptr);
        const int end =
            Run<CMerge3Dlg>(dialog,
                            [&](CMerge3Dlg& d)
                            {
                                Radio(&d, IDC_MERGE_THEIRS);
                                EXPECT_EQ(Label(&d, IDC_MERGE_ACCEPT),
                                          LoadStringResource(IDS_MERGE_CAPTION_ACCEPT_THEIRS));
                                EXPECT_TRUE(Shown(&d, IDC_MERGE_THEIRS_MARKER));
                                EXPECT_TRUE(d.FindWindow(ToWx(IDC_MERGE_HISTORY))->IsEnabled());
                                // The answer is still Yes, so both rows end with IDOK and differ
                                // only in whether a question came first.
                                Click(&d, ToWx(IDC_MERGE_ACCEPT));
                            });
        EXPECT_EQ(end, IDOK);
        EXPECT_EQ(request->m_Result, CQxResolveRequest::kTheirs);
        // The values 0 and 1 serve as the expected number of questions as well.
        EXPECT_EQ(boxes.size(), size_t(yoursChunks));
    }
}

TEST_F(MergeDialogs, TwoWayOpensOnTheStoredSideAndAsksBeforeTheirs)
{
    // Stored before the dialog is built; 1 makes it open on theirs, which the first check in the
    // act confirms.
    state->m_Settings.SetResolve2wayDefault(1);
    Prepare(nullptr, kYours, false);
    // No is the answer to the question before theirs. Accepting yours must not ask, so the run can
    // still end with IDOK.
    answer = IDNO;
    CMerge2Dlg dialog(nullptr);
    const int end = Run<CMerge2Dlg>(
        dialog,
        [&](CMerge2Dlg& d)
        {
            EXPECT_EQ(d.GetSide(), CMergeDlgBase::kTheirs);
            EXPECT_EQ(Label(&d, IDC_MERGE_ACCEPT),
                      LoadStringResource(IDS_MERGE_CAPTION_ACCEPT_THEIRS));
            EXPECT_EQ(Label(&d, IDC_MERGE_OPEN), LoadStringResource(IDS_MERGE_CAPTION_OPEN_THEIRS));
            EXPECT_TRUE(Shown(&d, IDC_MERGE_THEIRS_MARKER));
            EXPECT_FALSE(Shown(&d, IDC_MERGE_YOURS_MARKER));
            // Compared with its leading space: the field shows the request's label unchanged.
            EXPECT_EQ(
                static_cast<wxTextCtrl*>(d.FindWindow(ToWx(IDC_MERGE_THEIRS_LABEL)))->GetValue(),
                " //depot/a.txt#3,#4");
            EXPECT_TRUE(d.IsShownOnScreen());
            SaveScreenshot("quorl-merge2-dialog.png", &d);
            // No keeps it open on theirs; yours then ends at once.
            Click(&d, ToWx(IDC_MERGE_ACCEPT));
            // Click has already run the handler, so a dialog that took No for a yes would no
            // longer be modal here.
            EXPECT_TRUE(d.IsModal());
            EXPECT_EQ(boxes.size(), 1u);
            Radio(&d, IDC_MERGE_YOURS);
            EXPECT_EQ(Label(&d, IDC_MERGE_ACCEPT),
                      LoadStringResource(IDS_MERGE_CAPTION_ACCEPT_YOURS));
            Click(&d, ToWx(IDC_MERGE_ACCEPT));
        });
    EXPECT_EQ(end, IDOK);
    EXPECT_EQ(request->m_Result, CQxResolveRequest::kYours);
    // Still the one question from theirs; accepting yours added none.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MergeDialogs, EveryOtherWayOutSkips)
{
    // Cancel, the stop button, and the worker no longer waiting.
    struct Row
    {
        const char* name;
        // Stopping ends with the button's own id, so the caller can tell it from a plain cancel
        // although both leave kSkip.
        int end;
    } rows[] = {{"cancel", IDCANCEL}, {"stop", int(IDC_MERGE_STOP_RESOLVING)}, {"gone", IDCANCEL}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Prepare(kBase, kMerged);
        const std::string name = row.name;
        CMerge3Dlg dialog(nullptr);
        const int end = Run<CMerge3Dlg>(dialog,
                                        [&](CMerge3Dlg& d)
                                        {
                                            if (name == "cancel") Click(&d, wxID_CANCEL);
                                            if (name == "stop")
                                                Click(&d, ToWx(IDC_MERGE_STOP_RESOLVING));
                                            if (name == "gone")
                                            {
                                                // The dialog notices by itself.
                                                std::lock_guard<std::mutex> hold(shared->lock);
                                                // Clears the pointer under the state's lock, which
                                                // is released when this block ends. Nothing is
                                                // clicked in this row: the dialog has to end within
                                                // kFallbackMs, or Run would return kLeftOpen and the
                                                // check of the end code would fail.
                                                shared->merge = nullptr;
                                            }
                                        });
        EXPECT_EQ(end, row.end);
        EXPECT_EQ(request->m_Result, CQxResolveRequest::kSkip);
    }
}

TEST_F(MergeDialogs, TheMergeProgramRunsAtOnceWhenAskedAndOnlyAfterYesForMixedEncodings)
{
    // A merge program that notes its arguments and takes the conflict
    // out of the result (its fourth).
    const std::string program = home + "/merge.sh";
    // Each run appends one line with its arguments, so the lines in the log count the runs. The
    // log line is written before the result, and the result becomes the text of kMerged, without
    // markers.
    std::ofstream(program) << "#!/bin/sh\necho \"$@\" >> '" << home
                           << "/merged'\nprintf 'a\\nB\\nC\\n' > \"$4\"\n";
    // A file made by ofstream has no execute permission, so the script could not be started
    // without this.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // 0 turns the internal merge off, so the program set next is the one that runs.
    state->m_Settings.SetMergeAppInternal(0);
    state->m_Settings.SetMergeApp(std::wstring(program.begin(), program.end()));
    PlainLaunchHost host;
    // The launcher and its host are locals, so the global pointer set below must be cleared before
    // the test ends.
    CQxLauncher launcher(*state, host);
    SetLauncher(&launcher);
    // Reads the log anew each time. Before the first run there is no file, which gives an empty
    // list.
    auto runs = [&]
    {
        std::ifstream in(home + "/merged");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };

    // Asked for at once: it runs when the dialog first shows, the status
    // follows the result and the focus lands on Accept.
    Prepare(kBase, kConflict);
    merge->chunks[3] = 1;
    {
        CMerge3Dlg dialog(nullptr);
        // Set before Run, because the dialog acts on it when it first shows.
        dialog.m_bRunMergeTool = true;
        const int end = Run<CMerge3Dlg>(
            dialog,
            [&](CMerge3Dlg& d)
            {
                // A line in the log shows only that the program has started its work; the result
                // comes after it. That is why the status is waited for separately.
                ASSERT_TRUE(PumpUntil([&] { return !runs().empty(); }, 10000));
                EXPECT_TRUE(PumpUntil(
                    [&]
                    { return d.GetResultStatus() == LoadStringResource(IDS_MERGE_STATUS_READY); },
                    5000));
                EXPECT_EQ(wxWindow::FindFocus(), d.FindWindow(ToWx(IDC_MERGE_ACCEPT)));
                Click(&d, ToWx(IDC_MERGE_ACCEPT));
            });
        // The text is the same as in the "untouched" row above, but this dialog opened on
        // kConflict, so here it counts as a change.
        EXPECT_EQ(end, IDOK);
        // The result made by the program is an edit, without a question.
        EXPECT_EQ(request->m_Result, CQxResolveRequest::kEdit);
        EXPECT_TRUE(boxes.empty());
        ASSERT_EQ(runs().size(), 1u);
        // The order is base, theirs, yours, result; the script relies on the result being the
        // fourth.
        EXPECT_EQ(runs()[0],
                  dir + "/base " + dir + "/theirs.txt " + dir + "/yours.txt " + dir + "/result");
    }

    // Base and theirs in unicode, yours not: No to the question runs
    // nothing; Yes runs it.
    for (int reply : {IDNO, IDYES})
    {
        SCOPED_TRACE(reply);
        answer = reply;
        boxes.clear();
        Prepare(kBase, kConflict);
        // Prepare makes all files FST_TEXT, so the types are changed after it and before the
        // dialog is built.
        merge->baseFile->SetType(FST_UNICODE);
        merge->theirs->SetType(FST_UNICODE);
        // The log keeps growing through the test, so only the difference to this count tells
        // whether the program ran.
        const size_t before = runs().size();
        CMerge3Dlg dialog(nullptr);
        Run<CMerge3Dlg>(dialog,
                        [&](CMerge3Dlg& d)
                        {
                            // Called directly, without the button. The question comes inside this
                            // call, and the run has to be in the log by the time the dialog is
                            // closed.
                            d.OnRunMergeTool();
                            Click(&d, wxID_CANCEL);
                        });
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(runs().size(), before + (reply == IDYES ? 1 : 0));
    }
    // Drops the global pointer before launcher and host go out of scope.
    SetLauncher(nullptr);
}

TEST_F(MergeDialogs, WindowsOpenedWhileItRunsTakePointerClicks)
{
    // The file information opens under the dialog, the history window
    // under the main window: both must be usable while the dialog waits.
    Prepare(kBase, kMerged);
    CMerge3Dlg dialog(nullptr);
    // The act never closes the dialog, so Run's timer ends it; the end code does not matter here.
    Run<CMerge3Dlg>(dialog,
                    [&](CMerge3Dlg& d)
                    {
                        struct Opened
                        {
                            wxWindow* owner;
                            wxPoint at;
                            // Set by the button's handler through a reference, so the array has to
                            // outlive the windows.
                            bool clicked = false;
                        } opened[] = {{&d, wxPoint(600, 400)}, {nullptr, wxPoint(600, 650)}};
                        for (Opened& o : opened)
                        {
                            auto* window =
                                new wxDialog(o.owner, wxID_ANY, "opened", o.at, wxSize(200, 120));
                            auto* button = new wxButton(window, wxID_ANY, "press", wxPoint(10, 10),
                                                        wxSize(100, 40));
                            button->Bind(wxEVT_BUTTON, [&o](wxCommandEvent&) { o.clicked = true; });
                            // Shown without a modal loop of its own, so the merge dialog's loop is
                            // the one that has to let the clicks through.
                            window->Show();
                            ASSERT_TRUE(PumpUntil([&] { return button->IsShownOnScreen(); }, 3000));
                            // The dialog lets it go within its next look.
                            PumpUntil([] { return false; }, 500);
                            // Moves the real pointer through the window system. Events sent
                            // straight to the button would arrive even if the window were blocked.
                            wxUIActionSimulator pointer;
                            // 20 pixels in from the corner lies inside the button's 100 by 40.
                            pointer.MouseMove(button->GetScreenPosition() + wxPoint(20, 20));
                            // Gives the move time to be handled, so that the click falls on the
                            // button.
                            PumpUntil([] { return false; }, 100);
                            pointer.MouseClick();
                            EXPECT_TRUE(PumpUntil([&] { return o.clicked; }, 3000))
                                << (o.owner ? "under the dialog" : "under the main window");
                            // Removes the window before the next one opens, so that it cannot
                            // cover it or take its click.
                            window->Destroy();
                        }
                    });
}
