// CDiffAssocDlg: adds or changes a diff association, or with m_bMerge 1
// a merge association (template 331).
#pragma once

#include "CQxAssocDlg.h"

class CDiffAssocDlg : public CQxAssocDlg
{
public:
    explicit CDiffAssocDlg(wxWindow* owner = nullptr);

    int m_bMerge = 0;

protected:
    bool OnInitDialog() override;
    bool Store(const std::wstring& extension, const std::wstring& program) override;
};
