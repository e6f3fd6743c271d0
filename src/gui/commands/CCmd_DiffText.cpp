/*
 * Makes a unified diff of two files as text and sends it to the text window. MakeUnifiedDiffText
 * lets the library compare the files and write the hunks into a memory stream, then decodes them,
 * lays out the tabs and adds the two title lines. ShowDiffAsText supplies the stored settings and
 * turns the result into a window or a status line. An empty text together with success is the sign
 * for equal files, so the two must keep to that meaning.
 */
#include "CCmd_DiffText.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "CQxAppState.h"
#include "DiffOptions.h"
#include "Error.h"
#include "FileDiff.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxRunApp.h"
#include "QxServerText.h"
#include "QxWideText.h"

namespace
{
bool IsUnicodeKind(FileSysType type)
{
    const int kind = int(type) & 0xF;
    return kind == 12 || kind == 14;
}

// Null when the library has no object for the type; the caller has to check before comparing. The
// caller owns the result.
std::unique_ptr<FileSys> OpenSide(const DiffTextSide& side)
{
    std::unique_ptr<FileSys> f(FileSys::NewForType(side.type));
    if (!f) return f;
    f->SetContentCharSet(side.charset);
    f->SetPath(StrPtr(side.path.c_str(), int(side.path.size())));
    return f;
}

// Tabs become blanks up to the next multiple of width, counted from
// after a line's first column (the diff's mark), so that the text lines
// up as it does in an editor.
std::wstring ExpandTabs(const std::wstring& text, int width)
{
    // Also keeps a width of 0 away from the modulo below.
    if (width <= 0 || text.find(L'\t') == std::wstring::npos) return text;
    std::wstring out;
    out.reserve(text.size());
    long column = -1; // the mark's column comes before column 0
    for (wchar_t c : text)
    {
        if (c == L'\n')
        {
            out += c;
            column = -1;
        }
        else if (c == L'\t' && column >= 0)
        {
            // With width 4, the line "+a", tab, "b" has the tab at column 1, which gives 3 blanks
            // and puts b at column 4. A tab already on a multiple of 4 gives a full 4 blanks.
            const long blanks = width - column % width;
            out.append(size_t(blanks), L' ');
            column += blanks;
        }
        else
        {
            out += c;
            ++column;
        }
    }
    return out;
}

// One of the user's white-space choices as the engine's token reader.
int ReaderFor(int whiteSpace)
{
    // A value other than 1 to 3, such as the 0 used without an app state, compares whole lines.
    switch (whiteSpace)
    {
    case 1:
        return DiffOptions::IgnoreBlankAmount;
    case 2:
        return DiffOptions::IgnoreBlanks;
    case 3:
        return DiffOptions::IgnoreLineEnds;
    default:
        return DiffOptions::Lines;
    }
}
} // namespace

bool MakeUnifiedDiffText(const DiffTextSide& left, const DiffTextSide& right, int whiteSpace,
                         int tabWidth, std::wstring& text, std::wstring& error)
{
    text.clear();
    std::unique_ptr<FileSys> a = OpenSide(left), b = OpenSide(right);
    if (!a || !b) return false;
    DiffOptions options;
    options.type = DiffOptions::Unified;
    options.mode = ReaderFor(whiteSpace);
    options.context = 3;

    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    if (!stream) return false;
    Error e;
    FileDiff diff;
    diff.UseStream(stream);
    diff.Compare(a.get(), b.get(), options, &e);
    if (!e.Test()) diff.Write(options);
    // Runs even after a failed comparison, and before the stream it writes to is closed.
    diff.FinishOutput(&e);
    // The stream sets buffer and size reliably only once it is flushed or closed, so the close
    // must come before they are read. The buffer is then ours to free.
    fclose(stream);
    const std::string hunks(buffer ? buffer : "", size);
    std::free(buffer);
    if (e.Test())
    {
        error = ErrorToString(e, EF_PLAIN);
        // The message is placed inside a status line, so its trailing line ends are dropped.
        while (!error.empty() && (error.back() == L'\n' || error.back() == L'\r'))
            error.pop_back();
        return false;
    }
    // No title lines are added for equal files, because the caller recognises them by the empty
    // text.
    if (hunks.empty()) return true;
    // A Unicode file's lines are read as UTF-8; others are in the
    // server's character set.
    const std::wstring body = IsUnicodeKind(left.type) || IsUnicodeKind(right.type)
                                  ? WideFromUtf8(hunks)
                                  : FromServerCharSet(hunks.c_str());
    text = L"--- " + left.title + L"\n+++ " + right.title + L"\n" + ExpandTabs(body, tabWidth);
    return true;
}

void ShowDiffAsText(const DiffTextSide& left, const DiffTextSide& right,
                    const std::function<bool()>& cancelled)
{
    CQxAppState* app = GetAppState();
    // Without an app state, whole lines are compared and tabs are 8 wide.
    const int whiteSpace = app ? app->m_Settings.m_WhtSpFlag.load() : 0;
    const int tabWidth = app ? app->m_Settings.m_TabWidth.load() : 8;
    if (cancelled && cancelled()) return;
    std::wstring text, error;
    const bool made = MakeUnifiedDiffText(left, right, whiteSpace, tabWidth, text, error);
    // Asked again, since the user may have cancelled while the files were being compared.
    if (cancelled && cancelled()) return;
    if (!made)
        PostStatusMsg(FormatStringResource(IDS_DIFF_TEXT_FAILED, {left.title, right.title, error}),
                      kStatusError);
    else if (text.empty())
        PostStatusMsg(FormatStringResource(IDS_DIFF_TEXT_IDENTICAL, {left.title, right.title}),
                      kStatusCompleted);
    else
        CommandShowText(FormatStringResource(IDS_DIFF_TEXT_TITLE, {right.title}), text);
}
