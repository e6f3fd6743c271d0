// CSpecData: the store of one form's values and field properties, the
// form editor's bridge to the client library. SpecDef calls Set once per
// value while it reads form text and Get once per line while it writes
// it; the fields keep definition order, and a field missing from the
// text gets its definition default. Values are wide text; the library
// sees the server's character set. User-interface thread only.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "SpecData.h"

class CSpecData : public SpecData
{
public:
    // The library's type codes; kNotAType for a word it does not know.
    enum : int
    {
        kWord = 0,
        kWordList = 1,
        kSelect = 2,
        kLine = 3,
        kLineList = 4,
        kDate = 5,
        kText = 6,
        kBulk = 7,
        kNotAType = -1,
    };

    struct Field
    {
        std::wstring tag;
        std::wstring value; // empty for list fields: their lines are in the stores
        int length = 0;
        int code = 0;
        int type = kWord;
        int words = 1;
        bool readOnly = false;
        bool required = false;
        wchar_t first = L'B';  // 'B' begin, 'M' middle, 'R' right, 'I' indented
        wchar_t second = L'A'; // 'A' all of the row, 'H' half of it
        bool newRow = true;
        std::string narrowTag; // the tag in the server's character set
    };

    // What "$blank" presets to: the text a description must not keep.
    static const wchar_t* const kBlankPreset;
    // Marks the fields of one option group in their tags.
    static constexpr wchar_t kGroupMark = L'\x10';

    CSpecData();
    ~CSpecData() override;

    // The user "$user" presets to, and the clock of "$now".
    void SetUser(const std::wstring& user) { m_User = user; }
    void SetClock(std::function<std::time_t()> clock) { m_Clock = std::move(clock); }

    // Appends every piece of the definition before a ";;".
    void SplitDefinition(const std::wstring& definition);
    // Before each read: no tag remembered from an earlier one.
    void BeginRead()
    {
        m_LastTag.clear();
        m_LineNarrowTag.clear();
        m_LineTag.clear();
    }
    // Adds every definition entry after the cursor that the text lacked.
    void AddRemainingFields();
    void AddField(const std::wstring& tag, const std::wstring& value, bool readOnly, bool required,
                  int length, int code, int type, int words, const std::wstring& position);

    void Get(SpecField* field, int index, const char** words, const char** comment) override;
    void Set(SpecField* field, int index, const char** words, Error* e) override;
    // Word lists other than Jobs and Reviews are split here, to their
    // word count: surplus words are dropped, missing ones left empty.
    void SetLine(SpecField* field, int index, const StrPtr* value, Error* e) override;

    int Count() const { return int(m_Fields.size()); }
    // Each throws std::invalid_argument for an index out of range.
    const Field& At(int i) const;
    const std::wstring& GetTag(int i) const { return At(i).tag; }
    const std::wstring& GetValue(int i) const { return At(i).value; }
    int GetType(int i) const { return At(i).type; }
    void SetValue(int i, const std::wstring& value);
    void SetReadOnly(int i, bool readOnly);
    void SetPosition(int i, wchar_t first, wchar_t second);
    // The field of the tag (exact), -1 when none.
    int Find(const std::wstring& tag) const;

    // The list stores, in text order.
    std::vector<std::wstring> m_Files;
    std::vector<std::wstring> m_OtherLines; // every other line list, such as AltRoots
    std::vector<std::wstring> m_Reviews;
    std::vector<std::wstring> m_Jobs;
    std::vector<std::vector<std::wstring>> m_WordLines; // every other word list, such as View

    // The Reviews store, or another, becomes the text's lines (split at
    // LF, empty lines dropped, CRs removed).
    void SetLines(const std::wstring& text) { SplitLines(m_Reviews, text); }
    static void SplitLines(std::vector<std::wstring>& store, const std::wstring& text);
    // The word lines become the text's lines, each of that many words.
    void SetViewLines(int words, const std::wstring& text);
    void AddWordLine(int words, std::wstring_view line);

    // The definition entries, in definition order.
    const std::vector<std::wstring>& Entries() const { return m_Entries; }

private:
    void AddDefinitionField();
    // Set's walk up to the element's field; false when the element
    // continues the field of the call before.
    bool Reach(const SpecField* field);
    void Finish(const SpecField* field, const std::wstring& value);

    std::vector<Field> m_Fields;
    std::vector<std::wstring> m_Entries;
    size_t m_Cursor = 0;
    int m_GroupColumn = 0;
    wchar_t m_PrevFirst = L'B';
    wchar_t m_PrevSecond = L'A';
    std::string m_LastTag;
    bool m_HasLastTag = false;
    // The tag of the last SetLine, in both forms: a View calls once a line.
    std::string m_LineNarrowTag;
    std::wstring m_LineTag;
    int m_GetField = -1;              // where the last Get found its field
    std::deque<std::string> m_Narrow; // what the last Get handed out
    std::wstring m_User;
    std::function<std::time_t()> m_Clock;
};
