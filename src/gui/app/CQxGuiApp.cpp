/*
 * Brings the program up and down around wxWidgets and answers the help menu's commands.
 * InitInstance installs the message bus and the message box hook, loads the language module with
 * its resources, then checks the system; a failure at any of the latter stages ends the start.
 * ExitInstance stops the bus before it takes the resources away. Version data gathered during
 * loading later feeds the about box, and the argument methods keep track of the copies of the
 * command line that ScrubArgument has to blank.
 */
#include "CQxGuiApp.h"

#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "UserProgram.h"

#include <unistd.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <climits>
#include <string>
#include <vector>

using namespace guiplatform;

CQxGuiApp::CQxGuiApp()
{
    Bind(wxEVT_MENU, &CQxGuiApp::OnAppAbout, this, CommandIds::ToWx(ID_APP_ABOUT));
    Bind(wxEVT_MENU, &CQxGuiApp::OnSendMail, this, CommandIds::ToWx(ID_HELP_SEND_MAIL));
    Bind(wxEVT_MENU, &CQxGuiApp::OnWebPage, this, CommandIds::ToWx(ID_HELP_WEB_PAGE));
}

CQxGuiApp::~CQxGuiApp()
{
    // The hook set in InitInstance captures this object, so it must not stay installed after it.
    SetAppMessageBox(nullptr);
}

bool CQxGuiApp::OnInit()
{
    return InitInstance();
}

int CQxGuiApp::OnExit()
{
    return ExitInstance();
}

std::string CQxGuiApp::ModulePath() const
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no closing zero, so the string is built from the returned length; a failure
    // gives an empty path.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool CQxGuiApp::InitInstance()
{
    // Replies and worker requests run through the bus from the start.
    m_pBus = std::make_unique<WxMessageBus>();
    MessageBus::SetCurrent(m_pBus.get());
    // The platform's helpers show their boxes as the program does.
    SetAppMessageBox([this](wxWindow*, const wxString& text, unsigned type)
                     { return DoMessageBox(text, type); });
    // wxImage owns the handler once added, and the test avoids adding a second one.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    m_ProgramPath = argc > 0 ? wxString(argv[0]) : wxString();

    LoadResourceLibrary();
    if (!m_Library.IsLoaded())
    {
        // Shown directly rather than through DoMessageBox, whose caption is looked up in string
        // resources; the application name serves instead.
        ShowMessageBox(nullptr,
                       wxString::FromUTF8(LanguageModule::FailureText(m_LibraryName.utf8_string())),
                       GetAppName(), MB_OK | MB_ICONHAND);
        return false;
    }
    // Made current only after the load is known to have worked, and before the dialogs and strings
    // are used.
    SetCurrentLanguageModule(&m_Library);
    std::string error;
    if (!LoadXrcResources(m_Library, error))
    {
        ShowMessageBox(nullptr, wxString::FromUTF8(error + ": " + m_LibraryName.utf8_string()),
                       GetAppName(), MB_OK | MB_ICONHAND);
        return false;
    }
    GetProfile().SetRegistryKey("Tessaryn");
    if (CheckOsVersion() != 0) return false;
    // No counterpart of the OLE start: drag and drop and the clipboard
    // need no set-up under wxWidgets.
    m_BusyCursor = wxCursor(wxCURSOR_WAIT);
    return true;
}

int CQxGuiApp::ExitInstance()
{
    if (m_pBus) m_pBus->Shutdown(); // breaks every worker's wait for this thread
    UnloadXrcResources();
    // Withdrawn before Unload, so that no lookup goes to a module that is gone.
    SetCurrentLanguageModule(nullptr);
    m_Library.Unload();
    return m_nExitCode;
}

void CQxGuiApp::LoadResourceLibrary()
{
    // CheckOsVersion dereferences this private member, so an override of this method must still
    // call this one.
    m_pOsInfo = std::make_unique<CWinVersionInfo>();
    const unsigned language = m_pOsInfo->GetUiLanguage();
    const std::string program = ModulePath();
    // The application name is the program's file name at this point.
    const std::string app = wxFileName(wxString::FromUTF8(program)).GetName().utf8_string();
    m_Library.Load(program, app, language);
    m_LibraryName = wxString::FromUTF8(m_Library.LibraryName());

    const std::string given = LanguageModule::WithoutExtension(program) + ".html";
    // The callback tests only that a candidate exists, not that it can be read.
    m_HelpPath = wxString::FromUTF8(LanguageModule::HelpPath(
        program, app, language, given,
        [](const std::string& p) { return access(p.c_str(), F_OK) == 0; }));

    ReadVersionInfo();
    // A mismatch only warns and the start goes on; without a module there is nothing to compare,
    // and InitInstance reports the failure.
    if (m_Library.IsLoaded() && m_ProgramVersion != m_LibraryVersion)
        DoMessageBox(
            wxString::Format("The versions of the executable and the resource dll do not match:\n"
                             "\t%s %s\n\t%s %s\nSerious errors may result if you proceed!",
                             m_ProgramVersion, m_ProgramPath, m_LibraryVersion, m_LibraryName),
            MB_OK | MB_ICONHAND);
}

void CQxGuiApp::ReadVersionInfo()
{
    // The program's version data is compiled in; the module's comes
    // through its interface.
    m_ProgramLanguage = "English (United States)";
    m_ProgramVersion = QUORL_FILE_VERSION;
    m_ProgramLegal = QUORL_LEGAL_TEXT;
    m_LibraryLanguage = wxString::FromUTF8(m_Library.Info(QUORL_RES_LANGUAGE));
    m_LibraryVersion = wxString::FromUTF8(m_Library.Info(QUORL_RES_VERSION));
    m_LibraryLegal = wxString::FromUTF8(m_Library.Info(QUORL_RES_LEGAL));
    if (m_ProgramVersion.empty()) m_ProgramVersion = LoadStringResource(IDS_UNKNOWN_VERSION);
    if (m_LibraryVersion.empty() && m_Library.IsLoaded())
    {
        // Asked of the module directly, since InitInstance has not made it current yet. A null
        // answer becomes an empty text.
        const char* unknown = m_Library.String(8);
        m_LibraryVersion = unknown ? wxString::FromUTF8(unknown) : wxString();
    }
}

unsigned CQxGuiApp::OsRefusal(const CWinVersionInfo& os)
{
    // The family comes first, as the version numbers below are only meaningful for Linux.
    if (os.GetFamily() != CWinVersionInfo::kLinux) return 17;
    // The C library the program is built against needs Linux 3.2.
    if (os.GetMajor() < 3 || (os.GetMajor() == 3 && os.GetMinor() < 2)) return 4;
    return 0;
}

int CQxGuiApp::CheckOsVersion()
{
    unsigned refusal = OsRefusal(*m_pOsInfo);
    if (!refusal) return 0;
    // The refusal code is itself the id of the string to show.
    DoMessageBox(LoadStringResource(refusal), MB_OK | MB_ICONHAND);
    return 1;
}

// Does nothing by default; ProcessArguments calls it for each argument, and a derived class
// overrides it to act on them.
void CQxGuiApp::ProcessArgument(const wxString&) {}

namespace
{
// Set once by the entry routine before any thread runs.
int originalArgc = 0;
char** originalArgv = nullptr;
} // namespace

void CQxGuiApp::SetOriginalArguments(int argc, char** argv)
{
    // Just the pointer is kept, so the array must stay valid for as long as it may be asked for.
    originalArgc = argc;
    originalArgv = argv;
}

int CQxGuiApp::GetOriginalArgc()
{
    return originalArgc;
}

char** CQxGuiApp::GetOriginalArgv()
{
    return originalArgv;
}

bool CQxGuiApp::Initialize(int& count, wxChar** args)
{
    if (!wxApp::Initialize(count, args)) return false;
    // GTK has taken its own options out by now.
    m_nWxArgc = count;
    m_pWxArgv = args;
    return true;
}

void CQxGuiApp::ScrubArgument(const std::string& value)
{
    if (value.empty()) return;
    const wxString wide = wxString::FromUTF8(value);
    std::vector<std::wstring> kept;
    // Matches become empty strings instead of being left out, so the count and positions hold:
    // "quorl", "-P", "abc" scrubbed of "abc" becomes "quorl", "-P", "".
    for (int i = 0; i < argc; ++i)
        kept.push_back(argv[i] == wide ? std::wstring() : argv[i].ToStdWstring());
    std::vector<wchar_t*> pointers;
    // These point into the strings of kept, which must not change or go away before Init has read
    // them.
    for (std::wstring& k : kept)
        pointers.push_back(k.data());
    argv.Init(static_cast<int>(pointers.size()), pointers.data());
    for (int i = 0; m_pWxArgv && i < m_nWxArgc; ++i)
    {
        // Overwritten in place up to the closing zero; volatile keeps the compiler from dropping
        // writes that nothing reads afterwards.
        if (m_pWxArgv[i] && wide == m_pWxArgv[i])
            for (volatile wxChar* p = m_pWxArgv[i]; *p; ++p)
                *p = 0;
    }
}

void CQxGuiApp::ProcessArguments()
{
    // Starts at 1, as entry 0 is the program's own name.
    for (int i = 1; i < argc; ++i)
        ProcessArgument(argv[i]);
}

unsigned CQxGuiApp::MessageBoxType(unsigned type)
{
    const unsigned kind = type & MB_TYPEMASK;
    // An icon the caller chose is kept, and kinds outside these four stay without one.
    if ((type & MB_ICONMASK) == 0 &&
        (kind == MB_OK || kind == MB_OKCANCEL || kind == MB_YESNOCANCEL || kind == MB_YESNO))
        type |= MB_ICONEXCLAMATION;
    return type;
}

wxString CQxGuiApp::MessageBoxCaption(unsigned type, const wxString& appName)
{
    wxString caption = LoadStringResource(IDS_MAIN_FRAME_TITLE);
    if (caption.empty()) caption = appName;
    // Other icons, such as the asterisk of the plain about text, add nothing to the title.
    if ((type & MB_ICONMASK) == MB_ICONHAND)
        caption += " " + LoadStringResource(IDS_CAPTION_ERROR);
    else if ((type & MB_ICONMASK) == MB_ICONEXCLAMATION)
        caption += " " + LoadStringResource(IDS_CAPTION_WARNING);
    return caption;
}

int CQxGuiApp::DoMessageBox(const wxString& prompt, unsigned type, unsigned)
{
    // Must precede the caption, which depends on the icon: a plain MB_OK box thereby gets both the
    // exclamation icon and the warning title.
    type = MessageBoxType(type);
    return ShowMessageBox(GetTopWindow(), prompt, MessageBoxCaption(type, GetAppName()), type);
}

void CQxGuiApp::OnAppAbout(wxCommandEvent&)
{
    CQxAboutDialog dialog(AboutData());
    // Create also fails when the template lacks its text control, and the plain message takes over
    // then too.
    if (dialog.Create(GetTopWindow()))
    {
        dialog.ShowModal();
        return;
    }
    // A module without the template still tells the versions.
    DoMessageBox(CQxAboutDialog::PlainText(CQxAboutDialog::TextRuns(AboutData())),
                 MB_OK | MB_ICONASTERISK);
}

CQxAboutDialog::VersionData CQxGuiApp::AboutData() const
{
    // Filled by position, so the order must follow the members of VersionData.
    return {m_ProgramVersion, CQxAboutDialog::BuildDate(), m_ProgramLegal,
            m_LibraryVersion, m_LibraryLanguage,           m_LibraryLegal};
}

void CQxGuiApp::OnSendMail(wxCommandEvent&)
{
    // xdg-open hands "mailto:" to the desktop's mail program.
    if (platform::OpenWithDesktop(
            ("mailto:" + LoadStringResource(IDS_ABOUT_SUPPORT_ADDRESS)).utf8_string()) != 0)
        DoMessageBox(LoadStringResource(IDS_NO_MAIL_PROGRAM), MB_OK);
}

void CQxGuiApp::OnWebPage(wxCommandEvent&)
{
    // Kept in a local because the failure message names the same address.
    const wxString address = LoadStringResource(IDS_ABOUT_WEB_ADDRESS);
    if (platform::OpenWithDesktop(address.utf8_string()) != 0)
        DoMessageBox(FormatStringResource(IDS_WEB_PAGE_NOT_OPENED, {address}),
                     MB_OK | MB_ICONEXCLAMATION);
}
