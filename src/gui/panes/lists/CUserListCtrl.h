// CUserListCtrl: the users pane's list: one row per server user (name,
// e-mail, full name, last access), each row owning its CQxUser, the
// current and the default user marked by their icons. Besides describe
// and delete (only the current user may be deleted) it switches the
// connection to another user, makes the current user the machine's
// default, edits the current user's form (depot specs dropped on the
// pane join its review list) and runs the set-password box.
#pragma once

#include "CQxListCtrl.h"
#include "CQxListFormFlow.h"

#include <wx/dataobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCmd_EditSpec;
class CCmd_Users;
class CQxUser;
class wxMenu;
class wxUpdateUIEvent;

class CUserListCtrl : public CQxListCtrl
{
public:
    static constexpr const wchar_t* kLayoutName = L"User List";
    static constexpr int kColumns = 4;
    // A mark no user name equals.
    static constexpr const wchar_t* kNoMark = L"@";

    CUserListCtrl();
    ~CUserListCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id);

    // --- The list ---------------------------------------------------------
    void RefreshList() override;
    void Clear() override;
    int CompareItems(uintptr_t data1, uintptr_t data2, int column) override;
    bool OkToDelete() override;
    void EditSpec(wxString* name) override;
    void ShowContextMenu(wxWindow* window, wxPoint point) override;
    void AddUserRow(CQxUser* user);
    void UpdateUserRow(long row, CQxUser* user);
    CQxUser* GetUser(long row) const { return reinterpret_cast<CQxUser*>(GetRowData(row)); }
    wxString GetSelectedName() override { return GetSelectedItemText(); }
    int GetSelectedRow() override { return GetSelectedItem(); }
    void SelectByName(const wxString& name) override { CQxListCtrl::SelectByName(name); }

    // --- Commands -----------------------------------------------------------
    // The one rule per command that the menu bar and the context menu
    // ask; false for a command the list does not know.
    bool GetCommandState(uint32_t id, wxUpdateUIEvent& event);
    // which: 0 the current user changed, 1 the default user.
    void OnUserChanged(int which);
    void ShowCurrentUser();
    void OnSetPassword();
    // The set-password box; its result (1 when it closed with OK).
    int RunSetPasswordDlg(bool mustChange, int serverKey);
    // The set-password item's rule: enabled, and its text, for user.
    bool UpdateSetPasswordUI(wxUpdateUIEvent& event, const std::wstring& user);
    bool CanSetPassword(const std::wstring& user) const;
    bool IsUserFormOpen() const { return m_bEditWindowOpen; }
    // The edit of the open user form (null when none).
    CCmd_EditSpec* GetEditSpec() const { return m_Forms.Command(); }
    void OnSwitchUser();
    void OnMakeDefault();
    // Asks for the new user's name, switches to it and opens its form.
    void OnNewUser();
    void OnAddReviews();

    // --- Drag and drop ----------------------------------------------------
    const wxString& GetDragName() const { return m_strDragName; }
    wxDragResult DragEnter(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    wxDragResult DragOver(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    bool Drop(wxDataObject* data, wxDragResult effect, wxPoint point) override;

    // --- Replies ----------------------------------------------------------
    void OnUsersDone(std::unique_ptr<CCmd_Users> command);
    void OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command);
    void OnSpecEditDone(CCmd_EditSpec* command, int result);

    // Members (see the class comment).
    wxString m_PreviousUser;
    std::wstring m_OldJobView;
    CQxUser* m_EditUser = nullptr;
    wxDataFormat m_DepotFilesFormat;
    wxDataFormat m_UsersFormat;
    bool m_DropOk = false;
    std::vector<std::wstring> m_ReviewAdditions;
    std::wstring m_DefaultMark = kNoMark;
    std::wstring m_CurrentMark = kNoMark;
    // The open form is a new user's; whether the server knew that user
    // before the new-user flow switched to it.
    bool m_NewUserFlag = false;
    bool m_NewUserExisted = false;

protected:
    wxDataFormat GetDragFormat() const override { return m_UsersFormat; }
    void OnRowDeleted(uintptr_t data) override;

private:
    // Makes the name to select the current user; true when it changed.
    bool SwitchUser();
    void SaveExpandPath();
    void EditUser(const wxString& name, bool newUser = false);
    // Back to the user before the new-user flow.
    void SwitchBack();
    // The server's answer whether it has the user (asked while the
    // window waits); true when it could not tell.
    bool ServerHasUser(const wxString& name);
    int RowImage(const std::wstring& name) const;
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    CQxListFormFlow m_Forms{*this};
};
