/*
 * Compares two files or revisions, either with a server query or by fetching both sides and
 * opening them in the diff program. For the quick check, Run sets up the arguments and the reply
 * lines are posted or collected as they arrive. Otherwise BeforeRun does the whole job and reports
 * the command as done: Prepare turns each side into a local file, using further commands on the
 * same client where needed. Pairs that can't be shown because they are binary get a one-line
 * verdict, and without a diff program the pair is shown as text.
 */
#include "CCmd_Diff2.h"

#include <algorithm>
#include <memory>

#include "CCmd_Diff.h"
#include "CCmd_DiffText.h"
#include "CCmd_PrepBrowse.h"
#include "CCmd_Where.h"
#include "CQxAppState.h"
#include "Error.h"
#include "FileSys.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxRunApp.h"
#include "QxServerText.h"
#include "QxWideText.h"

CCmd_Diff2::CCmd_Diff2(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Diff2";
    m_ReplyMsg = WM_DIFF2_DONE;
}

// The quick check sends the two specs as they stand. The revisions, types and local flags are read
// only by Prepare and BeforeRun, so in a quick check a revision has to be part of the spec.
bool CCmd_Diff2::Run(const std::wstring& spec1, const std::wstring& spec2, int rev1, int rev2,
                     const std::wstring& type1, const std::wstring& type2, bool local1, bool local2,
                     bool quickCheck)
{
    m_Sides[0] = {spec1, type1, {}, rev1, local1};
    m_Sides[1] = {spec2, type2, {}, rev2, local2};
    m_QuickCheck = quickCheck;
    ClearArgs(0);
    if (quickCheck)
    {
        AddArg(L"diff2");
        AddArg(L"-q");
        AddArg(spec1);
        AddArg(spec2);
    }
    return CQxCommand::Run();
}

void CCmd_Diff2::OnOutputInfo(char level, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    // Lines of another level, and all lines outside the quick check, are left to the base class.
    if (!m_QuickCheck || level != '0') return CQxCommand::OnOutputInfo(level, match, display);
    if (m_Collect)
        m_Collected += Utf8FromWide(display) + '\n';
    else
        PostStatusMsg(display, kStatusInfo);
}

// Takes the lines to be collected before they are made into wide text, and passes the others on to
// the base class. A negative length is raised to 0 first, as the cast to size_t would turn it into
// a huge count.
void CCmd_Diff2::OnOutputInfoBytes(char level, const StrPtr& match, const StrPtr& display)
{
    if (!Collects(level)) return CQxCommand::OnOutputInfoBytes(level, match, display);
    if (QuitNow()) return;
    // UTF-8 as it came in Unicode mode; other character sets through the
    // wide text, as every other line is read.
    if (ServerTextIsUtf8())
        m_Collected.append(display.Text(), size_t(std::max(display.Length(), 0)));
    else
        m_Collected += Utf8FromWide(FromServerCharSet(display));
    m_Collected += '\n';
}

bool CCmd_Diff2::HandleSpecificError(const std::wstring& match, const std::wstring& display)
{
    // Having nothing to compare is reported as a completed status, not as an error. While
    // collecting, a fixed text replaces the server's own line.
    if (!Contains(match, L"No file(s) to diff")) return false;
    PostStatusMsg(m_Collect ? LoadStringResource(IDS_DIFF2_NO_FILES) : display, kStatusCompleted);
    return true;
}

bool CCmd_Diff2::Prepare(Side& side)
{
    // With a revision given separately, "//a/f#3" is cut to "//a/f", so that the title can add
    // "#3" without doubling it. A negative rev leaves the spec whole, with its suffix.
    if (side.rev >= 0)
    {
        size_t cut = side.spec.find_first_of(L"@#");
        if (cut != std::wstring::npos) side.spec.resize(cut);
    }
    Error ignored;
    if (side.isLocal)
    {
        // A local absolute path needs no where.
        if (!side.spec.empty() && side.spec[0] == L'/' && !StartsWith(side.spec, L"//"))
            side.local = side.spec;
        else
        {
            CCmd_Where where(m_pClient);
            where.Init(0, false, false, GetServerKey());
            bool ran = where.Run(side.spec);
            where.ReleaseClient(ignored);
            std::wstring local = where.GetLocalPath();
            // A run that succeeds can still yield no usable path, so an empty result and
            // "{Unknown}" count as failures too.
            if (!ran || where.GetError() || local.empty() || local == L"{Unknown}")
            {
                m_FatalError = true;
                m_ErrorText = FormatStringResource(IDS_DIFF2_WHERE_FAILED, {side.spec});
                return false;
            }
            side.local = local;
        }
        // The type is searched for words. A utf16 type sets all three flags, although its name
        // need not contain "text" or "unicode".
        side.unicode = Contains(side.type, L"utf16") || Contains(side.type, L"unicode");
        side.text = side.unicode || Contains(side.type, L"text");
        side.utf16 = Contains(side.type, L"utf16");
        return true;
    }
    CCmd_PrepBrowse print(m_pClient);
    print.Init(0, false, false, GetServerKey());
    // A revision of 0 or less fetches the head revision.
    bool ran = print.Run(side.spec, side.type,
                         side.rev > 0 ? side.rev : CCmd_PrepBrowse::kHeadRevision, false);
    print.ReleaseClient(ignored);
    if (!ran || print.GetError() || print.GetTempFilePath().empty())
    {
        m_FatalError = true;
        m_ErrorText = print.GetErrorText();
        return false;
    }
    side.local = print.GetTempFilePath();
    // The flags come from the kind the copy was made with, not from words in the type as for a
    // local file.
    FileSysType kind = CCmd_PrepBrowse::CopyKind(side.type, false);
    side.text = FileSys::IsTextType(kind) != 0;
    side.unicode = FileSys::IsUnicodeType(kind) != 0;
    side.utf16 = (int(kind) & 0xF) == 14;
    return true;
}

void CCmd_Diff2::BeforeRun(bool* done)
{
    // Leaves done alone, so the quick check goes on to the server with the arguments from Run.
    if (m_QuickCheck) return;
    *done = true;
    m_Output.clear();
    // The second side is not fetched when the first one fails; Prepare has by then stored the
    // error text.
    if (!Prepare(m_Sides[0]) || !Prepare(m_Sides[1])) return;
    CQxAppState* app = GetAppState();
    bool binaryApp = app && app->m_Settings.m_DiffAppIsBinary.load(std::memory_order_relaxed);
    // A binary side goes on to the diff program only if that is set as binary or the second file's
    // extension has an association. The test of app must come before its settings are read.
    if ((!m_Sides[0].text || !m_Sides[1].text) && !binaryApp &&
        (!app || app->m_Settings.GetDiffAssociation(GetFileExtension(m_Sides[1].local)).empty()))
    {
        // Both files are opened as the same type, whatever their own, for a plain comparison of
        // contents.
        auto open = [](const std::wstring& path)
        {
            std::unique_ptr<FileSys> f(FileSys::NewForType(FileSysType(2)));
            std::string narrow = Utf8FromWide(path);
            f->SetPath(StrPtr(narrow.c_str(), int(narrow.size())));
            return f;
        };
        auto a = open(m_Sides[0].local), b = open(m_Sides[1].local);
        Error e;
        bool differ = a->ContentsDiffer(b.get(), &e) != 0;
        m_Output = (differ ? L"Binary files differ but unable to display diff:\n\n"
                           : L"Binary files identical:\n\n") +
                   m_Sides[0].spec + L",\n" + m_Sides[1].spec;
        PostStatusMsg(m_Output, kStatusInfo);
        // The verdict has been posted already; while collecting, GetOutput is left empty.
        if (m_Collect) m_Output.clear();
        return;
    }
    // Reduces a side to the three kinds DiffCharsetMode tells apart. A binary side meant for a
    // binary-capable program counts as 1, so it never raises the question about mixed encodings.
    auto kind = [](const Side& side) {
        return FileSysType(side.utf16 ? 14 : side.unicode ? 12 : 1);
    };
    int charsetMode = 0;
    if (!DiffCharsetMode(kind(m_Sides[0]), kind(m_Sides[1]), charsetMode)) return;
    // "//a/f" with revision 3 is titled "//a/f#3"; with 0 or less the spec stands alone.
    auto title = [](const Side& side)
    { return side.rev > 0 ? side.spec + L"#" + std::to_wstring(side.rev) : side.spec; };
    // Empty, as this command hands the program no files to be removed afterwards.
    std::unique_ptr<CQxDiffCleanup> none;
    std::wstring error;
    bool noProgram = false;
    if (CommandRunApp(kRunAppDiff, kRunAppNoWait, charsetMode, none, error,
                      {m_Sides[0].local, m_Sides[1].local, L"-l", title(m_Sides[0]), L"-r",
                       title(m_Sides[1])},
                      &noProgram))
        return;
    // A program that failed to start is an error and ends here; only a missing one leads on to the
    // text view.
    if (!noProgram)
    {
        PostStatusMsg(error, kStatusError);
        return;
    }
    // No diff program here: the pair is shown as text.
    PostStatusMsg(error, kStatusInfo);
    DiffTextSide sides[2];
    for (int i = 0; i < 2; ++i)
    {
        sides[i].path = Utf8FromWide(m_Sides[i].local);
        sides[i].type = kind(m_Sides[i]);
        sides[i].title = title(m_Sides[i]);
    }
    ShowDiffAsText(sides[0], sides[1], [this] { return QuitNow(); });
}
