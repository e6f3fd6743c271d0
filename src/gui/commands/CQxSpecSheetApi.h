// CQxSpecSheetApi: what the form-editing command needs of the form sheet
// and its page. The window program installs a factory that builds the
// real sheet; tests install one that builds a stub they drive. Runs on
// the user-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "MessageBus.h"

class CCmd_EditSpec;
class CQxBranch;
class CQxClient;
class CQxJob;
class CQxLabel;
class CQxUser;

// The list pane's row of the object being edited, when it has one.
using CQxRowObject =
    std::variant<std::monostate, CQxBranch*, CQxClient*, CQxJob*, CQxLabel*, CQxUser*>;

class CQxSpecSheetApi
{
public:
    virtual ~CQxSpecSheetApi() = default;

    // The command that owns the page; the page calls its EndSpecDlg when
    // the sheet closes and reads its flags and key when it stores.
    virtual void SetCommand(CCmd_EditSpec* command) = 0;
    // False when the form cannot be built from the text and definition.
    virtual bool SetSpec(const std::wstring& form, const std::wstring& definition, int type,
                         bool submit) = 0;
    virtual void SetChangeOptions(bool numbered, bool submit, bool option3, bool fixedOn,
                                  bool option4, bool fixedOff) = 0;
    virtual void SetClientRoot(const std::wstring& root, bool flag) = 0;
    // The form as the user stored it, and a change form's description.
    virtual std::wstring GetSpecText() = 0;
    virtual std::wstring GetChangeDescription() = 0;
    virtual void UpdateObject(CQxRowObject row) = 0;
    // Whether the sheet says the form was saved.
    virtual bool GetSaved() = 0;
    virtual void DestroyControls() = 0;
    // Shows the sheet as a modeless window of the parent; false when it
    // cannot be. Once shown the sheet owns itself.
    virtual bool CreateModeless(guiplatform::TargetId parent) = 0;
    // Runs the sheet as a modal dialog; its result (1 OK, 2 cancel).
    virtual int DoModal() { return 2; }
    // Ends a sheet run as a dialog with the result.
    virtual void EndDialog(int result) = 0;
    // Destroys and deletes a sheet that was never shown or failed to be.
    virtual void Discard() = 0;
};

// Builds a sheet for the parent; null when none can be.
using CQxSpecSheetFactory = std::function<CQxSpecSheetApi*(guiplatform::TargetId parent)>;
void SetSpecSheetFactory(CQxSpecSheetFactory factory);
CQxSpecSheetApi* CreateSpecSheet(guiplatform::TargetId parent);
