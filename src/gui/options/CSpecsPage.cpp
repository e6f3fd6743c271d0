/*
 * Edits the form font, with a live sample, and the other form options. The three font combos feed
 * m_Face, m_Size and m_Style through DoDataExchange, and UpdateSample turns these into the
 * m_Sample fields, which are what StoreValues writes. A new face goes through FillSizeList and a
 * new size or style through OnSizeOrStyle; both normally end in UpdateSample. Heights are kept in
 * pixels and shown in points, so m_PixelsPerInch has to be set before either conversion.
 * RunLeaveChecks repeats the update at the apply.
 */
#include "CSpecsPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcscreen.h>
#include <wx/fontenum.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <cstdlib>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
// Faces are accepted below this length, so the longest has 31 characters.
constexpr size_t kMaxFaceLength = 32;
constexpr int kRegular = 400, kBold = 700;
constexpr int kLeastWrap = 10;

// The number a text begins with, after its leading blanks; 0 without one.
int LeadingNumber(const wxString& text)
{
    return std::atoi(text.ToStdString().c_str());
}

// The first item that begins with text, ignoring case; wxNOT_FOUND.
int FindPrefix(wxComboBox* combo, const wxString& text)
{
    // An empty text would match the first item, so callers test for it first. A partial size
    // matches too: "1" finds "10" in the standard list, after "8" and "9" fail.
    const wxString lower = text.Lower();
    for (unsigned i = 0; i < combo->GetCount(); ++i)
        if (combo->GetString(i).Lower().StartsWith(lower)) return int(i);
    return wxNOT_FOUND;
}

// A combo box takes a value as the dialogs' combos do: the first item
// beginning with it, else the text itself.
void PutComboText(wxComboBox* combo, const wxString& text)
{
    if (!combo) return;
    const int at = text.empty() ? wxNOT_FOUND : FindPrefix(combo, text);
    if (at != wxNOT_FOUND)
        combo->SetSelection(at);
    else
    {
        combo->SetSelection(wxNOT_FOUND);
        combo->ChangeValue(text);
    }
}

wxFont MakeFont(const wxString& face, int pixels, int weight, bool italic)
{
    // Width 0 lets the toolkit derive it from the height. A height of 0, from a size text without
    // a number, becomes 1 here, while the caller's field keeps 0.
    wxFont font(wxFontInfo(wxSize(0, pixels > 0 ? pixels : 1))
                    .Family(wxFONTFAMILY_TELETYPE)
                    .FaceName(face)
                    .Italic(italic));
    font.SetNumericWeight(weight);
    return font;
}
} // namespace

CSpecsPage::CSpecsPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_FORMS) {}

int CSpecsPage::MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    // The product is taken in 64 bits so that it cannot overflow, and half the divisor is added
    // before the truncating division to round: 10 points at 96 per inch give 960 + 36 = 996, and
    // 996 / 72 = 13 pixels.
    const int64_t product = int64_t(a) * b;
    const int64_t half = std::llabs(int64_t(c)) / 2;
    const int64_t rounded = (product < 0) != (c < 0) ? product - half : product + half;
    return int(rounded / c);
}

int CSpecsPage::PointsToPixels(int points, int pixelsPerInch)
{
    return MulDiv(points, pixelsPerInch, 72);
}

int CSpecsPage::PixelsToPoints(int pixels, int pixelsPerInch)
{
    // The way back: 13 pixels at 96 per inch give 936 + 48 = 984, and 984 / 96 = 10 points.
    return MulDiv(pixels, 72, pixelsPerInch);
}

const std::vector<int>& CSpecsPage::StandardSizes()
{
    static const std::vector<int> sizes = {8,  9,  10, 11, 12, 14, 16, 18,
                                           20, 22, 24, 26, 28, 36, 48};
    return sizes;
}

// Replaces the base's version instead of calling it, so it must do the first exchange and set
// m_bInitialized itself; without the flag OnOK would do nothing.
bool CSpecsPage::OnInitDialog()
{
    wxWindow* page = GetWindow();
    // A positive s_PixelsPerInch overrides the screen's value; the fallback to 96 keeps the
    // divisor in PixelsToPoints above zero.
    m_PixelsPerInch = s_PixelsPerInch > 0 ? s_PixelsPerInch : wxScreenDC().GetPPI().y;
    if (m_PixelsPerInch <= 0) m_PixelsPerInch = 96;
    if (CQxSettings* s = Settings())
    {
        m_SampleFace = s->m_DialogFontFace.Get();
        // Only the size of the stored height counts: -13 and 13 give the same font.
        m_SampleHeight = std::abs(s->m_DialogFontSize.load());
        m_SampleWeight = s->m_DialogFontWeight.load();
        m_bSampleItalic = s->m_DialogFontItalic.load() ? 1 : 0;
        m_bMinEditDlg = s->m_AutoMinEditDlg.load();
        m_bPromptAbove = s->m_AllowPromptAbove.load();
        m_bPreserve = s->m_PreserveSpecFormat.load();
        m_MinLines = s->m_MinMultiLineSize.Get();
        m_WrapWidth = wxString::Format("%d", s->m_DescWrap.load());
        m_bWrap = s->m_DescWrapSw.load();
    }
    m_SampleFont = MakeFont(m_SampleFace, m_SampleHeight, m_SampleWeight, m_bSampleItalic != 0);
    m_Face = m_SampleFace;
    m_Size = wxString::Format("%d", PixelsToPoints(m_SampleHeight, m_PixelsPerInch));
    // The style box knows just two weights: a stored 600 appears as regular, 700 or more as bold.
    const bool bold = m_SampleWeight >= kBold;
    m_Style = LoadStringResource(
        bold ? (m_bSampleItalic ? IDS_FONT_STYLE_BOLD_ITALIC : IDS_FONT_STYLE_BOLD)
             : (m_bSampleItalic ? IDS_FONT_STYLE_ITALIC : IDS_FONT_STYLE_REGULAR));
    FillFaces();
    // Order matters where one style's text begins another's: FindPrefix takes the first match, so
    // plain bold stands before bold italic.
    if (auto* style = Control<wxComboBox>(IDC_PREF_FORMS_STYLE))
        for (uint32_t id : {IDS_FONT_STYLE_REGULAR, IDS_FONT_STYLE_BOLD, IDS_FONT_STYLE_ITALIC,
                            IDS_FONT_STYLE_BOLD_ITALIC})
            style->Append(LoadStringResource(id));

    auto onFace = [this](wxEvent& event)
    {
        event.Skip();
        FillSizeList();
    };
    auto onSizeOrStyle = [this](wxEvent& event)
    {
        event.Skip();
        OnSizeOrStyle();
    };
    if (wxWindow* face = Control(IDC_PREF_FORMS_FACE))
    {
        face->Bind(wxEVT_COMBOBOX, onFace);
        face->Bind(wxEVT_KILL_FOCUS, onFace);
    }
    for (uint32_t id : {IDC_PREF_FORMS_SIZE, IDC_PREF_FORMS_STYLE})
        if (wxWindow* combo = Control(id))
        {
            combo->Bind(wxEVT_COMBOBOX, onSizeOrStyle);
            combo->Bind(wxEVT_KILL_FOCUS, onSizeOrStyle);
        }
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnWrap(); }, ToWx(IDC_PREF_FORMS_WRAP));
    // The size list is still empty here, so the exchange leaves the size as plain text;
    // FillSizeList then picks it up, fills the list and selects the matching item.
    DoDataExchange(false);
    FillSizeList();
    OnWrap();
    // Set after OnWrap, which would otherwise pull the focus into the width edit when the page
    // opens.
    m_bInitialized = true;
    return true;
}

void CSpecsPage::FillFaces()
{
    auto* combo = Control<wxComboBox>(IDC_PREF_FORMS_FACE);
    if (!combo) return;
    // Pango lists no raster faces: every face is scalable.
    for (const wxString& face : wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, true))
    {
        if (face.length() >= kMaxFaceLength) continue;
        bool listed = false;
        // Compared without case, so faces differing only in capitals are listed once.
        for (unsigned i = 0; i < combo->GetCount() && !listed; ++i)
            listed = combo->GetString(i).IsSameAs(face, false);
        if (!listed) combo->Append(face);
    }
}

bool CSpecsPage::DoDataExchange(bool save)
{
    auto* face = Control<wxComboBox>(IDC_PREF_FORMS_FACE);
    auto* size = Control<wxComboBox>(IDC_PREF_FORMS_SIZE);
    auto* style = Control<wxComboBox>(IDC_PREF_FORMS_STYLE);
    if (save)
    {
        if (face) m_Face = face->GetValue();
        if (size) m_Size = size->GetValue();
        if (style) m_Style = style->GetValue();
    }
    else
    {
        PutComboText(face, m_Face);
        PutComboText(size, m_Size);
        PutComboText(style, m_Style);
    }
    ExchangeCheck(save, IDC_PREF_FORMS_MIN_EDIT_DLG, m_bMinEditDlg);
    ExchangeCheck(save, IDC_PREF_FORMS_PROMPT_ABOVE, m_bPromptAbove);
    ExchangeCheck(save, IDC_PREF_FORMS_PRESERVE, m_bPreserve);
    ExchangeText(save, IDC_PREF_FORMS_MIN_LINES, m_MinLines);
    ExchangeCheck(save, IDC_PREF_FORMS_WRAP, m_bWrap);
    ExchangeText(save, IDC_PREF_FORMS_WRAP_WIDTH, m_WrapWidth);
    return true;
}

void CSpecsPage::FillSizeList()
{
    auto* face = Control<wxComboBox>(IDC_PREF_FORMS_FACE);
    auto* size = Control<wxComboBox>(IDC_PREF_FORMS_SIZE);
    if (!face || !size) return;
    if (face->GetSelection() != wxNOT_FOUND) face->ChangeValue(face->GetStringSelection());
    // Clear would lose the typed size, so it is saved first and put back after the refill, even
    // when it is not a standard size, such as 13.
    const wxString sizeText = size->GetValue();
    size->Clear();
    // This early return skips the exchange and UpdateSample, so m_SampleFace keeps the last
    // accepted face.
    if (face->GetValue().length() >= kMaxFaceLength)
    {
        ShowAppMessageBox(GetWindow(), LoadStringResource(IDS_FONT_FACE_TOO_LONG),
                          MB_ICONEXCLAMATION);
        face->SetSelection(wxNOT_FOUND);
        face->ChangeValue(wxString());
        return;
    }
    for (int points : StandardSizes())
        size->Append(wxString::Format("%d", points));
    const int at = sizeText.empty() ? wxNOT_FOUND : FindPrefix(size, sizeText);
    if (at != wxNOT_FOUND)
        size->SetSelection(at);
    else
        size->ChangeValue(sizeText);
    DoDataExchange(true);
    UpdateSample();
}

void CSpecsPage::OnSizeOrStyle()
{
    // A chosen item is the combo's text at once.
    for (uint32_t id : {IDC_PREF_FORMS_SIZE, IDC_PREF_FORMS_STYLE})
        if (auto* combo = Control<wxComboBox>(id))
            if (combo->GetSelection() != wxNOT_FOUND &&
                combo->GetValue() != combo->GetStringSelection())
                combo->ChangeValue(combo->GetStringSelection());
    DoDataExchange(true);
    UpdateSample();
}

void CSpecsPage::UpdateSample()
{
    m_SampleFace = m_Face;
    m_SampleHeight = PointsToPixels(LeadingNumber(m_Size), m_PixelsPerInch);
    // Tested by content, so the bold italic text must contain both the bold and the italic text to
    // set both.
    m_bSampleItalic = m_Style.Contains(LoadStringResource(IDS_FONT_STYLE_ITALIC)) ? 1 : 0;
    m_SampleWeight = m_Style.Contains(LoadStringResource(IDS_FONT_STYLE_BOLD)) ? kBold : kRegular;
    m_SampleFont = MakeFont(m_SampleFace, m_SampleHeight, m_SampleWeight, m_bSampleItalic != 0);
    if (wxWindow* sample = Control(IDC_PREF_FORMS_SAMPLE))
    {
        sample->SetFont(m_SampleFont);
        sample->Refresh();
        sample->Update();
    }
}

void CSpecsPage::OnWrap()
{
    auto* wrap = Control<wxCheckBox>(IDC_PREF_FORMS_WRAP);
    const bool on = wrap && wrap->GetValue();
    EnableControl(IDC_PREF_FORMS_WRAP_WIDTH, on);
    if (on && m_bInitialized)
        if (wxWindow* width = Control(IDC_PREF_FORMS_WRAP_WIDTH)) width->SetFocus();
}

bool CSpecsPage::RunLeaveChecks()
{
    // The combos' focus loss may come after the apply under GTK: the
    // sample follows the typed face and size first.
    auto* face = Control<wxComboBox>(IDC_PREF_FORMS_FACE);
    // FillSizeList also reads the size and style, so one call is enough when those changed along
    // with the face.
    if (face && face->GetValue() != m_SampleFace)
        FillSizeList();
    else
        OnSizeOrStyle();
    return true;
}

void CSpecsPage::OnOK()
{
    CQxOptionsPage::OnOK();
    if (m_bInitialized && FailedWrites())
        ShowMessageBox(GetWindow(), LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED),
                       LoadStringResource(IDS_FORM_FONT_ERROR_CAPTION), MB_ICONERROR);
}

void CSpecsPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // The font comes from the sample fields, not the combos, and its four values are written at
    // each apply, changed or not.
    Store(s->SetDialogFontFace(m_SampleFace.ToStdWstring()));
    Store(s->SetDialogFontWeight(m_SampleWeight));
    Store(s->SetDialogFontSize(std::abs(m_SampleHeight)));
    Store(s->SetDialogFontItalic(m_bSampleItalic));
    StoreIfChanged(s->m_AutoMinEditDlg.load(), m_bMinEditDlg,
                   [s](int v) { return s->SetAutoMinEditDlg(v); });
    StoreIfChanged(s->m_AllowPromptAbove.load(), m_bPromptAbove,
                   [s](int v) { return s->SetAllowPromptAbove(v); });
    StoreIfChanged(s->m_PreserveSpecFormat.load(), m_bPreserve,
                   [s](int v) { return s->SetPreserveSpecFormat(v); });
    if (m_nFailedWrites == 0)
    {
        wxString lines = m_MinLines;
        lines.Trim().Trim(false);
        if (lines.compare("2") < 0) lines = "2";
        Store(s->SetMinMultiLineSize(lines.ToStdWstring()));
    }
    // With wrapping on and "8" typed, the message appears and, if no write has failed, 8 is stored
    // as the width and 0 as the switch; from 10 up the switch follows the check box.
    const int width = LeadingNumber(m_WrapWidth);
    if (m_bWrap && width < kLeastWrap)
        ShowAppMessageBox(GetWindow(), LoadStringResource(IDS_DESC_WRAP_TOO_SMALL),
                          MB_ICONEXCLAMATION);
    // An earlier failure holds back both wrap settings, and the switch is written only once the
    // width has been.
    if (m_nFailedWrites) return;
    const int wrap = width < kLeastWrap ? 0 : m_bWrap;
    if (Store(s->SetDescWrap(width))) Store(s->SetDescWrapSw(wrap));
}
