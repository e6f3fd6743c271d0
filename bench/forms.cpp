// The form model against the library's own form reading and writing:
// a client form with a 5 000-line View and a changelist form with 5 000
// Files rows, read and composed back unchanged by the model (with its
// rewrites and checks), and read and written by SpecDef over a plain
// SpecDataTable.
#include <string>

#include "BenchRatio.h"
#include "CCmd_Describe.h"
#include "CQxAppState.h"
#include "CQxSpecModel.h"
#include "Error.h"
#include "QxServerText.h"
#include "SpecDataTable.h"
#include "SpecDef.h"

namespace
{
// Used by both form builders. The 5000 in the benchmark names at the end is typed by hand, so a
// change here has to be made there too.
constexpr int kRows = 5000;

// Fields end at a double semicolon and their attributes at a single one. View holds two words a
// row, the depot and the workspace path.
const char* const kClientDef =
    "Client;code:301;rq;ro;len:32;seq:1;;Update;code:302;type:date;ro;len:20;seq:2;;"
    "Owner;code:304;len:32;fmt:L;seq:3;;Host;code:305;len:32;fmt:R;seq:4;;"
    "View;code:311;type:wlist;words:2;len:64;;Description;code:306;type:text;len:128;seq:5;;"
    "Root;code:307;rq;type:line;len:64;seq:6;;Options;code:309;type:line;len:64;"
    "val:noallwrite/allwrite,noclobber/clobber,nocompress/compress,unlocked/locked,"
    "nomodtime/modtime,normdir/rmdir;seq:7;;LineEnd;code:310;type:select;len:12;"
    "val:local/unix/mac/win/share;seq:8;;";
const char* const kChangeDef =
    "Change;code:201;rq;len:10;;Date;code:202;type:date;ro;len:20;;Client;code:203;ro;len:32;;"
    "User;code:204;ro;len:32;;Status;code:205;ro;len:10;;Description;code:206;type:text;rq;;"
    "Jobs;code:209;type:wlist;len:32;;Files;code:210;type:llist;len:64;;";

// Builds the form with its fields in the order of kClientDef, so View stands in the middle and
// four fields follow it. The Options words and the LineEnd value are picked from the val lists
// there.
std::string ClientForm()
{
    std::string text = "Client:\tws\n\nUpdate:\t2024/01/02 03:04:05\n\nOwner:\tbob\n\nHost:\th\n\n"
                       "View:\n";
    for (int i = 0; i < kRows; ++i)
        text += "\t//depot/p" + std::to_string(i) + "/... //ws/p" + std::to_string(i) + "/...\n";
    text +=
        "\nDescription:\n\tA workspace.\n\nRoot:\t/tmp/ws\n\n"
        "Options:\tnoallwrite clobber nocompress unlocked nomodtime normdir\n\nLineEnd:\tlocal\n";
    return text;
}

std::string ChangeForm()
{
    std::string text =
        "Change:\t3\n\nDate:\t2024/01/02 03:04:05\n\nClient:\tws\n\nUser:\tbob\n\n"
        "Status:\tpending\n\nDescription:\n\tMany files.\n\nJobs:\n\tjob1\n\nFiles:\n";
    // Each row is a line indented by a tab, the mark of a value under its field: row 7 is file7.c,
    // a tab and "# edit".
    for (int i = 0; i < kRows; ++i)
        text += "\t//depot/dir/file" + std::to_string(i) + ".c\t# edit\n";
    return text;
}

// Every control shows what the form opened with; the check lists hold
// every row, checked.
struct UnchangedView : IQxSpecFormView
{
    // Making the view is what connects it to the model. It keeps a reference, so the model must be
    // declared before it and outlive it.
    explicit UnchangedView(CQxSpecModel& m) : model(m) { model.SetView(this); }
    bool HasControl(int, const std::wstring&) override { return true; }
    std::wstring GetControlText(int field, const std::wstring&) override
    {
        return model.DisplayText(field);
    }
    // A tag other than Jobs gets the Files rows. With each row checked, composing has no reason to
    // drop one.
    bool GetCheckRows(int, const std::wstring& tag, std::vector<CheckRow>& rows) override
    {
        for (const std::wstring& s : tag == L"Jobs" ? model.Store().m_Jobs : model.Store().m_Files)
            rows.push_back({s, true});
        return true;
    }
    bool NameInList(const std::wstring&, bool) override { return false; }
    // Errors and messages are swallowed and questions answered no, so no dialog can halt the run;
    // a refusal shows only in the results Quorl tests.
    void ShowFieldError(const std::wstring&, int) override {}
    void ShowMessage(const std::wstring&, Icon) override {}
    bool AskYesNo(const std::wstring&, Icon, bool) override { return false; }
    CQxSpecModel& model;
};

CQxAppState& App()
{
    static CQxAppState app;
    // The initializer runs on the first call alone, after app is built, so later calls return the
    // same installed state.
    static bool installed = []
    {
        SetAppState(&app);
        app.m_ServerState.m_ServerLevel = 24;
        return true;
    }();
    (void)installed;
    return app;
}

void Quorl(benchmark::State& state, const std::string& text, const char* def, int type)
{
    App();
    // Widening the text and the definition happens before the loop and is not timed.
    std::wstring wideText = FromServerCharSet(text.c_str());
    std::wstring wideDef = FromServerCharSet(def);
    for (auto _ : state)
    {
        CQxSpecModel model;
        UnchangedView view(model);
        // ComposeSpecText runs only if SetSpec took the form. A failure skips the benchmark but
        // does not leave the loop body at once.
        if (!model.SetSpec(wideText, wideDef, type, false) || !model.ComposeSpecText())
            state.SkipWithError("the form did not go through");
        benchmark::DoNotOptimize(model.GetSpecText().data());
    }
}

void Library(benchmark::State& state, const std::string& text, const char* def)
{
    for (auto _ : state)
    {
        Error e;
        // Parsed again in every pass, since the model is also handed its definition each time.
        SpecDef spec(def, nullptr, &e);
        SpecDataTable data;
        spec.ReadForm(text.c_str(), &data, &e, false);
        StrBuf out;
        spec.WriteForm(&data, out);
        // Warnings count as failures too. The error covers the definition and the reading;
        // WriteForm is given none to report into.
        if (e.GetSeverity() >= E_WARN) state.SkipWithError("the form did not go through");
        benchmark::DoNotOptimize(out.Text());
    }
}

// Built on the first call and then kept, so both sides read the same text and its making stays out
// of the timed loops.
const std::string& Client()
{
    static const std::string text = ClientForm();
    return text;
}
const std::string& Change()
{
    static const std::string text = ChangeForm();
    return text;
}

void ClientQuorl(benchmark::State& s)
{
    Quorl(s, Client(), kClientDef, CCmd_Describe::kClient);
}
void ClientStd(benchmark::State& s)
{
    Library(s, Client(), kClientDef);
}
void ChangeQuorl(benchmark::State& s)
{
    Quorl(s, Change(), kChangeDef, CCmd_Describe::kChange);
}
void ChangeStd(benchmark::State& s)
{
    Library(s, Change(), kChangeDef);
}
} // namespace

BENCHMARK(ClientQuorl)->Name("client_5000_view/quorl")->Unit(benchmark::kMillisecond);
BENCHMARK(ClientStd)->Name("client_5000_view/std")->Unit(benchmark::kMillisecond);
BENCHMARK(ChangeQuorl)->Name("change_5000_files/quorl")->Unit(benchmark::kMillisecond);
BENCHMARK(ChangeStd)->Name("change_5000_files/std")->Unit(benchmark::kMillisecond);

QUORL_BENCH_RATIO_MAIN()
