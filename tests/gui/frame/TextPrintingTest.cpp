/*
 * Checks how text is divided into pages and how those pages reach a printer. The pagination tests
 * use FixedMeasure, which makes a page a grid of columns and rows, so the expected breaks can be
 * counted by hand. The printing test runs CQxTextPrintout through the PostScript printer into a
 * file and searches the result. It first prints a short text to learn how many rows a page holds
 * and sizes its longer text from that.
 */
#include "CQxTextPagination.h"
#include "CQxTextPrintout.h"

#include <gtest/gtest.h>

#include <wx/dcps.h>
#include <wx/filename.h>
#include <wx/paper.h>

#include <fstream>
#include <sstream>

namespace
{
// Every character 10 wide, rows 10 high.
struct FixedMeasure : CQxTextMeasure
{
    int TextWidth(const std::wstring& text) const override
    {
        return static_cast<int>(text.size()) * 10;
    }
    int LineHeight() const override { return 10; }
};

// Sizes are given in characters and rows and multiplied by 10 to match FixedMeasure, so 4 columns
// and 2 rows make an area of 40 by 20.
std::vector<std::vector<std::wstring>> Pages(const std::wstring& text, int columns, int rows)
{
    std::vector<std::vector<std::wstring>> out;
    for (const CQxTextPage& page :
         CQxTextPagination::Paginate(text, FixedMeasure(), columns * 10, rows * 10))
        out.push_back(page.rows);
    return out;
}

using P = std::vector<std::vector<std::wstring>>;
} // namespace

TEST(TextPaginationTest, Cases)
{
    const struct
    {
        const char* what;
        std::wstring text;
        int columns, rows;
        // With 4 columns and 2 rows, "aaaa bbbb cccc dddd" wraps to four rows; the first two fill
        // the page, the other two are dropped, and "z" starts the next page. A tab fills up to the
        // next multiple of eight, so it adds seven blanks after "a" and eight at the start of a
        // line.
        P expected;
    } cases[] = {
        {"empty text: one empty page", L"", 10, 3, P{{L""}}},
        {"fits whole, blank first line kept", L"\r\nab\r\ncd\r\n\r\n\n", 10, 3,
         P{{L"", L"ab", L"cd"}}},
        {"trailing blank lines make no page", L"a\nb\nc\n\n\n\n", 10, 3, P{{L"a", L"b", L"c"}}},
        {"break between source lines", L"a\nb\nc\nd", 10, 3, P{{L"a", L"b", L"c"}, {L"d"}}},
        {"a wrapped line moves whole to the next page", L"a\nb\none two three", 10, 3,
         P{{L"a", L"b"}, {L"one two", L"three"}}},
        {"a line-filled page drops its leading blank lines", L"a\nb\nc\n\n\nd\ne\nf\ng", 10, 3,
         P{{L"a", L"b", L"c"}, {L"d", L"e", L"f"}, {L"g"}}},
        {"a line taller than the page is cut", L"aaaa bbbb cccc dddd\nz", 4, 2,
         P{{L"aaaa", L"bbbb"}, {L"z"}}},
        {"a word wider than the page breaks", L"abcdefg", 3, 5, P{{L"abc", L"def", L"g"}}},
        {"tabs expand to columns of eight", L"a\tb\n\tc", 20, 5, P{{L"a       b", L"        c"}}},
        {"& prints as it is", L"&File", 10, 1, P{{L"&File"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pages(c.text, c.columns, c.rows), c.expected) << c.what;
}

TEST(TextPaginationTest, MarginsInMillimetres)
{
    // Letter paper, 8.5 x 11 inches; 25.4 mm is one inch.
    const wxRect area = CQxTextPrintout::TextArea(850, 1100, wxPoint(25, 12), wxPoint(0, 50));
    // The page has 850 units for 8.5 inches, so 100 per inch. 25 mm gives 98.4 and 12 mm gives
    // 47.2, both cut to whole units; the bottom margin of 50 mm gives 196.85 and becomes 196.
    // GetRight and GetBottom name the last unit inside the area, hence 849 and the extra 1.
    EXPECT_EQ(area.x, 98);
    EXPECT_EQ(area.y, 47);
    EXPECT_EQ(area.GetRight(), 849);
    EXPECT_EQ(area.GetBottom(), 1100 - 196 - 1);
    // No margins: the whole page.
    EXPECT_EQ(CQxTextPrintout::TextArea(850, 1100, wxPoint(0, 0), wxPoint(0, 0)),
              wxRect(0, 0, 850, 1100));
}

namespace
{
// Prints the text through the PostScript printer into a file; the file.
std::string PrintToPostScript(CQxTextPrintout& printout)
{
    const wxString file = wxFileName::CreateTempFileName("quorl-print");
    wxPrintData print;
    print.SetPrintMode(wxPRINT_MODE_FILE);
    print.SetFilename(file);
    print.SetPaperId(wxPAPER_A4);
    wxPrintDialogData data(print);
    // Without a dialog the range is the caller's: every page.
    data.SetFromPage(1);
    // An upper bound well above the pages printed here, so the range does not cut the output
    // short.
    data.SetToPage(1000);
    {
        // The block destroys the printer before the file is read back.
        wxPostScriptPrinter printer(&data);
        // The null parent and the final false print without a window or a print dialog.
        EXPECT_TRUE(printer.Print(nullptr, &printout, false));
    }
    std::ifstream in(file.utf8_string());
    std::stringstream all;
    all << in.rdbuf();
    wxRemoveFile(file);
    return all.str();
}

std::wstring Lines(int count)
{
    std::wstring text;
    for (int i = 1; i <= count; ++i)
        text += L"line " + std::to_wstring(i) + L"\tof the printed text\r\n";
    return text;
}

const wxFont kCourier(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
} // namespace

TEST(TextPrintoutTest, ThreePagesThroughThePostScriptPrinter)
{
    // The rows a page holds, from a text of one page.
    CQxTextPrintout one("one page", Lines(3), wxPoint(20, 20), wxPoint(20, 20), kCourier);
    PrintToPostScript(one);
    ASSERT_EQ(one.PageCount(), 1);
    // The number depends on the paper, the margins and the font's real height, so it is measured
    // and not written into the test.
    const int rows = one.RowsPerPage();
    ASSERT_GT(rows, 10);

    // Two full pages and a half one: with 50 rows a page this makes 125 lines on pages of 50, 50
    // and 25. The blank lines at the end must not add a fourth page.
    const std::wstring text = Lines(2 * rows + rows / 2) + L"\r\n\r\n";
    CQxTextPrintout printout("three pages", text, wxPoint(20, 20), wxPoint(20, 20), kCourier);
    const std::string ps = PrintToPostScript(printout);
    EXPECT_EQ(printout.PageCount(), 3);
    // PostScript output marks the start of a page with a "%%Page:" comment, so these marks show
    // which pages were written.
    EXPECT_NE(ps.find("%%Page: 3\n"), std::string::npos) << ps.substr(0, 400);
    EXPECT_EQ(ps.find("%%Page: 4\n"), std::string::npos);
    EXPECT_NE(ps.find("(line 1  of the printed text)"), std::string::npos);
    EXPECT_NE(ps.find("(line " + std::to_string(2 * rows + rows / 2) + " "), std::string::npos);
}
