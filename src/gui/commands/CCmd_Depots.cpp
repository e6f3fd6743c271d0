/*
 * Collects the depots the server lists, then reads the current client's form to decide which of
 * them become roots. Depot lines fill two lists through AddDepot, and AfterRun runs a
 * CCmd_Describe on the same client object and narrows the lists by the form's View. It also writes
 * the client root, line-end, submit and overlay settings into the application state. The static
 * helpers work on the form text alone.
 */
#include "CCmd_Depots.h"

#include <cwctype>

#include "CCmd_Describe.h"
#include "CQxAppState.h"
#include "CWordTokenizer.h"
#include "Error.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

namespace
{
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towlower(c));
    return text;
}

// Only the first text is lowered, so b must be given in lower case.
bool EqualNoCase(const std::wstring& a, const wchar_t* b)
{
    return Lower(a) == b;
}

// The lines of the form; the text after the last line feed is a line too.
template <class Fn> void ForEachViewLine(const std::wstring& form, Fn fn)
{
    bool inView = false;
    size_t at = 0;
    // The test includes the size itself so that an empty last line is visited: for "a\n" the
    // second round starts at 2, yields an empty line and moves on to 3, which ends the loop.
    while (at <= form.size())
    {
        size_t end = form.find(L'\n', at);
        if (end == std::wstring::npos) end = form.size();
        std::wstring line = form.substr(at, end - at);
        at = end + 1;
        // CCmd_Describe joins lines with "\r\n", so splitting at the line feed leaves a carriage
        // return behind.
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!inView)
        {
            // The heading only switches the view on and is not passed to fn. From there each line
            // goes to fn until it returns false or the form ends.
            inView = StartsWith(line, L"View");
            continue;
        }
        // Skips the indent and an opening quote, so fn can test the first character of a quoted
        // mapping too.
        size_t start = line.find_first_not_of(L" \t\"");
        if (!fn(start == std::wstring::npos ? std::wstring() : line.substr(start))) return;
    }
}
} // namespace

CCmd_Depots::CCmd_Depots(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Depots";
    m_ReplyMsg = WM_DEPOTS_DONE;
    // Depot lines and the client form come as text.
    m_UseTagged = false;
}

bool CCmd_Depots::Run()
{
    ClearArgs(0);
    AddArg(L"depots");
    return CQxCommand::Run();
}

void CCmd_Depots::AddDepot(const std::wstring& name, const std::wstring& type)
{
    int level = QxServerLevel();
    // Depots of a type not named here are left out. Inserting at the front reverses the server's
    // order.
    if (EqualNoCase(type, L"local") || EqualNoCase(type, L"stream"))
        m_DepotList.push_front(L"//" + name);
    else if (EqualNoCase(type, L"remote") ||
             (level >= kLevelSpecDepots && EqualNoCase(type, L"spec")))
        m_RemoteDepotList.push_front(L"//" + name);
}

void CCmd_Depots::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    if (QuitNow()) return;
    if (!StartsWith(match, L"Depot ")) return;
    m_GotDepotLine = true;
    CWordTokenizer words;
    // The six characters of "Depot " are cut off, leaving the name, date and type as the next
    // words.
    words.SetText(match.substr(6));
    std::wstring name = words.GetNextToken();
    words.GetNextToken(); // the date
    std::wstring type = words.GetNextToken();
    AddDepot(name, type);
}

void CCmd_Depots::OnOutputTagged(StrDict* record)
{
    if (QuitNow()) return;
    m_GotDepotLine = true;
    AddDepot(TaggedText(record, "name"), TaggedText(record, "type"));
}

bool CCmd_Depots::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    if (Contains(match, L"no such file"))
    {
        PostStatusMsg(LoadStringResource(IDS_DEPOTTREE_NO_SUCH_FILE), kStatusQuiet);
        return true;
    }
    if (Contains(match, L"up-to-date.")) return true;
    // An error after the first depot line does not fail the run, since there are already roots to
    // show.
    if (!m_GotDepotLine) m_FatalError = true;
    return false;
}

bool CCmd_Depots::IsUnixLineEnd(const std::wstring& form)
{
    std::wstring lineEnd = GetSpecFieldValue(L"LineEnd", form);
    // A LineEnd field settles it whatever its value; Options is consulted only when the field is
    // missing or empty.
    if (!lineEnd.empty()) return lineEnd == L"unix";
    return Contains(GetSpecFieldValue(L"Options", form), L"nocrlf");
}

bool CCmd_Depots::HasOverlayMappings(const std::wstring& form)
{
    if (form.size() < 3) return false;
    bool overlay = false;
    ForEachViewLine(form,
                    [&](const std::wstring& line)
                    {
                        overlay = !line.empty() && line[0] == L'+';
                        return !overlay;
                    });
    return overlay;
}

std::wstring CCmd_Depots::GetViewDepotRoots(const std::wstring& form, bool& overlay)
{
    overlay = false;
    std::wstring roots;
    ForEachViewLine(form,
                    [&](std::wstring line)
                    {
                        if (!line.empty() && line[0] == L'+') overlay = true;
                        line.erase(0, line.find_first_not_of(L'+'));
                        if (StartsWith(line, L"//"))
                        {
                            // The search starts after the two leading slashes: "//depot/main/..."
                            // finds the slash at 7 and gives "//depot/ ". The closing blank
                            // separates the roots.
                            size_t slash = line.find(L'/', 2);
                            std::wstring root =
                                (slash == std::wstring::npos ? line : line.substr(0, slash + 1)) +
                                L" ";
                            if (!Contains(roots, root.c_str())) roots += root;
                            return true;
                        }
                        // An exclusion line adds no root but reading goes on; any other line, an
                        // empty one included, ends the view.
                        return StartsWith(line, L"-");
                    });
    return roots;
}

void CCmd_Depots::AfterRun()
{
    CQxAppState* app = GetAppState();
    if (!app) return;
    CCmd_Describe describe(m_pClient);
    describe.Init(0, false, false, GetServerKey());
    bool ran = describe.Run(CCmd_Describe::kClient, app->m_Settings.GetClient(0));
    Error ignored;
    describe.ReleaseClient(ignored);
    if (!ran || describe.GetError())
    {
        // Without a form the old root must not linger, so it is emptied before the command is
        // marked as failed.
        app->SetClientRoot(std::wstring());
        m_ErrorText = LoadStringResource(IDS_DEPOTTREE_NO_CLIENT_FORM);
        m_FatalError = true;
        return;
    }
    // GetDescription returns by value; binding it to a const reference keeps that temporary alive
    // to the end of the function.
    const std::wstring& form = describe.GetDescription();
    app->m_bUnixLineEnds = IsUnixLineEnd(form) ? 1 : 0;
    app->SetClientRoot(GetSpecFieldValue(L"Root", form));
    if (QxServerLevel() >= kLevelSubmitOptions)
        app->ParseSubmitOptions(GetSpecFieldValue(L"SubmitOptions", form));

    int mode = app->m_Settings.m_ShowEntireDepot.load(std::memory_order_relaxed);
    size_t count = m_DepotList.size() + m_RemoteDepotList.size();
    bool overlay = false;
    // Above 1 the client root replaces the local depots and the remote list stays as it is. Mode
    // 1, or at most one depot in both lists together, keeps the lists unfiltered. Otherwise depots
    // the view does not map are removed.
    if (mode > 1)
    {
        m_DepotList.assign(1, app->GetClientRoot());
        overlay = HasOverlayMappings(form);
    }
    else if (count <= 1 || mode == 1)
    {
        overlay = HasOverlayMappings(form);
        if (count == 0) m_DepotList.assign(1, L"//depot");
    }
    else
    {
        bool noCase = app->m_ServerState.m_NoCase.load(std::memory_order_relaxed);
        std::wstring roots = GetViewDepotRoots(form, overlay);
        if (noCase) roots = Lower(roots);
        auto narrow = [&](std::list<std::wstring>& list)
        {
            list.remove_if(
                [&](const std::wstring& depot)
                {
                    // The closing slash keeps a name from matching the start of a longer one:
                    // "//dep/" is not found in "//depot/ ". When case is ignored, both sides must
                    // be lowered.
                    std::wstring key = depot + L"/";
                    if (noCase) key = Lower(key);
                    return !Contains(roots, key.c_str());
                });
        };
        narrow(m_DepotList);
        narrow(m_RemoteDepotList);
    }
    app->m_bOverlayMappings = overlay ? 1 : 0;
}
