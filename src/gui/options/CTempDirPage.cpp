/*
 * Edits the temporary folder, the program that opens folders and the action for dropped files. The
 * members are loaded from the settings, exchanged with the controls, and stored at apply. The
 * folder has to pass a real file creation before it is stored, and a failure there also holds back
 * the two radio choices, which are written only while no write has failed. The browse buttons save
 * the controls into the members first and show them again afterwards, so other edits on the page
 * survive.
 */
#include "CTempDirPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "FileSys.h"
#include "QxCommandSupport.h"
#include "QxFolderPicker.h"
#include "QxMessageBox.h"
#include "QxProgramBrowse.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/radiobut.h>

#include <fcntl.h>
#include <unistd.h>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kOtherExplorer = 1;
constexpr int kNameTries = 8;
const std::initializer_list<uint32_t> kExplorers = {IDC_PREF_TEMP_EXPLORER_SYSTEM,
                                                    IDC_PREF_TEMP_EXPLORER_OTHER};
const std::initializer_list<uint32_t> kDropActions = {
    IDC_PREF_TEMP_DROP_ADD, IDC_PREF_TEMP_DROP_EDIT, IDC_PREF_TEMP_DROP_EITHER};
} // namespace

CTempDirPage::CTempDirPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_TEMP_FILES) {}

bool CTempDirPage::OnInitDialog()
{
    wxWindow* page = GetWindow();
    if (CQxSettings* s = Settings())
    {
        m_TempFiles = s->m_TempFiles.Get();
        m_AltExplorer = s->m_AltExplorer.Get();
        m_Explorer = s->m_Explorer.load();
        m_bTwoPanes = s->m_Use2Panes.load();
        m_DropAction = s->m_DefaultDnDfromExp.load();
    }
    for (uint32_t id : kExplorers)
        page->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnExplorerChoice(); }, ToWx(id));
    page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFolder(); }, ToWx(IDC_PREF_TEMP_BROWSE));
    page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseExplorer(); },
        ToWx(IDC_PREF_TEMP_EXPLORER_BROWSE));
    if (!CQxOptionsPage::OnInitDialog()) return false;
    // Comes after the base class's set-up because it reads the radio button itself, not
    // m_Explorer.
    OnExplorerChoice();
    return true;
}

bool CTempDirPage::DoDataExchange(bool save)
{
    ExchangeText(save, IDC_PREF_TEMP_FOLDER, m_TempFiles);
    ExchangeText(save, IDC_PREF_TEMP_EXPLORER_APP, m_AltExplorer);
    ExchangeRadio(save, kExplorers, m_Explorer);
    ExchangeCheck(save, IDC_PREF_TEMP_TWO_PANES, m_bTwoPanes);
    ExchangeRadio(save, kDropActions, m_DropAction);
    return true;
}

// The program's box and browse button go with the second choice, the two-pane box with the first.
// Focus moves to the program box only when m_bInitialized is set.
void CTempDirPage::OnExplorerChoice()
{
    auto* other = Control<wxRadioButton>(IDC_PREF_TEMP_EXPLORER_OTHER);
    const bool on = other && other->GetValue();
    EnableControls({IDC_PREF_TEMP_EXPLORER_APP, IDC_PREF_TEMP_EXPLORER_BROWSE}, on);
    EnableControl(IDC_PREF_TEMP_TWO_PANES, !on);
    if (on && m_bInitialized)
        if (wxWindow* app = Control(IDC_PREF_TEMP_EXPLORER_APP)) app->SetFocus();
}

bool CTempDirPage::TestTempDir(const wxString& folder)
{
    // A folder others may write could hold a planted link: it is refused
    // and the test file never has a name known in advance.
    const std::string path(folder.utf8_str());
    bool passed = QxPrivateFolder(path);
    if (passed)
    {
        // The folder is held open as a descriptor and the test file is made and removed relative
        // to it, so both steps act on the same folder even if the path is renamed in between.
        // O_NOFOLLOW makes the open fail when the last part of the path is a link.
        const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        passed = dir >= 0;
        if (passed)
        {
            StrBuf name;
            const int fd = FileSys::MakeTempFileAt(dir, kNameTries, name);
            passed = fd >= 0;
            if (passed)
            {
                // A failed close fails the test too, but the file is still removed and the
                // folder's descriptor still closed.
                passed = ::close(fd) == 0;
                ::unlinkat(dir, name.Text(), 0);
            }
            ::close(dir);
        }
    }
    if (!passed)
        ShowAppMessageBox(GetWindow(), LoadStringResource(IDS_TEMP_FOLDER_NOT_WRITABLE),
                          MB_ICONERROR);
    return passed;
}

void CTempDirPage::OnBrowseFolder()
{
    DoDataExchange(true);
    const wxString chosen = BrowseForFolder(
        GetWindow(), m_TempFiles, LoadStringResource(IDS_BROWSE_FOLDER_TITLE), kBrowseNewStyle);
    // An empty result leaves the old folder in place.
    if (!chosen.empty()) m_TempFiles = chosen;
    DoDataExchange(false);
}

void CTempDirPage::OnBrowseExplorer()
{
    DoDataExchange(true);
    DoDataExchange(false);
    const wxString chosen =
        QxBrowseProgram(GetWindow(), m_AltExplorer, LoadStringResource(IDS_EXPLORER_BROWSE_TITLE),
                        LoadStringResource(IDS_EDITOR_PROGRAM_FILTER));
    // The folder is put right after the program text.
    if (!chosen.empty()) m_AltExplorer = chosen + " ";
    DoDataExchange(false);
}

void CTempDirPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // The folder is trimmed at both ends, so a text of blanks counts as empty and is refused.
    // m_AltExplorer is stored untrimmed, which keeps the space that browsing puts after the
    // program.
    wxString folder = m_TempFiles;
    folder.Trim().Trim(false);
    if (folder.empty())
    {
        ShowAppMessageBox(GetWindow(), LoadStringResource(IDS_TEMP_FOLDER_NOT_WRITABLE),
                          MB_ICONERROR);
        Store(false);
    }
    else if (!TestTempDir(folder))
        Store(false);
    else
        StoreIfChanged(s->m_TempFiles.Get(), folder.ToStdWstring(),
                       [s](const std::wstring& v) { return s->SetTempFiles(v); });
    StoreIfChanged(s->m_AltExplorer.Get(), m_AltExplorer.ToStdWstring(),
                   [s](const std::wstring& v) { return s->SetAltExplorer(v); });
    // Skipped after any failed write counted so far, including a refused folder above.
    if (!m_nFailedWrites) Store(s->SetExplorer(m_Explorer));
    StoreIfChanged(s->m_Use2Panes.load(), m_bTwoPanes, [s](int v) { return s->SetUse2Panes(v); });
    if (!m_nFailedWrites) Store(s->SetDefaultDnDfromExp(m_DropAction));
}
