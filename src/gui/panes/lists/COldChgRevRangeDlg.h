// COldChgRevRangeDlg: the revision range of the files a changelist
// filter names (template 411): from the first, the have or a numbered
// revision or a changelist, label, date or client value, to the have,
// the head, a numbered revision or a value. The filter dialog fills
// m_Range, runs it and reads m_Range back after OK; its position is
// kept ("OldChgRevRangeDlg"), its size not.
//
// User-interface thread only.
#pragma once

#include "CDialogPlacement.h"
#include "QxChangeFilter.h"

#include <wx/dialog.h>

#include <memory>

class CQxPlacedDialog;

namespace guiplatform
{
class QxMessageEvent;
}

class COldChgRevRangeDlg : public wxDialog
{
public:
    explicit COldChgRevRangeDlg(wxWindow* parent);
    ~COldChgRevRangeDlg() override;
    // wxID_OK or wxID_CANCEL (also when the template is missing).
    int DoModal();
    // The values in and, after OK, out.
    QxChangeFilter::Range m_Range;

    // Made from the template; false when it is missing (DoModal does it).
    bool OnInitDialog();
    // The controls' values into m_Range (read) or from it.
    void UpdateData(bool read);
    // The enabling rules of a side (0 from, 1 to) after a click in it.
    void ApplyGroupRule(int side, bool focus);
    void ApplyKindRule(int side);

private:
    void OnBrowse(int side);
    void OnMessage(guiplatform::QxMessageEvent& event);

    wxWindow* m_pParent;
    CDialogPlacement m_Placement;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    wxSize m_FirstSize;
};
