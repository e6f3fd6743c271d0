#include "CHelperAppsPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxPageValues.h"
#include "QxProgramBrowse.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kOwnProgram = 0, kBuiltIn = 1, kDiffToolOnly = 2;
const std::initializer_list<uint32_t> kChoices = {IDC_PREF_DIFF_OWN, IDC_PREF_DIFF_BUILTIN,
                                                  IDC_PREF_DIFF_DIFF_TOOL};
const std::initializer_list<uint32_t> kWhiteSpace = {IDC_PREF_DIFF_WS_COMPARE,
                                                     IDC_PREF_DIFF_WS_LINE_ENDS,
                                                     IDC_PREF_DIFF_WS_AMOUNT, IDC_PREF_DIFF_WS_ALL};
} // namespace

CHelperAppsPage::CHelperAppsPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_DIFF) {}

bool CHelperAppsPage::ArgsComplete(const wxString& args)
{
    return args.Contains("%1") && args.Contains("%2");
}

bool CHelperAppsPage::NotifyCancel()
{
    m_bCancelling = true;
    return true;
}

bool CHelperAppsPage::OnInitDialog()
{
    wxWindow* page = GetWindow();
    if (!m_Assoc.Attach(page, Control<wxListCtrl>(IDC_ASSOC_LIST))) return false;
    m_bMergeToolFound = QxMergeToolFound();
    if (CQxSettings* s = Settings())
    {
        m_TabWidth = s->m_TabWidth.load();
        m_Args = s->m_DiffOptArgs.Get();
        m_WhtSp = s->m_WhtSpFlag.load();
        m_DiffApp = s->m_DiffApp.Get();
        const int internal = s->m_DiffAppInternal.load();
        m_Internal = internal == 0                        ? kOwnProgram
                     : internal == 2 && m_bMergeToolFound ? kDiffToolOnly
                                                          : kBuiltIn;
        m_bConsole = s->m_DiffAppIsConsole.load();
        m_bClose = s->m_DiffAppIsClose.load();
        m_bBinary = s->m_DiffAppIsBinary.load();
        m_bNoThreads = s->m_DontThreadDiffs.load();
        m_bArgChk = s->m_DiffOptArgChk.load();
    }
    // Without the maker's merge tool both built-in choices are one.
    ShowControls({IDC_PREF_DIFF_DIFF_TOOL}, m_bMergeToolFound);
    EnableControl(IDC_PREF_DIFF_DIFF_TOOL, m_bMergeToolFound);
    for (uint32_t id : kChoices)
        page->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDiffChoice(); }, ToWx(id));
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnConsole(); }, ToWx(IDC_PREF_DIFF_CONSOLE));
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnArgsCheck(); }, ToWx(IDC_PREF_DIFF_ARG_CHECK));
    page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, ToWx(IDC_PREF_DIFF_BROWSE));
    if (wxWindow* args = Control(IDC_PREF_DIFF_ARGS))
    {
        args->Bind(wxEVT_KILL_FOCUS,
                   [this](wxFocusEvent& event)
                   {
                       event.Skip();
                       OnKillfocusArgs();
                   });
        args->Bind(wxEVT_SET_FOCUS,
                   [this](wxFocusEvent& event)
                   {
                       event.Skip();
                       m_Reported.clear();
                   });
    }
    if (!CQxOptionsPage::OnInitDialog()) return false;
    OnDiffChoice();
    return true;
}

bool CHelperAppsPage::DoDataExchange(bool save)
{
    ExchangeRadio(save, kChoices, m_Internal);
    ExchangeText(save, IDC_PREF_DIFF_APP, m_DiffApp);
    ExchangeCheck(save, IDC_PREF_DIFF_CONSOLE, m_bConsole);
    ExchangeCheck(save, IDC_PREF_DIFF_CLOSE, m_bClose);
    ExchangeCheck(save, IDC_PREF_DIFF_BINARY, m_bBinary);
    ExchangeCheck(save, IDC_PREF_DIFF_NO_THREADS, m_bNoThreads);
    ExchangeCheck(save, IDC_PREF_DIFF_ARG_CHECK, m_bArgChk);
    ExchangeText(save, IDC_PREF_DIFF_ARGS, m_Args);
    ExchangeRadio(save, kWhiteSpace, m_WhtSp);
    if (!save)
    {
        wxString width = wxString::Format("%d", m_TabWidth);
        ExchangeText(false, IDC_PREF_DIFF_TAB_WIDTH, width);
        return true;
    }
    // Larger numbers would not read back as stored.
    return QxReadNumber(GetWindow(), IDC_PREF_DIFF_TAB_WIDTH, 0, CQxSettings::kMaxStoredInt,
                        m_TabWidth);
}

void CHelperAppsPage::OnDiffChoice()
{
    ExchangeRadio(true, kChoices, m_Internal);
    ExchangeRadio(true, kWhiteSpace, m_WhtSp);
    const bool own = m_Internal == kOwnProgram;
    EnableControls(
        {IDC_PREF_DIFF_APP, IDC_PREF_DIFF_CONSOLE, IDC_PREF_DIFF_BROWSE, IDC_PREF_DIFF_ARG_CHECK},
        own);
    if (own)
    {
        OnConsole();
        OnArgsCheck();
        EnableControls(
            {IDC_PREF_DIFF_TAB_LABEL, IDC_PREF_DIFF_TAB_WIDTH, IDC_PREF_DIFF_WS_LINE_ENDS_NOTE},
            false);
        EnableControls(kWhiteSpace, false);
        return;
    }
    EnableControls({IDC_PREF_DIFF_CLOSE, IDC_PREF_DIFF_ARGS}, false);
    EnableControls({IDC_PREF_DIFF_TAB_LABEL, IDC_PREF_DIFF_TAB_WIDTH, IDC_PREF_DIFF_WS_COMPARE,
                    IDC_PREF_DIFF_WS_AMOUNT, IDC_PREF_DIFF_WS_ALL},
                   true);
    EnableControls({IDC_PREF_DIFF_WS_LINE_ENDS, IDC_PREF_DIFF_WS_LINE_ENDS_NOTE},
                   m_Internal == kBuiltIn);
    if (m_Internal == kDiffToolOnly && m_WhtSp > 2)
    {
        m_WhtSp = 0;
        ExchangeRadio(false, kWhiteSpace, m_WhtSp);
    }
}

void CHelperAppsPage::OnConsole()
{
    auto* console = Control<wxCheckBox>(IDC_PREF_DIFF_CONSOLE);
    EnableControl(IDC_PREF_DIFF_CLOSE, console && console->IsEnabled() && console->GetValue());
}

void CHelperAppsPage::OnArgsCheck()
{
    auto* check = Control<wxCheckBox>(IDC_PREF_DIFF_ARG_CHECK);
    EnableControl(IDC_PREF_DIFF_ARGS, check && check->IsEnabled() && check->GetValue());
}

bool CHelperAppsPage::CheckArgs()
{
    ExchangeText(true, IDC_PREF_DIFF_ARGS, m_Args);
    if (ArgsComplete(m_Args)) return true;
    m_Reported = m_Args;
    ShowAppMessageBox(GetWindow(), LoadStringResource(IDS_DIFF_ARGS_INCOMPLETE), MB_ICONERROR);
    return false;
}

void CHelperAppsPage::OnKillfocusArgs()
{
    // The apply runs the check itself; a closing dialog none.
    if (m_bCancelling || m_bApplying || !GetWindow()) return;
    if (CheckArgs()) return;
    // The focus goes back once the toolkit has finished moving it.
    GetWindow()->CallAfter(
        [this]
        {
            if (wxWindow* edit = Control(IDC_PREF_DIFF_ARGS))
                if (edit->IsShownOnScreen()) edit->SetFocus();
        });
}

void CHelperAppsPage::OnOK()
{
    m_bApplying = true;
    CQxOptionsPage::OnOK();
    m_bApplying = false;
}

bool CHelperAppsPage::RunLeaveChecks()
{
    // GTK may move the focus only after the apply: the typed arguments
    // are checked here. The apply then keeps the stored ones.
    CQxSettings* s = Settings();
    wxString typed;
    ExchangeText(true, IDC_PREF_DIFF_ARGS, typed);
    // Once per leaving: another page's apply may have moved the focus.
    if (s && typed != wxString(s->m_DiffOptArgs.Get()) && typed != m_Reported) CheckArgs();
    return true;
}

void CHelperAppsPage::OnBrowse()
{
    DoDataExchange(true);
    const wxString chosen =
        QxBrowseProgram(GetWindow(), m_DiffApp, LoadStringResource(IDS_DIFF_BROWSE_TITLE),
                        LoadStringResource(IDS_HELPER_PROGRAM_FILTER));
    if (!chosen.empty()) m_DiffApp = chosen;
    DoDataExchange(false);
}

void CHelperAppsPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    const int internal = m_Internal == kOwnProgram ? 0 : m_Internal == kDiffToolOnly ? 2 : 1;
    StoreIfChanged(s->m_DiffAppInternal.load(), internal,
                   [s](int v) { return s->SetDiffAppInternal(v); });
    StoreIfChanged(s->m_TabWidth.load(), m_TabWidth, [s](int v) { return s->SetTabWidth(v); });
    StoreIfChanged(s->m_WhtSpFlag.load(), m_WhtSp, [s](int v) { return s->SetWhtSpFlag(v); });
    StoreIfChanged(s->m_DiffAppIsConsole.load(), m_bConsole,
                   [s](int v) { return s->SetDiffAppIsConsole(v); });
    StoreIfChanged(s->m_DiffAppIsClose.load(), m_bClose,
                   [s](int v) { return s->SetDiffAppIsClose(v); });
    StoreIfChanged(s->m_DiffAppIsBinary.load(), m_bBinary,
                   [s](int v) { return s->SetDiffAppIsBinary(v); });
    StoreIfChanged(s->m_DontThreadDiffs.load(), m_bNoThreads,
                   [s](int v) { return s->SetDontThreadDiffs(v); });
    wxString app = m_DiffApp;
    app.Trim().Trim(false);
    StoreIfChanged(s->m_DiffApp.Get(), app.ToStdWstring(),
                   [s](const std::wstring& v) { return s->SetDiffApp(v); });
    StoreIfChanged(s->m_DiffOptArgChk.load(), m_bArgChk,
                   [s](int v) { return s->SetDiffOptArgChk(v); });
    const std::wstring stored = s->m_DiffOptArgs.Get();
    if (m_Args.ToStdWstring() == stored) return;
    if (ArgsComplete(m_Args))
        Store(s->SetDiffOptArgs(m_Args.ToStdWstring()));
    else
    {
        m_Args = stored;
        ExchangeText(false, IDC_PREF_DIFF_ARGS, m_Args);
    }
}
