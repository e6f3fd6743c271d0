// CSyncChange: how the submitted pane's sync-to-changelist command syncs
// (template 268): the workspace as of the changelist, only the
// changelist's own files, or the file revisions its description lists;
// as a sync or a preview. Modeless; it runs nothing itself: OK, Preview
// and Cancel are posted to the owner as WM_SYNC_OPTIONS_CHOSEN (wParam
// 1079, 1080 or 2; lParam the choice), and the owner destroys it after
// a sync or a cancel. Only OK stores the choice as the next default.
#pragma once

#include <wx/dialog.h>

class CSyncChange : public wxDialog
{
public:
    static constexpr int kChoices = 3;

    explicit CSyncChange(wxWindow* owner);

    // Made and shown modeless under the owner; false without the template.
    bool Create();

    int m_DefaultChoice = 0;
    int m_Choice = 0;

    void OnOK();
    void OnPreview();
    void OnCancel();

private:
    void ReadControls();
    void Post(int code, int choice);

    wxWindow* m_pOwner;
};
