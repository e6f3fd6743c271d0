// IQxDescribeWindow: what a list pane needs of the describe window
// (dialog 451), the modeless window that shows an object's form text.
// The list fills a QxDescribeSetup from its describe reply and creates
// the window through the factory installed with
// CQxListCtrl::SetDescribeWindowFactory. The window reports previous
// (1228), next (1229), edit (1233) or its closing (0) by sending its list
// WM_BROWSE_DIALOG_DONE with the id as wParam and itself as lParam; the
// list reads its object name and navigation list and then destroys it.
#pragma once
#include <wx/string.h>

#include <cstdint>

class wxListCtrl;
class wxWindow;

struct QxDescribeSetup
{
    int serverKey = 0;
    wxString description; // set as SetDescription (text, TRUE)
    wxString objectName;
    wxString jobSpec; // jobs list only
    wxString caption;
    bool allowPrevNext = false;
    bool isJob = false;
    bool isLabel = false;
    int specType = 0;
    wxWindow* askingDialog = nullptr; // a browse dialog that asked, else null
    wxListCtrl* navigationList = nullptr;
    bool allowEdit = false;
    // A change's describe: the describe-mode button and menu (none when
    // the command held a server key) and the mode shown (33093 to 33098;
    // 0 the plain describe).
    bool allowModeChoice = false;
    uint32_t describeMode = 0;
};

class IQxDescribeWindow
{
public:
    virtual ~IQxDescribeWindow() = default;
    // Creates the window modeless over parent (the list it reports to).
    virtual bool Create(wxWindow* parent, const QxDescribeSetup& setup) = 0;
    virtual wxString GetObjectName() const = 0;
    virtual wxListCtrl* GetNavigationList() const = 0;
    virtual wxWindow* GetAskingDialog() const = 0;
    // Destroys the window and ends the object.
    virtual void DestroyWindow() = 0;
};
