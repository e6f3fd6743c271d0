// CQxDescribeWindowAdapter: the describe window as the list panes open
// it (IQxDescribeWindow): the setup a list fills goes into the window's
// members, and the window reports with this object as lParam.
#pragma once

#include "IQxDescribeWindow.h"

class CSpecDescDlg;

class CQxDescribeWindowAdapter : public IQxDescribeWindow
{
public:
    bool Create(wxWindow* parent, const QxDescribeSetup& setup) override;
    wxString GetObjectName() const override;
    wxListCtrl* GetNavigationList() const override { return m_pNavigation; }
    wxWindow* GetAskingDialog() const override { return m_pAsking; }
    // Ends the window and this object.
    void DestroyWindow() override;

private:
    CSpecDescDlg* m_pWindow = nullptr;
    wxListCtrl* m_pNavigation = nullptr;
    wxWindow* m_pAsking = nullptr;
};
