/*
 * Asks for the auto-resolve options in a modal dialog. The constructor fills the controls from the
 * caller's AutoResolveChoice; Accept checks the answers, asks for confirmation where needed and
 * writes them back to the same object, which must outlive the dialog. A refusal returns early,
 * leaving the dialog open and the choice as it was. Cancel and closing the window end it without
 * writing.
 */
#include "CQxAutoResolveStandIn.h"

#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/tokenzr.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
// Position of this mode in the lines of IDS_AUTO_RESOLVE_MODES; reordering them means changing
// this number.
constexpr int kModeTheirs = 0;

// Splitting at a whitespace delimiter drops empty lines, so an index into the result counts only
// the lines that have text.
wxArrayString Lines(uint32_t id)
{
    return wxStringTokenize(LoadStringResource(id), "\n");
}
} // namespace

CQxAutoResolveStandIn::CQxAutoResolveStandIn(wxWindow* parent,
                                             CQxFrameDialogs::AutoResolveChoice& choice)
    : wxDialog(parent, wxID_ANY, LoadStringResource(IDS_AUTO_RESOLVE_TITLE)), m_Choice(choice)
{
    SetName("AutoResolveStandIn");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxArrayString modes = Lines(IDS_AUTO_RESOLVE_MODES);
    m_pMode = new wxRadioBox(this, wxID_ANY, LoadStringResource(IDS_AUTO_RESOLVE_MODE),
                             wxDefaultPosition, wxDefaultSize, modes, 1, wxRA_SPECIFY_COLS);
    // An index outside the list is not applied, as SetSelection accepts only existing items.
    if (choice.mode >= 0 && choice.mode < int(modes.size())) m_pMode->SetSelection(choice.mode);
    sizer->Add(m_pMode, 0, wxEXPAND | wxALL, 8);
    const wxArrayString spaces = Lines(IDS_AUTO_RESOLVE_WHITESPACE_CHOICES);
    m_pWhiteSpace = new wxRadioBox(this, wxID_ANY, LoadStringResource(IDS_AUTO_RESOLVE_WHITESPACE),
                                   wxDefaultPosition, wxDefaultSize, spaces, 1, wxRA_SPECIFY_COLS);
    if (choice.whiteSpace >= 0 && choice.whiteSpace < int(spaces.size()))
        m_pWhiteSpace->SetSelection(choice.whiteSpace);
    sizer->Add(m_pWhiteSpace, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto check = [&](uint32_t text, bool value)
    {
        auto* box = new wxCheckBox(this, wxID_ANY, LoadStringResource(text));
        box->SetValue(value);
        sizer->Add(box, 0, wxLEFT | wxRIGHT | wxTOP, 8);
        return box;
    };
    m_pAll = check(IDS_AUTO_RESOLVE_ALL, choice.noResolveState);
    m_pAgain = check(IDS_AUTO_RESOLVE_AGAIN, choice.reResolve);
    m_pText = check(IDS_AUTO_RESOLVE_TEXT, choice.textMerge);
    m_pPreview = check(IDS_AUTO_RESOLVE_PREVIEW, choice.preview);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    // These handlers do not skip the event, so wxDialog's own button handling cannot close the
    // dialog before Accept agrees.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Accept(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(guiplatform::IDCANCEL); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(guiplatform::IDCANCEL); });
}

void CQxAutoResolveStandIn::Accept()
{
    const int mode = m_pMode->GetSelection();
    const bool preview = m_pPreview->GetValue();
    if (mode == wxNOT_FOUND)
    {
        guiplatform::ShowAppMessageBox(this, LoadStringResource(IDS_AUTO_RESOLVE_NO_MODE),
                                       guiplatform::MB_OK | guiplatform::MB_ICONWARNING);
        return;
    }
    // With preview on, the question is not asked; otherwise any answer but Yes goes back to the
    // dialog.
    if (mode == kModeTheirs && !preview &&
        guiplatform::ShowAppMessageBox(this, LoadStringResource(IDS_AUTO_RESOLVE_THEIRS_ASK),
                                       guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION) !=
            guiplatform::IDYES)
        return;
    // Without a resolvedFiles callback no question is asked. Otherwise it gets the state of the
    // m_pAll box, and an empty list passes without a question too.
    if (m_pAgain->GetValue() && m_Choice.resolvedFiles)
    {
        const std::vector<std::wstring> files = m_Choice.resolvedFiles(m_pAll->GetValue());
        if (!files.empty())
        {
            wxString list;
            for (const std::wstring& f : files)
                list += (list.empty() ? "" : "\n") + wxString(f);
            if (guiplatform::ShowAppMessageBox(
                    this, FormatStringResource(IDS_AUTO_RESOLVE_AGAIN_ASK, {list}),
                    guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION) != guiplatform::IDYES)
                return;
        }
    }
    // All questions are answered by now, so a refusal never leaves the caller's object half
    // written.
    m_Choice.mode = mode;
    // wxNOT_FOUND is -1, so a missing selection is stored as 0, the first choice.
    m_Choice.whiteSpace = std::max(0, m_pWhiteSpace->GetSelection());
    m_Choice.allFiles = m_pAll->GetValue();
    m_Choice.reResolve = m_pAgain->GetValue();
    m_Choice.textMerge = m_pText->GetValue();
    m_Choice.preview = preview;
    EndModal(guiplatform::IDOK);
}
