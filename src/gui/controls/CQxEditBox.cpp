/*
 * Handles two inputs of a text field: Ctrl+Enter goes to the owner form, and dropped depot paths
 * are merged into the text. Create binds both handlers. EnableDrops attaches the drop target and
 * sets the form kind that OnDropPaths later writes by.
 */
#include "CQxEditBox.h"

#include "CEBDropTarget.h"
#include "CQxAppState.h"
#include "CQxDropPathText.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

bool CQxEditBox::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                        const wxSize& size, long style)
{
    if (!wxTextCtrl::Create(parent, id, value, pos, size, style)) return false;
    Bind(wxEVT_CHAR, &CQxEditBox::OnChar, this);
    Bind(
        wxEVT_QX_MESSAGE,
        [this](guiplatform::QxMessageEvent& event)
        {
            if (const auto* paths = reinterpret_cast<const CQxDepotPathList*>(event.GetWParam()))
                OnDropPaths(*paths);
            event.SetResult(0);
        },
        WM_DROP_POINT);
    return true;
}

void CQxEditBox::EnableDrops(int formKind)
{
    m_nFormKind = formKind;
    // A repeated call changes only the kind and keeps the first target.
    if (m_pDropTarget) return;
    m_pDropTarget = new CEBDropTarget(this);
    SetDropTarget(m_pDropTarget); // the window deletes it with itself
}

void CQxEditBox::OnChar(wxKeyEvent& event)
{
    // Ctrl+Enter gives a line feed: the form's default action.
    const bool lineFeed =
        event.GetKeyCode() == 10 || (event.GetKeyCode() == WXK_RETURN && event.ControlDown());
    // Returning without Skip keeps the line feed out of the text; with no owner form the control
    // handles the key as usual.
    if (lineFeed && m_pOwnerForm)
    {
        m_pOwnerForm->DefaultAction();
        return;
    }
    event.Skip();
}

void CQxEditBox::OnDropPaths(const CQxDepotPathList& paths)
{
    std::wstring client;
    bool useDepot = true;
    if (CQxAppState* state = GetAppState())
    {
        client = state->m_Settings.GetClient(false);
        useDepot = state->m_Settings.m_UseDepotInClientView.load() != 0;
    }
    std::wstring text = GetValue().ToStdWstring();
    if (!CQxDropPathText::Apply(text, m_nFormKind, paths, client, useDepot)) return;
    // Unlike SetValue, this sends no text-changed event.
    ChangeValue(text);
    if (m_nFormKind == CQxDropPathText::kPlain) return;
    // Selects everything; SetInsertionPointEnd below drops that selection again.
    SetSelection(-1, -1);
    ShowPosition(GetLastPosition());
    SetInsertionPointEnd();
}
