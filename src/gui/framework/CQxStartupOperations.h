// CQxStartupOperations: the commands the main window's start-up modes
// and its start-up continuation run: the file history, the file
// information and the diff of a start-up path, the tools import, the
// translation of a local path, and the pending pane's search and submit.
// The program installs CQxLiveStartupOperations for the commands; the
// panes' parts come with the panes: until then this base says that
// nothing can start and that no file is opened, so each mode ends with
// its error. Tests put in their own.
#pragma once

#include <string>

class CQxStartupOperations
{
public:
    virtual ~CQxStartupOperations() = default;

    // Each starts its mode's command (asynchronously where the mode's
    // reply ends it); false when it cannot start. The history selects
    // revision (-1: none) and shows maxRevs revisions (0: as the history
    // window's settings say).
    virtual bool StartHistory(const std::wstring& /*path*/, int /*revision*/, int /*maxRevs*/)
    {
        return false;
    }
    virtual bool StartFileInfo(const std::wstring& /*path*/) { return false; }
    virtual bool StartDiff(const std::wstring& /*path*/) { return false; }
    // Imports the tools file; the error text, empty on success.
    virtual std::wstring ImportTools(const std::wstring& /*path*/) { return L"-"; }
    // The depot path of a local path ("where"); empty when the server
    // gives none.
    virtual std::wstring WhereDepotPath(const std::wstring& /*local*/) { return std::wstring(); }
    // The pending pane: finds and selects an opened file; the number of
    // its changelist, 0 the default one, -1 when it is not opened.
    virtual int FindOpenedFile(const std::wstring& /*depotPath*/, bool /*own*/, bool /*others*/,
                               bool /*keep*/)
    {
        return -1;
    }
    virtual void SelectAllPending() {}
    // The pending pane submits the files selected.
    virtual void SubmitSelected() {}
    // The depot pane expands to the path (and selects it).
    virtual void ExpandDepotToPath(const std::wstring& /*path*/, bool /*select*/) {}

    // The client workspace wizard and the clients pane, for a client the
    // server does not know.
    struct NewClient
    {
        std::wstring name, root, options, templ;
        bool editForm = true;   // shown before it is stored
        int templateChoice = 0; // 0 none, 1 the named client, 2 the local template
    };
    static constexpr int kWizardCancel = 2; // IDCANCEL
    static constexpr int kWizardUseExisting = 5;
    // Runs the wizard modally with its greeting; the result, and the new
    // client's values on finish.
    virtual int RunClientWizard(const std::wstring& /*greeting*/, const std::wstring& /*client*/,
                                const std::wstring& /*port*/, bool /*beginPage*/,
                                NewClient& /*out*/)
    {
        return kWizardCancel;
    }
    // The clients pane makes the client from the template at once.
    virtual void NewClientFromTemplate(const std::wstring& /*client*/) {}
    // The clients list holds the name.
    virtual bool ClientListed(const std::wstring& /*name*/) { return false; }
    virtual bool CreateClient(const NewClient& /*client*/) { return false; }
    // The clients pane's browse: the user picks an existing client; its
    // answer reaches the frame as WM_BROWSE_RESULT before this returns.
    virtual void BrowseClients() {}
};
