/*
 * Supplies the merge side of the shared program page: a table of control ids and settings for the
 * base class, and the steps that differ for merging. The stored tool number is translated to a
 * radio choice on load and back on store, both depending on whether the maker's tool was found.
 * Each change of choice runs OnProgramChoice, which reads the radios and enables the controls that
 * apply to the chosen program. The values common to program pages are stored by the base class at
 * the end.
 */
#include "CMergeAppPage.h"

#include "CQxSettings.h"
#include "QxResourceIds.h"

namespace
{
// m_Internal beside kOwnProgram: the program's merge tool, the maker's.
constexpr int kOwnTool = 1, kMakerTool = 2;
// The order matters: the position of the chosen radio becomes m_Internal, so the second entry must
// match kOwnTool and the third kMakerTool.
const std::initializer_list<uint32_t> kChoices = {IDC_PREF_MERGE_OWN, IDC_PREF_MERGE_BUILTIN,
                                                  IDC_PREF_MERGE_MAKER_TOOL};
const std::initializer_list<uint32_t> kWhiteSpace = {
    IDC_PREF_MERGE_WS_COMPARE, IDC_PREF_MERGE_WS_LINE_ENDS, IDC_PREF_MERGE_WS_AMOUNT,
    IDC_PREF_MERGE_WS_ALL};
// The two lists above must stay in front of this table, since objects of one source file are
// initialised in the order of their definitions.
const CQxProgramPage::Ids kIds = {
    .templateId = IDD_PREF_TEMPLATE_MERGE,
    .assocKind = CQxAssocList::kMerge,
    .assocList = IDC_ASSOC_MERGE_LIST,
    // Hidden without the maker's tool, whose choice then stands for this one.
    .makerToolChoice = IDC_PREF_MERGE_BUILTIN,
    .choices = kChoices,
    .whiteSpace = kWhiteSpace,
    .app = IDC_PREF_MERGE_APP,
    .browse = IDC_PREF_MERGE_BROWSE,
    .console = IDC_PREF_MERGE_CONSOLE,
    .close = IDC_PREF_MERGE_CLOSE,
    .argCheck = IDC_PREF_MERGE_ARG_CHECK,
    .args = IDC_PREF_MERGE_ARGS,
    .tabWidth = IDC_PREF_MERGE_TAB_WIDTH,
    .files = 4,
    .argsIncomplete = IDS_MERGE_ARGS_INCOMPLETE,
    .browseTitle = IDS_MERGE_BROWSE_TITLE,
    .appSetting = {&CQxSettings::m_MergeApp, &CQxSettings::SetMergeApp},
    .consoleSetting = {&CQxSettings::m_MergeAppIsConsole, &CQxSettings::SetMergeAppIsConsole},
    .closeSetting = {&CQxSettings::m_MergeAppIsClose, &CQxSettings::SetMergeAppIsClose},
    .argCheckSetting = {&CQxSettings::m_MergeOptArgChk, &CQxSettings::SetMergeOptArgChk},
    .argsSetting = {&CQxSettings::m_MergeOptArgs, &CQxSettings::SetMergeOptArgs}};
} // namespace

CMergeAppPage::CMergeAppPage() : CQxProgramPage(kIds) {}

bool CMergeAppPage::ArgsComplete(const wxString& args)
{
    // The count comes from the table, so this test and the base class work with the same number of
    // files.
    return NamesFiles(args, kIds.files);
}

void CMergeAppPage::LoadValues(CQxSettings& s)
{
    m_TabWidth = s.m_MrgTabWidth.load();
    m_WhtSp = s.m_MrgWhtSpFlag.load();
    // Stored 0 is the user's program and 2 the maker's tool. Stored 1 is the own tool, but becomes
    // kMakerTool when the maker's tool is missing, because the own tool's radio is then hidden.
    // m_bMergeToolFound must be settled before this runs.
    const int internal = s.m_MergeAppInternal.load();
    // Without the maker's tool its choice stands for the own one.
    m_Internal = internal == 0                         ? kOwnProgram
                 : internal == 2 || !m_bMergeToolFound ? kMakerTool
                                                       : kOwnTool;
    m_bNsf = s.m_MergeAppNSF.load();
}

void CMergeAppPage::ExchangeOwnChecks(bool save)
{
    ExchangeCheck(save, IDC_PREF_MERGE_NSF, m_bNsf);
}

void CMergeAppPage::OnProgramChoice()
{
    // The members are refreshed from the radios first, because this also runs when the user has
    // just clicked and they still hold the earlier choice.
    ExchangeRadio(true, kChoices, m_Internal);
    ExchangeRadio(true, kWhiteSpace, m_WhtSp);
    const bool own = m_Internal == kOwnProgram;
    EnableControls({IDC_PREF_MERGE_APP, IDC_PREF_MERGE_CONSOLE, IDC_PREF_MERGE_BROWSE}, own);
    if (own)
    {
        // Only this branch uses OnConsole and OnArgsCheck. For the two tools the close, argument
        // check and argument controls are switched off outright further down.
        EnableControl(IDC_PREF_MERGE_ARG_CHECK, true);
        OnConsole();
        OnArgsCheck();
        // The tab width and white-space options apply to the two tools only, so a program of the
        // user's choice gets none of them.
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
    // Only the two tools get here, as the user's program has returned above.
    EnableControls({IDC_PREF_MERGE_CLOSE, IDC_PREF_MERGE_ARG_CHECK, IDC_PREF_MERGE_ARGS}, false);
    EnableControls({IDC_PREF_MERGE_TAB_LABEL, IDC_PREF_MERGE_TAB_WIDTH}, true);
}

// The two white-space settings are written as one step: the flag of the merge tool alone decides
// whether anything is written, and the resolve setting follows only if the first write succeeded.
void CMergeAppPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // Reverses the translation in LoadValues. With the maker's tool missing, a stored 1 was loaded
    // as kMakerTool and comes out as 1 again, so merely opening and applying the page does not
    // change it. Only with the tool found does that choice give 2.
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
    StoreProgramValues(*s);
}
