// CMerge2Dlg: the resolve of a file without a base (template 304): the
// workspace file ("yours") or the depot revision ("theirs") is taken
// whole. Accept leaves yours (5) or, after asking, theirs (4) in the
// request; every other way out leaves skip.
//
// User-interface thread only.
#pragma once

#include "CMergeDlgBase.h"

class CMerge2Dlg : public CMergeDlgBase
{
public:
    explicit CMerge2Dlg(wxWindow* owner);
    // Builds the window; false when its template is missing.
    bool Create();

protected:
    void ApplySide() override;
    void OnAccept() override;
    void OnDiffMenu() override;
    void OnDiffButton() override;
};
