/*
 * Builds one row per side of a diff: the path, a three-way radio box, a revision field and the
 * head number. The constructor only reads the choice it is given, so nothing returns to the caller
 * until ReadBack copies the controls out. Both directions depend on the radio order matching
 * kHave, kTyped and kHead, which are one higher than the radio positions.
 */
#include "CQxDiff2ChoiceStandIn.h"

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// Radio positions against the dialog's choices: 1 have, 2 the typed
// revision, 3 head.
constexpr int kHave = 1, kTyped = 2, kHead = 3;
} // namespace

CQxDiff2ChoiceStandIn::CQxDiff2ChoiceStandIn(wxWindow* owner,
                                             const CQxFrameDialogs::Diff2Choice& choice)
    : wxDialog(owner, wxID_ANY, "Diff", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetName("Diff2ChoiceStandIn");
    const wxString kinds[] = {"Have revision", "Revision", "Head revision"};
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Builds one side and hands its two controls back through the reference parameters, so the
    // left and right members are set by the same code.
    auto side = [&](const std::wstring& path, const std::wstring& have, const std::wstring& second,
                    int head, wxRadioBox*& radio, wxTextCtrl*& rev)
    {
        sizer->Add(new wxStaticText(this, wxID_ANY, wxString(path)), 0, wxALL, 6);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        radio = new wxRadioBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 3,
                               kinds, 3, wxRA_SPECIFY_COLS);
        // A side with no have revision, empty or "0", starts on head (position 2); a have of "5"
        // starts on position 0.
        radio->SetSelection(have.empty() || have == L"0" ? kHead - 1 : kHave - 1);
        if (choice.folders) radio->Enable(kTyped - 1, false);
        rev = new wxTextCtrl(this, wxID_ANY, wxString(second.empty() ? have : second));
        row->Add(radio, 0, wxRIGHT, 6);
        row->Add(rev, 0, wxALIGN_CENTER_VERTICAL);
        row->Add(new wxStaticText(this, wxID_ANY, wxString::Format("  head #%d", head)), 0,
                 wxALIGN_CENTER_VERTICAL);
        sizer->Add(row, 0, wxLEFT | wxRIGHT, 6);
    };
    side(choice.leftPath, choice.leftHave, choice.leftSecond, choice.leftHead, m_pLeft, m_pLeftRev);
    side(choice.rightPath, choice.rightHave, choice.rightSecond, choice.rightHead, m_pRight,
         m_pRightRev);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);
}

// Both texts are copied whichever radio is selected, so the caller must look at the choice before
// using them. Position 1 comes back as 2, the typed revision.
void CQxDiff2ChoiceStandIn::ReadBack(CQxFrameDialogs::Diff2Choice& choice) const
{
    choice.leftChoice = m_pLeft->GetSelection() + 1;
    choice.rightChoice = m_pRight->GetSelection() + 1;
    choice.leftSecond = m_pLeftRev->GetValue().ToStdWstring();
    choice.rightSecond = m_pRightRev->GetValue().ToStdWstring();
}
