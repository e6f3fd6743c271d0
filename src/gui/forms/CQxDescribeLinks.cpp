/*
 * Finds clickable ranges in a server text with one forward scan, and relates links, selections and
 * commands through kinds and group bits. Scan hands the text to a Scanner, whose Run tests what
 * stands at the current position, lets WordLink or Path append a Link, and goes on behind it.
 * Flags for the jobs, fixes and differences sections change how later lines are read. Link offsets
 * count characters from the start of the whole text, with an exclusive end. ClassifySelection
 * produces the group bits that GroupOf reports for single commands.
 */
#include "CQxDescribeLinks.h"

#include "QxResourceIds.h"

#include <algorithm>
#include <cwctype>

namespace
{
// Control characters count as blank too, so a tab, CR or LF ends a word just as a space does.
bool IsBlank(wchar_t c)
{
    return c <= L' ';
}

// An empty word matches nowhere, so a keyword left unset switches its test off. The check of p
// comes before compare, which throws for a start beyond the end; callers do look ahead that far,
// as with end + 14 in Run.
bool At(const std::wstring& t, size_t p, const std::wstring& word)
{
    return !word.empty() && p <= t.size() && t.compare(p, word.size(), word) == 0;
}

bool At(const std::wstring& t, size_t p, const wchar_t* word)
{
    // Compared in place: the scan asks at every character.
    const size_t n = std::char_traits<wchar_t>::length(word);
    return n > 0 && p <= t.size() && t.compare(p, n, word, n) == 0;
}

bool IsCancelChar(wchar_t c)
{
    return c == L'\\' || c == L'/' || c == L':';
}

// One pass of the scan over a text; links appended in text order.
class Scanner
{
public:
    Scanner(const std::wstring& text, const CQxDescribeLinks::Keywords& keys,
            const CQxDescribeLinks::Options& options)
        : T(text), n(text.size()), m_Keys(keys), m_Options(options)
    {
    }

    // Scans from the start of the line holding from to the end of the text. The section flags
    // start cleared there, so a heading above that line has no effect on the links found. The
    // links are moved out at the end, so a Scanner serves a single run.
    std::vector<CQxDescribeLinks::Link> Run(size_t from)
    {
        size_t p = std::min(from, n);
        while (p > 0 && T[p - 1] != L'\n')
            --p;
        size_t s = p;
        bool inJobs = false, afterK2 = false, inDiffs = false;
        while (p < n)
        {
            if (T[p] == L'\n')
            {
                // Takes a run of newlines at once, which leaves p and s together on the first
                // character of a non-empty line.
                while (p < n && T[p] == L'\n')
                    ++p;
                if (p >= n) break;
                s = p;
            }
            if (inDiffs && p == s)
            {
                // Among the differences, a line without the "==== " lead is passed over whole, so
                // file content gives no links. On a header line p moves 4 of the 5 characters and
                // stops on the blank, where the next round can match a blank followed by "//" and
                // read the path.
                if (!At(T, p, L"==== "))
                {
                    while (p < n && T[p] != L'\n')
                        ++p;
                    continue;
                }
                p += 4;
                continue;
            }
            const wchar_t c = T[p];
            if (p > s && c == L'@')
            {
                if (p + 1 < n && T[p + 1] == L'@')
                {
                    // Both signs are stepped over together; otherwise the second would be tested
                    // as the sign between a user and a client.
                    p += 2;
                    continue;
                }
                if (!IsBlank(T[p - 1]))
                {
                    size_t b = 0, e = 0;
                    // A name on both sides: "@@" at a line's start or a
                    // word ending in the at sign names nobody.
                    if (Word(p, s, true, b, e) && b < p && p + 1 < e)
                    {
                        if (T.find(L'.', p + 1) < e)
                            Add(b, e, CQxDescribeLinks::kMail);
                        else
                        {
                            Add(b, p, CQxDescribeLinks::kUser);
                            Add(p + 1, e, CQxDescribeLinks::kClient);
                        }
                        p = std::max(e, p + 1);
                        continue;
                    }
                }
            }
            else if (((c == L'-' || c == L'"' || c == L' ' || c == L'\t') && At(T, p + 1, L"//")) ||
                     (p == s && At(T, p, L"//")))
            {
                // Behind a lead character, p + 3 is the place just after the two slashes; a blank
                // there, as in " // note", means that no path follows.
                if (!(p + 3 < n && T[p + 3] == L' '))
                {
                    p = Path(p, s, c == L'"');
                    continue;
                }
            }
            else if (c == L'h' && (At(T, p, L"http://") || At(T, p, L"https://")))
            {
                p = WordLink(p, s, false, CQxDescribeLinks::kAddress, p + 1);
                continue;
            }
            else if (p == s)
            {
                // Labels and headings are tested at a line's start alone, so the same words within
                // a description do not match. A label includes its tab, which puts the value
                // directly behind it.
                if (At(T, p, m_Keys.ownerLabel))
                {
                    p = WordLink(p + m_Keys.ownerLabel.size(), s, false, CQxDescribeLinks::kUser,
                                 p + 1);
                    continue;
                }
                if (At(T, p, L"ModifiedBy:\t"))
                {
                    p = WordLink(p + 12, s, false, CQxDescribeLinks::kUser, p + 1);
                    continue;
                }
                if (m_Options.objectKind != 9 && At(T, p, L"User:\t"))
                {
                    p = WordLink(p + 6, s, false, CQxDescribeLinks::kUser, p + 1);
                    continue;
                }
                if (At(T, p, L"Jobs fixed ..."))
                {
                    inJobs = true;
                    p += 14;
                    continue;
                }
                if (At(T, p, m_Keys.shelvedHeading))
                {
                    inJobs = false;
                    p += m_Keys.shelvedHeading.size();
                    continue;
                }
                if (At(T, p, L"Affected files ..."))
                {
                    inJobs = false;
                    p += 18;
                    continue;
                }
                // Lines that begin with a blank are left out, so an indented job description is
                // not taken for a job name.
                if (inJobs && !IsBlank(c))
                {
                    // In "job000001 on 2024/01/02 by joe" the name ends at 9, the text " by " is
                    // found at 9 + 14 = 23, and the user starts at 9 + 18 = 27.
                    const size_t end = WordLink(p, s, false, CQxDescribeLinks::kJob, p + 1);
                    // A fixed-jobs line: the job, " on ", a ten-character
                    // date, " by " and the user.
                    if (At(T, end + 14, L" by "))
                        WordLink(end + 18, s, false, CQxDescribeLinks::kUser, end);
                    p = end;
                    continue;
                }
                if (At(T, p, m_Keys.fixesHeading))
                {
                    afterK2 = true;
                    p += m_Keys.fixesHeading.size();
                    continue;
                }
                // The flag stays set once the fixes heading was seen, so the lead text is
                // recognised on later lines as well, while the same text above the heading is not.
                if (afterK2 && At(T, p, m_Keys.fixChange))
                {
                    p = WordLink(p + m_Keys.fixChange.size(), s, false, CQxDescribeLinks::kChange,
                                 p + 1);
                    continue;
                }
                if (At(T, p, L"Differences ..."))
                {
                    // Stays set to the end of the text; from here on only lines with the "==== "
                    // lead are looked into.
                    inDiffs = true;
                    p += 15;
                    continue;
                }
            }
            else
            {
                // Only the digits become the link: in "see Changelist 120." that is "120". Line
                // starts are handled by the branch above and do not get here.
                if (c == L'C' && At(T, p, L"Changelist ") && p + 11 < n && std::iswdigit(T[p + 11]))
                {
                    size_t e = p + 11;
                    while (e < n && std::iswdigit(T[e]))
                        ++e;
                    Add(p + 11, e, CQxDescribeLinks::kChange);
                    p = e;
                    continue;
                }
                if (m_Options.diff2Output && c == L'=' && At(T, p, L"==== content"))
                {
                    // The link covers the word "content" behind the equal signs, which begins at p
                    // + 5.
                    WordLink(p + 5, s, false, CQxDescribeLinks::kDiff2, p);
                    p += 11;
                    continue;
                }
            }
            if (T[p] == L'\n') s = p + 1;
            ++p;
        }
        return std::move(m_Links);
    }

private:
    void Add(size_t b, size_t e, uint8_t kind)
    {
        // An empty word (a field without a value) is no link.
        if (e > b) m_Links.push_back({uint32_t(b), uint32_t(e), kind});
    }

    // The word around q on the line that starts at s; false when a strict
    // word holds a slash, a backslash or a colon.
    bool Word(size_t q, size_t s, bool strict, size_t& b, size_t& e) const
    {
        if (q >= n)
        {
            b = e = n;
            return true;
        }
        b = q;
        // On a blank the range comes back with b behind e, and Add drops it. This is how a label
        // without a value yields no link.
        if (IsBlank(T[q]))
            b = q + 1;
        else
        {
            // Goes back to the blank before the word but not past s, so a word cannot reach into
            // the line above. A strict word also stops at an opening angle bracket and is refused
            // at a slash, backslash or colon.
            while (b > s)
            {
                if (strict)
                {
                    if (IsCancelChar(T[b])) return false;
                    if (T[b] == L'<') break;
                }
                if (IsBlank(T[b - 1])) break;
                --b;
            }
            if (b == s && IsBlank(T[s])) b = s + 1;
        }
        e = q;
        while (e < n && !IsBlank(T[e]))
        {
            if (strict)
            {
                if (IsCancelChar(T[e])) return false;
                if (T[e] == L'>') break;
            }
            ++e;
        }
        if (b < n && T[b] == L'<')
        {
            ++b;
            if (e > b && T[e - 1] == L'>') --e;
        }
        if (b < n && T[b] == L'(') ++b;
        if (e > b && T[e - 1] == L')') --e;
        return true;
    }

    // Adds the word at q as a link of kind; where the scan goes on (never
    // before least, so that the scan always moves).
    size_t WordLink(size_t q, size_t s, bool strict, uint8_t kind, size_t least)
    {
        size_t b = 0, e = 0;
        if (!Word(q, s, strict, b, e)) return std::max(q, least);
        Add(b, e, kind);
        return std::max(e, least);
    }

    size_t BackOverBlanks(size_t i, size_t s) const
    {
        while (i > s && T[i - 1] == L' ')
            --i;
        return i;
    }

    // Adds a depot path and answers where the scan goes on. A quoted path runs to the closing
    // quote or a control character. An unquoted one may hold blanks until a "#" or "..." was seen;
    // after that the next blank ends it, so "//d/my file.c#3 - edit" gives "//d/my file.c#3".
    size_t Path(size_t p, size_t s, bool quoted)
    {
        const size_t b = T[p] == L'/' ? p : p + 1;
        // Starts behind the path's own two slashes, since a "//" met in the loop counts as the
        // start of the next path.
        size_t i = b + 2, end = n;
        if (quoted)
        {
            while (i < n && T[i] != L'"' && T[i] >= L' ')
                ++i;
            end = i;
        }
        else
        {
            bool revision = false;
            const std::wstring& sep = m_Keys.separator;
            while (i < n)
            {
                const wchar_t c = T[i];
                if (c == L'#')
                {
                    revision = true;
                    ++i;
                    continue;
                }
                if (c < L' ')
                {
                    // Blanks before the line's end do not belong to the link; the same holds
                    // before a second path, so in "//a/x //b/y" the first link ends after the x.
                    end = BackOverBlanks(i, s);
                    break;
                }
                if (c == L'.' && At(T, i, L"..."))
                {
                    revision = true;
                    i += 3;
                    continue;
                }
                if (c == L'/' && At(T, i, L"//"))
                {
                    end = BackOverBlanks(i, s);
                    break;
                }
                // The separator ends a path only when a slash or a blank follows it, so a file
                // name that contains the separator's text is not cut there.
                if (c == L' ' && At(T, i, sep) && i + sep.size() < n &&
                    (T[i + sep.size()] == L'/' || T[i + sep.size()] == L' '))
                {
                    end = BackOverBlanks(i, s);
                    break;
                }
                if (c == L' ' && revision)
                {
                    end = i;
                    break;
                }
                ++i;
            }
            if (i >= n) end = n;
        }
        Add(b, end, CQxDescribeLinks::kPath);
        return std::max(end, p + 1);
    }

    // The text, keywords and options are held by reference, so a Scanner must not outlive the
    // arguments it was made from.
    const std::wstring& T;
    const size_t n;
    const CQxDescribeLinks::Keywords& m_Keys;
    const CQxDescribeLinks::Options& m_Options;
    std::vector<CQxDescribeLinks::Link> m_Links;
};

bool HasBlank(const std::wstring& text)
{
    for (wchar_t c : text)
        if (IsBlank(c)) return true;
    return false;
}
} // namespace

std::wstring CQxDescribeLinks::OwnerLabel(const std::wstring& ownerFieldName)
{
    return (ownerFieldName.empty() ? std::wstring(L"Owner") : ownerFieldName) + L":\t";
}

std::vector<CQxDescribeLinks::Link> CQxDescribeLinks::Scan(const std::wstring& text, size_t from,
                                                           const Keywords& keywords,
                                                           const Options& options)
{
    return Scanner(text, keywords, options).Run(from);
}

// Relies on the links being ordered by start, as Scan returns them: the search stops at the first
// link that starts behind the wanted place.
int CQxDescribeLinks::FindLink(const std::vector<Link>& links, uint32_t start, uint32_t end)
{
    for (size_t i = 0; i < links.size() && links[i].start <= start; ++i)
        if (links[i].start == start && links[i].end == end) return int(i);
    return -1;
}

// kPath falls to the default together with kNone: a left click on a path runs no command.
uint32_t CQxDescribeLinks::ClickCommand(uint8_t kind)
{
    switch (kind)
    {
    case kChange:
        return ID_DESCRIBE_CHANGE;
    case kClient:
        return ID_DESCRIBE_CLIENT;
    case kUser:
        return ID_DESCRIBE_USER;
    case kJob:
        return ID_DESCRIBE_JOB;
    case kMail:
        return ID_HELP_SEND_MAIL;
    case kAddress:
        return ID_HELP_WEB_PAGE;
    case kDiff2:
        return ID_DESCRIBE_DIFF2_HEADER;
    default:
        return 0;
    }
}

// Blanks around the selection are cut first, and a selection of nothing but blanks enables no
// group. The kind of a known link decides the group; without one the shape of the text does.
uint32_t CQxDescribeLinks::ClassifySelection(const std::wstring& selected, uint8_t linkKind,
                                             bool oneLine, bool historyAllowed)
{
    size_t first = 0, last = selected.size();
    while (first < last && IsBlank(selected[first]))
        ++first;
    while (last > first && IsBlank(selected[last - 1]))
        --last;
    if (first == last) return 0;
    const std::wstring text = selected.substr(first, last - first);
    uint32_t groups = 0;
    switch (linkKind)
    {
    case kPath:
        groups = kGroupPath;
        break;
    case kChange:
        groups = kGroupChange;
        break;
    case kClient:
        groups = kGroupClient;
        break;
    case kUser:
        groups = kGroupUser;
        break;
    case kJob:
        groups = kGroupJob;
        break;
    case kMail:
        groups = kGroupMail;
        break;
    case kAddress:
        groups = kGroupAddress;
        break;
    case kDiff2:
        groups = kGroupDiff2;
        break;
    default:
        // A second "//" further on means the selection spans more than one path, so it is not
        // classed as one.
        if ((At(text, 0, L"//") || At(text, 0, L"\"//")) &&
            text.find(L"//", 2) == std::wstring::npos)
            groups = kGroupPath;
        else if (oneLine && !HasBlank(text))
        {
            const size_t at = text.find(L'@');
            if (at != std::wstring::npos)
                groups = text.find(L'.', at) != std::wstring::npos ? kGroupMail
                                                                   : (kGroupUser | kGroupClient);
            else if (text.find_first_not_of(L"0123456789") == std::wstring::npos)
                groups = kGroupChange | kGroupTracker;
            else
                groups = kGroupBranchLabel | kGroupClient | kGroupUser | kGroupJob;
        }
        break;
    }
    if (groups & kGroupPath)
    {
        // The search starts at 3, behind the shortest path such as "//a"; "//a#2" has its sign
        // exactly there.
        if (text.size() > 3 && text.find(L'#', 3) != std::wstring::npos) groups |= kGroupRevision;
        // A wildcard can stand for many files, so the commands for a single file and its history
        // are withheld.
        if (text.find(L"...") == std::wstring::npos &&
            text.find_first_of(L"*?") == std::wstring::npos)
        {
            groups |= kGroupWholeFile;
            if (historyAllowed) groups |= kGroupHistory;
        }
    }
    return groups;
}

uint32_t CQxDescribeLinks::GroupOf(uint32_t command)
{
    switch (command)
    {
    case ID_STATUS_FIND_IN_DEPOT:
        return kGroupPath;
    case ID_FILE_HISTORY:
        return kGroupHistory;
    case ID_DESCRIBE_DIFF_CLIENT:
    case ID_FILE_DIFF_HAVE:
    case ID_DESCRIBE_DIFF_PREVIOUS:
    case ID_DESCRIBE_VIEW_WITH:
    case ID_FILE_SYNC_CUSTOM:
    case ID_DEPOT_ANNOTATE:
        return kGroupRevision;
    case ID_DEPOT_FILE_INFO:
    case ID_FILE_REVISION_GRAPH:
        return kGroupWholeFile;
    case ID_DESCRIBE_CHANGE:
        return kGroupChange;
    // Branch and label share a group because a bare selected word does not tell which of them it
    // names.
    case ID_DESCRIBE_BRANCH:
    case ID_DESCRIBE_LABEL:
        return kGroupBranchLabel;
    case ID_DESCRIBE_CLIENT:
        return kGroupClient;
    case ID_DESCRIBE_USER:
        return kGroupUser;
    case ID_DESCRIBE_JOB:
        return kGroupJob;
    case ID_HELP_SEND_MAIL:
        return kGroupMail;
    case ID_HELP_WEB_PAGE:
        return kGroupAddress;
    case ID_DESCRIBE_TRACKER:
        return kGroupTracker;
    case ID_DESCRIBE_DIFF2_HEADER:
        return kGroupDiff2;
    default:
        return 0;
    }
}
