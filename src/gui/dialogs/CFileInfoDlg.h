// CFileInfoDlg: one depot file's state (template 231): its paths,
// revisions, head action, change, type and time, its size, its lock
// holder and a line per client that has it open, with Describe for an
// opener's changelist. Modeless under an owner (Create), which it tells
// with WM_FILE_INFO_CLOSED and which destroys it; modal without one
// (DoModal), for the program's file-information start-up mode.
//
// User-interface thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

class CQxListBox;
class CSpecDescDlg;
class wxIconizeEvent;

namespace guiplatform
{
class QxMessageEvent;
}

class CFileInfoDlg : public wxDialog
{
public:
    explicit CFileInfoDlg(wxWindow* owner);
    ~CFileInfoDlg() override;

    // Modeless under the owner given to the constructor; false when the
    // window cannot be made.
    bool Create();
    // Modal, without an owner: IDOK when closed, -1 without a template.
    int DoModal();
    // The owner's answer to WM_FILE_INFO_CLOSED.
    void DestroyWindow();

    // --- Filled by the opener -----------------------------------------
    wxString m_DepotPath, m_ClientPath, m_HeadRevText, m_HaveRevText, m_HeadActionText,
        m_HeadChangeText, m_HeadTypeText, m_HeadTimeText, m_LockedBy;
    uint64_t m_FileSize = 0;
    std::vector<wxString> m_OpenedBy;
    int m_ServerKey = 0;

    // The size shown: the bytes below 10000, else the nearest kilobyte
    // with " KB"; a comma before every third digit from the right.
    static wxString FormatSize(uint64_t size);
    // An opener's line as listed (the lock marker cut off) and, for a
    // line of the lock holder, its "user@client" text (else empty).
    static wxString ListedLine(const wxString& line, wxString& lockHolder);
    // The change number text of a listed line; empty for the default
    // changelist.
    static wxString ChangeOfLine(const wxString& line);

    // What the dialog shows, for its opener's checks.
    wxString GetSizeText() const { return m_SizeText; }
    wxString GetChangeText() const { return m_ChangeText; }
    CSpecDescDlg* GetDescribeWindow() const { return m_pDescribe; }

private:
    bool OnInitDialog(wxWindow* parent);
    void OnClose(wxCloseEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSelChangeOpenedList(wxCommandEvent& event);
    void OnDblClkOpenedList(wxCommandEvent& event);
    void OnDescribe(wxCommandEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void Close();

    wxWindow* m_pOwner;
    wxString m_SizeText, m_ChangeText, m_Caption, m_MinimizedCaption;
    CQxListBox* m_pList = nullptr;
    CSpecDescDlg* m_pDescribe = nullptr;
    bool m_bReported = false;
};
