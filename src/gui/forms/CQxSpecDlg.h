// CQxSpecDlg: the form page. It shows every field of the model's form
// store as a label and a control in rows from top to bottom, pairs each
// control with its field by tag, answers the model's questions through
// the program's message box, and lays the controls out again when it is
// resized: the extra width widens the controls (half of it for the half
// rows), the extra height is shared among the controls that grow.
// User-interface thread only.
#pragma once

#include "CQxEditBox.h"
#include "CQxSpecModel.h"
#include "IQxPaneOperations.h"
#include "IQxSpecFormView.h"
#include "MessageBus.h"

#include <wx/font.h>
#include <wx/scrolwin.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CQxUnchangedFilesCheck;
class CReviewList;
class wxCheckBox;
class wxChoice;
class wxStaticText;

class CQxSpecDlg : public wxScrolledWindow, public IQxSpecFormView, public CQxEditBox::OwnerForm
{
public:
    // What a control is, for the layout.
    enum Kind
    {
        kLabel,
        kSingleEdit,
        kMultiEdit,
        kChoice,
        kCheckBox,
        kCheckList,
        kBrowse, // the root browse button: moves with the right edge
    };
    // One window of the page as it was placed at the minimum size.
    struct Placed
    {
        wxWindow* window = nullptr;
        Kind kind = kLabel;
        wxRect rect;
        bool half = false;   // widens by half the extra width
        bool middle = false; // moves right by half the extra width
        bool right = false;  // moves right by the extra width
        bool grows = false;  // takes a share of the extra height
    };
    // One field's control.
    struct FieldControl
    {
        wxStaticText* label = nullptr;
        wxWindow* control = nullptr;
        Kind kind = kSingleEdit;
        std::wstring unchecked; // a check box's value for "unchecked"
        std::wstring comment;
    };

    explicit CQxSpecDlg(wxWindow* parent);
    ~CQxSpecDlg() override;

    // Reads the form into the model; false when it cannot be read.
    bool SetSpec(const std::wstring& form, const std::wstring& definition, int type, bool submit);
    // Makes the controls from the model's store and lays them out.
    bool BuildControls();
    void DestroyControls();
    CQxSpecModel& Model() { return m_Model; }

    // The default action of the page's edits (Ctrl+Enter): the owner's.
    void SetDefaultAction(std::function<void()> action) { m_DefaultAction = std::move(action); }
    void DefaultAction() override
    {
        if (m_DefaultAction) m_DefaultAction();
    }

    // The control of a field by tag, null when it has none.
    wxWindow* ControlOf(const std::wstring& tag) const;
    wxStaticText* LabelOf(const std::wstring& tag) const;
    const std::vector<Placed>& Layout() const { return m_Layout; }
    // The comment of a field in the form's comment header; empty when none.
    std::wstring FindFieldComment(const std::wstring& tag) const;

    // The text of the form's first field, the kind word and the flags as
    // the console client takes them: "-p" port, "-c" client, "-u" user,
    // the kind, "-f" and "-s" where they apply, "-t" and the template
    // name when the form came from one, the name (askedName when the
    // field is empty). False when the page has no controls.
    bool ConsoleTexts(std::vector<std::wstring>& texts, const std::wstring& askedName = {}) const;
    // Edits the same object in the console client; true when it started
    // (the owner then closes the form and refreshes the pane), else the
    // reason in a message box. A branch or label without a name asks for
    // one and looks it up on the server first. The stored password
    // reaches the client in its environment.
    bool EditInConsole();
    // The edit command's template name and server key, for the console.
    std::wstring m_TemplateName;
    int m_ServerKey = 0;
    // The describe window with the form's comment header; none without one.
    void ShowFieldDescriptions();
    // The describe window of the field descriptions has closed.
    void OnFieldDescriptionsDone(wxWindow* window);
    wxWindow* GetFieldDescriptions() const { return m_pFieldInfo; }
    // The root browse button's folder picker.
    void OnBrowseRoot();
    // The number of lines of a long text field ("MinMultiLineSize").
    static int TextLineCount();

    // Set by the first typed change once the page is shown; a tick of a
    // check box is no change. onModified runs once when it is set.
    bool m_bShown = false;
    bool m_bModified = false;
    std::function<void()> m_OnModified;

    // The smallest page size that shows the controls at their built size.
    wxSize MinimumSize() const { return m_MinSize; }
    static constexpr int kMinHeight = 240;
    static constexpr int kLineStep = 10;
    static constexpr int kPageStep = 100;
    // The page's size within its limits: never narrower than the
    // minimum width, never lower than kMinHeight nor taller than the
    // work area.
    static wxSize ClampSize(const wxSize& wanted, const wxSize& minimum, int workAreaHeight);

    // IQxSpecFormView
    bool HasControl(int field, const std::wstring& tag) override;
    std::wstring GetControlText(int field, const std::wstring& tag) override;
    bool GetCheckRows(int field, const std::wstring& tag, std::vector<CheckRow>& rows) override;
    bool NameInList(const std::wstring& name, bool names) override;
    void ShowFieldError(const std::wstring& text, int field) override;
    void ShowMessage(const std::wstring& text, Icon icon) override;
    bool AskYesNo(const std::wstring& text, Icon icon, bool defaultNo) override;

    // Lays the controls out for a page of that client size.
    void LayoutFor(const wxSize& size);

    // Whether the Jobs rows start checked; whether the asking list pane
    // holds a name (none: it does not).
    bool m_bCheckJobs = true;
    std::function<bool(const std::wstring& name, bool names)> m_NameInList;

    // A changelist form's options: submitted; only changed files checked
    // (with m_OnSubmitMode 2, leave unchanged files opened); the Files
    // list shown at all; only the files selected for the submit checked.
    bool m_bMaySubmit = false;
    bool m_bCheckChangedOnly = false;
    bool m_bShowFiles = true;
    bool m_bSelectedFilesOnly = false;
    int m_OnSubmitMode = 0;
    // Ticks the built lists again by the options; false when the page
    // must be built again for them (the Files list shown or not).
    bool ApplyChangeOptions();
    // What the pending pane gathered for this submit.
    void SetSubmitFiles(const IQxPaneOperations::SubmitFiles& files);
    // Where the unchanged-files check replies, and under which key it runs.
    guiplatform::TargetId m_ReplyTarget = 0;
    // Runs with true while the check is out and false when it is back.
    std::function<void(bool)> m_OnChecking;
    // Whether a Files row's file differs from its depot revision: true
    // unless the pending pane gathered it as opened for edit and it is
    // known to be unchanged (by the pane, or by the server's answer).
    bool IsFileChanged(const std::wstring& depotPath) const;
    // After the on-submit choice changed: the unchanged files unchecked
    // in mode 2, checked in the others; asks the server first when it
    // has not yet been asked.
    void UncheckUnchangedFiles();
    void OnUnchangedFilesDone(std::unique_ptr<CQxUnchangedFilesCheck> check);
    bool IsCheckingFiles() const { return m_pCheck != nullptr; }
    void CancelFilesCheck();
    // The depot path of a Files row ("//depot/a.txt\t# edit").
    static std::wstring FilesRowPath(const std::wstring& row);

private:
    struct Metrics
    {
        int line = 0;       // one text line
        int labelWidth = 0; // the label column
        int fieldWidth = 0; // the whole field area
        int halfWidth = 0;
        int controlWidth = 0;
        int rowGap = 4;
        int labelGap = 5;
        int margin = 8;
    };
    void SetMetrics();
    int RowTop(const CSpecData::Field& f);
    wxStaticText* AddLabel(const std::wstring& text, const CSpecData::Field& f, int x, int y);
    void AddTextField(int field);
    void AddSelectField(int field);
    void AddCheckList(int field, int lines);
    void AddPlaced(wxWindow* window, Kind kind, const CSpecData::Field* f, bool grows);
    void AddControl(int field, wxStaticText* label, wxWindow* control, Kind kind,
                    const std::wstring& unchecked = std::wstring());
    void OnSize(wxSizeEvent& event);
    void NoteChange(wxCommandEvent& event);
    // The fixed places of the first fields on old servers.
    void PlaceForOldServer(int field);
    void AddBrowseButton(wxTextCtrl* edit);
    bool FileRowChecked(const std::wstring& path) const;
    bool IsSubmitSelected(const std::wstring& path) const;
    // Starts the server's check when the ticks need it; true when started.
    bool StartFilesCheck();
    void ApplyUnchangedTicks();
    // The no-changed-files warning when only changed files count.
    void WarnWhenNothingChecked();
    // With only changed files to tick: asks the server, or warns when
    // nothing is ticked.
    void CheckChangedFiles();

    CQxSpecModel m_Model;
    Metrics m_M;
    wxFont m_FixedFont; // of the multi-line edits
    int m_Y = 0;
    std::vector<int> m_RowTops;
    int m_RowBack = -1; // the next field's row by a fixed place; -1 its own
    std::wstring m_LastGroup;
    std::vector<Placed> m_Layout;
    std::vector<wxWindow*> m_Hidden; // controls outside the layout
    std::map<std::wstring, FieldControl> m_Controls;
    std::wstring m_Shown; // tag of the control to focus
    wxSize m_MinSize;
    bool m_bBuilt = false;
    bool m_bFreshSpec = false; // read, and not yet built
    bool m_bBuiltWithFiles = true;
    std::function<void()> m_DefaultAction;
    std::wstring m_BrowseTag;         // the field of the root browse button
    wxWindow* m_pFieldInfo = nullptr; // the describe window of the field descriptions
    std::unordered_set<std::wstring> m_Edited;
    std::unordered_set<std::wstring> m_Selected;
    bool m_bUnchangedKnown = false; // m_Edited holds exactly the unchanged files
    bool m_bServerAsked = false;    // m_Unchanged holds the server's answer
    std::unordered_set<std::wstring> m_Unchanged;
    CQxUnchangedFilesCheck* m_pCheck = nullptr; // running, owned by the runner
};
