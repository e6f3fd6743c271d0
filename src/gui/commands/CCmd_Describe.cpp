/*
 * Fetches a form or a changelist description and gathers it as one text. Run translates the type
 * into a server command, the output callbacks append to m_Description, and AfterRun trims the end
 * and supplies a form definition if none arrived. The definition comes through its own callback
 * into m_SpecDef, apart from the text.
 */
#include "CCmd_Describe.h"

#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxServerLevels.h"

std::wstring TrimDoubleQuotes(const std::wstring& text)
{
    // Quotes inside the text stay, and a text of nothing but quotes becomes empty.
    size_t first = text.find_first_not_of(L'"');
    if (first == std::wstring::npos) return std::wstring();
    size_t last = text.find_last_not_of(L'"');
    return text.substr(first, last - first + 1);
}

CCmd_Describe::CCmd_Describe(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Describe";
    m_ReplyMsg = WM_DESCRIBE_DONE;
    // The form comes as text, its definition beside it.
    m_UseTagged = false;
}

std::wstring CCmd_Describe::BuiltInSpecDef(int type)
{
    switch (type)
    {
    // A description and a change form share one definition.
    case kChangeDescription:
    case kChange:
        return L"Change;rq;ro;len:10;;Date;type:line;ro;len:20;;Client;ro;len:32;;User;ro;len:32;;"
               L"Status;ro;len:10;;Description;type:text;rq;;Jobs;type:wlist;len:32;;"
               L"Files;type:llist;len:64;;";
    case kBranch:
        return L"Branch;rq;ro;len:32;;Date;type:line;ro;len:20;;Owner;len:32;;"
               L"Description;type:text;len:128;;View;code:6;type:wlist;words:2;len:64;;";
    case kClient:
        return L"Client;rq;ro;len:32;;Date;type:line;ro;len:20;;Owner;len:32;;"
               L"Description;type:text;len:128;;Root;type:line;rq;len:64;;"
               L"Options;type:line;len:64;;View;type:wlist;words:2;len:64;;";
    case kJob:
        return L"Job;code:101;rq;len:32;;User;code:103;rq;len:32;pre:$user;;"
               L"Status;code:102;type:select;rq;len:10;pre:open;val:open/suspended/closed;;"
               L"Date;code:104;type:date;ro;len:20;pre:$now;;"
               L"Description;code:105;type:text;rq;pre:$blank;;";
    case kLabel:
        return L"Label;rq;ro;len:32;;Date;type:line;ro;len:20;;Owner;len:32;;"
               L"Description;type:text;len:128;;Options;code:5;type:line;len:64;;"
               L"View;code:6;type:wlist;len:64;;";
    case kUser:
        return L"User;rq;ro;len:32;;Email;rq;len:32;;Update;type:line;ro;len:20;;"
               L"Access;type:line;ro;len:20;;FullName;type:line;rq;len:32;;"
               L"JobView;type:line;len:64;;Reviews;type:wlist;len:64;;";
    case kGroup:
        return L"Group;code:401;rq;ro;len:32;;MaxResults;code:402;type:word;len:12;;"
               L"MaxScanRows;code:403;type:word;len:12;;Timeout;code:406;type:word;len:12;;"
               L"Subgroups;code:404;type:wlist;len:32;opt:default;;"
               L"Users;code:405;type:wlist;len:32;opt:default;;";
    // kDescriptionWithDiff would end up here, but Run has replaced it with kChangeDescription by
    // the time AfterRun asks.
    default:
        return std::wstring();
    }
}

bool CCmd_Describe::Run(int type, const std::wstring& name, const std::wstring& templateName,
                        bool force, uint32_t diffMode, bool update)
{
    ClearArgs(0);
    // The callbacks only append, so text from an earlier run has to go first.
    m_Description.clear();
    m_Type = type;
    m_ObjectName = TrimDoubleQuotes(name);
    // Used for clients and labels only; for the other types a template name has no effect.
    auto withTemplate = [&]
    {
        if (!templateName.empty())
        {
            AddArg(L"-t");
            AddArg(templateName);
        }
    };
    switch (type)
    {
    case kChangeDescription:
        AddArg(L"describe");
        AddArg(L"-s");
        break;
    case kBranch:
        AddArg(L"branch");
        AddArg(L"-o");
        break;
    case kChange:
        AddArg(L"change");
        AddArg(L"-o");
        // The update flag needs a recent enough server. On an older one update falls back to "-f",
        // the same argument that force gives.
        if (update && QxServerLevel() >= kLevelChangeUpdate)
            AddArg(L"-u");
        else if (force || update)
            AddArg(L"-f");
        break;
    case kClient:
        AddArg(L"client");
        AddArg(L"-o");
        withTemplate();
        break;
    case kJob:
        AddArg(L"job");
        AddArg(L"-o");
        break;
    case kLabel:
        AddArg(L"label");
        AddArg(L"-o");
        withTemplate();
        break;
    case kUser:
        AddArg(L"user");
        AddArg(L"-o");
        break;
    case kDescriptionWithDiff:
        AddArg(L"describe");
        // The mode is kept for GetDiffMode. kDiffNone resets it to 0 and asks for no diffs with
        // "-s", while a value outside the five adds no argument but is still remembered.
        m_DiffMode = diffMode;
        switch (diffMode)
        {
        case kDiffSummary:
            AddArg(L"-ds");
            break;
        case kDiffUnified:
            AddArg(L"-du");
            break;
        case kDiffContext:
            AddArg(L"-dc");
            break;
        case kDiffRcs:
            AddArg(L"-dn");
            break;
        case kDiffNone:
            AddArg(L"-s");
            m_DiffMode = 0;
            break;
        default:
            break;
        }
        // From here on the type is that of a plain description, so m_WithDiff is what tells the
        // two requests apart.
        m_Type = kChangeDescription;
        m_WithDiff = true;
        break;
    case kGroup:
        AddArg(L"group");
        AddArg(L"-o");
        break;
    default:
        // Leaves before anything is sent, though m_Type and m_ObjectName already hold the new
        // values.
        return false;
    }
    // An empty name is left out altogether, since an empty argument would still count as one.
    if (!m_ObjectName.empty()) AddArg(m_ObjectName);
    return CQxCommand::Run();
}

void CCmd_Describe::OnOutputInfo(char, const std::wstring&, const std::wstring& display)
{
    if (QuitNow()) return;
    // The display text is gathered here, as this is shown to the user and not searched for
    // wording.
    m_Description += display;
    m_Description += L"\r\n";
}

void CCmd_Describe::OnOutputText(const std::wstring& text, int)
{
    if (QuitNow()) return;
    m_Description += text;
    m_Description += L"\r\n";
}

bool CCmd_Describe::HandleSpecificError(const std::wstring&, const std::wstring& display)
{
    // Every error fails the command and is reported as handled, so none is passed on.
    m_FatalError = true;
    PostStatusMsg(display, kStatusWarning, true);
    return true;
}

void CCmd_Describe::AfterRun()
{
    // Removes the line break that follows the last piece: "a\r\nb\r\n" shrinks from 6 characters
    // to 4. The size test keeps an empty text from wrapping below zero.
    if (m_Description.size() > 1) m_Description.resize(m_Description.size() - 2);
    // Done after the run so that a definition sent by the server takes precedence.
    if (m_SpecDef.empty()) m_SpecDef = BuiltInSpecDef(m_Type);
}
