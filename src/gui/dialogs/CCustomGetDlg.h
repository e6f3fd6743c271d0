// CCustomGetDlg: how the depot pane's sync-to command syncs (template
// 206): to a revision number ("#" and a number, none, head or have) or
// to a changelist, label, date or client workspace after "@", only to
// what that names when asked, forced or not, as a sync or a preview.
// Modeless; it runs nothing itself: every button, Cancel included, is
// posted to the owner as WM_SYNC_OPTIONS_CHOSEN with the revision text,
// and the owner destroys the window after a sync or a cancel.
#pragma once

#include "MessageBus.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <cstdint>

namespace guiplatform
{
class QxMessageEvent;
}

class CCustomGetDlg : public wxDialog
{
public:
    // The specifier kinds, in the type list's order.
    enum Kind
    {
        kChangelist = 0,
        kLabel = 1,
        kDate = 2,
        kClient = 3,
        kKinds = 4
    };
    // What the user typed and chose.
    struct Choice
    {
        int choice = -1; // 0 revision number, 1 specifier, -1 none
        wxString revision, specifier;
        int kind = kChangelist;
        bool onlyThis = false;
    };
    // The revision text posted for choice: 0, or the id of the message
    // that refuses the text (spec then empty).
    static uint32_t ComposeSpec(const Choice& choice, wxString& spec);

    static constexpr int kSpecifierMax = 128;
    static constexpr int kRevisionMax = 8;

    explicit CCustomGetDlg(wxWindow* owner);

    // Set before Create: the number of selected items, 100 for one folder.
    int m_SelectionCount = -1;
    // The panes whose lists the browse offers (0: that pane has not come).
    guiplatform::TargetId m_BrowseTargets[kKinds] = {};

    // Made and shown modeless under the owner; false without the template.
    bool Create();
    // Unregisters from the main window's list as it goes.
    bool Destroy() override;

    // The button handlers (tests press them through their events).
    void OnChoose(int button);
    void OnCancel();

private:
    void ReadControls();
    void UpdateChoice(bool focus);
    void UpdateKind();
    void OnBrowse();
    void OnMessage(guiplatform::QxMessageEvent& event);

    wxWindow* m_pOwner;
    Choice m_Choice;
    bool m_bForce = false;
    // The posted revision text; valid while the window lives.
    std::wstring m_Spec;
    bool m_bRegistered = false;
    bool m_bGoing = false;
};
