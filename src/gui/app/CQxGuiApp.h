// CQxGuiApp: the application base between wxApp and CQuorlApp. It loads
// the language module (without it the start fails), roots the profile
// functions at "Software\Tessaryn\Quorl", refuses systems it cannot run
// on, formats every message box and installs the message bus.
#pragma once

#include "CQxAboutDialog.h"
#include "CQxProfile.h"
#include "CWinVersionInfo.h"
#include "LanguageModule.h"
#include "WxMessageBus.h"

#include <wx/app.h>
#include <wx/cursor.h>

#include <memory>
#include <string>

class CQxGuiApp : public wxApp
{
public:
    CQxGuiApp();
    ~CQxGuiApp() override;

    // wx's entries call the framework-style ones.
    bool OnInit() final;
    int OnExit() final;

    virtual bool InitInstance();
    // Frees the language module; returns the exit code.
    virtual int ExitInstance();

    virtual void LoadResourceLibrary();
    // 0 when the system is supported, 1 after a message.
    virtual int CheckOsVersion();
    virtual void ProcessArgument(const wxString& argument);
    virtual void ProcessArguments();

    // The program's own argument array, kept by the entry routine before
    // the framework copies it: what the process shows as its arguments.
    static void SetOriginalArguments(int argc, char** argv);
    static int GetOriginalArgc();
    static char** GetOriginalArgv();
    // Blanks every argument equal to value in the framework's copies of
    // the arguments (used for a wiped password).
    void ScrubArgument(const std::string& value);
    bool Initialize(int& argc, wxChar** argv) override;

    // Every message box of the program; see MessageBoxType and
    // MessageBoxCaption.
    virtual int DoMessageBox(const wxString& prompt, unsigned type, unsigned helpId = 0);
    // Without icon bits, the OK, OK-Cancel, Yes-No-Cancel and Yes-No
    // kinds get the exclamation icon.
    static unsigned MessageBoxType(unsigned type);
    // String 57344 (else the application name), with " " and string 7
    // for the error icon or string 6 for the exclamation icon.
    static wxString MessageBoxCaption(unsigned type, const wxString& appName);

    // The string id a system gets refused with (4 too old, 17 not
    // Linux), 0 when it is supported.
    static unsigned OsRefusal(const CWinVersionInfo& os);

    const wxString& GetVersionString() const { return m_ProgramVersion; }
    const wxString& GetLibraryVersion() const { return m_LibraryVersion; }
    const wxString& GetLibraryName() const { return m_LibraryName; }
    const wxString& GetHelpPath() const { return m_HelpPath; }
    const CWinVersionInfo* GetOsInfo() const { return m_pOsInfo.get(); }
    // The framework's profile functions, rooted at "Software\Tessaryn\Quorl"
    // once the start has set the registry key.
    virtual CQxProfile& GetProfile() = 0;
    guiplatform::MessageBus& GetMessageBus() { return *m_pBus; }
    const wxCursor& GetBusyCursor() const { return m_BusyCursor; }

    // Command 57664: the about box, modal over the main window.
    void OnAppAbout(wxCommandEvent&);
    CQxAboutDialog::VersionData AboutData() const;
    void OnSendMail(wxCommandEvent&);
    void OnWebPage(wxCommandEvent&);

protected:
    // Where the candidates are looked for: the running program's file.
    virtual std::string ModulePath() const;
    // The exit code ExitInstance gives.
    int m_nExitCode = 0;
    wxCursor m_BusyCursor;

private:
    void ReadVersionInfo();

    wxString m_ProgramLanguage;
    wxString m_ProgramVersion;
    wxString m_ProgramLegal;
    wxString m_LibraryLanguage;
    wxString m_LibraryVersion;
    wxString m_LibraryLegal;
    std::unique_ptr<CWinVersionInfo> m_pOsInfo;
    wxString m_LibraryName;
    guiplatform::LanguageModule m_Library;
    wxString m_ProgramPath;
    wxString m_HelpPath;
    std::unique_ptr<guiplatform::WxMessageBus> m_pBus;
    // The framework's own wide copy of the arguments.
    int m_nWxArgc = 0;
    wxChar** m_pWxArgv = nullptr;
};
