// CQxTextPagination: plain text laid out in printed rows and pages, with
// its own tab expansion and word wrap, over any text measure (a device
// context when printing, a fixed table in tests). No wxWidgets.
//
// Pages break between source lines: a source line is split across pages
// only when it alone is taller than a page, and then the rows that do not
// fit on that page are dropped. Trailing line ends make no extra page; a
// page that is filled line by line starts with no blank lines.
#pragma once

#include <string>
#include <vector>

class CQxTextMeasure
{
public:
    virtual ~CQxTextMeasure() = default;
    virtual int TextWidth(const std::wstring& text) const = 0;
    virtual int LineHeight() const = 0;
};

struct CQxTextPage
{
    std::vector<std::wstring> rows;
};

class CQxTextPagination
{
public:
    static constexpr int kTabColumns = 8;

    // The text's pages for a page of the given width and height (in the
    // measure's units); at least one page, an empty text one empty page.
    static std::vector<CQxTextPage> Paginate(const std::wstring& text,
                                             const CQxTextMeasure& measure, int width, int height);
    // Tabs to the next multiple of kTabColumns.
    static std::wstring ExpandTabs(const std::wstring& line);
    // One source line (tabs expanded) as rows no wider than width: breaks
    // after blanks, inside a word only when the word alone is wider.
    static std::vector<std::wstring> WrapLine(const std::wstring& line,
                                              const CQxTextMeasure& measure, int width);
};
