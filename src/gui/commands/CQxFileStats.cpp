/*
 * Holds what is known of one file: its paths, revisions, types, locks and who has it open. The
 * state comes from a tagged server record, from one text line about an opened file, or from
 * CreateLocal for a file outside the depot. Setters then change single values and clear those that
 * depend on them, while the query and format methods derive their answers from the fields at each
 * call. An action code of 0 means not open throughout, so the code tests actions as truth values.
 */
#include "CQxFileStats.h"

#include <cstdlib>
#include <ctime>

#include "CQxAppState.h"
#include "Error.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerText.h"
#include "StrDict.h"

namespace
{
// The position is the action code, used in both directions by GetActionName and ActionCode: "edit"
// stands at 3 and so has code 3. The order must follow the enumeration, and the last entry must be
// that of kActionNoAction.
const wchar_t* const kActionNames[] = {L"none",   L"unknown",   L"add",    L"edit",     L"delete",
                                       L"branch", L"integrate", L"import", L"no action"};

// Reads the leading decimal digits; a text without any gives 0.
int32_t ToNumber(const StrPtr* value)
{
    return int32_t(std::strtol(value->Text(), nullptr, 10));
}

// Gives 0 when the position is past the end, so callers need not check the length. For "change 41"
// and position 7 the result is 41.
int32_t LeadingNumber(const std::wstring& text, size_t at)
{
    return at < text.size() ? int32_t(std::wcstol(text.c_str() + at, nullptr, 10)) : 0;
}

// A text shorter than the prefix compares as different, so no length check is needed.
bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

bool Contains(const std::wstring& text, const wchar_t* part, size_t from = 0)
{
    return text.find(part, from) != std::wstring::npos;
}

// The settings of the installed application; empty texts without one.
std::wstring CurrentUser()
{
    CQxAppState* app = GetAppState();
    return app ? app->m_Settings.GetUser(false) : std::wstring();
}
std::wstring CurrentClient()
{
    CQxAppState* app = GetAppState();
    return app ? app->m_Settings.GetClient(false) : std::wstring();
}
std::wstring CurrentUserAtClient()
{
    CQxAppState* app = GetAppState();
    return app ? app->m_Settings.GetUserAtClient() : std::wstring();
}
int ShowEntireDepot()
{
    CQxAppState* app = GetAppState();
    return app ? app->m_Settings.m_ShowEntireDepot.load(std::memory_order_relaxed) : 0;
}

// Splits at the last separator: "//depot/a/f.c" gives "//depot/a/" with the separator and
// "//depot/a" without, while After gives "f.c". Both return an empty text when there is no
// separator.
std::wstring Before(const std::wstring& text, wchar_t separator, bool withSeparator)
{
    size_t at = text.rfind(separator);
    return at == std::wstring::npos ? std::wstring() : text.substr(0, withSeparator ? at + 1 : at);
}
std::wstring After(const std::wstring& text, wchar_t separator)
{
    size_t at = text.rfind(separator);
    return at == std::wstring::npos ? std::wstring() : text.substr(at + 1);
}

// A '+' followed somewhere later by an 'l': the exclusive-open modifier.
bool HasExclusiveModifier(const std::wstring& type)
{
    // The search for 'l' begins after the plus, so "text+kl" matches and the 'l' in plain
    // "symlink" does not.
    size_t plus = type.find(L'+');
    return plus != std::wstring::npos && type.find(L'l', plus + 1) != std::wstring::npos;
}
} // namespace

void CQxFileStats::Reset()
{
    m_DepotPath.clear();
    m_ClientPath.clear();
    m_OtherUsers.clear();
    m_MyOpenAction = m_OtherOpenAction = m_HeadAction = kActionNone;
    // The word "unknown" marks a type not yet learned; IsTextFile and GetFormattedChangeFile look
    // for it to choose the other type field.
    m_HeadType = m_Type = L"unknown";
    m_Unresolved = m_Resolved = m_OtherLock = m_MyLock = m_OtherUserInMyClient = 0;
    m_ActionOwner.clear();
    m_Digest.clear();
    m_HeadRev = m_HaveRev = m_OtherOpens = m_FileSize = m_HeadChange = m_HeadTime =
        m_OpenChangeNum = 0;
    m_TreeItem = 0;
    m_NotInDepot = false;
}

std::wstring CQxFileStats::GetActionName(int code)
{
    // The range check keeps a foreign code from reading past the table; such a code gets an empty
    // name.
    if (code < 0 || code > kActionNoAction) return std::wstring();
    return kActionNames[code];
}

// Matches whole words, case included. A word not in the table gives kActionNone, which is why
// SetFromFstat tests the code before it stores one.
uint8_t CQxFileStats::ActionCode(const std::wstring& text)
{
    for (uint8_t code = kActionUnknown; code <= kActionNoAction; ++code)
        if (text == kActionNames[code]) return code;
    return kActionNone;
}

// Fills the fields from one tagged record. Most fields are written only if the record has them and
// otherwise keep their old value, so a record object that is reused for another file needs Reset
// first.
bool CQxFileStats::SetFromFstat(StrDict* record)
{
    Error e;
    StrPtr* value = record->Need("depotFile", &e);
    // Without a depot path nothing has been changed yet when false is returned.
    if (!value || e.GetSeverity() > E_INFO) return false;
    m_DepotPath = FromServerCharSet(*value);

    if (StrPtr* client = record->Find("clientFile"))
        m_ClientPath = FromServerCharSet(*client);
    else if (StartsWith(ErrorToString(e, EF_NEWLINE), L"No Translation"))
        return false;
    else
        m_ClientPath.clear();

    // Built anew from the openers below. Apart from a delete, the last recognised action wins:
    // edit then add ends as add, but edit, delete, add ends as delete.
    m_OtherOpenAction = kActionNone;
    m_OtherOpens = 0;
    int openers = 0;
    // Openers are numbered from 0 and the first gap ends the list; at most 100 are read, which
    // also limits m_OtherOpens. Two of them give a text such as "ann@ws1/bob@ws2".
    for (; openers < 100; ++openers)
    {
        StrPtr* opener = record->FindAt("otherOpen", openers);
        if (!opener) break;
        if (openers == 0)
            m_OtherUsers = FromServerCharSet(*opener);
        else
            m_OtherUsers += L"/" + FromServerCharSet(*opener);
        // A delete by anyone stays what the others do.
        if (m_OtherOpenAction != kActionDelete)
            if (StrPtr* action = record->FindAt("otherAction", openers))
                if (uint8_t code = ActionCode(FromServerCharSet(*action))) m_OtherOpenAction = code;
    }
    m_OtherOpens = openers;

    if ((value = record->Find("headRev"))) m_HeadRev = ToNumber(value);
    if ((value = record->Find("haveRev"))) m_HaveRev = ToNumber(value);
    if ((value = record->Find("change"))) m_OpenChangeNum = ToNumber(value);
    if ((value = record->Find("headChange"))) m_HeadChange = ToNumber(value);
    if ((value = record->Find("headTime"))) m_HeadTime = ToNumber(value);
    // For the locks only the presence of the entry counts; its value is not read.
    if (record->Find("ourLock")) m_MyLock = 1;
    if (record->Find("otherLock")) m_OtherLock = 1;
    if ((value = record->Find("type"))) m_Type = FromServerCharSet(*value);
    if ((value = record->Find("headType"))) m_HeadType = FromServerCharSet(*value);
    // An action word that is not recognised leaves the stored code alone instead of turning it
    // into "none".
    if ((value = record->Find("headAction")))
        if (uint8_t code = ActionCode(FromServerCharSet(*value))) m_HeadAction = code;
    if ((value = record->Find("action")))
        if (uint8_t code = ActionCode(FromServerCharSet(*value))) m_MyOpenAction = code;

    // A file opened for add or branch is in the workspace as revision 1.
    if (!m_HaveRev && !m_HeadRev &&
        (m_MyOpenAction == kActionAdd || m_MyOpenAction == kActionBranch))
        m_HaveRev = 1;
    if (record->Find("unresolved")) m_Unresolved = 1;
    if ((value = record->Find("actionOwner")))
    {
        m_ActionOwner = FromServerCharSet(*value);
        // Another owner means that someone else opened the file in this very workspace. The names
        // gathered above are then replaced by that one, for example "bob@ws1".
        if (CompareServerCase(m_ActionOwner, CurrentUser()) != 0)
        {
            m_OtherUserInMyClient = 1;
            m_OtherUsers = m_ActionOwner + L"@" + CurrentClient();
        }
    }
    if ((value = record->Find("digest"))) m_Digest = FromServerCharSet(*value);
    if ((value = record->Find("fileSize"))) m_FileSize = ToNumber(value);
    return true;
}

// Takes a line such as "//depot/a.c#3 - edit change 41 (text) by ann@ws1" apart from left to
// right, cutting each piece off rest: revision 3, action edit, change 41, type text, opener
// ann@ws1. Whether the opener is the current user at the current client decides if the action goes
// to the own or to the other side.
bool CQxFileStats::SetFromOpened(const std::wstring& line)
{
    size_t hash = line.find(L'#');
    if (hash == std::wstring::npos) return false;
    // Searched from the '#' on, so a " - " within the path does no harm. Both marks are found
    // before a field is written, so a false return leaves the record as it was.
    size_t dash = line.find(L" - ", hash);
    if (dash == std::wstring::npos) return false;
    m_DepotPath = line.substr(0, hash);
    int32_t rev = LeadingNumber(line, hash + 1);
    m_HaveRev = rev;

    std::wstring rest = line.substr(dash + 3);
    size_t blank = rest.find(L' ');
    uint8_t action = ActionCode(rest.substr(0, blank));
    // The file is open whatever the word says, and code 0 would make it look closed.
    if (!action) action = kActionUnknown;
    rest = blank == std::wstring::npos ? std::wstring() : rest.substr(blank + 1);

    // The default change has no number and is kept as 0; after "change " the number begins at
    // position 7.
    if (StartsWith(rest, L"default"))
        m_OpenChangeNum = 0;
    else if (StartsWith(rest, L"change"))
        m_OpenChangeNum = LeadingNumber(rest, 7);

    size_t open = rest.find(L'(');
    size_t close = open == std::wstring::npos ? std::wstring::npos : rest.find(L')', open);
    if (close != std::wstring::npos)
    {
        m_Type = m_HeadType = rest.substr(open + 1, close - open - 1);
        // Skips the bracket and the blank after it. When the bracket ends the line, close + 2 is
        // one past the size, and substr would throw without the limit.
        rest = rest.substr(std::min(close + 2, rest.size()));
    }

    if (StartsWith(rest, L"by"))
    {
        // "by user@client": from the fourth character to the next blank.
        std::wstring opener;
        if (rest.size() > 3)
        {
            size_t end = rest.find(L' ', 3);
            opener = rest.substr(3, end == std::wstring::npos ? std::wstring::npos : end - 3);
        }
        m_OtherUsers = opener;
        if (CompareServerCase(opener, CurrentUserAtClient()) != 0)
        {
            m_OtherOpens = 1;
            size_t at = opener.find(L'@');
            // The same client under another user: the file is open in this workspace, though not
            // by the current user.
            if (at != std::wstring::npos &&
                CompareServerCase(opener.substr(at + 1), CurrentClient()) == 0)
                m_OtherUserInMyClient = 1;
            if (Contains(rest, L"locked", 1)) m_OtherLock = 1;
            m_OtherOpenAction = action;
            return true;
        }
        // The opener is the current user, who does not belong among the others.
        m_OtherUsers.clear();
    }
    m_OtherOpens = 0;
    m_MyOpenAction = action;
    m_HaveRev = rev;
    if (Contains(rest, L"locked", 1)) m_MyLock = 1;
    return true;
}

// The arguments must not refer to this record's own paths, since Reset empties those before they
// are read. Reset also clears m_NotInDepot, so the flag is set after it.
bool CQxFileStats::CreateLocal(const std::wstring& clientPath, const std::wstring& depotPath)
{
    Reset();
    m_DepotPath = depotPath;
    m_ClientPath = clientPath;
    m_NotInDepot = true;
    return true;
}

// Takes over everything except the action owner, which is set aside during the assignment and put
// back.
void CQxFileStats::Copy(const CQxFileStats& other)
{
    std::wstring owner = std::move(m_ActionOwner);
    *this = other;
    m_ActionOwner = std::move(owner);
}

std::wstring CQxFileStats::GetDepotDir() const
{
    return Before(m_DepotPath, L'/', true);
}
std::wstring CQxFileStats::GetDepotFilename() const
{
    return After(m_DepotPath, L'/');
}
std::wstring CQxFileStats::GetClientDir() const
{
    return Before(m_ClientPath, L'/', true);
}
std::wstring CQxFileStats::GetClientFilename() const
{
    return After(m_ClientPath, L'/');
}

// Needs both an open action and the modifier in the head type; m_Type is not consulted.
bool CQxFileStats::IsOpenedExclusiveByMe() const
{
    return m_MyOpenAction && HasExclusiveModifier(m_HeadType);
}
bool CQxFileStats::IsOpenedExclusiveByOther() const
{
    return m_OtherOpenAction && HasExclusiveModifier(m_HeadType);
}

bool CQxFileStats::IsTextFile() const
{
    // A file without a known head type, such as one just being added, is judged by its own type.
    // The tests look for parts of words, so "ktext" and "text+x" count as text.
    const std::wstring& type = Contains(m_HeadType, L"unknown") ? m_Type : m_HeadType;
    return Contains(type, L"text") || Contains(type, L"symlink") || Contains(type, L"unicode") ||
           Contains(type, L"utf16");
}

// GetFileFacts passes the action codes on without converting them, so both enumerations must
// number them alike.
static_assert(int(CQxFileStats::kActionEdit) == int(kFileActionEdit) &&
                  int(CQxFileStats::kActionImport) == int(kFileActionImport),
              "the record's action codes are the file helpers' codes");

CQxFileFacts CQxFileStats::GetFileFacts() const
{
    CQxFileFacts facts;
    facts.headType = m_HeadType;
    facts.haveRev = m_HaveRev;
    facts.headRev = m_HeadRev;
    facts.myAction = m_MyOpenAction;
    facts.otherAction = m_OtherOpenAction;
    facts.myLock = m_MyLock != 0;
    facts.otherLock = m_OtherLock != 0;
    facts.openedExclusiveByMe = IsOpenedExclusiveByMe();
    facts.openedExclusiveByOther = IsOpenedExclusiveByOther();
    facts.unresolved = m_Unresolved != 0;
    facts.isTextFile = IsTextFile();
    facts.digest = m_Digest;
    facts.clientPath = m_ClientPath;
    return facts;
}

void CQxFileStats::SetDepotPath(const std::wstring& path)
{
    // Swapping with a temporary gives up the old buffer, which assigning an empty text could keep.
    if (path.empty())
        std::wstring().swap(m_DepotPath);
    else
        m_DepotPath = path;
}

void CQxFileStats::SetHaveRev(int rev)
{
    m_HaveRev = rev;
    // The head cannot be older than what the workspace has: with head 3, setting 5 raises the head
    // to 5. A head of 0 is not known and stays 0.
    if (m_HeadRev && m_HeadRev < rev) m_HeadRev = rev;
}

void CQxFileStats::SetLocked(bool value, bool other)
{
    (other ? m_OtherLock : m_MyLock) = value ? 1 : 0;
}

// Code 0 closes the file for that side and clears what depends on it. m_Unresolved is shared, so
// closing either side clears it; another code changes nothing but the action.
void CQxFileStats::SetOpenAction(uint8_t code, bool other)
{
    if (other)
    {
        m_OtherOpenAction = code;
        if (!code)
        {
            m_OtherLock = 0;
            m_OtherOpens = 0;
            m_OtherUserInMyClient = 0;
            m_Unresolved = 0;
        }
        return;
    }
    m_MyOpenAction = code;
    if (!code)
    {
        m_MyLock = 0;
        m_Unresolved = 0;
    }
}

// The counterpart to closing the other side in SetOpenAction: a count of 0 clears the others'
// action and lock, but leaves m_Unresolved and the names.
void CQxFileStats::SetOtherOpenCount(int count)
{
    m_OtherOpens = count;
    if (!count)
    {
        m_OtherOpenAction = kActionNone;
        m_OtherUserInMyClient = 0;
        m_OtherLock = 0;
    }
}

void CQxFileStats::SetOtherUsers(const std::wstring& users)
{
    if (users.empty())
        std::wstring().swap(m_OtherUsers);
    else
        m_OtherUsers = users;
    m_OtherOpens = 0;
    // Each name has the form user@client, so the '@' signs count the openers: "ann@ws1/bob@ws2"
    // gives 2.
    for (wchar_t c : users)
        if (c == L'@') ++m_OtherOpens;
}

std::wstring CQxFileStats::GetFormattedFilename(bool showType) const
{
    std::wstring name = ShowEntireDepot() > 1 ? GetClientFilename() : GetDepotFilename();
    std::wstring have = std::to_wstring(m_HaveRev), head = std::to_wstring(m_HeadRev);
    if (m_HeadAction == kActionDelete)
    {
        // A deleted file of which an older revision is still in the workspace, say 2 of 4, gets
        // its own text, with the type whatever showType says.
        if (m_HaveRev > 0 && m_HaveRev < m_HeadRev)
            return FormatStringResource(IDS_FILE_DELETED_HAVE_OLDER_TYPE,
                                        {name, have, head, m_HeadType});
        if (showType)
            return FormatStringResource(IDS_FILE_DELETED_TYPE, {name, have, head, m_HeadType});
        return FormatStringResource(IDS_FILE_DELETED, {name, have, head});
    }
    // With neither revision known there is nothing to put beside the name.
    if (!m_HeadRev && !m_HaveRev) return name;
    if (showType) return FormatStringResource(IDS_FILE_REVS_TYPE, {name, have, head, m_HeadType});
    return FormatStringResource(IDS_FILE_REVS, {name, have, head});
}

std::wstring CQxFileStats::GetFormattedChangeFile(bool showType, bool showAction) const
{
    int action = m_MyOpenAction;
    // The own action comes first; that of the others is shown only when the current user does not
    // have the file open.
    if (showAction && m_OtherOpens && !action) action = m_OtherOpenAction;
    std::wstring have = std::to_wstring(m_HaveRev);
    if (showType)
    {
        const std::wstring& type = m_Type == L"unknown" ? m_HeadType : m_Type;
        if (showAction)
            return FormatStringResource(IDS_CHANGE_FILE_TYPE_ACTION,
                                        {m_DepotPath, have, type, GetActionName(action)});
        // This string has one extra place after the revision, used here for the type and below for
        // the action.
        return FormatStringResource(IDS_CHANGE_FILE_EXTRA, {m_DepotPath, have, type});
    }
    if (showAction)
        return FormatStringResource(IDS_CHANGE_FILE_EXTRA,
                                    {m_DepotPath, have, GetActionName(action)});
    return FormatStringResource(IDS_CHANGE_FILE, {m_DepotPath, have});
}

std::wstring CQxFileStats::GetFormattedHeadTime()
{
    if (!m_HeadTime && !m_HeadRev && !m_HaveRev) return std::wstring();
    // The positive value is stored back, so this method changes the record. INT32_MIN has no
    // positive counterpart in 32 bits and becomes INT32_MAX.
    if (m_HeadTime < 0) m_HeadTime = m_HeadTime == INT32_MIN ? INT32_MAX : -m_HeadTime;
    time_t when = m_HeadTime;
    struct tm local = {};
    if (!localtime_r(&when, &local)) return std::wstring();
    wchar_t text[40];
    // The fields of tm count years from 1900 and months from 0, hence the additions. The result
    // looks like "2021/03/09 04:05:06", in local time.
    swprintf(text, sizeof text / sizeof text[0], L"%04d/%02d/%02d %02d:%02d:%02d",
             local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
             local.tm_sec);
    return text;
}
