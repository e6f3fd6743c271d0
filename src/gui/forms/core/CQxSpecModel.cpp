/*
 * Turns a server form, given as text plus its definition, into fields a view can show, then reads
 * the view's controls back and writes the text to send. SetSpec stores the inputs and runs
 * ParseSpec, which fills m_pData and m_pDef and notes the password, roots and view as first shown.
 * DisplayText and ListText supply the text for display. ComposeSpecText later checks the controls'
 * values, stores them in the same m_pData, compares some with those notes and leaves the result in
 * m_ComposedText; it needs a view and a form parsed beforehand.
 */
#include "CQxSpecModel.h"

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "CCmd_Describe.h"
#include "CQxAppState.h"
#include "CWordTokenizer.h"
#include "Error.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerText.h"
#include "QxSpecRewrites.h"
#include "SpecField.h"

// Compose stores this as the password value for servers at kLevelTicketLogin or above, and
// MaskedSpecText puts it in place of the real value.
const wchar_t* const CQxSpecModel::kMaskedPassword = L"******";

namespace
{
const wchar_t* const kPassword = L"Password";

// Strips only the characters in set, at both ends. A string made up of nothing else returns early,
// since substr would throw on a start of npos.
std::wstring Trim(const std::wstring& s, const wchar_t* set = L" \t\r\n")
{
    size_t b = s.find_first_not_of(set);
    if (b == std::wstring::npos) return std::wstring();
    return s.substr(b, s.find_last_not_of(set) - b + 1);
}

std::wstring TrimEnd(const std::wstring& s)
{
    size_t e = s.find_last_not_of(L" \t\r\n");
    return e == std::wstring::npos ? std::wstring() : s.substr(0, e + 1);
}

std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s)
        c = wchar_t(std::towlower(wint_t(c)));
    return s;
}

// Line breaks go between lines only, so the last line has none after it.
std::wstring Joined(const std::vector<std::wstring>& lines)
{
    std::wstring out;
    size_t size = 0;
    for (const std::wstring& line : lines)
        size += line.size() + 2;
    out.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (i) out += L"\r\n";
        out += lines[i];
    }
    return out;
}

// The chosen value of a select as stored (read from the text it still
// carries its list), given the list its definition holds.
std::wstring SelectChosen(const std::wstring& stored, const std::wstring& list)
{
    // With the list "red/green", a stored "red:red/green" ends in ":red/green" and gives "red"; a
    // value without that ending comes back whole.
    std::wstring suffix = L":" + list;
    if (stored.size() >= suffix.size() &&
        stored.compare(stored.size() - suffix.size(), suffix.size(), suffix) == 0)
        return stored.substr(0, stored.size() - suffix.size());
    return stored;
}

// Compares whole entries, case included: in "red/green/blue" the value "green" matches the entry
// at 4, while "gre" matches none. An empty list counts as one empty entry.
bool InList(const std::wstring& value, const std::wstring& list)
{
    size_t at = 0;
    for (;;)
    {
        size_t end = list.find(L'/', at);
        if (list.compare(at, end == std::wstring::npos ? std::wstring::npos : end - at, value) == 0)
            return true;
        if (end == std::wstring::npos) return false;
        at = end + 1;
    }
}

// Counting stops at the first empty token, which is taken as the end of the text.
int CountWords(const std::wstring& text)
{
    CWordTokenizer words;
    words.SetText(text);
    int n = 0;
    while (!words.GetNextToken(true).empty())
        ++n;
    return n;
}

// Without empty lines, in one pass however many there are.
std::wstring WithoutBlankLines(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos) end = text.size();
        if (end > at)
        {
            if (!out.empty()) out += L"\r\n";
            out.append(text, at, end - at);
        }
        // Steps over the two-character break; after the last line this passes the text's size and
        // ends the loop.
        at = end + 2;
    }
    return out;
}

// Null while there is no application state, so callers test it before use.
CQxSettings* Settings()
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}

// Where the value of the "Password:" line starts and ends; npos when the
// text has none.
bool FindPasswordLine(const std::wstring& text, size_t& line, size_t& end)
{
    // line is 0 when the text opens with the field, otherwise the index of the line feed before
    // it, so erasing from line to end takes that break along. The search for end starts at line +
    // 1 to get past this same line feed.
    line = text.compare(0, 9, L"Password:") == 0 ? 0 : text.find(L"\nPassword:");
    if (line == std::wstring::npos) return false;
    end = text.find(L'\n', line + 1);
    if (end == std::wstring::npos) end = text.size();
    return true;
}

// A View's words are many: the length first.
bool IsViewMarker(const std::wstring& word)
{
    constexpr std::wstring_view marker = CQxSpecModel::kViewMarker;
    return word.size() == marker.size() && word.compare(marker) == 0;
}
} // namespace

// Both objects exist, empty, from the start, because the other methods dereference them without a
// null test.
CQxSpecModel::CQxSpecModel() : m_pData(new CSpecData), m_pDef(new SpecDef) {}

CQxSpecModel::~CQxSpecModel() = default;

// Clears the notes on the previous form first, because ParseSpec fills them only near its end and
// may return before that. The form type must be set before ParseSpec, which reads it to decide
// whether to note the roots.
bool CQxSpecModel::SetSpec(const std::wstring& text, const std::wstring& definition, int formType,
                           bool maySubmit)
{
    m_FormText = text;
    m_Definition = definition;
    m_FetchedPassword.clear();
    m_ShownPassword.clear();
    m_NewPassword.clear();
    m_ShownRoots.clear();
    m_ShownView.clear();
    // For these four form types, a server below kLevelFormDefinitions has the definition passed in
    // replaced by the built-in one.
    if (QxServerLevel() < kLevelFormDefinitions &&
        (formType == CCmd_Describe::kBranch || formType == CCmd_Describe::kClient ||
         formType == CCmd_Describe::kLabel || formType == CCmd_Describe::kUser))
        m_Definition = CCmd_Describe::BuiltInSpecDef(formType);
    m_FormType = formType;
    m_bMaySubmit = maySubmit;
    return ParseSpec();
}

// The sequence and option steps come first because SplitDefinition, LoadDefinition and ReadForm
// work on m_Definition and m_FormText as those steps leave them. On failure the reason goes to
// AddToStatus and the result is false.
bool CQxSpecModel::ParseSpec()
{
    try
    {
        m_pData.reset(new CSpecData);
        m_pDef.reset(new SpecDef);
        m_CommentHeader.clear();
        if (CQxSettings* settings = Settings()) m_pData->SetUser(settings->GetUser());

        if (QxServerLevel() >= kLevelFieldSequence &&
            (m_Definition.find(L";seq:") != std::wstring::npos ||
             m_Definition.find(L";type:wlist") != std::wstring::npos ||
             m_Definition.find(L";type:llist") != std::wstring::npos))
        {
            int largest = 0, count = 0;
            // A failed reordering only warns, and only if a view is attached; parsing goes on
            // either way.
            if (!QxSpecRewrites::ReorderBySequence(m_FormText, m_Definition, &largest, &count) &&
                m_pView)
                m_pView->ShowMessage(
                    FormatStringResource(IDS_FORM_SEQUENCE_TOO_LARGE,
                                         {std::to_wstring(largest), std::to_wstring(count)}),
                    IQxSpecFormView::kIconWarning);
        }

        // Saved after the reordering but before option groups are expanded: Compose gives this
        // copy to MergeOptionGroups and then makes it m_Definition again.
        m_UnexpandedDefinition = m_Definition;
        m_bOptionLine = false;
        if (QxSpecRewrites::FindOptionLineField(m_Definition, 0) != std::wstring::npos)
            m_bOptionLine = QxSpecRewrites::ExpandOptionGroups(m_FormText, m_Definition);

        m_pData->SplitDefinition(m_Definition);
        Error e;
        m_pDef->LoadDefinition(ToServerCharSet(m_Definition).Bytes().c_str(), &e);
        // The text is read only if the definition loaded. Both steps report into the same Error,
        // so the one check below covers either failure.
        if (e.GetSeverity() < E_WARN)
        {
            CNarrowText form = ToServerCharSet(m_FormText);
            m_pData->BeginRead();
            m_pDef->ReadForm(form.Bytes().c_str(), m_pData.get(), &e, false);
        }
        if (e.GetSeverity() >= E_WARN)
        {
            std::wstring why = ErrorToString(e, 0);
            // A missing required field does not stop the form from opening, so the user can fill
            // it in; Compose refuses it if it is still empty.
            if (why.find(L"Missing required field") == std::wstring::npos)
            {
                AddToStatus(FormatStringResource(IDS_FORM_CANNOT_READ, {why}), kStatusWarning);
                return false;
            }
        }
        m_pData->AddRemainingFields();

        // The comment lines at the head, up to the first blank line.
        std::wstring header;
        // Blanks at a line's start are skipped, so a line of spaces counts as blank. "# A\n#
        // B\n\nClient:" gives the header "# A\r\n# B\r\n"; text with no blank line leaves the
        // header empty.
        bool lineStart = true, blank = false;
        for (size_t i = 0; i < m_FormText.size() && !blank; ++i)
        {
            wchar_t c = m_FormText[i];
            if (lineStart && (c == L'\t' || c == L'\r' || c == L' ')) continue;
            if (lineStart && c == L'\n')
            {
                blank = true;
                break;
            }
            lineStart = c == L'\n';
            if (c == L'\n') header += L'\r';
            header += c;
        }
        if (blank) m_CommentHeader = header;

        // What the form shows as it opens.
        int password = m_pData->Find(kPassword);
        if (password >= 0) m_FetchedPassword = m_ShownPassword = m_pData->GetValue(password);
        int root = m_pData->Find(L"Root");
        if (m_FormType == CCmd_Describe::kClient && root >= 0)
        {
            // Root, a CR, then the other lines run together: Compose builds its text the same way,
            // and the two must keep one layout or the root would seem changed.
            m_ShownRoots = m_pData->GetValue(root) + L"\r";
            for (const std::wstring& alt : m_pData->m_OtherLines)
                m_ShownRoots += alt;
        }
        int view = m_pData->Find(L"View");
        if (view >= 0) m_ShownView = DisplayText(view);
        return true;
    }
    catch (const std::exception&)
    {
        AddToStatus(LoadStringResource(IDS_FORM_UNEXPECTED_FAULT), kStatusWarning);
        return false;
    }
}

bool CQxSpecModel::HasViewMarker() const
{
    for (const auto& line : m_pData->m_WordLines)
        for (const std::wstring& w : line)
            if (IsViewMarker(w)) return true;
    return false;
}

// Line-list fields other than Files share m_OtherLines, and word lists other than Reviews and Jobs
// share m_WordLines, so the field number selects a store rather than a list of its own.
std::wstring CQxSpecModel::ListText(int field) const
{
    const CSpecData& d = *m_pData;
    const std::wstring& tag = d.GetTag(field);
    if (d.GetType(field) == CSpecData::kLineList)
        return Joined(tag == L"Files" ? d.m_Files : d.m_OtherLines);
    if (tag == L"Reviews") return Joined(d.m_Reviews);
    if (tag == L"Jobs") return Joined(d.m_Jobs);
    std::wstring out;
    size_t size = 0;
    for (const auto& line : d.m_WordLines)
        for (const std::wstring& w : line)
            size += w.size() + 1;
    // Written in place: a View's words are many.
    out.resize(size + 2 * d.m_WordLines.size());
    // The size set above allows one space for each word and two characters for each line's break,
    // so the writes stay inside it; the last resize cuts off what was not used.
    wchar_t* to = out.data();
    for (size_t i = 0; i < d.m_WordLines.size(); ++i)
    {
        if (i) *to++ = L'\r', *to++ = L'\n';
        bool first = true;
        for (const std::wstring& w : d.m_WordLines[i])
        {
            // A lone "@" marks where the clients pane added lines: it
            // shows as an empty line.
            if (w.empty() || IsViewMarker(w)) continue;
            if (!first) *to++ = L' ';
            to = std::copy(w.begin(), w.end(), to);
            first = false;
        }
    }
    out.resize(size_t(to - out.data()));
    return out;
}

// Empty when m_pDef does not know the tag; callers then accept the chosen value without checking
// it against a list.
std::wstring CQxSpecModel::SelectList(int field) const
{
    const SpecField* f = m_pDef->Find(ToServerCharSet(m_pData->GetTag(field)).Ptr(), nullptr);
    return f ? FromServerCharSet(f->values) : std::wstring();
}

std::wstring CQxSpecModel::DisplayText(int field) const
{
    const CSpecData::Field& f = m_pData->At(field);
    switch (f.type)
    {
    case CSpecData::kSelect:
    {
        std::wstring list = SelectList(field);
        std::wstring chosen = SelectChosen(f.value, list);
        // A value outside a non-empty list is shown as empty. Compose relies on this: it takes an
        // empty select as the sign to look at the stored value again.
        return list.empty() || InList(chosen, list) ? chosen : std::wstring();
    }
    case CSpecData::kWordList:
    case CSpecData::kLineList:
        return ListText(field);
    case CSpecData::kText:
        return LfToCrLf(f.value);
    default:
        return f.value;
    }
}

// Returns the message for the first rule broken, or an empty string if the value passes. With
// words at 2, a value of two words passes, one is too few and three are too many. Word lists are
// counted line by line; other types are not counted.
std::wstring CQxSpecModel::ValidateValue(const std::wstring& tag, const std::wstring& value,
                                         int type, int words, bool required)
{
    if (!required && value.empty()) return std::wstring();
    std::wstring count = std::to_wstring(words);
    if (type == CSpecData::kWord)
    {
        int n = CountWords(value);
        if (n > words)
            return FormatStringResource(
                words >= 2 ? IDS_FORM_TOO_MANY_WORDS : IDS_FORM_ONE_WORD_ONLY, {tag, count});
        // A value that yields no words at all fails only where the field is required.
        if (n < words && (n > 0 || required))
            return FormatStringResource(words >= 2 ? IDS_FORM_TOO_FEW_WORDS : IDS_FORM_NEEDS_A_WORD,
                                        {tag, count});
        return std::wstring();
    }
    if (type == CSpecData::kWordList)
    {
        size_t at = 0;
        while (at < value.size())
        {
            size_t end = value.find(L"\r\n", at);
            if (end == std::wstring::npos) end = value.size();
            std::wstring line = value.substr(at, end - at);
            at = end + 2;
            if (line.empty()) continue;
            int n = CountWords(line);
            if (n > words)
                return FormatStringResource(words >= 2 ? IDS_FORM_LINE_TOO_MANY_WORDS
                                                       : IDS_FORM_LINE_ONE_WORD_ONLY,
                                            {tag, count});
            if (n < words && (n > 0 || required))
                return FormatStringResource(words >= 2 ? IDS_FORM_LINE_TOO_FEW_WORDS
                                                       : IDS_FORM_LINE_NEEDS_A_WORD,
                                            {tag, count});
        }
    }
    return std::wstring();
}

// Returns false in every case, so Compose can report a bad field and stop in one statement.
bool CQxSpecModel::FieldError(const std::wstring& text, int field)
{
    AddToStatus(text, kStatusWarning);
    if (m_pView) m_pView->ShowFieldError(text, field);
    return false;
}

// Keeps exceptions from Compose away from the caller: they become a message and a false result,
// like any other refusal.
bool CQxSpecModel::ComposeSpecText()
{
    try
    {
        return Compose();
    }
    catch (const std::exception&)
    {
        if (m_pView)
            m_pView->ShowMessage(LoadStringResource(IDS_FORM_UNEXPECTED_FAULT),
                                 IQxSpecFormView::kIconError);
        return false;
    }
}

// Stores values as it goes, so a false return can leave earlier fields already updated in m_pData.
// The text is written only after all controls have passed.
bool CQxSpecModel::Compose()
{
    if (!m_pView) return false;
    IQxSpecFormView& view = *m_pView;
    CSpecData& data = *m_pData;
    CQxSettings* settings = Settings();
    const bool preserve = settings && settings->m_PreserveSpecFormat != 0;
    const int level = QxServerLevel();
    const std::wstring descriptionTag = LoadStringResource(IDS_FORM_DESCRIPTION_TAG);

    // These results belong to one run; without the reset, an earlier attempt that was refused
    // would leave its answers behind.
    m_bPasswordAsked = m_bKeepPassword = false;
    m_NewPassword = m_FetchedPassword;
    m_NewJobTag.clear();
    m_bItemsDropped = m_bViewChanged = false;
    std::wstring rootText, viewText = L":";
    bool viewRead = false;

    for (int i = 0; i < data.Count(); ++i)
    {
        const CSpecData::Field& f = data.At(i);
        const std::wstring tag = f.tag;
        const int type = f.type;
        if (tag == L"Jobs" || tag == L"Files") continue; // their check lists follow
        if (!view.HasControl(i, tag)) continue;
        std::wstring value = view.GetControlText(i, tag);

        if (type == CSpecData::kSelect && value.empty())
        {
            // A value its list no longer holds has no entry to select:
            // it goes back as it came.
            std::wstring list = SelectList(i);
            std::wstring chosen = SelectChosen(f.value, list);
            if (!chosen.empty() && !list.empty() && !InList(chosen, list)) value = chosen;
        }

        if (!(type == CSpecData::kText && preserve))
        {
            // Trimming comes before the checks below, so a value of blanks counts as empty. So
            // does a lone quote or an empty pair of quotes, except in text and bulk fields.
            value = Trim(value);
            if (type == CSpecData::kText)
                value.erase(std::remove(value.begin(), value.end(), L'\r'), value.end());
            else if (type != CSpecData::kBulk && (value == L"\"" || value == L"\"\""))
                value.clear();
        }
        // A line holding "#" is put in quotes, fix #12 becoming "fix #12"; outer quotes are
        // stripped first so they do not double. Word, text and bulk fields keep the character as
        // it is, and the remaining types are refused.
        if (type != CSpecData::kWord && type != CSpecData::kText && type != CSpecData::kBulk &&
            value.find(L'#') != std::wstring::npos)
        {
            if (type != CSpecData::kLine)
                return FieldError(FormatStringResource(IDS_FORM_HASH_IN_VALUE, {tag, value}), i);
            value = L"\"" + Trim(value, L"\"") + L"\"";
        }
        if (m_FormType == CCmd_Describe::kJob && tag == L"Job") value = Trim(value, L" \"");
        if (value.empty() && f.required)
            return FieldError(FormatStringResource(IDS_FORM_REQUIRED_EMPTY, {tag}), i);
        // Moves the minus inside the quotes: -"//a b/..." becomes "-//a b/...". The length stays
        // the same, so adding 3 steps past the line feed and the swapped pair.
        if (m_FormType == CCmd_Describe::kClient && tag == L"View")
            for (size_t at = 0; (at = value.find(L"\n-\"", at)) != std::wstring::npos; at += 3)
                value.replace(at + 1, 2, L"\"-");
        std::wstring invalid = ValidateValue(tag, value, type, f.words, f.required);
        if (!invalid.empty()) return FieldError(invalid, i);
        // The preset placeholder is not empty and would pass the required check, so it is refused
        // here.
        if (value == CSpecData::kBlankPreset)
            return FieldError(LoadStringResource(IDS_FORM_DESCRIPTION_NOT_FILLED), i);

        if (tag == descriptionTag &&
            (m_FormType == CCmd_Describe::kJob || m_FormType == CCmd_Describe::kChange))
        {
            if (settings && settings->m_DescWrapSw != 0)
                value = WrapText(value, settings->m_DescWrap);
            // Converted after wrapping, so the stored field and m_ChangeDescription get the same
            // final text.
            value = CrLfToLf(value);
            if (m_FormType == CCmd_Describe::kChange) m_ChangeDescription = value;
        }

        if (tag == kPassword)
        {
            if (level >= kLevelTicketLogin)
                value = kMaskedPassword;
            else if (level < kLevelPasswordInForm)
            {
                // Compared with the value first shown, so the question comes up only after an
                // edit. The answer goes into m_bKeepPassword alone; m_NewPassword takes the typed
                // value whether it is yes or no.
                if (value != m_ShownPassword)
                {
                    m_bPasswordAsked = true;
                    m_bKeepPassword = view.AskYesNo(LoadStringResource(IDS_FORM_STORE_NEW_PASSWORD),
                                                    IQxSpecFormView::kIconQuestion, false);
                    m_NewPassword = value;
                }
                else
                    value = m_FetchedPassword; // untouched: as it came
            }
        }

        if (m_bNewObject)
        {
            if (tag == L"Label" || tag == L"Branch" || tag == L"User" || tag == L"Client")
            {
                // For these types a name already in use may be kept if the user agrees; for a job,
                // below, it is refused outright.
                if (view.NameInList(value, tag == L"Client") &&
                    !view.AskYesNo(FormatStringResource(IDS_FORM_NAME_EXISTS, {tag, value, value}),
                                   IQxSpecFormView::kIconWarning, false))
                    return false;
            }
            else if (tag == L"Job" && m_FormType == CCmd_Describe::kJob)
            {
                if (!value.empty() && value[0] == L'-')
                {
                    view.ShowMessage(FormatStringResource(IDS_FORM_JOB_NAME_DASH, {value}),
                                     IQxSpecFormView::kIconWarning);
                    return false;
                }
                if (view.NameInList(value, false))
                {
                    view.ShowMessage(
                        FormatStringResource(IDS_FORM_JOB_EXISTS, {tag, value, value, tag}),
                        IQxSpecFormView::kIconWarning);
                    return false;
                }
                m_NewJobTag = L"Job";
            }
        }

        if (m_FormType == CCmd_Describe::kClient && tag == L"Root")
        {
            // Only the root is noted here. The other lines are added after the loop, when their
            // own field has been stored as well.
            rootText = value + L"\r";
            data.SetValue(i, value);
        }
        else if (tag == L"Reviews")
            data.SetLines(value);
        else if (type == CSpecData::kLineList)
            CSpecData::SplitLines(data.m_OtherLines, value);
        else if (type == CSpecData::kWordList)
        {
            // Also drops the empty lines that ListText shows in place of view markers.
            if (tag == L"View") value = WithoutBlankLines(value);
            data.SetViewLines(f.words, value);
            if (m_FormType == CCmd_Describe::kClient && tag == L"View")
            {
                viewText = value;
                viewRead = true;
            }
        }
        else if (tag == kPassword && level >= kLevelPasswordInForm && level < kLevelTicketLogin)
        {
            // The form keeps the value it was fetched with.
        }
        else
            data.SetValue(i, value);
    }

    if (m_FormType == CCmd_Describe::kClient)
    {
        if (!rootText.empty())
        {
            for (const std::wstring& alt : data.m_OtherLines)
                rootText += alt;
            // Case and outer blanks do not count as a change. Answering no gives up the whole
            // composition.
            if (Lower(Trim(rootText)) != Lower(Trim(m_ShownRoots)) && !m_bNoRootQuestion &&
                !view.AskYesNo(LoadStringResource(IDS_FORM_ROOT_CHANGED),
                               IQxSpecFormView::kIconQuestion, true))
                return false;
        }
        if (viewRead && TrimEnd(viewText) != TrimEnd(m_ShownView)) m_bViewChanged = true;
    }

    for (const wchar_t* list : {L"Jobs", L"Files"})
    {
        int field = data.Find(list);
        std::vector<IQxSpecFormView::CheckRow> rows;
        // A list the form lacks, or for which the view gives no rows, keeps its stored items.
        if (field < 0 || !view.GetCheckRows(field, list, rows)) continue;
        const bool jobs = field == data.Find(L"Jobs");
        std::vector<std::wstring>& store = jobs ? data.m_Jobs : data.m_Files;
        store.clear();
        for (const IQxSpecFormView::CheckRow& row : rows)
        {
            // An unchecked row is left out of the form, and m_bItemsDropped records that the list
            // became shorter.
            if (row.text.empty() || !row.checked)
            {
                m_bItemsDropped = true;
                continue;
            }
            // A job row is cut at its first space, so "job12 open" stores "job12"; a row without a
            // space is stored whole.
            store.push_back(jobs ? row.text.substr(0, row.text.find(L' ')) : row.text);
        }
    }

    StrBuf out;
    // Writes from m_pData, so every value must be stored before this point.
    m_pDef->WriteForm(m_pData.get(), out);
    m_ComposedText = FromServerCharSet(out);

    size_t line, end;
    // On servers below kLevelPasswordInForm an empty password means the whole line is left out of
    // the text.
    if (level < kLevelPasswordInForm && m_NewPassword.empty() &&
        FindPasswordLine(m_ComposedText, line, end))
        m_ComposedText.erase(line, end - line);

    if (m_bOptionLine)
    {
        // Undoes the expansion made by ParseSpec. If the groups cannot be joined again, nothing is
        // sent.
        if (!QxSpecRewrites::MergeOptionGroups(m_ComposedText, m_UnexpandedDefinition))
        {
            view.ShowMessage(LoadStringResource(IDS_FORM_OPTIONS_NOT_JOINED),
                             IQxSpecFormView::kIconError);
            return false;
        }
        // The composed text has its option groups joined again, so the definition goes back to the
        // matching form.
        m_Definition = m_UnexpandedDefinition;
    }

    // The masked copy is logged, cut to 1000 characters; m_ComposedText itself keeps the real
    // value.
    AddToStatus(FormatStringResource(IDS_FORM_SENT_TEXT, {LeftChars(MaskedSpecText(), 1000)}),
                kStatusQuiet);
    return true;
}

std::wstring CQxSpecModel::MaskedSpecText() const
{
    std::wstring text = m_ComposedText;
    size_t line, end;
    if (!FindPasswordLine(text, line, end)) return text;
    size_t colon = text.find(L':', line);
    // Replaces everything between the colon and the line's end, so "Password:\tabc" becomes
    // "Password:\t******"; an empty value gets the mask too.
    text.replace(colon + 1, end - colon - 1, std::wstring(L"\t") + kMaskedPassword);
    return text;
}

// A tag the form lacks gives an empty string, the same as an empty field. Unlike DisplayText, a
// select comes back as stored, without its list removed or its value checked.
std::wstring CQxSpecModel::StoredValue(const std::wstring& tag) const
{
    int i = m_pData->Find(tag);
    if (i < 0) return std::wstring();
    if (m_pData->GetType(i) == CSpecData::kWordList || m_pData->GetType(i) == CSpecData::kLineList)
        return ListText(i);
    return m_pData->GetValue(i);
}
