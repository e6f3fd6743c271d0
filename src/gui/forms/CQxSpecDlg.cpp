/*
 * Builds a scrolled page of controls from a server form and lets the model read the user's entries
 * back through them. SetSpec fills m_Model, BuildControls makes labels and controls for its
 * fields, and LayoutFor stretches the recorded rectangles when the page grows. m_Controls finds a
 * control by field tag, m_Layout keeps windows in building order, and DestroyControls empties
 * both. In a change form the ticks of the Files list depend on the sets given to SetSubmitFiles
 * and on a server check whose reply arrives later. The page also offers a folder browse, field
 * descriptions and editing in the console client.
 */
#include "CQxSpecDlg.h"

#include "CCmd_Describe.h"
#include "CCmd_SendSpec.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "CQxFrameDialogs.h"
#include "CQxLauncher.h"
#include "CQxUnchangedFilesCheck.h"
#include "CReviewList.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxFolderPicker.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cwctype>

namespace
{
// A field holding this text is a placeholder for a name not chosen yet; BuildControls shows it
// empty and writable.
constexpr const wchar_t* kNewSpecName = L"x_new_spec_name_x";
constexpr int kFieldColumns = 64; // characters across the field area
constexpr int kJobsLines = 3;
constexpr int kFilesLines = 6;
constexpr int kMultiLines = 4;
constexpr int kDescriptionLines = 3;
constexpr int kAltRootsLines = 2;
constexpr int kLongText = 64;      // a text field this long or longer has several lines
constexpr int kEditPadding = 10;   // an edit's frame around one line of text
constexpr int kCheckBoxLevel = 10; // two-value selects are check boxes above it
constexpr int kTextColumns = 64;   // a long text field's line
constexpr int kFewFields = 16;     // a form this small gives long texts four lines
constexpr int kMinTextLines = 2;   // "MinMultiLineSize" below it means the default
constexpr int kDefaultTextLines = 3;
// The console client lists a changelist's files by status from this level.
constexpr int kLevelConsoleChangeStatus = 10;
constexpr const wchar_t* kPlacementSpecInfo = L"SpecInfo";
// Servers of these levels give the first fields no places of their own.
constexpr int kLevelFixedPlacesFrom = 8;
constexpr int kLevelFixedPlacesTo = 15;

// A fixed place: the first letter (0 keeps the field's), the row (0 a new
// row, 1 the last row, 2 the row before it, -1 kept) and the second letter.
struct FixedPlace
{
    int type;
    // The field's number in the store, counted from 0.
    int index;
    wchar_t first;
    int rowBack;
    wchar_t second;
};
// Example: the entry for client field 3 has the letter M and row 2, which puts it in the middle of
// the second last row. When fields 0 to 2 each took a row, that is the row of field 1.
constexpr FixedPlace kFixedPlaces[] = {
    {CCmd_Describe::kBranch, 1, L'B', 0, L'H'}, {CCmd_Describe::kBranch, 2, L'B', 0, L'H'},
    {CCmd_Describe::kBranch, 3, L'M', 1, L'H'}, {CCmd_Describe::kLabel, 1, L'B', 0, L'H'},
    {CCmd_Describe::kLabel, 2, L'B', 0, L'H'},  {CCmd_Describe::kLabel, 3, L'M', 1, L'H'},
    {CCmd_Describe::kChange, 1, L'M', 0, L'H'}, {CCmd_Describe::kChange, 2, L'B', 1, L'H'},
    {CCmd_Describe::kChange, 3, L'B', 0, L'H'}, {CCmd_Describe::kChange, 4, L'M', 1, L'H'},
    {CCmd_Describe::kClient, 1, L'B', 0, L'H'}, {CCmd_Describe::kClient, 2, L'B', 0, L'H'},
    {CCmd_Describe::kClient, 3, L'M', 2, L'H'}, {CCmd_Describe::kClient, 4, L'M', 0, L'H'},
    {CCmd_Describe::kUser, 1, L'M', 0, L'H'},   {CCmd_Describe::kUser, 2, 0, 1, L'H'},
    {CCmd_Describe::kUser, 3, 0, -1, L'H'},     {CCmd_Describe::kUser, 4, L'M', 1, L'H'},
};

// Null without an application state; callers then use their defaults.
CQxSettings* Settings()
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}

// Level 0 without an application state, so tests for a minimum level fail.
int ServerLevel()
{
    CQxAppState* app = GetAppState();
    return app ? app->m_ServerState.m_ServerLevel.load() : 0;
}

bool SettingOn(std::atomic<int> CQxSettings::*setting)
{
    CQxSettings* s = Settings();
    return s && (s->*setting).load() != 0;
}

// The GTK edits keep LF; the model speaks CR LF.
std::wstring FromControl(const wxString& text)
{
    std::wstring out;
    for (wchar_t c : text.ToStdWstring())
    {
        // Existing CRs are dropped and one is put before each LF, so a text that already has CR LF
        // does not get doubled CRs.
        if (c == L'\n') out += L'\r';
        if (c != L'\r') out += c;
    }
    return out;
}

// In one copy: a View's text is long.
wxString ToControl(const std::wstring& text)
{
    wxString out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        // Copies the runs between the CRs whole instead of going character by character; the LFs
        // stay in the runs.
        size_t cr = text.find(L'\r', at);
        if (cr == std::wstring::npos) cr = text.size();
        out.append(text.data() + at, cr - at);
        at = cr + 1;
    }
    return out;
}

// The result has at least one part, even for an empty text, and empty parts are kept: "a//b" split
// at the slash gives "a", "" and "b".
std::vector<std::wstring> SplitAt(const std::wstring& text, wchar_t sep)
{
    std::vector<std::wstring> out;
    size_t at = 0;
    for (;;)
    {
        size_t end = text.find(sep, at);
        out.push_back(text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        if (end == std::wstring::npos) return out;
        at = end + 1;
    }
}

bool IsList(int type)
{
    return type == CSpecData::kWordList || type == CSpecData::kLineList;
}

// What the layout measures of a font: a one-line edit's height and a
// character's height and width, measured once per font: a probe edit
// costs as much as a field.
struct FontMetrics
{
    int editHeight = 0, charHeight = 0, charWidth = 0;
};

// The answer refers into a static map. Entries of a std::map stay where they are when others are
// added, so the reference remains valid after further fonts were measured.
const FontMetrics& MetricsOf(wxWindow* page)
{
    static std::map<std::wstring, FontMetrics> known;
    const std::wstring key = page->GetFont().GetNativeFontInfoDesc().ToStdWstring();
    auto it = known.find(key);
    if (it != known.end()) return it->second;
    auto* probe = new wxTextCtrl(page, wxID_ANY, "Xg");
    probe->SetFont(page->GetFont());
    FontMetrics m;
    m.editHeight = probe->GetBestSize().y;
    probe->Destroy();
    m.charHeight = page->GetCharHeight();
    m.charWidth = page->GetCharWidth();
    return known[key] = m;
}
} // namespace

CQxSpecDlg::CQxSpecDlg(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxVSCROLL | wxTAB_TRAVERSAL)
{
    SetName("SpecPage");
    m_Model.SetView(this);
    // The setting may be negative; its absolute value is the font height in pixels, and 0 leaves
    // the theme's font.
    const int size = Settings() ? std::abs(Settings()->m_DialogFontSize.load()) : 0;
    if (size > 0)
    {
        wxFont font = GetFont();
        font.SetPixelSize(wxSize(0, size));
        SetFont(font);
    }
    Bind(wxEVT_SIZE, &CQxSpecDlg::OnSize, this);
    // Page steps are a fixed 100 pixels, not a screenful.
    auto page = [this](int units)
    {
        int x = 0, y = 0;
        GetViewStart(&x, &y);
        Scroll(x, std::max(0, y + units));
    };
    // Neither handler skips its event, so the window's own scrolling by a screenful does not
    // follow.
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, [page](wxScrollWinEvent&) { page(kPageStep / kLineStep); });
    Bind(wxEVT_SCROLLWIN_PAGEUP, [page](wxScrollWinEvent&) { page(-kPageStep / kLineStep); });
    // Typing and choosing change the form; a tick of a check box does not.
    Bind(wxEVT_TEXT, &CQxSpecDlg::NoteChange, this);
    Bind(wxEVT_CHOICE, &CQxSpecDlg::NoteChange, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseRoot(); },
        guiplatform::CommandIds::ToWx(IDC_SPEC_BROWSE_ROOT));
}

CQxSpecDlg::~CQxSpecDlg()
{
    // Stops a running files check before the page goes, then takes back the view pointer given to
    // the model in the constructor.
    CancelFilesCheck();
    m_Model.SetView(nullptr);
}

// Fills the model but makes no controls; BuildControls must follow to show the form. The result is
// kept in m_bFreshSpec, which lets the next build take the View text the model has just prepared.
bool CQxSpecDlg::SetSpec(const std::wstring& form, const std::wstring& definition, int type,
                         bool submit)
{
    m_bFreshSpec = m_Model.SetSpec(form, definition, type, submit);
    return m_bFreshSpec;
}

// Works out the line height and the column widths from the font and the longest tag. It has to run
// before any control is added, since the Add methods place their windows by m_M.
void CQxSpecDlg::SetMetrics()
{
    // GTK sizes the probe by the theme's font; the page's may be larger.
    const FontMetrics& font = MetricsOf(this);
    m_M.line = std::max(font.editHeight, font.charHeight + kEditPadding);
    const CSpecData& d = m_Model.Store();
    std::wstring longest;
    for (int i = 0; i < d.Count(); ++i)
    {
        std::wstring tag = d.GetTag(i);
        size_t mark = tag.find(CSpecData::kGroupMark);
        // Grouped fields are labelled with the part before the mark, so the rest must not widen
        // the label column.
        if (mark != std::wstring::npos) tag.erase(mark);
        if (tag.size() > longest.size()) longest = tag;
    }
    m_M.labelWidth = GetTextExtent(wxString(longest + L":*")).x + m_M.labelGap;
    // With characters 8 pixels wide the field area is 64 * 8 = 512; a label column of 200 pixels
    // raises it to 600, so the label takes at most a third.
    m_M.fieldWidth = std::max(kFieldColumns * font.charWidth, m_M.labelWidth * 3);
    m_M.controlWidth = m_M.fieldWidth - m_M.labelWidth;
    m_M.halfWidth = m_M.fieldWidth / 2 - 2 * m_M.labelGap - m_M.labelWidth;
}

// Answers the top of the field's row and records it, so m_RowTops gets an entry per call, also
// when a row is shared. m_RowBack from PlaceForOldServer outranks the field's newRow flag and is
// used up by one call. With tops 10 and 40 recorded, 1 row back gives 40 and 2 gives 10; when too
// few are recorded the field starts a new row at m_Y.
int CQxSpecDlg::RowTop(const CSpecData::Field& f)
{
    const int back = m_RowBack < 0 ? (f.newRow ? 0 : 1) : m_RowBack;
    m_RowBack = -1;
    if (back > 0 && int(m_RowTops.size()) >= back)
    {
        const int top = m_RowTops[m_RowTops.size() - size_t(back)];
        m_RowTops.push_back(top);
        return top;
    }
    m_RowTops.push_back(m_Y);
    return m_Y;
}

wxStaticText* CQxSpecDlg::AddLabel(const std::wstring& text, const CSpecData::Field& f, int x,
                                   int y)
{
    // Starting 3 pixels lower and being 3 less high, the label ends level with a one-line edit.
    auto* label = new wxStaticText(this, wxID_ANY, wxString(text), wxPoint(x, y + 3),
                                   wxSize(m_M.labelWidth, m_M.line - 3), wxST_NO_AUTORESIZE);
    AddPlaced(label, kLabel, &f, false);
    return label;
}

// Records the window with its present rectangle, which LayoutFor takes as the base for later
// sizes. Callers therefore size the window first. A null field, as for the browse button, means
// neither half width nor middle or right placement.
void CQxSpecDlg::AddPlaced(wxWindow* window, Kind kind, const CSpecData::Field* f, bool grows)
{
    Placed p;
    p.window = window;
    // Without a font of its own the page's is the theme's, which the
    // controls have already.
    if (kind != kMultiEdit && m_hasFont) window->SetFont(GetFont());
    p.kind = kind;
    p.rect = window->GetRect();
    p.half = f && f->second == L'H';
    p.middle = f && f->first == L'M';
    p.right = f && f->first == L'R';
    p.grows = grows;
    m_Layout.push_back(p);
}

// Registers the control under the field's tag, by which the model's questions find it, and shows
// the matching header comment as a tooltip. The text in unchecked is what a check box without a
// tick reports. A null label is allowed.
void CQxSpecDlg::AddControl(int field, wxStaticText* label, wxWindow* control, Kind kind,
                            const std::wstring& unchecked)
{
    const std::wstring& tag = m_Model.Store().GetTag(field);
    FieldControl c;
    c.label = label;
    c.control = control;
    c.kind = kind;
    c.unchecked = unchecked;
    c.comment = FindFieldComment(tag);
    if (!c.comment.empty())
    {
        control->SetToolTip(wxString(c.comment));
        if (label) label->SetToolTip(wxString(c.comment));
    }
    m_Controls[tag] = c;
}

// Replaces the whole page. Plain fields and AltRoots come first in form order; the other lists are
// collected and placed below them in a second pass. An exception is the Jobs list of a change,
// which goes right above JobStatus when that field exists.
bool CQxSpecDlg::BuildControls()
{
    DestroyControls();
    SetMetrics();
    // The multi-line edits share one fixed-pitch font.
    m_FixedFont = wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
    m_FixedFont.SetPointSize(GetFont().GetPointSize());
    if (CQxSettings* s = Settings(); s && !s->m_DialogFontFace.Get().empty())
        m_FixedFont.SetFaceName(wxString(s->m_DialogFontFace.Get()));
    CSpecData& d = m_Model.Store();
    const int type = m_Model.FormType();
    m_Y = m_M.margin;
    bool jobsBuilt = false;
    std::vector<int> lists;
    for (int i = 0; i < d.Count(); ++i)
    {
        const CSpecData::Field& f = d.At(i);
        if (IsList(f.type))
        {
            if (f.tag == L"AltRoots")
                AddTextField(i);
            else
                lists.push_back(i);
            continue;
        }
        if (f.value == kNewSpecName)
        {
            d.SetValue(i, std::wstring());
            d.SetReadOnly(i, false);
        }
        // A job's name can be edited only while it reads "new"; a Status of "new", on the other
        // hand, is locked.
        if (type == CCmd_Describe::kJob && f.tag == L"Job") d.SetReadOnly(i, f.value != L"new");
        if (type == CCmd_Describe::kJob && f.tag == L"Status" && f.value == L"new")
            d.SetReadOnly(i, true);
        // The Jobs list stands just above a following JobStatus.
        if (type == CCmd_Describe::kChange && f.tag == L"JobStatus" && !d.m_Jobs.empty() &&
            !d.m_Jobs.front().empty())
        {
            int jobs = d.Find(L"Jobs");
            if (jobs >= 0)
            {
                AddCheckList(jobs, kJobsLines);
                // Remembered so that the second pass does not build the Jobs list again.
                jobsBuilt = true;
            }
        }
        // Must come before the field is added: it changes the field's letters and sets m_RowBack,
        // which RowTop reads.
        PlaceForOldServer(i);
        if (f.type == CSpecData::kSelect)
            AddSelectField(i);
        else
            AddTextField(i);
    }
    for (int i : lists)
    {
        const CSpecData::Field& f = d.At(i);
        if (type == CCmd_Describe::kChange && f.tag == L"Jobs")
        {
            // A first row that is empty counts as no list at all, here and for the files.
            if (!jobsBuilt && !d.m_Jobs.empty() && !d.m_Jobs.front().empty())
                AddCheckList(i, kJobsLines);
        }
        else if (type == CCmd_Describe::kChange && f.tag == L"Files")
        {
            // Files that are not shown are also dropped from the store, so a later build cannot
            // take them from there again.
            if (m_bShowFiles && !d.m_Files.empty() && !d.m_Files.front().empty())
            {
                AddCheckList(i, kFilesLines);
                CheckChangedFiles();
            }
            else
                d.m_Files.clear();
        }
        else
            AddTextField(i);
    }
    int width = 0;
    for (const Placed& p : m_Layout)
        width = std::max(width, p.rect.GetRight() + 1);
    // The size at which the recorded rectangles fit as they are. LayoutFor hands out only what the
    // page has beyond it, and below it the page scrolls.
    m_MinSize = wxSize(width + m_M.margin, std::max(kMinHeight, m_Y + m_M.rowGap));
    // Set with the first build: before it there is nothing to scroll.
    int stepX = 0, stepY = 0;
    GetScrollPixelsPerUnit(&stepX, &stepY);
    if (stepY != kLineStep) SetScrollRate(0, kLineStep);
    SetVirtualSize(m_MinSize);
    m_bBuilt = true;
    // The model's prepared View text serves one build; after that AddTextField asks DisplayText
    // for the current text.
    m_bFreshSpec = false;
    // Lets ApplyChangeOptions see whether the files option has changed since this build.
    m_bBuiltWithFiles = m_bShowFiles;
    auto first = std::find_if(
        m_Layout.begin(), m_Layout.end(),
        [](const Placed& p)
        {
            // The cast relies on the order of the kinds: what is not a label and does not lie
            // above kMultiEdit is a text control. Read-only edits are passed over, so the focus
            // lands where the user can change something.
            return p.kind != kLabel && p.window->IsEnabled() && p.window->IsShown() &&
                   !(p.kind <= kMultiEdit && !static_cast<wxTextCtrl*>(p.window)->IsEditable());
        });
    if (first != m_Layout.end()) first->window->SetFocus();
    // Lines the clients pane added stand selected after the marker's
    // empty line.
    auto* view = dynamic_cast<wxTextCtrl*>(ControlOf(L"View"));
    if (view && m_Model.HasViewMarker())
    {
        view->SetFocus();
        const wxString text = view->GetValue();
        // The edit holds bare LFs, so an empty line shows as two in a row. In "a\n\nb" they are
        // found at 1, and 1 + 2 = 3 is the first character behind the empty line.
        const int empty = text.Find("\n\n");
        if (empty != wxNOT_FOUND)
        {
            view->SetSelection(empty + 2, long(text.length()));
            view->ShowPosition(long(text.length()));
        }
    }
    // Comes last because LayoutFor does nothing until m_bBuilt is set, and it needs m_MinSize.
    LayoutFor(GetClientSize());
    return true;
}

// Adds a label and an edit for a field, with several lines for lists and long texts. The letter in
// first decides where the field starts, the one in second whether it takes half the width, and
// RowTop the row.
void CQxSpecDlg::AddTextField(int field)
{
    const CSpecData::Field& f = m_Model.Store().At(field);
    const int type = m_Model.FormType();
    const bool editable = !f.readOnly;
    // The model made the View's text as it read the form: a long one costs,
    // also as a copy.
    const bool shownView = f.tag == L"View" && m_bFreshSpec;
    std::wstring value = shownView ? std::wstring() : m_Model.DisplayText(field);
    const std::wstring& shown = shownView ? m_Model.ShownView() : value;
    long style = 0;
    if (f.tag == L"Password")
    {
        if (ServerLevel() >= kLevelPasswordInForm)
        {
            // Not shown: it sends back what it was fetched with.
            auto* edit = new CQxEditBox(this);
            edit->Create(this, wxID_ANY, wxString(value), wxPoint(0, 0), wxSize(1, 1),
                         wxTE_PASSWORD);
            edit->Hide();
            // Kept outside m_Layout, so LayoutFor does not move it and it takes no room, while
            // m_Controls still finds it when the model reads the form.
            m_Hidden.push_back(edit);
            AddControl(field, nullptr, edit, kSingleEdit);
            return;
        }
        // The connection's password stands in for the mask; it only tells
        // whether the user typed a new one, and is never sent unless so.
        CQxSettings* s = Settings();
        if (value.compare(0, 6, CQxSpecModel::kMaskedPassword) == 0 && s) value = s->GetPassword();
        m_Model.SetShownPassword(value);
        style |= wxTE_PASSWORD;
    }

    // A text field of length 0 is treated as a long one.
    bool multi =
        IsList(f.type) || (f.type == CSpecData::kText && (f.length == 0 || f.length >= kLongText));
    int lines = 1;
    bool grows = false;
    if (multi)
    {
        lines = kMultiLines;
        grows = true;
        if (f.type == CSpecData::kText && f.length >= kLongText)
        {
            lines = TextLineCount();
            if (m_Model.Store().Count() <= kFewFields) lines = std::max(lines, kMultiLines);
            // Rounds up to whole lines of 64 characters: a length of 300 gives (300 + 63) / 64 = 5
            // lines. A length of 100 gives 2, so there the configured minimum decides.
            lines = std::max(lines, (f.length + kTextColumns - 1) / kTextColumns);
        }
        if (f.tag == L"AltRoots")
        {
            lines = kAltRootsLines;
            // Fields of a fixed height take no share of the extra height that LayoutFor hands out.
            grows = false;
        }
        else if (f.tag == L"Description" &&
                 (type == CCmd_Describe::kClient || type == CCmd_Describe::kLabel ||
                  type == CCmd_Describe::kBranch))
        {
            lines = kDescriptionLines;
            grows = false;
        }
    }
    // With the label above, the edit starts one line lower and takes the whole field width.
    const bool above = multi && SettingOn(&CQxSettings::m_AllowPromptAbove);
    int x = m_M.margin;
    if (f.first == L'M') x += m_M.fieldWidth / 2;
    if (f.first == L'I') x += m_M.labelWidth + m_M.labelGap;
    const int y = RowTop(f);
    std::wstring text = f.tag + (f.required && editable ? L":*" : L":");
    wxStaticText* label = AddLabel(text, f, x, y);

    int width = f.second == L'H' ? m_M.halfWidth : m_M.controlWidth;
    // Root and Options take the full width even when their letters ask for half.
    if (f.tag == L"Root" || f.tag == L"Options") width = m_M.controlWidth;
    // Each text line counts 8 pixels less than a one-line edit, with 10 for the frame: a line
    // height of 30 and 4 lines give 22 * 4 + 10 = 98.
    const int height = multi ? (m_M.line - 8) * lines + 10 : m_M.line;
    wxRect r(x + m_M.labelWidth + m_M.labelGap, y, width - m_M.labelGap, height);
    // Reaches to the right edge of the field area, whatever width the letters gave.
    if (multi) r.width = m_M.margin + m_M.fieldWidth - r.x;
    if (above) r = wxRect(x, y + m_M.line, m_M.fieldWidth, height);

    if (!editable) style |= wxTE_READONLY;
    if (multi)
    {
        style |= wxTE_MULTILINE;
        // Lines of a View or Reviews list are entries, so a long one scrolls sideways instead of
        // wrapping into what looks like two.
        if (f.tag == L"View" || f.tag == L"Reviews") style |= wxTE_DONTWRAP | wxHSCROLL;
    }
    // A multi-line edit takes the fixed font as the widget's own: the text
    // control's SetFont would also tag the whole text with it, a second
    // pass over a long View. A page font of its own is inherited that way
    // at creation, so there the edit starts empty and drops that tag.
    auto* edit = new CQxEditBox(this);
    const bool inherits = multi && m_hasFont;
    edit->Create(this, wxID_ANY, inherits ? wxString() : ToControl(shown), r.GetPosition(),
                 r.GetSize(), style);
    if (inherits) edit->SetDefaultStyle(wxTextAttr());
    if (multi) edit->wxControl::SetFont(m_FixedFont);
    // ChangeValue sends no text event, so filling the edit does not reach NoteChange.
    if (inherits) edit->ChangeValue(ToControl(shown));
    if (!editable) edit->SetCanFocus(false);
    AddPlaced(edit, multi ? kMultiEdit : kSingleEdit, &f, grows);
    AddControl(field, label, edit, multi ? kMultiEdit : kSingleEdit);
    // The first root of a client form can be picked as a folder.
    if (type == CCmd_Describe::kClient && f.tag == L"Root" && m_BrowseTag.empty() && editable)
    {
        m_BrowseTag = f.tag;
        AddBrowseButton(edit);
    }
    // Takes the larger value because a field that shares a row may be less high than its
    // neighbour; the next new row must clear both.
    m_Y = std::max(m_Y, r.GetBottom() + 1 + m_M.rowGap);
}

// Adds a check box or a drop-down for a field with fixed values. The choice between them depends
// on the number of values, the server level and, in a job form, a setting.
void CQxSpecDlg::AddSelectField(int field)
{
    const CSpecData::Field& f = m_Model.Store().At(field);
    const bool editable = !f.readOnly;
    // The stored value is "current:v1/v2/..."; without a list, only the current.
    std::wstring current = f.value;
    std::vector<std::wstring> values;
    // "open:open/closed" splits into the current value "open" and the choices "open" and "closed".
    size_t colon = f.value.find(L':');
    if (colon != std::wstring::npos)
    {
        current = f.value.substr(0, colon);
        values = SplitAt(f.value.substr(colon + 1), L'/');
    }
    std::wstring tag = f.tag;
    std::wstring labelText;
    size_t mark = tag.find(CSpecData::kGroupMark);
    // A box can stand for exactly two values, so three or more, or a field without a list, become
    // a drop-down.
    bool checkBox = values.size() == 2 && ServerLevel() > kCheckBoxLevel;
    if (mark == std::wstring::npos)
    {
        labelText = tag + (f.required && editable ? L":*" : L":");
        if (m_Model.FormType() == CCmd_Describe::kJob)
            checkBox = checkBox && SettingOn(&CQxSettings::m_Cvt2ValComboToChkBx);
        m_LastGroup.clear();
    }
    else
    {
        std::wstring group = tag.substr(0, mark);
        // Neighbouring fields with the same part before the mark share one label: the first gets
        // it, the others get none. A field without a mark clears m_LastGroup, so a group that
        // follows is labelled again.
        if (group != m_LastGroup) labelText = group + L":";
        m_LastGroup = group;
    }
    int x = m_M.margin;
    if (f.first == L'M') x += m_M.fieldWidth / 2;
    if (f.first == L'I') x += m_M.labelWidth + m_M.labelGap;
    const int y = RowTop(f);
    wxStaticText* label = labelText.empty() ? nullptr : AddLabel(labelText, f, x, y);
    int width = f.second == L'H' ? m_M.halfWidth : m_M.controlWidth;
    wxRect r(x + m_M.labelWidth + m_M.labelGap, y, width - m_M.labelGap, m_M.line);

    if (checkBox && (f.first == L'M' || f.first == L'R'))
    {
        // The middle and right boxes of a row: a label's width each, the
        // right one against the field's right edge.
        const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
        r.width = m_M.labelWidth + bar;
        if (f.first == L'M')
        {
            r.x -= m_M.labelWidth;
            r.width = std::max(r.width, m_M.halfWidth - 2 * bar);
        }
        else
            r.x = m_M.margin + m_M.fieldWidth - r.width;
    }
    if (checkBox)
    {
        // The box is named after the second value and ticked when that is current. For
        // "unlocked/locked" it reads "locked": a tick reports "locked" and no tick reports
        // "unlocked", which is passed on as the unchecked text.
        auto* box = new wxCheckBox(this, wxID_ANY, wxString(values[1]), r.GetPosition(),
                                   wxSize(r.width, m_M.line));
        box->SetValue(current == values[1]);
        box->Enable(editable);
        AddPlaced(box, kCheckBox, &f, false);
        AddControl(field, label, box, kCheckBox, values[0]);
    }
    else
    {
        wxArrayString items;
        // A current "new" is put first even when the list lacks it; the loop below then leaves out
        // the list's own "new", so it appears once.
        if (current == L"new") items.Add("new");
        for (const std::wstring& v : values)
            if (!(v == L"new" && current == L"new")) items.Add(wxString(v));
        int chosen = wxNOT_FOUND;
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k].ToStdWstring() == current) chosen = int(k);
        // A value outside the list is shown as it is stored.
        if (chosen == wxNOT_FOUND && !current.empty())
        {
            items.Add(wxString(current));
            chosen = int(items.size()) - 1;
        }
        auto* choice = new wxChoice(this, wxID_ANY, r.GetPosition(), r.GetSize(), items);
        if (chosen != wxNOT_FOUND) choice->SetSelection(chosen);
        choice->Enable(editable);
        AddPlaced(choice, kChoice, &f, false);
        AddControl(field, label, choice, kChoice);
    }
    m_Y = std::max(m_Y, r.GetBottom() + 1 + m_M.rowGap);
}

// Adds the Jobs or Files list of a change with a tick per row, filled from the store's rows. Both
// grow with the page.
void CQxSpecDlg::AddCheckList(int field, int lines)
{
    CSpecData& d = m_Model.Store();
    const CSpecData::Field& f = d.At(field);
    const bool above = SettingOn(&CQxSettings::m_AllowPromptAbove);
    const int x = m_M.margin;
    const int y = RowTop(f);
    wxStaticText* label = AddLabel(f.tag + L":", f, x, y);
    // The list's rows plus its select-all and select-none row.
    const int height = (m_M.line - 8) * lines + m_M.line + 10;
    wxRect r = above ? wxRect(x, y + m_M.line, m_M.fieldWidth, height)
                     : wxRect(x + m_M.labelWidth + m_M.labelGap, y,
                              m_M.fieldWidth - m_M.labelWidth - m_M.labelGap, height);
    auto* list =
        new CReviewList(this, wxID_ANY, r.GetPosition(), r.GetSize(), wxLB_EXTENDED | wxLB_HSCROLL);
    const std::vector<std::wstring>& rows = f.tag == L"Jobs" ? d.m_Jobs : d.m_Files;
    // One insert for all rows, then the ticks.
    std::vector<const std::wstring*> shown;
    wxArrayString texts;
    shown.reserve(rows.size());
    texts.reserve(rows.size());
    for (const std::wstring& row : rows)
    {
        if (row.empty()) continue;
        // Keeps pointers to the rows that were not empty, in step with texts, so entry k here
        // belongs to list row first + k when the ticks are set.
        shown.push_back(&row);
        texts.Add(wxString(row));
    }
    const int first = list->AddStrings(texts);
    if (first != wxNOT_FOUND)
        for (size_t k = 0; k < shown.size(); ++k)
            list->SetCheck(first + int(k), f.tag == L"Jobs"
                                               ? m_bCheckJobs
                                               : FileRowChecked(FilesRowPath(*shown[k])));
    AddPlaced(list, kCheckList, &f, true);
    AddControl(field, label, list, kCheckList);
    m_Y = std::max(m_Y, r.GetBottom() + 1 + m_M.rowGap);
}

std::wstring CQxSpecDlg::FilesRowPath(const std::wstring& row)
{
    const size_t end = row.find_first_of(L"\t#");
    std::wstring path = row.substr(0, end);
    while (!path.empty() && path.back() == L' ')
        path.pop_back();
    return path;
}

// Takes the pane's file sets for a submit and forgets the answer of an earlier check, so that
// StartFilesCheck may ask the server again.
void CQxSpecDlg::SetSubmitFiles(const IQxPaneOperations::SubmitFiles& files)
{
    m_Edited = std::unordered_set<std::wstring>(files.edited.begin(), files.edited.end());
    m_Selected = std::unordered_set<std::wstring>(files.selected.begin(), files.selected.end());
    m_bUnchangedKnown = files.unchangedKnown;
    m_bServerAsked = false;
    m_Unchanged.clear();
}

bool CQxSpecDlg::IsSubmitSelected(const std::wstring& path) const
{
    return !m_bSelectedFilesOnly || m_Selected.count(path) > 0;
}

bool CQxSpecDlg::IsFileChanged(const std::wstring& path) const
{
    // Paths outside m_Edited count as changed without asking. Once the pane knows the unchanged
    // files itself, being in m_Edited is enough to mean unchanged.
    if (!m_Edited.count(path)) return true;
    if (m_bUnchangedKnown) return false;
    // Until the server has answered every file counts as changed.
    return !m_bServerAsked || !m_Unchanged.count(path);
}

// A file outside the selection gets no tick whatever the other options say. An unchanged file
// loses its tick only when the option asks for it and the submit mode leaves unchanged files out.
bool CQxSpecDlg::FileRowChecked(const std::wstring& path) const
{
    if (!IsSubmitSelected(path)) return false;
    if (m_bCheckChangedOnly && m_OnSubmitMode == CCmd_SendSpec::kLeaveUnchanged)
        return IsFileChanged(path);
    return true;
}

// True while a check is running, whether started now or earlier, which tells the caller to leave
// the rest to the reply. False means no reply will come and the caller has to act at once.
bool CQxSpecDlg::StartFilesCheck()
{
    if (m_pCheck || m_bUnchangedKnown || m_bServerAsked) return m_pCheck != nullptr;
    auto* files = dynamic_cast<CReviewList*>(ControlOf(L"Files"));
    if (!files) return false;
    std::vector<std::wstring> paths;
    CQxCheckListBox* list = files->GetList();
    for (unsigned i = 0; i < list->GetCount(); ++i)
    {
        const std::wstring path = FilesRowPath(list->GetString(i).ToStdWstring());
        // Asks only about files whose tick the answer can change: those outside m_Edited count as
        // changed anyway, and unselected ones get no tick.
        if (m_Edited.count(path) && IsSubmitSelected(path)) paths.push_back(path);
    }
    if (paths.empty()) return false;
    auto check = std::make_unique<CQxUnchangedFilesCheck>();
    // Under the form's key, which the edit command gives back itself.
    check->Init(m_ReplyTarget, true, m_ServerKey != 0, m_ServerKey);
    IQxPaneHost* host = QxPaneHost();
    // After a failed start m_bServerAsked is set with nothing in m_Unchanged, so IsFileChanged
    // answers true for the paths in question. It also keeps later calls from trying again until
    // SetSubmitFiles resets it.
    if (!check->Run(std::move(paths)))
    {
        // Unasked, every file stays checked; the bar says why.
        m_bServerAsked = true;
        if (host)
            host->SetStatusBarText(wxString(LoadStringResource(IDS_FORM_UNCHANGED_NOT_FOUND)));
        return false;
    }
    // From here m_pCheck does not own the check; it serves to cancel it and to recognise its
    // reply.
    m_pCheck = check.release(); // the reply hands it back
    if (host) host->SetStatusBarText(wxString(LoadStringResource(IDS_PENDING_FINDING_UNCHANGED)));
    if (m_OnChecking) m_OnChecking(true);
    return true;
}

// While a check is under way the warning waits for OnUnchangedFilesDone, since the ticks are not
// final before.
void CQxSpecDlg::CheckChangedFiles()
{
    // Ticked for changed files only: the server says which are unchanged,
    // unless the pending pane knows already.
    if (m_bCheckChangedOnly && m_OnSubmitMode == CCmd_SendSpec::kLeaveUnchanged &&
        !StartFilesCheck())
        WarnWhenNothingChecked();
}

// Brings the ticks in line with changed options without building anew. False means that this is
// not enough: there is no page yet, or the files option differs from the one the page was built
// with.
bool CQxSpecDlg::ApplyChangeOptions()
{
    if (!m_bBuilt || m_bBuiltWithFiles != m_bShowFiles) return false;
    if (auto* jobs = dynamic_cast<CReviewList*>(ControlOf(L"Jobs")))
        for (unsigned i = 0; i < jobs->GetList()->GetCount(); ++i)
            jobs->SetCheck(int(i), m_bCheckJobs);
    auto* files = dynamic_cast<CReviewList*>(ControlOf(L"Files"));
    if (!files) return true;
    CQxCheckListBox* list = files->GetList();
    for (unsigned i = 0; i < list->GetCount(); ++i)
        files->SetCheck(int(i), FileRowChecked(FilesRowPath(list->GetString(i).ToStdWstring())));
    CheckChangedFiles();
    return true;
}

void CQxSpecDlg::CancelFilesCheck()
{
    if (m_pCheck) CQxCommandRunner::Get().Cancel(m_pCheck);
    // Cleared so that a reply still on its way fails the comparison in OnUnchangedFilesDone, and
    // so that a new check can start.
    m_pCheck = nullptr;
}

void CQxSpecDlg::OnUnchangedFilesDone(std::unique_ptr<CQxUnchangedFilesCheck> check)
{
    // Drops the reply of a check that was cancelled or replaced; the unique_ptr frees it.
    if (!check || check.get() != m_pCheck) return;
    m_pCheck = nullptr;
    // Set before the ticks are applied, because IsFileChanged ignores m_Unchanged until then.
    // After an error the set stays empty, so no file is found unchanged and the ticks stay as they
    // are.
    m_bServerAsked = true;
    m_Unchanged.clear();
    IQxPaneHost* host = QxPaneHost();
    if (check->GetError())
    {
        if (host)
            host->SetStatusBarText(wxString(LoadStringResource(IDS_FORM_UNCHANGED_NOT_FOUND)));
    }
    else
    {
        m_Unchanged.insert(check->GetUnchanged().begin(), check->GetUnchanged().end());
        // A single blank replaces the progress text in the bar.
        if (host) host->SetStatusBarText(wxString(L" "));
    }
    if (m_OnChecking) m_OnChecking(false);
    ApplyUnchangedTicks();
    if (m_bCheckChangedOnly && m_OnSubmitMode == CCmd_SendSpec::kLeaveUnchanged)
        WarnWhenNothingChecked();
}

void CQxSpecDlg::ApplyUnchangedTicks()
{
    auto* files = dynamic_cast<CReviewList*>(ControlOf(L"Files"));
    if (!files) return;
    CQxCheckListBox* list = files->GetList();
    for (unsigned i = 0; i < list->GetCount(); ++i)
    {
        const std::wstring path = FilesRowPath(list->GetString(i).ToStdWstring());
        // Touches only rows known to be unchanged, so ticks the user set on other files survive.
        // Leaving unchanged files out clears these rows; in the other modes they are ticked again.
        if (IsSubmitSelected(path) && !IsFileChanged(path))
            files->SetCheck(int(i), m_OnSubmitMode != CCmd_SendSpec::kLeaveUnchanged);
    }
}

void CQxSpecDlg::UncheckUnchangedFiles()
{
    if (!dynamic_cast<CReviewList*>(ControlOf(L"Files")))
    {
        ShowMessage(LoadStringResource(IDS_FORM_CHANGE_DAMAGED), kIconError);
        return;
    }
    // The reply applies the ticks.
    if (m_OnSubmitMode == CCmd_SendSpec::kLeaveUnchanged && StartFilesCheck()) return;
    ApplyUnchangedTicks();
}

void CQxSpecDlg::WarnWhenNothingChecked()
{
    std::vector<CheckRow> rows;
    if (!GetCheckRows(0, L"Files", rows)) return;
    // A Files list without any rows counts as nothing ticked too; a page without the list has
    // already returned above.
    if (std::none_of(rows.begin(), rows.end(), [](const CheckRow& r) { return r.checked; }))
        ShowMessage(LoadStringResource(IDS_FORM_NO_CHANGED_FILES), kIconWarning);
}

// Removes the page's windows and resets what was collected while building them, the row tops, the
// last group and the browse tag included, so that BuildControls can start afresh.
void CQxSpecDlg::DestroyControls()
{
    for (auto& [tag, c] : m_Controls)
    {
        if (c.kind == kCheckList) static_cast<CReviewList*>(c.control)->ResetContent();
    }
    // Labels and the browse button are in m_Layout as well, and hidden edits are only in m_Hidden,
    // so going through these two destroys each window once. m_Controls merely repeats the pointers
    // and is cleared afterwards.
    for (Placed& p : m_Layout)
        p.window->Destroy();
    for (wxWindow* window : m_Hidden)
        window->Destroy();
    m_Hidden.clear();
    m_Layout.clear();
    m_Controls.clear();
    m_RowTops.clear();
    m_LastGroup.clear();
    m_BrowseTag.clear();
    m_bBuilt = false;
    // The description window shows the header of the form being removed, so it goes too.
    if (auto* info = dynamic_cast<CSpecDescDlg*>(m_pFieldInfo)) info->DestroyWindow();
    m_pFieldInfo = nullptr;
}

wxWindow* CQxSpecDlg::ControlOf(const std::wstring& tag) const
{
    auto it = m_Controls.find(tag);
    return it == m_Controls.end() ? nullptr : it->second.control;
}

wxStaticText* CQxSpecDlg::LabelOf(const std::wstring& tag) const
{
    auto it = m_Controls.find(tag);
    return it == m_Controls.end() ? nullptr : it->second.label;
}

// Takes a field's tooltip from the form's comment header: the trimmed rest of the line that starts
// with "#", two blanks or one, the tag and a colon. "#  Root:  Base directory" gives "Base
// directory" for Root. Continuation lines are not included, and a tag without such a line gives an
// empty text.
std::wstring CQxSpecDlg::FindFieldComment(const std::wstring& tag) const
{
    const std::wstring& header = m_Model.GetCommentHeader();
    for (const wchar_t* lead : {L"#  ", L"# "})
    {
        const std::wstring key = std::wstring(lead) + tag + L":";
        size_t at = header.find(key);
        // A match in the middle of a line is part of another field's text, so the search goes on
        // behind it.
        while (at != std::wstring::npos && at > 0 && header[at - 1] != L'\n')
            at = header.find(key, at + 1);
        if (at == std::wstring::npos) continue;
        at += key.size();
        size_t end = header.find(L'\n', at);
        std::wstring rest = header.substr(at, end == std::wstring::npos ? end : end - at);
        size_t b = rest.find_first_not_of(L" \t\r");
        size_t e = rest.find_last_not_of(L" \t\r");
        return b == std::wstring::npos ? std::wstring() : rest.substr(b, e - b + 1);
    }
    return std::wstring();
}

// The first argument is not used here or in the two getters below; the tag alone finds the
// control.
bool CQxSpecDlg::HasControl(int, const std::wstring& tag)
{
    return m_Controls.count(tag) > 0;
}

// Answers what the control holds now in the form the model stores. A missing control and a
// drop-down without a selection give an empty text. So does a check list, whose rows are read with
// GetCheckRows instead.
std::wstring CQxSpecDlg::GetControlText(int, const std::wstring& tag)
{
    auto it = m_Controls.find(tag);
    if (it == m_Controls.end()) return std::wstring();
    const FieldControl& c = it->second;
    switch (c.kind)
    {
    case kCheckBox:
    {
        auto* box = static_cast<wxCheckBox*>(c.control);
        // The box's label is the field's second value, so a tick reports the label itself.
        return box->GetValue() ? box->GetLabel().ToStdWstring() : c.unchecked;
    }
    case kChoice:
    {
        auto* choice = static_cast<wxChoice*>(c.control);
        return choice->GetSelection() == wxNOT_FOUND ? std::wstring()
                                                     : choice->GetStringSelection().ToStdWstring();
    }
    case kSingleEdit:
    case kMultiEdit:
        return FromControl(static_cast<wxTextCtrl*>(c.control)->GetValue());
    default:
        return std::wstring();
    }
}

bool CQxSpecDlg::GetCheckRows(int, const std::wstring& tag, std::vector<CheckRow>& rows)
{
    auto it = m_Controls.find(tag);
    if (it == m_Controls.end() || it->second.kind != kCheckList) return false;
    CQxCheckListBox* list = static_cast<CReviewList*>(it->second.control)->GetList();
    // Rows are appended without clearing, so the caller passes an empty vector to get this list
    // alone.
    for (unsigned i = 0; i < list->GetCount(); ++i)
        rows.push_back({list->GetString(i).ToStdWstring(), list->IsChecked(i)});
    return true;
}

bool CQxSpecDlg::NameInList(const std::wstring& name, bool names)
{
    return m_NameInList && m_NameInList(name, names);
}

namespace
{
unsigned IconStyle(IQxSpecFormView::Icon icon)
{
    switch (icon)
    {
    case IQxSpecFormView::kIconQuestion:
        return guiplatform::MB_ICONQUESTION;
    case IQxSpecFormView::kIconWarning:
        return guiplatform::MB_ICONWARNING;
    case IQxSpecFormView::kIconError:
        return guiplatform::MB_ICONERROR;
    default:
        return guiplatform::MB_ICONINFORMATION;
    }
}
} // namespace

void CQxSpecDlg::ShowFieldError(const std::wstring& text, int field)
{
    guiplatform::ShowAppMessageBox(this, wxString(text),
                                   guiplatform::MB_OK | guiplatform::MB_ICONWARNING);
    const CSpecData& d = m_Model.Store();
    // The focus moves once the message box has closed. A negative or too large number means the
    // error belongs to no single field, and the focus is left alone.
    if (field >= 0 && field < d.Count())
        if (wxWindow* control = ControlOf(d.GetTag(field))) control->SetFocus();
}

void CQxSpecDlg::ShowMessage(const std::wstring& text, Icon icon)
{
    guiplatform::ShowAppMessageBox(this, wxString(text), guiplatform::MB_OK | IconStyle(icon));
}

bool CQxSpecDlg::AskYesNo(const std::wstring& text, Icon icon, bool defaultNo)
{
    unsigned style = guiplatform::MB_YESNO | IconStyle(icon);
    if (defaultNo) style |= guiplatform::MB_DEFBUTTON2;
    return guiplatform::ShowAppMessageBox(this, wxString(text), style) == guiplatform::IDYES;
}

// The minimum's height is not used: a form higher than the window scrolls, so kMinHeight is the
// floor, also on a very low work area. A workAreaHeight of 0 or less sets no upper limit.
wxSize CQxSpecDlg::ClampSize(const wxSize& wanted, const wxSize& minimum, int workAreaHeight)
{
    wxSize out(std::max(wanted.x, minimum.x), std::max(wanted.y, kMinHeight));
    if (workAreaHeight > 0) out.y = std::min(out.y, std::max(workAreaHeight, kMinHeight));
    return out;
}

// Starts from the rectangles recorded at build time and not from the present positions, so
// repeated resizing does not add up errors.
void CQxSpecDlg::LayoutFor(const wxSize& size)
{
    if (!m_bBuilt) return;
    const int dx = std::max(0, size.x - m_MinSize.x);
    int growing = 0;
    for (const Placed& p : m_Layout)
        growing += p.grows;
    // The height beyond the minimum is shared equally: 60 pixels with two growing controls give 30
    // each. Without any growing control the divisor is 1 and the share goes unused.
    const int extra = std::max(0, size.y - m_MinSize.y) / std::max(1, growing);
    int shift = 0;
    int lastTop = -1, rowShift = 0;
    for (const Placed& p : m_Layout)
    {
        // Windows of one row move down together.
        if (p.rect.y != lastTop)
        {
            rowShift = shift;
            lastTop = p.rect.y;
        }
        wxRect r = p.rect;
        // Half-width fields take half of the extra width and middle ones also start that much
        // further right, so two halves of a row keep filling it together.
        const int widen = p.half ? dx / 2 : dx;
        r.x += p.middle ? dx / 2 : p.right ? dx : 0;
        r.y += rowShift;
        // The browse button keeps its width and moves by the whole extra width instead.
        if (p.kind == kBrowse) r.x += dx;
        if (p.kind != kLabel && p.kind != kCheckBox && p.kind != kBrowse) r.width += widen;
        if (p.grows)
        {
            r.height += extra;
            shift += extra;
        }
        // The recorded rectangles count from the top of the form, while child windows are placed
        // relative to the visible part, so the scroll offset has to be applied.
        p.window->SetSize(CalcScrolledPosition(r.GetPosition()).x,
                          CalcScrolledPosition(r.GetPosition()).y, r.width, r.height);
    }
    SetVirtualSize(wxSize(std::max(size.x, m_MinSize.x), std::max(size.y, m_MinSize.y)));
}

void CQxSpecDlg::OnSize(wxSizeEvent& event)
{
    LayoutFor(GetClientSize());
    // Skipped so that the scrolled window's own size handling runs as well.
    event.Skip();
}

void CQxSpecDlg::NoteChange(wxCommandEvent& event)
{
    event.Skip();
    // Events before the page is shown, such as those from filling controls, do not count. After
    // the first real change the flag is set, so m_OnModified is not called again for every key.
    if (!m_bShown || m_bModified) return;
    m_bModified = true;
    if (m_OnModified) m_OnModified();
}

void CQxSpecDlg::AddBrowseButton(wxTextCtrl* edit)
{
    auto* button = new wxButton(this, guiplatform::CommandIds::ToWx(IDC_SPEC_BROWSE_ROOT),
                                LoadStringResource(IDS_FORM_BROWSE_BUTTON), wxDefaultPosition,
                                wxDefaultSize, wxBU_EXACTFIT);
    // Measured in the page's own font; the theme's it has already.
    if (m_hasFont) button->SetFont(GetFont());
    const wxSize size(button->GetBestSize().x, std::max(button->GetBestSize().y, m_M.line));
    // The edit gives up the button's width; the button keeps to its right.
    Placed& placed = m_Layout.back();
    placed.rect.width -= size.x + m_M.labelGap;
    placed.rect.height = std::max(placed.rect.height, size.y);
    edit->SetSize(placed.rect);
    button->SetSize(placed.rect.GetRight() + 1 + m_M.labelGap, placed.rect.y, size.x, size.y);
    // The button was created after the edit but possibly before other fields; this fixes its place
    // in the tab order right behind the edit.
    button->MoveAfterInTabOrder(edit);
    AddPlaced(button, kBrowse, nullptr, false);
}

void CQxSpecDlg::OnBrowseRoot()
{
    auto* edit = dynamic_cast<wxTextCtrl*>(ControlOf(m_BrowseTag));
    if (!edit) return;
    const wxString title = FormatStringResource(IDS_FORM_BROWSE_FOLDER_TITLE, {m_BrowseTag});
    const wxString folder =
        guiplatform::BrowseForFolder(this, edit->GetValue(), title, guiplatform::kBrowseNewStyle);
    // SetValue sends a text event, unlike ChangeValue, so a picked folder marks the form as
    // modified. An empty answer leaves the edit alone.
    if (!folder.empty()) edit->SetValue(folder);
}

int CQxSpecDlg::TextLineCount()
{
    CQxSettings* s = Settings();
    // The setting is a text: "5" gives 5 lines, while "1", an empty text and one that is no number
    // fall below the minimum and give the default of 3.
    const int lines = s ? int(std::wcstol(s->m_MinMultiLineSize.Get().c_str(), nullptr, 10)) : 0;
    return lines < kMinTextLines ? kDefaultTextLines : lines;
}

// Puts together the words for the console client: six for port, client and user, then the kind of
// form, options and the name. EditInConsole relies on the kind standing at index 6. False when the
// form has no name edit, its type is not supported or there are no settings.
bool CQxSpecDlg::ConsoleTexts(std::vector<std::wstring>& texts, const std::wstring& askedName) const
{
    const CSpecData& d = m_Model.Store();
    wxWindow* first = nullptr;
    // The first field with a control is taken to hold the object's name, so askedName is used only
    // when that edit is empty.
    for (int i = 0; i < d.Count() && !first; ++i)
        first = ControlOf(d.GetTag(i));
    auto* edit = dynamic_cast<wxTextCtrl*>(first);
    if (!edit) return false;
    std::wstring name = FromControl(edit->GetValue());
    if (name.empty()) name = askedName;
    const wchar_t* kind = nullptr;
    switch (m_Model.FormType())
    {
    case CCmd_Describe::kBranch:
        kind = L"branch";
        break;
    case CCmd_Describe::kChange:
        kind = L"change";
        break;
    case CCmd_Describe::kClient:
        kind = L"client";
        break;
    case CCmd_Describe::kJob:
        kind = L"job";
        break;
    case CCmd_Describe::kLabel:
        kind = L"label";
        break;
    case CCmd_Describe::kUser:
        kind = L"user";
        break;
    default:
        return false;
    }
    CQxSettings* s = Settings();
    if (!s) return false;
    texts = {L"-p", s->GetPort(), L"-c", s->GetClient(), L"-u", s->GetUser(), kind};
    if (m_Model.FormType() == CCmd_Describe::kChange)
    {
        if (m_Model.StoredValue(L"Status") == L"submitted") texts.push_back(L"-f");
        if (ServerLevel() >= kLevelConsoleChangeStatus) texts.push_back(L"-s");
        // "new" stands for a change without a number yet, so it is not passed on as a name.
        if (name == L"new") name.clear();
    }
    if (!m_TemplateName.empty()) texts.insert(texts.end(), {L"-t", m_TemplateName});
    // A name the server gives cannot pass as an option.
    if (!name.empty() && name[0] == L'-') return false;
    if (!name.empty()) texts.push_back(name);
    return true;
}

// Starts the console client on the form's object. A branch or label without a name is first asked
// for one, which must then be described successfully by the server. False when the prompt is
// cancelled, a step fails or the launcher does not start the program.
bool CQxSpecDlg::EditInConsole()
{
    std::vector<std::wstring> words;
    if (!ConsoleTexts(words)) return false;
    const int type = m_Model.FormType();
    // When the kind itself is the last word, no name followed it.
    if ((type == CCmd_Describe::kBranch || type == CCmd_Describe::kLabel) &&
        words.back() == (type == CCmd_Describe::kBranch ? L"branch" : L"label"))
    {
        // The console client needs the name: asked, then looked up.
        IQxPaneHost* host = QxPaneHost();
        CQxFrameDialogs::NewName prompt;
        prompt.kind = type == CCmd_Describe::kBranch ? L"Branch" : L"Label";
        // The second ConsoleTexts call assigns the words anew, now with the name, instead of
        // adding to the first result.
        if (!host || !host->GetFrameDialogs().RunNewName(prompt) || prompt.name.empty() ||
            !ConsoleTexts(words, prompt.name))
            return false;
        CCmd_Describe describe;
        const std::wstring& name = prompt.name;
        if (!guiplatform::RunAndWait(
                 describe, [&] { return describe.Run(type, name); }, m_ServerKey, this)
                 .Succeeded(describe))
            return false;
    }
    if (CQxSettings* s = Settings())
        if (const std::wstring password = s->GetPassword(); !password.empty())
            words.insert(words.end(), {L"-P", password}); // the launcher's environment takes it
    CQxLauncher::Texts texts;
    for (size_t i = 0; i < words.size() && i < texts.size(); ++i)
        texts[i] = words[i];
    std::wstring error;
    CQxLauncher* launcher = GetLauncher();
    if (launcher && launcher->RunApp(CQxLauncher::kConsoleClient, CQxLauncher::kWaitInPlace,
                                     reinterpret_cast<LaunchOwner*>(wxGetTopLevelParent(this)), 0,
                                     nullptr, &error, texts))
        return true;
    // The word at index 6 is the kind, for example "client", so the message names the command that
    // failed.
    guiplatform::ShowAppMessageBox(
        this, FormatStringResource(IDS_FORM_CONSOLE_NOT_STARTED, {words[6] + L" ", error}),
        guiplatform::MB_OK | guiplatform::MB_ICONERROR);
    return false;
}

void CQxSpecDlg::ShowFieldDescriptions()
{
    const std::wstring& header = m_Model.GetCommentHeader();
    if (header.empty()) return;
    // One description window per page: a second request brings the open one to the front.
    if (m_pFieldInfo)
    {
        m_pFieldInfo->Raise();
        return;
    }
    auto* info = new CSpecDescDlg(GetParent());
    info->m_bModeless = true;
    info->m_PlacementName = kPlacementSpecInfo;
    info->m_Caption = LoadStringResource(IDS_FORM_FIELD_DESCRIPTIONS_CAPTION);
    info->SetDescription(wxString(header), false);
    // The pointer is kept only after a successful creation, so a failed window is destroyed at
    // once and the next request tries again.
    if (info->Create(GetParent()))
        m_pFieldInfo = info;
    else
        info->DestroyWindow();
}

// Called with the window that was closed; one this page does not know is ignored. The pointer is
// cleared before the window goes, so nothing can reach it in between.
void CQxSpecDlg::OnFieldDescriptionsDone(wxWindow* window)
{
    if (window && window == m_pFieldInfo)
    {
        m_pFieldInfo = nullptr;
        static_cast<CSpecDescDlg*>(window)->DestroyWindow();
    }
}

// For server levels 8 to 15, gives the first fields of a form their places from kFixedPlaces. It
// changes the letters in the store and leaves the row choice in m_RowBack for the RowTop call that
// follows.
void CQxSpecDlg::PlaceForOldServer(int field)
{
    const int level = ServerLevel();
    if (level < kLevelFixedPlacesFrom || level > kLevelFixedPlacesTo) return;
    CSpecData& d = m_Model.Store();
    const int type = m_Model.FormType();
    // JobStatus is found by its tag, wherever it stands, and keeps its own row rule, since
    // m_RowBack is not set.
    if (type == CCmd_Describe::kChange && d.GetTag(field) == L"JobStatus")
    {
        d.SetPosition(field, L'I', L'H');
        return;
    }
    for (const FixedPlace& p : kFixedPlaces)
    {
        if (p.type != type || p.index != field) continue;
        const CSpecData::Field& f = d.At(field);
        // A first letter of 0 in the table keeps the one the field has.
        d.SetPosition(field, p.first ? p.first : f.first, p.second);
        // A value of -1 leaves the choice of row to the field's newRow flag.
        m_RowBack = p.rowBack;
        return;
    }
}
