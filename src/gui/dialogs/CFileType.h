// CFileType: the new file type of opened files (template 266): a base
// type, a storage modifier, the modifier letters and the number of
// stored revisions, or the modifiers alone. The choices offered follow
// the server's level. The opener sets the current file's row text (its
// " <type>" part is read) and, when the selected files differ, the
// modifiers-only mode; after IDOK it reads m_NewType. OK stays off while
// the type would be empty: a reopen with no type is no change.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class CFileType : public wxDialog
{
public:
    // The letters, in the order the type text writes them.
    enum Flag
    {
        kFlagX,
        kFlagW,
        kFlagK,
        kFlagO,
        kFlagM,
        kFlagL,
        kFlagS,
        kFlags
    };
    // Base -1 is none; storage -1 or 0 none, 1 "+C", 2 "+D", 3 "+F".
    struct Type
    {
        int base = -1;
        int storage = -1;
        bool flags[kFlags] = {};
        int storedRevisions = 1;
    };
    // The type text the server takes for type at server level.
    static wxString Compose(const Type& type, int level);

    explicit CFileType(wxWindow* owner);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    wxString m_CurrentType;
    // 0 the whole type, 1 the modifiers only.
    int m_Mode = 0;
    wxString m_NewType;

private:
    bool OnInitDialog();
    void ReadControls();
    void ShowMembers();
    void SetMode(int mode);
    void OnFlag(int flag);
    void UpdateRevisionList();
    void UpdateOk();
    void OnOK();

    wxWindow* m_pOwner;
    Type m_Type, m_Saved;
};
