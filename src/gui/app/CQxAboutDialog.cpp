/*
 * Builds the about box from a dialog template and string resources and paints a logo beside its
 * text. Create has to succeed before the box is shown: it finds the text control, makes room for
 * the logo, writes the styled runs and binds the handlers. TextRuns supplies the wording, and
 * PlainText joins the same runs for use without the dialog. Painting and copying then work from
 * the control and bitmap that Create stored.
 */
#include "CQxAboutDialog.h"

#include "CommandIds.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

using namespace guiplatform;

namespace
{
// The logo's height the text's middle is measured against.
constexpr int kLogoSpan = 128;

// Only the version's own last "." goes, never one of the texts before it.
wxString WithoutLastDot(wxString version)
{
    size_t dot = version.rfind('.');
    if (dot != wxString::npos) version.erase(dot, 1);
    return version;
}
} // namespace

CQxAboutDialog::CQxAboutDialog(const VersionData& data) : m_Data(data) {}

std::vector<CQxAboutDialog::Run> CQxAboutDialog::TextRuns(const VersionData& d)
{
    const wxString version = LoadStringResource(IDS_VERSION_PREFIX);
    return {
        {LoadStringResource(IDS_PRODUCT_NAME), true},
        {"\n\t" + version + WithoutLastDot(d.programVersion) + "\n\t" + d.buildDate + "\n\t" +
             d.programLegal + "\n\n\t",
         false},
        {LoadStringResource(IDS_ABOUT_LANGUAGE_RESOURCES), true},
        {"\n\t" + version + WithoutLastDot(d.libraryVersion) + "\n\t" + d.libraryLanguage + "\n\t" +
             d.libraryLegal + "\n",
         false},
    };
}

wxString CQxAboutDialog::PlainText(const std::vector<Run>& runs)
{
    wxString text;
    for (const Run& r : runs)
        text += r.text;
    return text;
}

wxString CQxAboutDialog::BuildDate()
{
    // __DATE__ pads a day below 10 with a blank: "May  8 2015".
    wxString date = __DATE__;
    // Turns "May  8 2015" into "May 8 2015"; a two-digit day has no double blank to replace.
    date.Replace("  ", " ");
    return date;
}

bool CQxAboutDialog::Create(wxWindow* parent)
{
    if (!LoadDialogResource(this, parent, IDD_ABOUT)) return false;
    m_pText = dynamic_cast<wxTextCtrl*>(FindWindow(CommandIds::ToWx(IDC_ABOUT_TEXT)));
    // The rest of Create uses the control without testing it again.
    if (!m_pText) return false;
    SetTitle(LoadStringResource(IDS_ABOUT_TITLE));

    const wxColour white = *wxWHITE;
    SetBackgroundColour(white);
    for (wxWindow* child : GetChildren())
        child->SetBackgroundColour(white);

    m_Logo = LoadBitmapResource(LogoBitmapId(wxDisplayDepth()));

    // The text keeps its right edge and gives the logo 128 pixels.
    if (wxSizer* row = m_pText->GetContainingSizer())
    {
        wxSize size = m_pText->GetMinSize();
        // A minimum width of 300 becomes 172; one of 150 would leave 22 and is held at 64.
        m_pText->SetMinSize(wxSize(std::max(size.x - 128, 64), size.y));
        row->Prepend(128, 0);
    }

    // Black on white rather than the theme's colours; 300 twips per tab.
    wxTextAttr normal(*wxBLACK, white, GetFont());
    wxArrayInt tabs;
    // A twip is 1/1440 inch, so 300 twips are 0.208 inch or 5.29 mm, rounded to 53 tenths.
    tabs.Add(53); // tenths of a millimetre
    normal.SetTabs(tabs);
    wxTextAttr bold = normal;
    bold.SetFontWeight(wxFONTWEIGHT_BOLD);
    m_pText->SetFont(GetFont());
    for (const Run& r : TextRuns(m_Data))
    {
        // The default style applies to text added after it, so it is set before each run.
        m_pText->SetDefaultStyle(r.bold ? bold : normal);
        m_pText->AppendText(r.text);
    }
    // Appending leaves the caret at the end; this brings the first line back into view.
    m_pText->SetInsertionPoint(0);
    m_pText->ShowPosition(0);

    Bind(wxEVT_PAINT, &CQxAboutDialog::OnPaint, this);
    m_pText->Bind(wxEVT_CONTEXT_MENU, &CQxAboutDialog::OnTextContextMenu, this);
    Bind(wxEVT_MENU, &CQxAboutDialog::OnCopy, this, CommandIds::ToWx(ID_ABOUT_COPY));
    // Comes after the change of minimum size and the new spacer, so that the dialog is fitted to
    // both.
    GetSizer()->SetSizeHints(this);
    CentreOnParent();
    return true;
}

wxPoint CQxAboutDialog::GetLogoPosition() const
{
    const wxRect r = m_pText ? m_pText->GetRect() : wxRect();
    // top + bottom, the bottom being the first row below the control.
    return wxPoint(ConvertDialogToPixels(wxPoint(7, 0)).x, (r.y + r.y + r.height - kLogoSpan) / 2);
}

void CQxAboutDialog::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_Logo.IsOk()) dc.DrawBitmap(m_Logo, GetLogoPosition(), true);
}

void CQxAboutDialog::OnTextContextMenu(wxContextMenuEvent& event)
{
    long from = 0, to = 0;
    m_pText->GetSelection(&from, &to);
    // The menu only serves a selection, so without one none appears.
    if (from == to) return;
    std::unique_ptr<wxMenuBar> bar(LoadMenuBarResource(IDR_ABOUT_MENU));
    if (!bar || bar->GetMenuCount() == 0) return;
    // Remove detaches the menu from the bar, so each has one owner; otherwise both would delete
    // it.
    std::unique_ptr<wxMenu> menu(bar->Remove(0));
    wxPoint at = event.GetPosition();
    // The event carries screen coordinates and PopupMenu wants client ones; the default position,
    // as sent for a keyboard request, must not be converted.
    PopupMenu(menu.get(), at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at));
}

void CQxAboutDialog::OnCopy(wxCommandEvent&)
{
    CopySelection();
}

bool CQxAboutDialog::CopySelection()
{
    const wxString text = m_pText ? m_pText->GetStringSelection() : wxString();
    if (text.empty() || !wxTheClipboard->Open()) return false;
    // The clipboard takes over the data object, so it is not deleted here.
    const bool ok = wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
    return ok;
}
