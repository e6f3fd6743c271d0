/*
 * Supplies the diff half of a page whose common part, the program with its arguments and flags,
 * lives in CQxProgramPage. The table kIds tells the base class which controls and settings to use,
 * and the overrides add the built-in choices, tab width, white space and two further checks.
 * LoadValues turns the stored choice into a radio position, OnProgramChoice enables the controls
 * that suit it, and StoreValues turns it back and leaves the common part to StoreProgramValues.
 */
#include "CHelperAppsPage.h"

#include "CQxSettings.h"
#include "QxResourceIds.h"

namespace
{
constexpr int kBuiltIn = 1, kDiffToolOnly = 2;
// The position in the list is the value of m_Internal, so the order has to agree with kOwnProgram,
// kBuiltIn and kDiffToolOnly.
const std::initializer_list<uint32_t> kChoices = {IDC_PREF_DIFF_OWN, IDC_PREF_DIFF_BUILTIN,
                                                  IDC_PREF_DIFF_DIFF_TOOL};
const std::initializer_list<uint32_t> kWhiteSpace = {IDC_PREF_DIFF_WS_COMPARE,
                                                     IDC_PREF_DIFF_WS_LINE_ENDS,
                                                     IDC_PREF_DIFF_WS_AMOUNT, IDC_PREF_DIFF_WS_ALL};
// Has to stand below the two lists it refers to, since objects at namespace scope in one file are
// initialized in order of declaration. Each setting is a pair of member pointers, one to the value
// and one to its setter.
const CQxProgramPage::Ids kIds = {
    .templateId = IDD_PREF_TEMPLATE_DIFF,
    .assocKind = CQxAssocList::kDiff,
    .assocList = IDC_ASSOC_LIST,
    // Without the maker's merge tool both built-in choices are one.
    .makerToolChoice = IDC_PREF_DIFF_DIFF_TOOL,
    .choices = kChoices,
    .whiteSpace = kWhiteSpace,
    .app = IDC_PREF_DIFF_APP,
    .browse = IDC_PREF_DIFF_BROWSE,
    .console = IDC_PREF_DIFF_CONSOLE,
    .close = IDC_PREF_DIFF_CLOSE,
    .argCheck = IDC_PREF_DIFF_ARG_CHECK,
    .args = IDC_PREF_DIFF_ARGS,
    .tabWidth = IDC_PREF_DIFF_TAB_WIDTH,
    .files = 2,
    .argsIncomplete = IDS_DIFF_ARGS_INCOMPLETE,
    .browseTitle = IDS_DIFF_BROWSE_TITLE,
    .appSetting = {&CQxSettings::m_DiffApp, &CQxSettings::SetDiffApp},
    .consoleSetting = {&CQxSettings::m_DiffAppIsConsole, &CQxSettings::SetDiffAppIsConsole},
    .closeSetting = {&CQxSettings::m_DiffAppIsClose, &CQxSettings::SetDiffAppIsClose},
    .argCheckSetting = {&CQxSettings::m_DiffOptArgChk, &CQxSettings::SetDiffOptArgChk},
    .argsSetting = {&CQxSettings::m_DiffOptArgs, &CQxSettings::SetDiffOptArgs}};
} // namespace

CHelperAppsPage::CHelperAppsPage() : CQxProgramPage(kIds) {}

bool CHelperAppsPage::ArgsComplete(const wxString& args)
{
    // A diff needs both files named, so the count is the table's own 2 and stays in step with the
    // page.
    return NamesFiles(args, kIds.files);
}

void CHelperAppsPage::LoadValues(CQxSettings& s)
{
    m_TabWidth = s.m_TabWidth.load();
    m_WhtSp = s.m_WhtSpFlag.load();
    const int internal = s.m_DiffAppInternal.load();
    // A stored 2 counts only if the merge tool was found; otherwise it becomes kBuiltIn, as does
    // any value other than 0 and 2. With 2 stored and no tool, the page therefore shows the
    // built-in choice.
    m_Internal = internal == 0                        ? kOwnProgram
                 : internal == 2 && m_bMergeToolFound ? kDiffToolOnly
                                                      : kBuiltIn;
    m_bBinary = s.m_DiffAppIsBinary.load();
    m_bNoThreads = s.m_DontThreadDiffs.load();
}

void CHelperAppsPage::ExchangeOwnChecks(bool save)
{
    ExchangeCheck(save, IDC_PREF_DIFF_BINARY, m_bBinary);
    ExchangeCheck(save, IDC_PREF_DIFF_NO_THREADS, m_bNoThreads);
}

void CHelperAppsPage::OnProgramChoice()
{
    // Reads the buttons into the members first, since the handler runs on a click, before any full
    // exchange has taken place.
    ExchangeRadio(true, kChoices, m_Internal);
    ExchangeRadio(true, kWhiteSpace, m_WhtSp);
    const bool own = m_Internal == kOwnProgram;
    EnableControls(
        {IDC_PREF_DIFF_APP, IDC_PREF_DIFF_CONSOLE, IDC_PREF_DIFF_BROWSE, IDC_PREF_DIFF_ARG_CHECK},
        own);
    if (own)
    {
        // The close check and the argument box are missing from the list above: for an own program
        // they are left to these two handlers, for a built-in one they are disabled outright
        // below.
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

void CHelperAppsPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // Written out instead of storing m_Internal itself, so the stored numbers do not depend on the
    // order of the radio buttons.
    const int internal = m_Internal == kOwnProgram ? 0 : m_Internal == kDiffToolOnly ? 2 : 1;
    StoreIfChanged(s->m_DiffAppInternal.load(), internal,
                   [s](int v) { return s->SetDiffAppInternal(v); });
    StoreIfChanged(s->m_TabWidth.load(), m_TabWidth, [s](int v) { return s->SetTabWidth(v); });
    StoreIfChanged(s->m_WhtSpFlag.load(), m_WhtSp, [s](int v) { return s->SetWhtSpFlag(v); });
    StoreIfChanged(s->m_DiffAppIsBinary.load(), m_bBinary,
                   [s](int v) { return s->SetDiffAppIsBinary(v); });
    StoreIfChanged(s->m_DontThreadDiffs.load(), m_bNoThreads,
                   [s](int v) { return s->SetDontThreadDiffs(v); });
    StoreProgramValues(*s);
}
