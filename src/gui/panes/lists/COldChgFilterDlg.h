// COldChgFilterDlg: the submitted changelists' filter (template 392): a
// client, a user, whether integrations count, and the files the changes
// touch (all, the current client's view, typed specifications from the
// recent filters, or the depot pane's selection, through the where
// command and limited to a revision range). The pending pane uses it in
// pending mode for its other clients' changelists: no client, user,
// integrations or range there. It only collects values: the caller fills
// the members, runs it and reads them after OK. Only its width changes;
// its position and width are kept ("OldChgFilterDlg").
//
// User-interface thread only.
#pragma once

#include "CDialogPlacement.h"
#include "QxChangeFilter.h"

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class CQxPlacedDialog;

namespace guiplatform
{
class QxMessageEvent;
}

class COldChgFilterDlg : public wxDialog
{
public:
    // The file choice, in the radio group's order.
    enum FileChoice
    {
        kAllFiles = 0,
        kClientView = 1,
        kTyped = 2,
        kDepotSelection = 3,
    };
    static constexpr size_t kNameLimit = 1024;

    explicit COldChgFilterDlg(wxWindow* parent);
    ~COldChgFilterDlg() override;
    // wxID_OK or wxID_CANCEL (also when the template is missing).
    int DoModal();

    bool m_ClientBox = false;
    wxString m_Client;
    bool m_UserBox = false;
    wxString m_User;
    bool m_Integrations = false;
    // The combo's text after OK.
    wxString m_TypedFilter;
    // The depot selection as shown, and its paths.
    wxString m_SelectionText;
    std::vector<std::wstring> m_DepotSelection;
    int m_FileChoice = kAllFiles;
    // The revision range's suffix (empty: none) and its values.
    wxString m_RangeText;
    QxChangeFilter::Range m_Range;
    bool m_Where = false;
    bool m_PendingMode = false;

    bool OnInitDialog();
    void UpdateData(bool read);
    // The click rules of the boxes and of the file choice.
    void OnClientBox();
    void OnUserBox();
    void ApplyChoiceRule();
    // The range button: the range dialog run, its suffix put after each
    // selected path.
    void OnRange();
    wxSize GetFirstSize() const { return m_FirstSize; }

private:
    void OnBrowse(int pane, uint32_t answer, uint32_t edit);
    void OnMessage(guiplatform::QxMessageEvent& event);
    void OnOK();

    wxWindow* m_pParent;
    CDialogPlacement m_Placement;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    wxSize m_FirstSize;
};
