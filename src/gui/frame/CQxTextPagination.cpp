/*
 * Lays text out in two stages: each source line is turned into rows of limited width, then whole
 * lines are gathered into pages of limited height. Tabs must be expanded before wrapping, because
 * their width depends on the column in the source line and wrapping breaks only at blanks. Nothing
 * is kept between calls, and sizes come only from the caller's measure, so the same measure must
 * be valid throughout a call.
 */
#include "CQxTextPagination.h"

#include <algorithm>
#include <iterator>

namespace
{
std::vector<std::wstring> SourceLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    // The bound includes the text's size, so an empty text still gives one empty line. After the
    // last line start is size + 1, which ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        while (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    // Trailing line ends print nothing.
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

bool Fits(const std::wstring& text, const CQxTextMeasure& measure, int width)
{
    return measure.TextWidth(text) <= width;
}
} // namespace

std::wstring CQxTextPagination::ExpandTabs(const std::wstring& line)
{
    if (line.find(L'\t') == std::wstring::npos) return line;
    std::wstring out;
    for (wchar_t c : line)
    {
        // The output's length is the current column: after 3 characters a tab adds 5 blanks, after
        // 8 it adds a full 8.
        if (c == L'\t')
            out.append(kTabColumns - out.size() % kTabColumns, L' ');
        else
            out.push_back(c);
    }
    return out;
}

std::vector<std::wstring> CQxTextPagination::WrapLine(const std::wstring& line,
                                                      const CQxTextMeasure& measure, int width)
{
    std::vector<std::wstring> rows;
    // A line that fits is kept unchanged, trailing blanks included. An empty line becomes one
    // empty row, the form by which Paginate knows a blank line.
    if (Fits(line, measure, width))
    {
        rows.push_back(line);
        return rows;
    }
    std::wstring row;
    size_t at = 0;
    while (at < line.size())
    {
        // The next word with the blanks after it.
        size_t end = line.find(L' ', at);
        // Blanks go with the word before them, so a continued row starts with a word. Blanks at
        // the line's start form a word of their own, which keeps the indentation.
        end = end == std::wstring::npos ? line.size() : line.find_first_not_of(L' ', end);
        if (end == std::wstring::npos) end = line.size();
        const std::wstring word = line.substr(at, end - at);
        std::wstring trimmed = word;
        while (!trimmed.empty() && trimmed.back() == L' ')
            trimmed.pop_back();
        // Only the trimmed word is measured, so blanks at the row's end never force a break; they
        // are removed when the row is stored.
        if (Fits(row + trimmed, measure, width))
        {
            row += word;
            at = end;
            continue;
        }
        // The position stays where it is: the full row is stored and the same word is tried again
        // on an empty one. Each pass thus either moves on in the line or empties the row, which is
        // why the loop ends.
        if (!row.empty())
        {
            while (!row.empty() && row.back() == L' ')
                row.pop_back();
            rows.push_back(row);
            row.clear();
            continue;
        }
        // A word wider than the page: as many characters as fit, at
        // least one.
        size_t take = 1;
        // The first character is taken unmeasured, so the loop advances even if it alone is too
        // wide. With room for 4 equal characters, "abcdefghij" gives "abcd" and "efgh", and "ij"
        // then starts an ordinary row that later words may join.
        while (take < trimmed.size() && Fits(trimmed.substr(0, take + 1), measure, width))
            ++take;
        if (take >= trimmed.size())
        {
            // The word fits once its trailing blanks go.
            rows.push_back(trimmed);
            at = end;
        }
        else
        {
            rows.push_back(trimmed.substr(0, take));
            at += take;
        }
    }
    if (!row.empty())
    {
        while (!row.empty() && row.back() == L' ')
            row.pop_back();
        rows.push_back(row);
    }
    if (rows.empty()) rows.emplace_back();
    return rows;
}

std::vector<CQxTextPage> CQxTextPagination::Paginate(const std::wstring& text,
                                                     const CQxTextMeasure& measure, int width,
                                                     int height)
{
    // The lower limits of 1 prevent a division by zero here and pages without room for a row
    // below.
    const int lineHeight = std::max(1, measure.LineHeight());
    const size_t rowsPerPage = static_cast<size_t>(std::max(1, height / lineHeight));
    std::vector<std::vector<std::wstring>> lines;
    for (const std::wstring& line : SourceLines(text))
        lines.push_back(WrapLine(ExpandTabs(line), measure, width));

    std::vector<CQxTextPage> pages;
    size_t next = 0;
    do
    {
        CQxTextPage page;
        size_t rows = 0;
        for (size_t i = next; i < lines.size(); ++i)
            rows += lines[i].size();
        if (rows <= rowsPerPage)
        {
            // The rest fits as a whole, leading blank lines included.
            for (size_t i = next; i < lines.size(); ++i)
                page.rows.insert(page.rows.end(), std::make_move_iterator(lines[i].begin()),
                                 std::make_move_iterator(lines[i].end()));
            next = lines.size();
        }
        else
        {
            // Line by line; blank lines at the page's start are dropped.
            while (next < lines.size() && lines[next].size() == 1 && lines[next][0].empty())
                ++next;
            // A line joins the page only with all its rows. With 10 rows to a page and lines of 4,
            // 5 and 3 rows, the first page takes 9 and the third line opens the next. The rows are
            // moved out, so a line must not be read again once next has passed it.
            while (next < lines.size() && page.rows.size() + lines[next].size() <= rowsPerPage)
            {
                page.rows.insert(page.rows.end(), std::make_move_iterator(lines[next].begin()),
                                 std::make_move_iterator(lines[next].end()));
                ++next;
            }
            // Still empty here means that the next line alone exceeds the page, so it has at least
            // rowsPerPage rows to copy. Moving past it is needed for the outer loop to end; of 25
            // rows with room for 10, the first 10 are kept.
            if (page.rows.empty() && next < lines.size())
            {
                // One line taller than the page: cut at the page bottom.
                page.rows.assign(lines[next].begin(),
                                 lines[next].begin() + static_cast<long>(rowsPerPage));
                ++next;
            }
        }
        pages.push_back(std::move(page));
    } while (next < lines.size());
    return pages;
}
