/*
 * Runs the controls the two program pages share, reaching each control and setting through the
 * m_Ids table. OnInitDialog copies settings into fields, binds the events and lets the base fill
 * the controls; the apply goes through RunLeaveChecks and DoDataExchange, and StoreProgramValues
 * writes back what changed. Incomplete arguments are reported on leaving the edit or at the apply,
 * and m_bApplying, m_bCancelling and m_Reported hold back repeated or unwanted messages.
 */
#include "CQxProgramPage.h"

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

// The table is kept as a reference, and its choice lists are references too, so the table and
// those lists must outlive the page.
CQxProgramPage::CQxProgramPage(const Ids& ids)
    : CQxOptionsPage(ids.templateId), m_Ids(ids), m_Assoc(ids.assocKind)
{
}

// With files 2, "%1 %2" passes and "%2" fails for want of %1; the order does not matter, and files
// 0 accepts any text.
bool CQxProgramPage::NamesFiles(const wxString& args, int files)
{
    for (int i = 1; i <= files; ++i)
        if (!args.Contains(wxString::Format("%%%d", i))) return false;
    return true;
}

bool CQxProgramPage::NotifyCancel()
{
    m_bCancelling = true;
    return true;
}

bool CQxProgramPage::OnInitDialog()
{
    wxWindow* page = GetWindow();
    if (!m_Assoc.Attach(page, Control<wxListCtrl>(m_Ids.assocList))) return false;
    m_bMergeToolFound = QxMergeToolFound();
    if (CQxSettings* s = Settings())
    {
        m_App = (s->*m_Ids.appSetting.value).Get();
        m_bConsole = (s->*m_Ids.consoleSetting.value).load();
        m_bClose = (s->*m_Ids.closeSetting.value).load();
        m_bArgChk = (s->*m_Ids.argCheckSetting.value).load();
        m_Args = (s->*m_Ids.argsSetting.value).Get();
        LoadValues(*s);
    }
    ShowControls({m_Ids.makerToolChoice}, m_bMergeToolFound);
    EnableControl(m_Ids.makerToolChoice, m_bMergeToolFound);
    for (uint32_t id : m_Ids.choices)
        page->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnProgramChoice(); }, ToWx(id));
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnConsole(); }, ToWx(m_Ids.console));
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnArgsCheck(); }, ToWx(m_Ids.argCheck));
    page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, ToWx(m_Ids.browse));
    if (wxWindow* args = Control(m_Ids.args))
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
    // Comes after the base has filled the controls, so that a page can go by the buttons as well
    // as the fields.
    OnProgramChoice();
    return true;
}

// On save the tab width is read last, so a refused number still leaves the other fields updated,
// though OnOK then stores nothing.
bool CQxProgramPage::DoDataExchange(bool save)
{
    ExchangeRadio(save, m_Ids.choices, m_Internal);
    ExchangeText(save, m_Ids.app, m_App);
    ExchangeCheck(save, m_Ids.console, m_bConsole);
    ExchangeCheck(save, m_Ids.close, m_bClose);
    ExchangeOwnChecks(save);
    ExchangeCheck(save, m_Ids.argCheck, m_bArgChk);
    ExchangeText(save, m_Ids.args, m_Args);
    ExchangeRadio(save, m_Ids.whiteSpace, m_WhtSp);
    if (!save)
    {
        wxString width = wxString::Format("%d", m_TabWidth);
        ExchangeText(false, m_Ids.tabWidth, width);
        return true;
    }
    // Larger numbers would not read back as stored.
    return QxReadNumber(GetWindow(), m_Ids.tabWidth, 0, CQxSettings::kMaxStoredInt, m_TabWidth);
}

void CQxProgramPage::OnConsole()
{
    auto* console = Control<wxCheckBox>(m_Ids.console);
    // A disabled console box counts as off, so this has to run again after that box is enabled or
    // disabled.
    EnableControl(m_Ids.close, console && console->IsEnabled() && console->GetValue());
}

void CQxProgramPage::OnArgsCheck()
{
    auto* check = Control<wxCheckBox>(m_Ids.argCheck);
    EnableControl(m_Ids.args, check && check->IsEnabled() && check->GetValue());
}

bool CQxProgramPage::CheckArgs()
{
    ExchangeText(true, m_Ids.args, m_Args);
    if (NamesFiles(m_Args, m_Ids.files)) return true;
    m_Reported = m_Args;
    ShowAppMessageBox(GetWindow(), LoadStringResource(m_Ids.argsIncomplete), MB_ICONERROR);
    return false;
}

void CQxProgramPage::OnKillfocusArgs()
{
    // The apply runs the check itself; a closing dialog none.
    if (m_bCancelling || m_bApplying || !GetWindow()) return;
    if (CheckArgs()) return;
    // The focus goes back once the toolkit has finished moving it.
    GetWindow()->CallAfter(
        [this]
        {
            // The queued call belongs to the page's window, which the page's destructor deletes,
            // so it cannot run for a destroyed page.
            if (wxWindow* edit = Control(m_Ids.args))
                if (edit->IsShownOnScreen()) edit->SetFocus();
        });
}

void CQxProgramPage::OnOK()
{
    // The base moves the focus to Apply, which can fire the edit's focus loss; the flag leaves the
    // check to RunLeaveChecks, so that one apply does not report twice.
    m_bApplying = true;
    CQxOptionsPage::OnOK();
    m_bApplying = false;
}

bool CQxProgramPage::RunLeaveChecks()
{
    // GTK may move the focus only after the apply: the typed arguments
    // are checked here. The apply then keeps the stored ones.
    CQxSettings* s = Settings();
    wxString typed;
    ExchangeText(true, m_Ids.args, typed);
    // Once per leaving: another page's apply may have moved the focus.
    if (s && typed != wxString((s->*m_Ids.argsSetting.value).Get()) && typed != m_Reported)
        CheckArgs();
    // An incomplete text does not stop the apply: with two files, "%1" typed over a stored "%1 %2"
    // is reported, the apply goes on and StoreProgramValues puts "%1 %2" back.
    return true;
}

void CQxProgramPage::OnBrowse()
{
    // Typed but unapplied values go into the fields first; otherwise the refill below would
    // overwrite them with old ones.
    DoDataExchange(true);
    const wxString chosen =
        QxBrowseProgram(GetWindow(), m_App, LoadStringResource(m_Ids.browseTitle),
                        LoadStringResource(IDS_HELPER_PROGRAM_FILTER));
    if (!chosen.empty()) m_App = chosen;
    DoDataExchange(false);
}

void CQxProgramPage::StoreProgramValues(CQxSettings& s)
{
    const auto storeInt = [this, &s](const IntSetting& setting, int value) {
        StoreIfChanged((s.*setting.value).load(), value,
                       [&](int v) { return (s.*setting.set)(v); });
    };
    storeInt(m_Ids.consoleSetting, m_bConsole);
    storeInt(m_Ids.closeSetting, m_bClose);
    // Trimmed in a copy, so blanks around the program neither reach the store nor count as a
    // change.
    wxString app = m_App;
    app.Trim().Trim(false);
    StoreIfChanged((s.*m_Ids.appSetting.value).Get(), app.ToStdWstring(),
                   [&](const std::wstring& v) { return (s.*m_Ids.appSetting.set)(v); });
    storeInt(m_Ids.argCheckSetting, m_bArgChk);
    const std::wstring stored = (s.*m_Ids.argsSetting.value).Get();
    if (m_Args.ToStdWstring() == stored) return;
    if (NamesFiles(m_Args, m_Ids.files))
        Store((s.*m_Ids.argsSetting.set)(m_Args.ToStdWstring()));
    else
    {
        m_Args = stored;
        ExchangeText(false, m_Ids.args, m_Args);
    }
}
