// CQxEditBox: an edit field of a form (or a dialog) onto which depot
// files can be dragged from the depot pane. The dropped paths arrive as
// WM_DROP_POINT through the message bus (wParam a CQxDepotPathList*)
// and are written by the form's kind (CQxDropPathText). Ctrl+Enter runs
// the owner form's default action.
//
// User-interface thread only.
#pragma once

#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

class CEBDropTarget;

using CQxDepotPathList = std::vector<std::wstring>;

class CQxEditBox : public wxTextCtrl
{
public:
    // What the box needs of the form that owns it.
    class OwnerForm
    {
    public:
        virtual ~OwnerForm() = default;
        virtual void DefaultAction() = 0;
    };

    explicit CQxEditBox(OwnerForm* owner = nullptr) : m_pOwnerForm(owner) {}
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0);

    // Makes the box take drops of depot paths (the form editor does this
    // for the fields that take them); formKind is CQxDropPathText's.
    void EnableDrops(int formKind);
    void SetFormKind(int formKind) { m_nFormKind = formKind; }
    int GetFormKind() const { return m_nFormKind; }
    CEBDropTarget* GetDepotDropTarget() const { return m_pDropTarget; }

    // Writes the paths into the text by the form kind.
    void OnDropPaths(const CQxDepotPathList& paths);

    OwnerForm* m_pOwnerForm = nullptr;
    int m_nFormKind = 0;

private:
    void OnChar(wxKeyEvent& event);

    CEBDropTarget* m_pDropTarget = nullptr; // owned by the window once set
};
