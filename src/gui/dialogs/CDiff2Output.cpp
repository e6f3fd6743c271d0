#include "CDiff2Output.h"

#include "CCmd_Describe.h"
#include "CCmd_Diff2.h"
#include "CCmd_History.h"
#include "CCmd_PrepBrowse.h"
#include "CCmd_Where.h"
#include "CFileInfoDlg.h"
#include "CQxAppState.h"
#include "CQxFileInfoCommand.h"
#include "CQxLauncher.h"
#include "CQxOperationDialogs.h"
#include "CQxPlacedDialog.h"
#include "CSpecDescDlg.h"
#include "CViewerDlg.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxWindowHost.h"
#include "QxClipboard.h"
#include "QxCopyOpener.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "QxSound.h"
#include "QxWideText.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <bit>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <sstream>
#include <string_view>
#include <unordered_map>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

using namespace std::string_view_literals;

namespace
{
constexpr std::string_view kSeparator = " - "sv, kContent = " content"sv;
constexpr const wchar_t* kMissingMark = L"   ";
constexpr size_t kMissingMarkLength = 3;
constexpr const char* kWidthsName = "Column Widths";
constexpr int kStoredColumns = 10;
constexpr int kCellPadding = 20;
constexpr int kFillGap = 8;
constexpr int kKeyboardMenuOffset = 8;
// The column's width is taken from this many of the longest right cells
// (by characters): measuring every one of a large compare costs seconds.
constexpr size_t kMeasuredCells = 200;
// Of those, this many of the widest by their characters' widths are
// measured whole.
constexpr size_t kWholeMeasured = 8;
// After this many rows the rest are reckoned from the text they took, and
// room for them made at once: growing the rows step by step to a large
// compare's count costs as much as reading it.
constexpr size_t kSampledRows = 64;

std::string LayoutSection()
{
    return "Layout\\" + Utf8FromWide(CDiff2Output::kPlacementName);
}

std::wstring TrimRight(const std::wstring& text, const wchar_t* set)
{
    const size_t at = text.find_last_not_of(set);
    return at == std::wstring::npos ? std::wstring() : text.substr(0, at + 1);
}

// The output's padding around a line's parts: " =\t\r\n", all below 64,
// tested as one bit of a mask rather than looked up in a set or compared
// one by one, as the parse reads every line of a large compare. The
// parts the parse looks for are ASCII, so the UTF-8 bytes of other
// characters never match them.
constexpr uint64_t kPaddingMask = uint64_t(1) << ' ' | uint64_t(1) << '=' | uint64_t(1) << '\t' |
                                  uint64_t(1) << '\r' | uint64_t(1) << '\n';
inline bool IsPadding(char c)
{
    return static_cast<unsigned char>(c) < 64 &&
           (kPaddingMask >> static_cast<unsigned char>(c) & 1) != 0;
}
inline bool IsSpace(char c)
{
    return c == ' ';
}

template <class Trimmed> std::string_view TrimLeftView(std::string_view text, Trimmed trimmed)
{
    size_t at = 0;
    while (at < text.size() && trimmed(text[at]))
        ++at;
    return text.substr(at);
}

template <class Trimmed> std::string_view TrimRightView(std::string_view text, Trimmed trimmed)
{
    size_t size = text.size();
    while (size > 0 && trimmed(text[size - 1]))
        --size;
    return text.substr(0, size);
}

// The scans of a line read it sixteen bytes at a time where the processor
// compares them at once, else eight: a library call per part of each of a
// large compare's lines costs more than the few dozen bytes it reads.
constexpr bool kWordScan = std::endian::native == std::endian::little;
constexpr uint64_t kLowBits = 0x0101010101010101u, kHighBits = 0x8080808080808080u;

inline uint64_t LoadWord(const char* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The first c in [at, end), or end.
inline const char* FindByte(const char* at, const char* const end, char c)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; end - at >= 16; at += 16)
        if (const int hits = _mm_movemask_epi8(
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted)))
            return at + std::countr_zero(unsigned(hits));
#endif
    if constexpr (kWordScan)
    {
        if (end - at >= 8)
        {
            const uint64_t pattern = kLowBits * static_cast<unsigned char>(c);
            // The high bit of each byte that is zero; the lowest one is
            // exact (a borrow only marks bytes above it).
            const auto zeros = [](uint64_t x) { return (x - kLowBits) & ~x & kHighBits; };
            for (; end - at > 8; at += 8)
                if (const uint64_t hits = zeros(LoadWord(at) ^ pattern))
                    return at + std::countr_zero(hits) / 8;
            // The last word ends at end, over bytes already read.
            at = end - 8;
            const uint64_t hits = zeros(LoadWord(at) ^ pattern);
            return hits ? at + std::countr_zero(hits) / 8 : end;
        }
    }
    for (; at < end; ++at)
        if (*at == c) return at;
    return end;
}

inline size_t FindByte(std::string_view text, char c)
{
    const char* const end = text.data() + text.size();
    const char* const at = FindByte(text.data(), end, c);
    return at == end ? std::string_view::npos : size_t(at - text.data());
}

// The first place of word (at least two characters, the first a space)
// in text from from on, npos without one, looked for by its second
// character, rarer in a line than a space.
inline size_t FindWord(std::string_view text, std::string_view word, size_t from)
{
    if (text.size() < from + word.size()) return std::string_view::npos;
    const char* const base = text.data();
    const char* at = base + from + 1;
    const char* const end = base + text.size() - word.size() + 2;
    while (at < end)
    {
        const char* key = FindByte(at, end, word[1]);
        if (key == end) break;
        if (key[-1] == word[0] && std::equal(word.begin() + 2, word.end(), key + 1))
            return size_t(key - 1 - base);
        at = key + 1;
    }
    return std::string_view::npos;
}

// Whether text begins with prefix, compared a word at a time.
inline bool StartsWith(std::string_view text, const std::string& prefix)
{
    if (text.size() < prefix.size()) return false;
    const size_t size = prefix.size();
    if (size < 8) return std::equal(prefix.begin(), prefix.end(), text.begin());
    for (size_t i = 0; i + 8 < size; i += 8)
        if (LoadWord(text.data() + i) != LoadWord(prefix.data() + i)) return false;
    // The last word ends with the prefix, over bytes already compared.
    return LoadWord(text.data() + size - 8) == LoadWord(prefix.data() + size - 8);
}

// A side's part cut to its cell: a missing file's text (no path) is marked,
// a path loses the side's prefix.
std::string_view CutCell(std::string_view part, const std::string& prefix, bool& missing)
{
    missing = part.empty() || part[0] != '/';
    if (!missing && StartsWith(part, prefix)) part.remove_prefix(prefix.size());
    return part;
}

// The characters of UTF-8 text: its bytes but the continuing ones (a byte
// that is not UTF-8 counts as one, as it reads as U+FFFD).
size_t Utf8Length(std::string_view text)
{
    size_t continuing = 0;
    for (const char c : text)
        continuing += (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    return text.size() - continuing;
}

std::wstring MarkedCell(std::string_view cell, bool missing)
{
    return missing ? kMissingMark + WideFromUtf8(cell) : WideFromUtf8(cell);
}

// The widest of texts as drawn on the list. Shaping a text costs more
// than the rest of the opening, so each distinct character is measured
// once, in one text, the texts are ranked by the sum of their
// characters' widths, and only the first few are measured whole; the
// largest sum is kept too, as a cell whose kerning or shaping widens it
// beyond its sum is ranked near the top anyway.
int WidestText(wxWindow* list, const std::vector<wxString>& texts)
{
    wxClientDC dc(list);
    dc.SetFont(list->GetFont());
    // The characters' widths, a path's ASCII ones in a table (the texts
    // are read twice, a character at a time); kUnseen until met.
    constexpr int kUnseen = -1;
    std::array<int, 128> ascii;
    ascii.fill(kUnseen);
    std::unordered_map<wxUniChar::value_type, int> other;
    const auto advance = [&](wxUniChar::value_type c) -> int&
    {
        if (c < ascii.size()) return ascii[c];
        return other.emplace(c, kUnseen).first->second;
    };
    wxString chars;
    for (const wxString& text : texts)
        for (const wxUniChar c : text)
            if (int& width = advance(c.GetValue()); width == kUnseen)
            {
                width = 0;
                chars += c;
            }
    wxArrayInt extents;
    const bool split = !chars.empty() && dc.GetPartialTextExtents(chars, extents) &&
                       extents.size() == chars.length();
    std::vector<std::pair<int, size_t>> sums; // characters' widths, text
    sums.reserve(texts.size());
    if (split)
    {
        size_t at = 0;
        int before = 0;
        for (const wxUniChar c : chars)
        {
            advance(c.GetValue()) = extents[at] - before;
            before = extents[at++];
        }
    }
    for (size_t i = 0; i < texts.size(); ++i)
    {
        int sum = 0;
        if (split)
            for (const wxUniChar c : texts[i])
                sum += advance(c.GetValue());
        sums.emplace_back(sum, i);
    }
    std::sort(sums.begin(), sums.end(), std::greater<>());
    const size_t whole = split ? std::min(sums.size(), kWholeMeasured) : sums.size();
    int widest = sums.empty() ? 0 : sums.front().first;
    for (size_t i = 0; i < whole; ++i)
        widest = std::max(widest, dc.GetTextExtent(texts[sums[i].second]).GetWidth());
    return widest;
}
} // namespace

// The list: virtual over the parsed rows, so that a large compare opens
// at once.
class CDiff2Output::RowList : public wxListCtrl
{
public:
    RowList(CDiff2Output* window, const wxPoint& at, const wxSize& size)
        : wxListCtrl(window, int(ToWx(IDC_DIFF2_OUTPUT_LIST)), at, size,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          m_pWindow(window)
    {
        SetMinSize(wxDefaultSize);
    }
    wxString OnGetItemText(long item, long column) const override
    {
        if (item < 0 || size_t(item) >= m_pWindow->m_Rows.size()) return wxString();
        return m_pWindow->CellWxText(size_t(item), int(column));
    }

private:
    CDiff2Output* m_pWindow;
};

CDiff2Output::CDiff2Output(wxWindow* owner) : m_pOwner(owner) {}

CDiff2Output::~CDiff2Output()
{
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->DelayAutoRefresh();
}

// ---------------------------------------------------------------------------
// Parsing

size_t CDiff2Output::PrefixLength(const std::wstring& spec)
{
    const size_t at = spec.find(L"/...");
    return at == std::wstring::npos ? 0 : at + 1;
}

template <class Take>
void CDiff2Output::ParseCells(std::string_view all, const std::array<std::string, 2>& prefixes,
                              Take take)
{
    // One pass over the output, each line looked at while it is in the
    // cache; the cells are views into it, not copies.
    const char* at = all.data();
    const char* const end = at + all.size();
    while (at < end)
    {
        const auto* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!lf) break;
        const std::string_view line =
            TrimLeftView(std::string_view(at, size_t(lf - at)), IsPadding);
        at = lf + 1;
        size_t start = 0;
        if (!line.empty() && line[0] == '/')
            if (const size_t hash = FindByte(line, '#'); hash != std::string_view::npos)
                start = hash;
        const size_t separator = FindWord(line, kSeparator, start);
        // A line without the separator pairs nothing.
        if (separator == std::string_view::npos) continue;
        const std::string_view left = line.substr(0, separator);
        std::string_view right = TrimLeftView(line.substr(separator + 3), IsSpace);
        if (!right.empty() && right[0] == '/')
            if (const size_t hash = FindByte(right, '#'); hash != std::string_view::npos)
                if (const size_t content = FindWord(right, kContent, hash);
                    content != std::string_view::npos)
                    right = right.substr(0, content);
        right = TrimRightView(right, IsPadding);
        bool missing[2];
        const std::string_view cells[2] = {CutCell(left, prefixes[0], missing[0]),
                                           CutCell(right, prefixes[1], missing[1])};
        take(cells, missing);
    }
}

std::vector<CDiff2Output::Row> CDiff2Output::ParseRows(std::string_view output,
                                                       const std::array<std::wstring, 2>& prefixes)
{
    std::vector<Row> rows;
    ParseCells(output, {Utf8FromWide(prefixes[0]), Utf8FromWide(prefixes[1])},
               [&rows](const std::string_view* cells, const bool* missing)
               {
                   Row row;
                   row.left = MarkedCell(cells[0], missing[0]);
                   row.right = MarkedCell(cells[1], missing[1]);
                   row.comparable = !missing[0] && !missing[1];
                   rows.push_back(std::move(row));
               });
    return rows;
}

std::wstring CDiff2Output::CellText(size_t row, int column) const
{
    const Cells& cells = m_Rows[row];
    const size_t side = column == 0 ? 0 : 1;
    return MarkedCell(std::string_view(m_Output).substr(cells.from[side], cells.size[side]),
                      cells.missing[side]);
}

wxString CDiff2Output::CellWxText(size_t row, int column) const
{
    return wxString(CellText(row, column));
}

CDiff2Output::File CDiff2Output::CellToFile(const std::wstring& cell, const std::wstring& prefix)
{
    std::wstring text = !cell.empty() && cell[0] == L'/' ? cell : prefix + cell;
    File file;
    if (const size_t paren = text.rfind(L'('); paren != std::wstring::npos)
    {
        file.type = text.substr(paren + 1);
        if (const size_t close = file.type.rfind(L')'); close != std::wstring::npos)
            file.type.erase(close);
        text = TrimRight(text.substr(0, paren), L" ");
    }
    if (const size_t hash = text.find(L'#'); hash != std::wstring::npos)
    {
        const int revision = int(std::wcstol(text.c_str() + hash + 1, nullptr, 10));
        file.revision = revision == 0 ? kNoRevision : revision;
        text.erase(hash);
    }
    file.path = text;
    return file;
}

std::wstring CDiff2Output::CopyText(const File& file)
{
    if (file.revision <= 0) return file.path;
    return file.path + L"#" + std::to_wstring(file.revision);
}

std::wstring CDiff2Output::LocalFolder(const std::wstring& spec)
{
    // A depot path begins with "//", a local one with a single "/".
    static const std::wstring kAll = L"/...";
    if (spec.size() < 2 || spec[0] != L'/' || spec[1] == L'/') return std::wstring();
    const size_t at = spec.find(kAll);
    return at == std::wstring::npos ? std::wstring() : spec.substr(0, at);
}

std::array<int, 2> CDiff2Output::InitialWidths(const std::wstring& stored)
{
    std::array<int, 2> widths = {kDefaultWidths[0], kDefaultWidths[1]};
    std::vector<int> numbers;
    std::wstringstream in(stored);
    std::wstring item;
    while (std::getline(in, item, L','))
        numbers.push_back(std::max(0, int(std::wcstol(item.c_str(), nullptr, 10))));
    const bool allZero = std::all_of(numbers.begin(), numbers.end(), [](int n) { return n == 0; });
    if (numbers.size() >= 2 && !allZero)
        for (int i = 0; i < 2; ++i)
            widths[size_t(i)] = numbers[size_t(i)];
    for (int& width : widths)
        width = std::max(kMinWidth, width);
    return widths;
}

// ---------------------------------------------------------------------------
// Opening and closing

bool CDiff2Output::Create()
{
    if (!OnInitDialog()) return false;
    if (IQxWindowHost* host = IQxWindowHost::Get())
    {
        host->AddModelessWindow(this);
        m_bRegistered = true;
    }
    Show();
    m_pList->SetFocus();
    return true;
}

bool CDiff2Output::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_DIFF2_OUTPUT)) return false;
    const wxString placeholder = wxString::Format("ctl%u", unsigned(IDC_DIFF2_OUTPUT_LIST));
    const wxWindow* holder = FindWindow(placeholder + "_container");
    if (!holder) return false;
    Fit();
    SetMinSize(GetSize());
    // Placed while the template's placeholder holds the list's room: a list
    // laid out before the window is first shown measures its parts the slow
    // way, so it is made in the room the placement leaves it.
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), kPlacementName);
    m_Placement.Restore();
    auto* list = new RowList(this, holder->GetPosition(), holder->GetSize());
    if (!guiplatform::AttachDialogControl(this, placeholder, list))
    {
        delete list;
        return false;
    }
    m_pList = list;
    SetTitle(m_Caption);
    if (m_pOwner) m_pList->SetFont(m_pOwner->GetFont());
    for (size_t i = 0; i < 2; ++i)
    {
        MapLocalFolder(i);
        m_Prefixes[i] = m_Specs[i].substr(0, PrefixLength(m_Specs[i]));
        if (m_Roots[i].empty()) m_Roots[i] = m_Prefixes[i];
    }
    InsertColumns();
    FillRows();
    UpdateCompareButton();
    Bind(wxEVT_BUTTON, &CDiff2Output::OnButton, this);
    Bind(wxEVT_MENU, &CDiff2Output::OnMenu, this);
    Bind(wxEVT_CLOSE_WINDOW, &CDiff2Output::OnClose, this);
    Bind(wxEVT_QX_MESSAGE, &CDiff2Output::OnMessage, this);
    m_pList->Bind(wxEVT_CONTEXT_MENU, &CDiff2Output::OnContextMenu, this);
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDiff2Output::OnActivated, this);
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateCompareButton(); });
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateCompareButton(); });
    return true;
}

void CDiff2Output::InsertColumns()
{
    std::wstring stored;
    if (CQxAppState* app = GetAppState())
        app->m_Settings.Profile().GetProfileString(LayoutSection(), kWidthsName, stored);
    const std::array<int, 2> widths = InitialWidths(stored);
    const int scroll = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const int listWidth = m_pList->GetClientSize().GetWidth();
    m_pList->AppendColumn(wxString(m_Specs[0]), wxLIST_FORMAT_LEFT, widths[0]);
    m_pList->AppendColumn(wxString(m_Specs[1]), wxLIST_FORMAT_LEFT,
                          std::max(widths[1], listWidth - scroll - widths[0] - 4));
}

void CDiff2Output::FillRows()
{
    m_Rows.clear();
    const std::string_view all(m_Output);
    // The longest right cells by characters, kept while parsing (the
    // shortest of them on top), so that the rows are read once.
    using Length = std::pair<size_t, size_t>; // characters, row
    std::vector<Length> longest;
    longest.reserve(kMeasuredCells + 1);
    const auto longer = [](const Length& a, const Length& b) { return a.first > b.first; };
    ParseCells(all, {Utf8FromWide(m_Prefixes[0]), Utf8FromWide(m_Prefixes[1])},
               [&](const std::string_view* cells, const bool* missing)
               {
                   Cells row;
                   for (size_t side = 0; side < 2; ++side)
                   {
                       row.from[side] = size_t(cells[side].data() - all.data());
                       row.size[side] = cells[side].size();
                       row.missing[side] = missing[side];
                   }
                   const size_t mark = row.missing[1] ? kMissingMarkLength : 0;
                   // A cell has no more characters than bytes: most are
                   // passed over without being counted.
                   const bool full = longest.size() >= kMeasuredCells;
                   const size_t length = full && cells[1].size() + mark <= longest.front().first
                                             ? 0
                                             : Utf8Length(cells[1]) + mark;
                   if (!full || length > longest.front().first)
                   {
                       longest.emplace_back(length, m_Rows.size());
                       std::push_heap(longest.begin(), longest.end(), longer);
                       if (longest.size() > kMeasuredCells)
                       {
                           std::pop_heap(longest.begin(), longest.end(), longer);
                           longest.pop_back();
                       }
                   }
                   m_Rows.push_back(row);
                   if (m_Rows.size() == kSampledRows)
                   {
                       const size_t read = row.from[1] + row.size[1];
                       const size_t expected = all.size() * kSampledRows / read + 1;
                       m_Rows.reserve(expected + expected / 8);
                   }
               });
    m_pList->SetItemCount(long(m_Rows.size()));
    std::vector<wxString> texts{wxString(m_Specs[1])};
    texts.reserve(longest.size() + 1);
    for (const Length& cell : longest)
        texts.push_back(CellWxText(cell.second, 1));
    const int needed = WidestText(m_pList, texts) + kCellPadding;
    const int scroll = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const int listWidth = m_pList->GetClientSize().GetWidth();
    m_pList->SetColumnWidth(
        1, std::max(needed + scroll, listWidth - scroll - m_pList->GetColumnWidth(0) - kFillGap));
}

void CDiff2Output::MapLocalFolder(size_t side)
{
    const std::wstring folder = LocalFolder(m_Specs[side]);
    if (folder.empty()) return;
    m_Roots[side] = folder + L"/";
    // The rows name depot files: the spec in its depot form, so that the
    // side's prefix can be cut from them.
    CCmd_Where where;
    const ServerWaitResult waited = RunAndWait(
        where, [&] { return where.Run(folder); }, m_ServerKey, this);
    if (!waited.Succeeded(where) || where.GetDepotPath().empty()) return;
    m_Specs[side] = where.GetDepotPath() + m_Specs[side].substr(folder.size());
}

bool CDiff2Output::Destroy()
{
    IQxWindowHost* host = IQxWindowHost::Get();
    if (m_bRegistered && host)
    {
        // The host drops it from its list and destroys it again.
        m_bRegistered = false;
        host->ModelessClosed(this);
        return true;
    }
    return wxDialog::Destroy();
}

void CDiff2Output::SaveAndReport()
{
    if (m_bReported) return;
    m_bReported = true;
    m_Placement.Save();
    if (CQxAppState* app = GetAppState())
    {
        std::wstring widths;
        for (int i = 0; i < kStoredColumns; ++i)
        {
            const int width = i < m_pList->GetColumnCount() ? m_pList->GetColumnWidth(i) : 0;
            widths += (i ? L"," : L"") + std::to_wstring(width);
        }
        app->m_Settings.Profile().WriteProfileString(LayoutSection(), kWidthsName, widths);
    }
    Hide();
    MessageBus* bus = MessageBus::Current();
    if (!m_pOwner || !bus)
    {
        Destroy();
        return;
    }
    bus->Post(WindowTarget::Attach(m_pOwner), WM_DIFF2_OUTPUT_CLOSED, 0,
              reinterpret_cast<intptr_t>(static_cast<wxWindow*>(this)));
}

void CDiff2Output::OnClose(wxCloseEvent& event)
{
    if (!event.CanVeto())
    {
        Destroy();
        return;
    }
    event.Veto();
    SaveAndReport();
}

// ---------------------------------------------------------------------------
// Rows and commands

long CDiff2Output::SelectedRow() const
{
    // The count first: the search walks the rows up to the selected one,
    // all of a large compare's when none is (as when the list opens).
    if (!m_pList || m_pList->GetSelectedItemCount() == 0) return -1;
    return m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

CDiff2Output::File CDiff2Output::CellFile(long row, int column) const
{
    return CellToFile(CellText(size_t(row), column), m_Prefixes[size_t(column)]);
}

void CDiff2Output::UpdateCompareButton()
{
    const long row = SelectedRow();
    if (wxWindow* compare = FindWindow(ToWx(IDC_DIFF2_OUTPUT_COMPARE)))
        compare->Enable(row >= 0 && m_Rows[size_t(row)].Comparable());
}

void CDiff2Output::SetStatusBarText(const wxString& text)
{
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->SetStatusBarText(text);
}

void CDiff2Output::Compare()
{
    const long row = SelectedRow();
    if (row < 0) return;
    if (!m_Rows[size_t(row)].Comparable())
    {
        MessageBeep(MB_OK);
        return;
    }
    File files[2] = {CellFile(row, 0), CellFile(row, 1)};
    for (File& file : files)
        if (file.type.empty()) file.type = L"text";
    auto command = std::make_unique<CCmd_Diff2>();
    command->Init(WindowTarget::Attach(this), true, false, m_ServerKey);
    if (!command->Run(files[0].path, files[1].path, files[0].revision, files[1].revision,
                      files[0].type, files[1].type, false, false, false))
        return;
    command.release(); // the reply hands it back
    SetStatusBarText(LoadStringResource(IDS_DEPOT_DIFF2_RUNNING));
}

void CDiff2Output::History()
{
    const long row = SelectedRow();
    if (row < 0 || !m_pOwner) return;
    const File file = CellFile(row, m_ClickedColumn);
    auto command = std::make_unique<CCmd_History>();
    // The depot tree opens the history window from the reply.
    command->Init(WindowTarget::Attach(m_pOwner), true, false, m_ServerKey);
    command->m_CallerValue = file.revision;
    command->m_CallerText = file.path;
    if (!command->Run(file.path)) return;
    command.release();
    SetStatusBarText(LoadStringResource(IDS_HISTORY_STARTING));
}

bool CDiff2Output::ChooseViewer()
{
    IQxPaneHost* pane = QxPaneHost();
    if (pane) pane->AddAppModalCount(1);
    CViewerDlg dialog(nullptr);
    const bool chosen = dialog.DoModal() == IDOK;
    if (pane) pane->AddAppModalCount(-1);
    if (!chosen) return false;
    const std::wstring viewer = dialog.GetViewer().ToStdWstring();
    m_Viewer = viewer;
    if (viewer != QxCopyOpener::kAssociated)
        if (CQxAppState* app = GetAppState()) app->m_Settings.AddRecentViewer(viewer);
    return true;
}

void CDiff2Output::View()
{
    const long row = SelectedRow();
    if (row < 0) return;
    File file = CellFile(row, m_ClickedColumn);
    if (file.type.empty()) file.type = L"text";
    if (!ChooseViewer()) return;
    m_ViewType = file.type;
    m_bTextLike = file.type.find(L"text") != std::wstring::npos ||
                  file.type.find(L"symlink") != std::wstring::npos;
    auto command = std::make_unique<CCmd_PrepBrowse>();
    command->Init(WindowTarget::Attach(this), true, m_ServerKey != 0, m_ServerKey);
    command->m_TextKind = m_bTextLike ? 1 : 2;
    if (!command->Run(file.path, file.type, file.revision, false)) return;
    command.release(); // the reply hands it back
    SetStatusBarText(LoadStringResource(IDS_DEPOT_STATUS_FETCH_VIEW));
}

void CDiff2Output::OnPrepBrowseDone(QxMessageEvent& event)
{
    std::unique_ptr<CQxCommand> command = event.TakePayload<CQxCommand>();
    SetStatusBarText(wxString());
    auto* browse = dynamic_cast<CCmd_PrepBrowse*>(command.get());
    if (!browse || browse->GetError()) return;
    if (CQxAppState* app = GetAppState()) app->m_TempCopies.Add(browse->GetTempFilePath());
    // Through the one opener, which never hands a program to the desktop.
    QxCopyOpener::Request request;
    request.file = browse->GetTempFilePath();
    request.viewer = m_Viewer;
    request.fileType = m_ViewType;
    request.text = m_bTextLike;
    QxCopyOpener::Open(this, request,
                       [this](std::wstring& viewer)
                       {
                           if (!ChooseViewer()) return false;
                           viewer = m_Viewer;
                           return true;
                       });
    m_Viewer = request.viewer;
}

void CDiff2Output::FileInformation()
{
    const long row = SelectedRow();
    if (row < 0) return;
    m_FileInfoPath = CellFile(row, m_ClickedColumn).path;
    // Opened by every client, then the file's own state, on the worker
    // under the one lock.
    auto command = std::make_unique<CQxFileInfoCommand>(m_FileInfoPath);
    command->Init(WindowTarget::Attach(this), true, true, m_ServerKey);
    command->SetReplyMsg(WM_FILE_INFO_DONE);
    if (!command->Run()) return;
    command.release();
    SetStatusBarText(LoadStringResource(IDS_STARTUP_FILE_INFO));
}

void CDiff2Output::OnFileInfoDone(QxMessageEvent& event)
{
    std::unique_ptr<CQxCommand> command = event.TakePayload<CQxCommand>();
    auto* info = dynamic_cast<CQxFileInfoCommand*>(command.get());
    // The lock the query took goes back on every path, unless the key is
    // the list's own.
    if (info && m_ServerKey == 0) info->ReleaseServerLock();
    CQxAppState* app = GetAppState();
    IQxPaneHost* pane = QxPaneHost();
    if (info && !info->GetError() && app && !(pane && pane->IsClosing()))
    {
        CQxSettings& settings = app->m_Settings;
        settings.UpdateUserAtClient();
        const CQxFrameDialogs::FileInfo fields =
            CQxFrameDialogs::MakeFileInfo(info->m_pStats.get(), m_FileInfoPath,
                                          info->GetFileStatsList(), settings.GetUserAtClient());
        info->GetFileStatsList().clear();
        auto* dialog = new CFileInfoDlg(this);
        CQxOperationDialogs::Fill(*dialog, fields);
        if (dialog->Create())
            m_FileInfoWindows.push_back(dialog);
        else
            dialog->Destroy();
    }
    SetStatusBarText(wxString());
}

void CDiff2Output::ShowWholeOutput()
{
    m_pList->SetFocus();
    auto* window = new CSpecDescDlg(m_pOwner);
    window->m_bModeless = true;
    window->m_ServerKey = m_ServerKey;
    window->SetDescription(wxString(WideFromUtf8(m_Output)), true);
    window->m_Subject = wxString(m_Roots[0]) + "... <> " + wxString(m_Roots[1]) + "...";
    window->m_Caption = m_Caption;
    window->m_ObjectKind = CCmd_Describe::kChangeDescription;
    if (!window->Create(m_pOwner)) window->DestroyWindow();
}

void CDiff2Output::RunCommand(int id)
{
    switch (id)
    {
    case IDC_DIFF2_OUTPUT_COMPARE:
        Compare();
        return;
    case IDC_DIFF2_OUTPUT_WHOLE:
        ShowWholeOutput();
        return;
    case ID_FILE_HISTORY:
        History();
        return;
    case IDC_DIFF2_OUTPUT_VIEW:
        View();
        return;
    case IDC_DIFF2_OUTPUT_FILE_INFO:
        FileInformation();
        return;
    }
    const long row = SelectedRow();
    if (row < 0) return;
    const File file = CellFile(row, m_ClickedColumn);
    if (id == ID_EDIT_COPY)
        CopyTextToClipboard(wxString(CopyText(file)));
    else if (id == ID_STATUS_FIND_IN_DEPOT)
    {
        if (IQxPaneHost* host = QxPaneHost()) host->ExpandDepotToPath(file.path, 1);
    }
    else if (id == IDC_DIFF2_OUTPUT_REVISION_GRAPH || id == IDC_DIFF2_OUTPUT_ANNOTATE)
    {
        if (CQxLauncher* launcher = GetLauncher())
        {
            if (id == IDC_DIFF2_OUTPUT_REVISION_GRAPH)
                launcher->RunMorvaneRevisionGraph(file.path);
            else
                launcher->RunMorvaneAnnotate(file.path);
        }
    }
}

wxMenu* CDiff2Output::BuildContextMenu(int column)
{
    auto* menu = new wxMenu;
    const long row = SelectedRow();
    if (row >= 0)
    {
        m_ClickedColumn = column;
        const bool comparable = m_Rows[size_t(row)].Comparable();
        if (comparable)
        {
            menu->Append(ToWx(IDC_DIFF2_OUTPUT_COMPARE),
                         LoadStringResource(IDS_DIFF2_OUTPUT_COMPARE));
            menu->AppendSeparator();
        }
        const std::wstring cell = CellText(size_t(row), column);
        if (comparable || cell.find(L'<') == std::wstring::npos)
        {
            menu->Append(ToWx(ID_EDIT_COPY), LoadStringResource(IDS_FORCE_SYNC_MENU_COPY));
            menu->Append(ToWx(ID_STATUS_FIND_IN_DEPOT),
                         LoadStringResource(IDS_LOCATE_IN_DEPOT_PANE));
            menu->Append(ToWx(IDC_DIFF2_OUTPUT_VIEW), LoadStringResource(IDS_DIFF2_OUTPUT_VIEW));
            menu->Append(ToWx(IDC_DIFF2_OUTPUT_FILE_INFO),
                         LoadStringResource(IDS_DEPOTCMD_FILE_INFO));
            // The companion client's items only where it is there.
            IQxPaneHost* host = QxPaneHost();
            if (host && host->HasRevisionGraph())
                menu->Append(ToWx(IDC_DIFF2_OUTPUT_REVISION_GRAPH),
                             LoadStringResource(IDS_DEPOTCMD_REVISION_GRAPH));
            if (host && host->HasAnnotate())
                menu->Append(ToWx(IDC_DIFF2_OUTPUT_ANNOTATE),
                             LoadStringResource(IDS_DEPOTCMD_ANNOTATE_COMPANION));
            // The history window belongs to the depot tree that opened the list.
            if (m_pOwner)
                menu->Append(ToWx(ID_FILE_HISTORY), LoadStringResource(IDS_DEPOTCMD_HISTORY));
            menu->AppendSeparator();
        }
    }
    menu->Append(ToWx(IDC_DIFF2_OUTPUT_WHOLE), LoadStringResource(IDS_DIFF2_OUTPUT_WHOLE));
    return menu;
}

void CDiff2Output::OnContextMenu(wxContextMenuEvent& event)
{
    CQxAppState* app = GetAppState();
    if (m_ServerKey == 0 && app && app->m_ServerState.IsBusy()) return;
    const long row = SelectedRow();
    const wxPoint screen = event.GetPosition();
    const bool fromKeyboard = screen == wxDefaultPosition;
    wxPoint at = fromKeyboard ? wxPoint(kKeyboardMenuOffset, kKeyboardMenuOffset)
                              : m_pList->ScreenToClient(screen);
    int column = 0;
    if (row >= 0 && !fromKeyboard)
    {
        int flags = 0;
        long subItem = -1;
        const long hit = m_pList->HitTest(at, flags, &subItem);
        if (hit == row && subItem >= 0)
            column = int(subItem);
        else
        {
            wxRect rect;
            m_pList->GetItemRect(row, rect);
            at = rect.GetPosition() + wxPoint(kKeyboardMenuOffset, kKeyboardMenuOffset);
        }
    }
    std::unique_ptr<wxMenu> menu(BuildContextMenu(column));
    m_pList->PopupMenu(menu.get(), at);
}

void CDiff2Output::OnActivated(wxListEvent&)
{
    Compare();
}

void CDiff2Output::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == wxID_CANCEL || id == wxID_OK)
        SaveAndReport();
    else if (id == ToWx(IDC_DIFF2_OUTPUT_COMPARE) || id == ToWx(IDC_DIFF2_OUTPUT_WHOLE))
        RunCommand(int(CommandIds::FromWx(id)));
    else
        event.Skip();
}

void CDiff2Output::OnMenu(wxCommandEvent& event)
{
    RunCommand(int(CommandIds::FromWx(event.GetId())));
}

void CDiff2Output::OnMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_PREPBROWSE_DONE:
        OnPrepBrowseDone(event);
        return;
    case WM_FILE_INFO_DONE:
        OnFileInfoDone(event);
        return;
    case WM_FILE_INFO_CLOSED:
    {
        auto* window = reinterpret_cast<wxWindow*>(event.GetLParam());
        const auto it = std::find(m_FileInfoWindows.begin(), m_FileInfoWindows.end(), window);
        if (it != m_FileInfoWindows.end())
        {
            m_FileInfoWindows.erase(it);
            window->Destroy();
        }
        event.SetResult(1);
        return;
    }
    case WM_DIFF2_DONE:
        break;
    default:
        event.Skip();
        return;
    }
    std::unique_ptr<CQxCommand> command = event.TakePayload<CQxCommand>();
    auto* diff = dynamic_cast<CCmd_Diff2*>(command.get());
    if (diff && !diff->GetOutput().empty())
        ShowAppMessageBox(this, wxString(diff->GetOutput()), MB_OK | MB_ICONINFORMATION);
    SetStatusBarText(wxString());
}
