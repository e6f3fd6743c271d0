// CEditAssocDlg: adds or changes an editor association (template 233).
#pragma once

#include "CQxAssocDlg.h"

class CEditAssocDlg : public CQxAssocDlg
{
public:
    explicit CEditAssocDlg(wxWindow* owner = nullptr);

protected:
    bool Store(const std::wstring& extension, const std::wstring& program) override;
};
