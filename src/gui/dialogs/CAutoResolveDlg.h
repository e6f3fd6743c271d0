// CAutoResolveDlg: how the server resolves files without asking (template
// 277): the mode, the files (the selected ones or every one that needs
// resolving), whether resolved files are resolved again, whether
// non-text files merge as text, and whether the run is only a preview.
// The opener sets the flags below before DoModal and reads the answers
// after IDOK.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

class CAutoResolveDlg : public wxDialog
{
public:
    // The modes in the order of their radios; the command word of each
    // is CCmd_AutoResolve's.
    enum Mode
    {
        kNoMode = -1,
        kTheirs = 0,
        kYours,
        kSafe,
        kMerge,
        kForce,
        kModes
    };

    // Reads "ResolveDefault" and "ResolveWhtSp".
    explicit CAutoResolveDlg(wxWindow* owner);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    // Read at construction; the mode starts as the default (a stored
    // value outside the modes means merge).
    int m_DefaultMode = kMerge;
    int m_Mode = kMerge;
    int m_WhiteSpace = 0;
    // Answers: 0 the selected files, 1 every file that needs resolving.
    int m_ReResolve = 0;
    int m_Scope = 0;
    int m_TextMerge = 0;
    int m_Preview = 0;
    // Set by the opener: no selected file needs resolving or is
    // resolved; a selected file is resolved; an own file is resolved; a
    // changelist rather than files was chosen.
    int m_NothingToResolve = 0;
    int m_SelectionResolved = 0;
    int m_AnyResolved = 0;
    int m_ChangeSelected = 0;
    // The pane's resolved files (all: of the own changelists, else of
    // the selection), collected for the list of files resolved again.
    std::function<std::vector<std::wstring>(bool all)> m_ResolvedFiles;
    // Opens the preferences at the resolve defaults; null leaves its
    // button disabled.
    std::function<void()> m_ShowPreferences;

private:
    bool OnInitDialog();
    void UpdateData(bool save);
    void EnableForSelected();
    void EnableForEveryFile();
    void OnDefaults(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    wxWindow* m_pOwner;
};
