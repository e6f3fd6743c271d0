#include "CMergeAppPage.h"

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
constexpr int kOwnProgram = 0, kOwnTool = 1, kMakerTool = 2;
const std::initializer_list<uint32_t> kChoices = {IDC_PREF_MERGE_OWN, IDC_PREF_MERGE_BUILTIN,
                                                  IDC_PREF_MERGE_MAKER_TOOL};
const std::initializer_list<uint32_t> kWhiteSpace = {
    IDC_PREF_MERGE_WS_COMPARE, IDC_PREF_MERGE_WS_LINE_ENDS, IDC_PREF_MERGE_WS_AMOUNT,
    IDC_PREF_MERGE_WS_ALL};
} // namespace

CMergeAppPage::CMergeAppPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_MERGE) {}

bool CMergeAppPage::ArgsComplete(const wxString& args)
{
    for (const char* code : {"%1", "%2", "%3", "%4"})
        if (!args.Contains(code)) return false;
    return true;
}

bool CMergeAppPage::NotifyCancel()
{
    m_bCancelling = true;
    return true;
}

bool CMergeAppPage::OnInitDialog()
{
    wxWindow* page = GetWindow();
    if (!m_Assoc.Attach(page, Control<wxListCtrl>(IDC_ASSOC_MERGE_LIST))) return false;
    m_bMergeToolFound = QxMergeToolFound();
    if (CQxSettings* s = Settings())
    {
        m_TabWidth = s->m_MrgTabWidth.load();
        m_Args = s->m_MergeOptArgs.Get();
        m_WhtSp = s->m_MrgWhtSpFlag.load();
        m_MergeApp = s->m_MergeApp.Get();
        const int internal = s->m_MergeAppInternal.load();
        // Without the maker's tool its choice stands for the own one.
        m_Internal = internal == 0                         ? kOwnProgram
                     : internal == 2 || !m_bMergeToolFound ? kMakerTool
                                                           : kOwnTool;
        m_bNsf = s->m_MergeAppNSF.load();
        m_bConsole = s->m_MergeAppIsConsole.load();
        m_bClose = s->m_MergeAppIsClose.load();
        m_bArgChk = s->m_MergeOptArgChk.load();
    }
    ShowControls({IDC_PREF_MERGE_BUILTIN}, m_bMergeToolFound);
    EnableControl(IDC_PREF_MERGE_BUILTIN, m_bMergeToolFound);
    for (uint32_t id : kChoices)
        page->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnMergeChoice(); }, ToWx(id));
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnConsole(); }, ToWx(IDC_PREF_MERGE_CONSOLE));
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnArgsCheck(); }, ToWx(IDC_PREF_MERGE_ARG_CHECK));
    page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, ToWx(IDC_PREF_MERGE_BROWSE));
    if (wxWindow* args = Control(IDC_PREF_MERGE_ARGS))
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
    OnMergeChoice();
    return true;
}

bool CMergeAppPage::DoDataExchange(bool save)
{
    ExchangeRadio(save, kChoices, m_Internal);
    ExchangeText(save, IDC_PREF_MERGE_APP, m_MergeApp);
    ExchangeCheck(save, IDC_PREF_MERGE_CONSOLE, m_bConsole);
    ExchangeCheck(save, IDC_PREF_MERGE_CLOSE, m_bClose);
    ExchangeCheck(save, IDC_PREF_MERGE_NSF, m_bNsf);
    ExchangeCheck(save, IDC_PREF_MERGE_ARG_CHECK, m_bArgChk);
    ExchangeText(save, IDC_PREF_MERGE_ARGS, m_Args);
    ExchangeRadio(save, kWhiteSpace, m_WhtSp);
    if (!save)
    {
        wxString width = wxString::Format("%d", m_TabWidth);
        ExchangeText(false, IDC_PREF_MERGE_TAB_WIDTH, width);
        return true;
    }
    // Larger numbers would not read back as stored.
    return QxReadNumber(GetWindow(), IDC_PREF_MERGE_TAB_WIDTH, 0, CQxSettings::kMaxStoredInt,
                        m_TabWidth);
}

void CMergeAppPage::OnMergeChoice()
{
    ExchangeRadio(true, kChoices, m_Internal);
    ExchangeRadio(true, kWhiteSpace, m_WhtSp);
    const bool own = m_Internal == kOwnProgram;
    EnableControls({IDC_PREF_MERGE_APP, IDC_PREF_MERGE_CONSOLE, IDC_PREF_MERGE_BROWSE}, own);
    if (own)
    {
        EnableControl(IDC_PREF_MERGE_ARG_CHECK, true);
        OnConsole();
        OnArgsCheck();
        EnableControls({IDC_PREF_MERGE_NSF, IDC_PREF_MERGE_WS_LINE_ENDS_NOTE,
                        IDC_PREF_MERGE_TAB_LABEL, IDC_PREF_MERGE_TAB_WIDTH},
                       false);
        EnableControls(kWhiteSpace, false);
        return;
    }
    if (m_Internal == kOwnTool)
    {
        EnableControls({IDC_PREF_MERGE_NSF, IDC_PREF_MERGE_WS_COMPARE, IDC_PREF_MERGE_WS_AMOUNT,
                        IDC_PREF_MERGE_WS_ALL},
                       true);
        if (m_WhtSp > 2)
        {
            m_WhtSp = 0;
            ExchangeRadio(false, kWhiteSpace, m_WhtSp);
        }
        EnableControls({IDC_PREF_MERGE_WS_LINE_ENDS, IDC_PREF_MERGE_WS_LINE_ENDS_NOTE}, false);
    }
    else
    {
        // Where the maker's tool is missing the own tool stands in, with
        // its own option.
        EnableControl(IDC_PREF_MERGE_NSF, !m_bMergeToolFound);
        EnableControls(kWhiteSpace, true);
        EnableControl(IDC_PREF_MERGE_WS_LINE_ENDS_NOTE, true);
    }
    EnableControls({IDC_PREF_MERGE_CLOSE, IDC_PREF_MERGE_ARG_CHECK, IDC_PREF_MERGE_ARGS}, false);
    EnableControls({IDC_PREF_MERGE_TAB_LABEL, IDC_PREF_MERGE_TAB_WIDTH}, true);
}

void CMergeAppPage::OnConsole()
{
    auto* console = Control<wxCheckBox>(IDC_PREF_MERGE_CONSOLE);
    EnableControl(IDC_PREF_MERGE_CLOSE, console && console->IsEnabled() && console->GetValue());
}

void CMergeAppPage::OnArgsCheck()
{
    auto* check = Control<wxCheckBox>(IDC_PREF_MERGE_ARG_CHECK);
    EnableControl(IDC_PREF_MERGE_ARGS, check && check->IsEnabled() && check->GetValue());
}

bool CMergeAppPage::CheckArgs()
{
    ExchangeText(true, IDC_PREF_MERGE_ARGS, m_Args);
    if (ArgsComplete(m_Args)) return true;
    m_Reported = m_Args;
    ShowAppMessageBox(GetWindow(), LoadStringResource(IDS_MERGE_ARGS_INCOMPLETE), MB_ICONERROR);
    return false;
}

void CMergeAppPage::OnKillfocusArgs()
{
    // The apply runs the check itself; a closing dialog none.
    if (m_bCancelling || m_bApplying || !GetWindow()) return;
    if (CheckArgs()) return;
    // The focus goes back once the toolkit has finished moving it.
    GetWindow()->CallAfter(
        [this]
        {
            if (wxWindow* edit = Control(IDC_PREF_MERGE_ARGS))
                if (edit->IsShownOnScreen()) edit->SetFocus();
        });
}

void CMergeAppPage::OnOK()
{
    m_bApplying = true;
    CQxOptionsPage::OnOK();
    m_bApplying = false;
}

bool CMergeAppPage::RunLeaveChecks()
{
    // GTK may move the focus only after the apply: the typed arguments
    // are checked here. The apply then keeps the stored ones.
    CQxSettings* s = Settings();
    wxString typed;
    ExchangeText(true, IDC_PREF_MERGE_ARGS, typed);
    // Once per leaving: another page's apply may have moved the focus.
    if (s && typed != wxString(s->m_MergeOptArgs.Get()) && typed != m_Reported) CheckArgs();
    return true;
}

void CMergeAppPage::OnBrowse()
{
    DoDataExchange(true);
    const wxString chosen =
        QxBrowseProgram(GetWindow(), m_MergeApp, LoadStringResource(IDS_MERGE_BROWSE_TITLE),
                        LoadStringResource(IDS_HELPER_PROGRAM_FILTER));
    if (!chosen.empty()) m_MergeApp = chosen;
    DoDataExchange(false);
}

void CMergeAppPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    const int internal = m_Internal == kOwnProgram                     ? 0
                         : m_bMergeToolFound && m_Internal != kOwnTool ? 2
                                                                       : 1;
    StoreIfChanged(s->m_MergeAppInternal.load(), internal,
                   [s](int v) { return s->SetMergeAppInternal(v); });
    StoreIfChanged(s->m_MrgTabWidth.load(), m_TabWidth,
                   [s](int v) { return s->SetMrgTabWidth(v); });
    StoreIfChanged(s->m_MergeAppNSF.load(), m_bNsf, [s](int v) { return s->SetMergeAppNSF(v); });
    // The resolve dialog's option follows the merge tool's.
    if (s->m_MrgWhtSpFlag.load() != m_WhtSp)
        Store(s->SetMrgWhtSpFlag(m_WhtSp) && s->SetResolveWhtSp(m_WhtSp));
    StoreIfChanged(s->m_MergeAppIsConsole.load(), m_bConsole,
                   [s](int v) { return s->SetMergeAppIsConsole(v); });
    StoreIfChanged(s->m_MergeAppIsClose.load(), m_bClose,
                   [s](int v) { return s->SetMergeAppIsClose(v); });
    wxString app = m_MergeApp;
    app.Trim().Trim(false);
    StoreIfChanged(s->m_MergeApp.Get(), app.ToStdWstring(),
                   [s](const std::wstring& v) { return s->SetMergeApp(v); });
    StoreIfChanged(s->m_MergeOptArgChk.load(), m_bArgChk,
                   [s](int v) { return s->SetMergeOptArgChk(v); });
    const std::wstring stored = s->m_MergeOptArgs.Get();
    if (m_Args.ToStdWstring() == stored) return;
    if (ArgsComplete(m_Args))
        Store(s->SetMergeOptArgs(m_Args.ToStdWstring()));
    else
    {
        m_Args = stored;
        ExchangeText(false, IDC_PREF_MERGE_ARGS, m_Args);
    }
}
