// CDiff2ObjsDlg: two labels or two workspaces to compare by name
// (template 452). Browse asks the labels or clients pane for a name; OK
// needs both names, else it beeps and moves to the empty box.
//
// User-interface thread.
#pragma once

#include "MessageBus.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>

namespace guiplatform
{
class QxMessageEvent;
}

class CDiff2ObjsDlg : public wxDialog
{
public:
    // Object kinds: the specifier kinds of the diff choice.
    static constexpr int kLabels = 1;
    static constexpr int kClients = 3;

    explicit CDiff2ObjsDlg(wxWindow* owner);
    int DoModal();

    wxString m_Name1, m_Name2;
    int m_ObjectKind = -1;
    // The pane window asked for a name of the kind; 0 when none.
    std::function<guiplatform::TargetId(int kind)> m_PaneOfKind;

private:
    bool OnInitDialog();
    void OnBrowse(int side);
    void OnOK(wxCommandEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);

    wxWindow* m_pOwner;
};
