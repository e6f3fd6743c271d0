/*
 * Runs the modeless dialog that collects the specs, range, options and changelist of an integrate,
 * and answers its opener with posted messages. The opener sets mode, branch and selection before
 * Create, which chooses the boxes and visible fields once. Members hold the state, and
 * ReadControls and WriteControls carry the texts between them and the controls. A run goes from
 * OnRun through ValidateSpecs, which builds the spec lists, the range and the changelist number;
 * the getters hand out these results, so they are to be read after a check has passed.
 */
#include "CIntegFileSpecPage.h"
#include "QxServerLevels.h"

#include "CCmd_Describe.h"
#include "CIntegOptSheet.h"
#include "CQxAppState.h"
#include "CQxEditBox.h"
#include "CQxPlacedDialog.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "IQxWindowHost.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cwctype>
#include <string_view>

using namespace guiplatform;

namespace
{
const std::wstring kAllFiles = L"//...";
constexpr long kSpecBoxStyle = wxTE_MULTILINE | wxHSCROLL;

// Without an app state the level is 0, which fails the test for level 7 in Create and so takes the
// path of an older server.
int Level()
{
    CQxAppState* app = GetAppState();
    return app ? app->m_ServerState.m_ServerLevel.load() : 0;
}

bool NoCaseServer()
{
    CQxAppState* app = GetAppState();
    return app && app->m_ServerState.m_NoCase.load();
}

// Text of blanks alone gives an empty string; without that early return npos would be a start
// position, and substr would throw.
std::wstring Trimmed(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return std::wstring();
    const size_t last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The controls hold the lines with line feeds only (GTK shows no carriage
// return); splitting drops carriage returns anyway.
std::wstring Join(const std::vector<std::wstring>& list)
{
    // Sized once: a selection of many files is a long text.
    size_t size = 0;
    // Counts one more per line for its line feed, which is enough for the whole text without
    // growing it again.
    for (const std::wstring& line : list)
        size += line.size() + 1;
    std::wstring out;
    out.reserve(size);
    for (const std::wstring& line : list)
    {
        if (!out.empty()) out += L'\n';
        out += line;
    }
    return out;
}

// The length test comes first, so that the loop may use a's positions in b. The folding goes
// character by character through towlower and so follows the C locale in force.
bool SameText(std::wstring_view a, std::wstring_view b, bool noCase)
{
    if (a.size() != b.size()) return false;
    if (!noCase) return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
    return true;
}

// The entry lies below the folder: the folder, then a separator.
bool Continues(const std::wstring& entry, const std::wstring& folder, wchar_t sep, bool noCase)
{
    // The size test makes entry[folder.size()] a valid position. The separator test keeps
    // "//depot/ab/x" from counting as below "//depot/a": at position 9 stands 'b', not a
    // separator.
    return entry.size() > folder.size() && entry[folder.size()] == sep &&
           SameText(std::wstring_view(entry).substr(0, folder.size()), folder, noCase);
}

// Gives the parent folder without its separator. With no separator left the result is empty, which
// ends the shortening loop in SetSpecsFromSelection.
std::wstring CutAtLast(const std::wstring& text, wchar_t sep)
{
    const size_t at = text.rfind(sep);
    return at == std::wstring::npos ? std::wstring() : text.substr(0, at);
}
} // namespace

// Starts from the user's saved integrate defaults, so SetPresetOptions has to be called afterwards
// to override them. Without an app state the members keep their initial values. No window is made
// before Create.
CIntegFileSpecPage::CIntegFileSpecPage(wxWindow* owner) : m_pOwner(owner)
{
    if (CQxAppState* app = GetAppState())
    {
        const CQxSettings& s = app->m_Settings;
        m_NoCopy = s.m_IntegDefIsNoCopy.load();
        m_PermitDelReadd = s.m_IntegDefIsPermitDelReadd.load();
        // Below this level the stored type is not used and 2 stands in for it, the same value that
        // the preset sets.
        m_DelReaddType =
            Level() >= kLevelIntegrateDeletedModes ? s.m_IntegDefDelReaddType.load() : 2;
        m_BaselessMerge = s.m_IntegDefIsBaselessMerge.load();
        m_PropagateTypes = s.m_IntegDefIsPropagateTypes.load();
        m_BaseViaDelReadd = s.m_IntegDefIsBaseViaDelReadd.load();
        m_Force = s.m_IntegDefIsForceInteg.load();
        m_ForceDirect = s.m_IntegDefIsForceDirect.load();
        m_DeleteSource = s.m_IntegDefIsDeleteSource.load();
        m_SyncFirst = s.m_SyncFirstDefault.load();
    }
}

CIntegFileSpecPage::~CIntegFileSpecPage()
{
    // The dialog's chain of event handlers points into this object, so it has to be taken apart
    // before the members go.
    DestroyDialog();
}

// A preset is the rename form of the dialog. Create hides the options button for it, so the values
// set here cannot be changed in the sheet. Passing false clears the flag only and does not bring
// the earlier options back.
void CIntegFileSpecPage::SetPresetOptions(bool preset)
{
    m_bPreset = preset;
    if (!preset) return;
    m_DeleteSource = m_Force = m_SyncFirst = m_PermitDelReadd = m_BaseViaDelReadd = 1;
    m_PropagateTypes = 1;
    m_NoCopy = 0;
    m_DelReaddType = 2;
}

void CIntegFileSpecPage::SetBranchMode(bool branchMode, const std::wstring& branch)
{
    m_bBranchMode = branchMode;
    m_Branch = branch;
}

void CIntegFileSpecPage::SetChangelistList(const std::vector<std::wstring>& choices)
{
    m_ChangeList = choices;
}

// Splits a box's text into lines, last line first, because each is inserted at the front: "a\nb"
// gives "b", "a", and whoever wants the first line takes back(). A final line feed adds no empty
// entry. badSpec is cleared first and stays empty if no line is refused.
std::vector<std::wstring> CIntegFileSpecPage::SplitSpecs(const std::wstring& text,
                                                         std::wstring& badSpec)
{
    std::vector<std::wstring> list;
    badSpec.clear();
    std::wstring line;
    auto take = [&](bool last)
    {
        if (last && line.empty()) return;
        // Every line is examined, not only the last one: a second "//"
        // on any line is refused, and the first such line is named.
        if (badSpec.empty() && line.size() > 2 && line.find(L"//", 2) != std::wstring::npos)
            badSpec = line;
        list.insert(list.begin(), line);
        line.clear();
    };
    for (wchar_t c : text)
    {
        if (c == L'\n')
            take(false);
        else if (c != L'\r')
            line += c;
    }
    take(true);
    return list;
}

// Kind 0 is an open end, 1 a revision and 2 whatever follows an @. Two open ends give no range at
// all. Otherwise an open upper end becomes #head: from "3" of kind 1 gives "#3,#head", while an
// open lower end with "120" of kind 2 gives "@120" alone.
std::wstring CIntegFileSpecPage::BuildRange(int fromKind, const std::wstring& from, int toKind,
                                            const std::wstring& to)
{
    if (fromKind == 0 && toKind == 0) return std::wstring();
    std::wstring range;
    if (fromKind == 1)
        range = L"#" + from + L",";
    else if (fromKind == 2)
        range = L"@" + from + L",";
    if (toKind == 0)
        range += L"#head";
    else if (toKind == 1)
        range += L"#" + to;
    else
        range += L"@" + to;
    return range;
}

// In a branch mode this cannot fail. In mode 0 the target is derived from the folder that the
// selected entries share; if there is none the user is told, false is returned and the target text
// stays as it was.
bool CIntegFileSpecPage::SetSpecsFromSelection(const std::vector<std::wstring>& specs)
{
    m_Mode = m_RequestedMode;
    if (m_bBranchMode)
    {
        if (m_Mode != kModeBranchGiven) m_BranchSideText = Join(specs);
        m_SourceText = kAllFiles;
        return true;
    }
    m_SourceText = Join(specs);
    std::wstring candidate;
    wchar_t sep = L'/';
    if (!specs.empty())
    {
        const std::wstring& first = specs.front();
        // A first entry without any slash is taken for a local path; its separator is then the
        // backslash and case never counts, whatever the server does.
        const bool local = first.find(L'/') == std::wstring::npos;
        sep = local ? L'\\' : L'/';
        const bool noCase = local || NoCaseServer();
        candidate = CutAtLast(first, sep);
        // Shortens the folder until each entry lies below it: "//depot/a/x.c" starts it at
        // "//depot/a", and "//depot/b/y.c" cuts it to "//depot". Entries already passed still lie
        // below the shorter folder, so one round is enough.
        for (const std::wstring& entry : specs)
            while (candidate.size() > 2 && !Continues(entry, candidate, sep, noCase))
                candidate = CutAtLast(candidate, sep);
    }
    // Two characters or fewer are no folder to propose: "//depot" would be cut to "/", and a drive
    // such as "C:" has just two. An empty selection ends here too, as its candidate was never set.
    if (candidate.size() <= 2)
    {
        ShowMessageBox(m_pOwner, LoadStringResource(IDS_DEPOT_INTEG_NO_COMMON), wxString(),
                       MB_OK | MB_ICONERROR);
        return false;
    }
    // A rename of one file proposes that file's own path, ready to be edited; anything else
    // proposes the shared folder, such as "//depot/...".
    m_TargetText =
        m_bPreset && specs.size() == 1 ? specs.front() : candidate + sep + std::wstring(L"...");
    m_CommonParent = candidate;
    return true;
}

// Null when there is no dialog or the control was not made, so callers test the result. In mode 0
// that is the normal case for the branch side and view boxes.
wxWindow* CIntegFileSpecPage::Control(uint32_t id) const
{
    return m_pWnd ? m_pWnd->FindWindow(CommandIds::ToWx(id)) : nullptr;
}

// Has to be asked before PlaceBox destroys the place. Without a place the default size leaves the
// choice to the new control.
wxSize CIntegFileSpecPage::HolderSize(uint32_t id) const
{
    wxWindow* holder =
        m_pWnd ? m_pWnd->FindWindow(wxString::Format("ctl%u_container", unsigned(id))) : nullptr;
    return holder ? holder->GetSize() : wxDefaultSize;
}

// Swaps a place in the template for the real control. Size, tab position and sizer slot are taken
// over while the place still exists, and it is destroyed last. With a null control the slot is
// given up instead, so a box the mode does not use leaves no gap.
void CIntegFileSpecPage::PlaceBox(uint32_t id, wxWindow* control) const
{
    wxWindow* holder =
        m_pWnd ? m_pWnd->FindWindow(wxString::Format("ctl%u_container", unsigned(id))) : nullptr;
    if (!holder)
    {
        // A template without the place: the box stays out of sight.
        if (control) control->Hide();
        return;
    }
    wxSizer* sizer = holder->GetContainingSizer();
    if (control)
    {
        control->SetInitialSize(holder->GetSize());
        control->MoveAfterInTabOrder(holder);
        if (sizer) sizer->Replace(holder, control);
    }
    else if (sizer)
        sizer->Detach(holder);
    holder->Destroy();
}

void CIntegFileSpecPage::Show(uint32_t id, bool show) const
{
    if (wxWindow* w = Control(id)) w->Show(show);
}

void CIntegFileSpecPage::Enable(uint32_t id, bool enable) const
{
    if (wxWindow* w = Control(id)) w->Enable(enable);
}

// A question icon brings Yes and No, any other icon OK alone. The mask is needed because icon may
// carry further flags, such as MB_DEFBUTTON2. Callers write the call followed by ", false" to show
// the message and refuse in one statement.
int CIntegFileSpecPage::Warn(uint32_t id, unsigned icon, const std::vector<wxString>& inserts) const
{
    const wxString text =
        inserts.empty() ? LoadStringResource(id) : FormatStringResource(id, inserts);
    const unsigned buttons = (icon & MB_ICONMASK) == MB_ICONQUESTION ? MB_YESNO : MB_OK;
    return ShowMessageBox(m_pWnd ? static_cast<wxWindow*>(m_pWnd.get()) : m_pOwner, text,
                          wxString(), buttons | icon);
}

// A field whose control does not exist keeps its value, so in mode 0 the branch side's text is
// left alone. The branch view is not read back, since its box is read-only.
void CIntegFileSpecPage::ReadControls() const
{
    if (!m_pWnd) return;
    auto text = [this](uint32_t id, std::wstring& value)
    {
        if (auto* edit = dynamic_cast<wxTextCtrl*>(Control(id)))
            value = edit->GetValue().ToStdWstring();
    };
    text(IDC_INTEGDLG_SOURCE, m_SourceText);
    text(IDC_INTEGDLG_TARGET, m_TargetText);
    text(IDC_INTEGDLG_BRANCH_SIDE, m_BranchSideText);
    if (auto* check = dynamic_cast<wxCheckBox*>(Control(IDC_INTEGDLG_REVERSE)))
        m_ReverseCheck = check->GetValue() ? 1 : 0;
}

// Overwrites the boxes with the members, so typed text is lost unless ReadControls has run before.
// ChangeValue is used because, unlike SetValue, it sends no text event.
void CIntegFileSpecPage::WriteControls()
{
    if (!m_pWnd) return;
    auto text = [this](uint32_t id, const std::wstring& value)
    {
        if (auto* edit = dynamic_cast<wxTextCtrl*>(Control(id))) edit->ChangeValue(value);
    };
    text(IDC_INTEGDLG_SOURCE, m_SourceText);
    text(IDC_INTEGDLG_TARGET, m_TargetText);
    text(IDC_INTEGDLG_BRANCH_SIDE, m_BranchSideText);
    text(IDC_INTEGDLG_VIEW, m_BranchView);
    if (auto* check = dynamic_cast<wxCheckBox*>(Control(IDC_INTEGDLG_REVERSE)))
        check->SetValue(m_ReverseCheck != 0);
}

// Builds and shows the dialog; while one exists it returns true and changes nothing, and false
// means the template could not be loaded. The order matters: the boxes come first, then what each
// mode shows, then the handlers, so that filling the controls sets none of them off, and the
// layout last, when the visible fields are settled.
bool CIntegFileSpecPage::Create()
{
    if (m_pWnd) return true;
    auto* dialog = new wxDialog();
    if (!LoadDialogResource(dialog, m_pOwner, IDD_INTEG_FILE_SPEC))
    {
        // The dialog was never shown nor given to the window host, so it can be deleted directly.
        delete dialog;
        return false;
    }
    // Set before any box is made, because Control, HolderSize and PlaceBox find their windows
    // through it.
    m_pWnd = dialog;
    dialog->SetName("IntegDlg");
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->AddModelessWindow(dialog);

    // The template holds places for the spec boxes. The source box is
    // given its text when made (a large selection fills a box faster so
    // than set afterwards), mode 0's target takes files dropped from the
    // depot pane, and the branch modes' boxes, which mode 0 never shows,
    // are made only for a branch mode (a multi-line box is slow to make).
    // Made at their places' sizes: a multi-line box measured for a best
    // size lays out its text first.
    const auto box = [this, dialog](uint32_t id, long style,
                                    const std::wstring& text) -> wxTextCtrl*
    {
        return new wxTextCtrl(dialog, CommandIds::ToWx(id), text, wxDefaultPosition, HolderSize(id),
                              style);
    };
    PlaceBox(IDC_INTEGDLG_SOURCE, box(IDC_INTEGDLG_SOURCE, kSpecBoxStyle, m_SourceText));
    if (m_bBranchMode)
    {
        // The template sizes the controls only a branch mode shows (at
        // their own sizes in the default theme, which the dialog's first
        // size still counts), so that mode 0 never measures them; here
        // they take their measured sizes.
        for (uint32_t id :
             {IDC_INTEGDLG_SOURCE_SIDE, IDC_INTEGDLG_TARGET_SIDE, IDC_INTEGDLG_REVERSE,
              IDC_INTEGDLG_OTHER_BRANCH, IDC_INTEGDLG_VIEW_LABEL})
            if (wxWindow* w = Control(id))
            {
                // Drops the remembered best size, so that the next call measures the control anew.
                w->InvalidateBestSize();
                w->SetInitialSize();
            }
        PlaceBox(IDC_INTEGDLG_TARGET, box(IDC_INTEGDLG_TARGET, kSpecBoxStyle, m_TargetText));
        PlaceBox(IDC_INTEGDLG_BRANCH_SIDE,
                 box(IDC_INTEGDLG_BRANCH_SIDE, kSpecBoxStyle, m_BranchSideText));
        PlaceBox(IDC_INTEGDLG_VIEW,
                 box(IDC_INTEGDLG_VIEW, kSpecBoxStyle | wxTE_READONLY, m_BranchView));
    }
    else
    {
        auto* edit = new CQxEditBox();
        edit->Create(dialog, CommandIds::ToWx(IDC_INTEGDLG_TARGET), m_TargetText, wxDefaultPosition,
                     HolderSize(IDC_INTEGDLG_TARGET), kSpecBoxStyle);
        edit->EnableDrops(0);
        m_pTargetEdit = edit;
        PlaceBox(IDC_INTEGDLG_TARGET, edit);
        PlaceBox(IDC_INTEGDLG_BRANCH_SIDE, nullptr);
        PlaceBox(IDC_INTEGDLG_VIEW, nullptr);
    }

    const int level = Level();
    // The spec fields by mode: mode 0 source and target, the branch modes
    // one side and the branch's view.
    Show(IDC_INTEGDLG_BRANCH_SIDE, false);
    Show(IDC_INTEGDLG_REVERSE, m_Mode == kModeBranchGiven);
    for (uint32_t id : {IDC_INTEGDLG_SOURCE_SIDE, IDC_INTEGDLG_TARGET_SIDE, IDC_INTEGDLG_VIEW,
                        IDC_INTEGDLG_VIEW_LABEL})
        Show(id, m_bBranchMode);
    if (m_Mode == kModeBranchGiven)
    {
        for (uint32_t id : {IDC_INTEGDLG_TARGET_LABEL, IDC_INTEGDLG_TARGET,
                            IDC_INTEGDLG_SOURCE_LABEL, IDC_INTEGDLG_SOURCE})
            Show(id, false);
        // Takes back what the loop above has just shown for the two side buttons; the branch's
        // view and its label stay visible.
        Show(IDC_INTEGDLG_SOURCE_SIDE, false);
        Show(IDC_INTEGDLG_TARGET_SIDE, false);
    }
    else if (m_bBranchMode)
    {
        Show(IDC_INTEGDLG_TARGET, false);
        if (m_bFixedDirection)
        {
            // The specs are the opener's.
            Enable(IDC_INTEGDLG_SOURCE_SIDE, false);
            Enable(IDC_INTEGDLG_TARGET_SIDE, false);
            for (uint32_t id :
                 {IDC_INTEGDLG_SOURCE_LABEL, IDC_INTEGDLG_SOURCE, IDC_INTEGDLG_TARGET_LABEL})
                Show(id, false);
        }
        else if (auto* label = dynamic_cast<wxStaticText*>(Control(IDC_INTEGDLG_SOURCE_LABEL)))
            label->SetLabel(LoadStringResource(IDS_INTEGDLG_SIDE_SPECS));
        if (auto* label = dynamic_cast<wxStaticText*>(Control(IDC_INTEGDLG_TARGET_LABEL)))
            label->SetLabel(LoadStringResource(IDS_INTEGDLG_SIDE_SPECS));
    }
    // The boxes were made with their texts; the reverse box still takes
    // its state.
    if (auto* check = dynamic_cast<wxCheckBox*>(Control(IDC_INTEGDLG_REVERSE)))
        check->SetValue(m_ReverseCheck != 0);

    // Has to be set before the calls below, since until then SetSpecDirection only records the
    // side and touches no control.
    m_bInitialized = true;
    if (m_bBranchMode)
    {
        // SetSpecsFromSelection put the specs on the target side.
        const int stored = m_SourceSide;
        // As -1 is neither side, the next call cannot return early as unchanged, and its test for
        // m_SourceSide >= 0 keeps it from moving any text. It sets up the controls for the stored
        // side and nothing more.
        m_SourceSide = -1;
        SetSpecDirection(stored);
        // From level 7 on the dialog opens on the source side. Below it, unless the mode is
        // kModeBranchGiven, the target side is marked and both buttons are disabled.
        if (level >= 7)
        {
            if (auto* r = dynamic_cast<wxRadioButton*>(Control(IDC_INTEGDLG_SOURCE_SIDE)))
                r->SetValue(true);
            SetSpecDirection(1);
        }
        else if (m_Mode != kModeBranchGiven)
        {
            if (auto* r = dynamic_cast<wxRadioButton*>(Control(IDC_INTEGDLG_TARGET_SIDE)))
                r->SetValue(true);
            Enable(IDC_INTEGDLG_SOURCE_SIDE, false);
            Enable(IDC_INTEGDLG_TARGET_SIDE, false);
        }
    }
    else
    {
        Enable(IDC_INTEGDLG_SOURCE, true);
        m_SourceSide = 1;
    }

    if (m_OpenerChange > 0)
    {
        // A submitted changelist alone: the range from it to it.
        m_FromText = m_ToText = std::to_wstring(m_OpenerChange);
        // Kind 2 is the @ form, so changelist 1234 becomes "@1234,@1234" in BuildRange. The
        // opener's number is cleared next, as the range now lives in these four fields.
        m_FromKind = m_ToKind = 2;
        m_OpenerChange = 0;
    }
    FillChangelistCombo();
    if (m_bPreset)
    {
        Show(IDC_INTEGDLG_OPTIONS, false);
        if (auto* label = dynamic_cast<wxStaticText*>(Control(IDC_INTEGDLG_SOURCE_LABEL)))
            label->SetLabel(LoadStringResource(IDS_INTEGDLG_RENAME_SOURCE));
        if (auto* label = dynamic_cast<wxStaticText*>(Control(IDC_INTEGDLG_TARGET_LABEL)))
            label->SetLabel(LoadStringResource(IDS_INTEGDLG_RENAME_TARGET));
    }
    if (m_Mode != kModeBranchChosen)
    {
        Enable(IDC_INTEGDLG_OTHER_BRANCH, false);
        Show(IDC_INTEGDLG_OTHER_BRANCH, false);
        // Relabelled only when the template's label differs: a new label
        // has the button measured again.
        const wxString integrate = LoadStringResource(IDS_INTEGDLG_INTEGRATE);
        auto* b = dynamic_cast<wxButton*>(Control(IDC_INTEGDLG_INTEGRATE));
        if (b && b->GetLabel() != integrate) b->SetLabel(integrate);
    }
    // No help file is installed with the program.
    if (wxWindow* help = dialog->FindWindow(wxID_HELP)) help->Disable();
    if (m_bBranchMode)
    {
        DescribeBranch();
        dialog->SetTitle(FormatStringResource(IDS_INTEGDLG_BRANCH_TITLE, {m_Branch}));
    }
    else if (m_bPreset)
        dialog->SetTitle(LoadStringResource(IDS_INTEGDLG_RENAME_TITLE));

    // Every handler sits on the object's own handler, pushed onto the
    // window, so that none outlives the object.
    dialog->PushEventHandler(&m_Events);
    for (uint32_t id : {IDC_INTEGDLG_SOURCE_SIDE, IDC_INTEGDLG_TARGET_SIDE})
        m_Events.Bind(
            wxEVT_RADIOBUTTON,
            [this, id](wxCommandEvent&)
            { SetSpecDirection(id == IDC_INTEGDLG_SOURCE_SIDE ? 1 : 0); },
            CommandIds::ToWx(id));
    m_Events.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRun(false); },
        CommandIds::ToWx(IDC_INTEGDLG_INTEGRATE));
    m_Events.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRun(true); },
        CommandIds::ToWx(IDC_INTEGDLG_PREVIEW));
    m_Events.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOptions(); },
        CommandIds::ToWx(IDC_INTEGDLG_OPTIONS));
    m_Events.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOtherBranch(); },
        CommandIds::ToWx(IDC_INTEGDLG_OTHER_BRANCH));
    m_Events.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    m_Events.Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&)
        {
            ReadControls();
            m_Reverse = m_ReverseCheck;
        },
        CommandIds::ToWx(IDC_INTEGDLG_REVERSE));
    m_Events.Bind(wxEVT_CLOSE_WINDOW,
                  [this](wxCloseEvent& event)
                  {
                      // Closing the window counts as Cancel: the close is refused where possible
                      // and the opener is told. A close that cannot be vetoed still saves the
                      // placement and posts.
                      if (event.CanVeto()) event.Veto();
                      OnCancel();
                  });
    if (auto* b = dynamic_cast<wxButton*>(Control(IDC_INTEGDLG_INTEGRATE))) b->SetDefault();

    dialog->Layout();
    dialog->Fit();
    // The smallest size is the one it opens with.
    dialog->SetMinSize(dialog->GetSize());
    m_pPlaced = std::make_unique<CQxPlacedDialog>(dialog);
    // Closed by someone else (the frame at exit): the placement lets go.
    m_Events.Bind(wxEVT_DESTROY,
                  [this, dialog](wxWindowDestroyEvent& event)
                  {
                      event.Skip();
                      // Destroy events also travel up from child windows, and one of those must
                      // not release the placement or the handler while the dialog itself lives on.
                      if (event.GetWindow() != dialog) return;
                      m_pPlaced.reset();
                      dialog->RemoveEventHandler(&m_Events);
                  });
    m_Placement.Init(m_pPlaced.get(), L"IntegDlg");
    if (!m_Placement.Restore()) dialog->CentreOnParent();
    dialog->Show();
    if (m_bBranchMode)
    {
        if (wxWindow* box = Control(IDC_INTEGDLG_CHANGE)) box->SetFocus();
    }
    else if (m_pTargetEdit)
        m_pTargetEdit->SetFocus();
    return true;
}

// Fills the box from the list the opener gave and selects what the user's settings prefer, a new
// changelist or the default one. Renames and integrates have separate settings for this.
void CIntegFileSpecPage::FillChangelistCombo()
{
    auto* box = dynamic_cast<wxComboBox*>(Control(IDC_INTEGDLG_CHANGE));
    if (!box) return;
    box->Clear();
    for (const std::wstring& text : m_ChangeList)
        box->Append(text);
    int useNew = 0;
    if (CQxAppState* app = GetAppState())
        useNew = m_bPreset ? app->m_Settings.m_RenameDefUseNewChglist.load()
                           : app->m_Settings.m_IntegDefUseNewChglist.load();
    // The pending pane lists its changelists before the two words, so
    // the entry is found by its word; the position only without it.
    const int word = box->FindString(
        LoadStringResource(useNew ? IDS_PENDING_NEW_CHANGE_CHOICE : IDS_PENDING_DEFAULT_CAPTION),
        true);
    const int item = word != wxNOT_FOUND ? word : useNew ? 1 : 0;
    // The position can lie beyond a short or empty list. Then nothing is selected, and
    // GetChangeNumber answers 0.
    if (item < int(box->GetCount())) box->SetSelection(item);
}

// Fetches the branch's form, waits for it and keeps the part after "View:" for display. A failed
// read leaves the form empty and so ends, like a form without a view, in the message that names
// the branch.
void CIntegFileSpecPage::DescribeBranch()
{
    CCmd_Describe describe;
    const bool read =
        RunAndWait(describe, [&] { return describe.Run(CCmd_Describe::kBranch, m_Branch); })
            .Succeeded(describe);
    m_BranchView.clear();
    const std::wstring form = read ? describe.GetDescription() : std::wstring();
    size_t at = 0;
    while (at < form.size() && form[at] == L'#')
    {
        const size_t end = form.find(L'\n', at);
        at = end == std::wstring::npos ? form.size() : end + 1;
    }
    // Starts one character early, so that the line feed ending the last comment line can serve as
    // the one before "View:". Without comment lines the search starts at 0, where nothing comes
    // before.
    const size_t view = read ? form.find(L"\nView:\n", at == 0 ? 0 : at - 1) : std::wstring::npos;
    if (view == std::wstring::npos)
        m_BranchView = FormatStringResource(IDS_INTEGDLG_NO_VIEW, {m_Branch}).ToStdWstring();
    else
    {
        // 7 is the length of "\nView:\n". The loop then passes the blanks and control characters,
        // such as an indenting tab, before the first mapping.
        size_t i = view + 7;
        while (i < form.size() && (form[i] == L' ' || std::iswcntrl(wint_t(form[i]))))
            ++i;
        for (; i < form.size(); ++i)
        {
            const wchar_t c = form[i];
            if (c == L'\t') continue;
            // Line feeds only in the control (GTK); blanks twice, so the
            // view's columns stand apart.
            m_BranchView += c == L' ' ? std::wstring(L"  ") : std::wstring(1, c);
        }
    }
    WriteControls();
}

// Takes 1 for the source side and 0 for the target side. Before Create has set m_bInitialized the
// side is only remembered; later a call with the current side does nothing.
void CIntegFileSpecPage::SetSpecDirection(int sourceSide)
{
    if (!m_bInitialized)
    {
        m_SourceSide = sourceSide;
        return;
    }
    if (sourceSide == m_SourceSide) return;
    // Takes in what the user has typed, since WriteControls further down would otherwise put older
    // texts back into the boxes.
    ReadControls();
    // With a fixed direction Create has hidden the spec boxes and labels for good, so the block
    // that shows them by side must not run.
    const bool fixed = m_bFixedDirection && m_Mode == kModeBranchChosen;
    if (m_Mode != kModeBranchGiven && !fixed)
    {
        Show(IDC_INTEGDLG_SOURCE_LABEL, sourceSide == 1);
        Show(IDC_INTEGDLG_SOURCE, sourceSide == 1);
        Show(IDC_INTEGDLG_TARGET_LABEL, sourceSide == 0);
        Show(IDC_INTEGDLG_BRANCH_SIDE, sourceSide == 0);
        Show(IDC_INTEGDLG_TARGET, false);
        Enable(sourceSide ? IDC_INTEGDLG_SOURCE : IDC_INTEGDLG_BRANCH_SIDE, true);
    }
    if (m_SourceSide >= 0 && (sourceSide == 1 || !m_bMoved))
    {
        // The specs go with the side chosen; the other side is everything.
        if (sourceSide == 1)
        {
            m_SourceText = m_BranchSideText;
            m_BranchSideText = kAllFiles;
        }
        else
        {
            m_BranchSideText = m_SourceText;
            m_SourceText = kAllFiles;
        }
        m_bMoved = true;
        WriteControls();
    }
    m_SourceSide = sourceSide;
    if (m_pWnd) m_pWnd->Layout();
}

// Asks only if the current side holds exactly one spec and that is "//..."; anything else passes
// at once. No is the default button, so a stray Enter does not agree. A refused line is ignored
// here because ValidateSpecs collects it itself.
bool CIntegFileSpecPage::ConfirmWholeBranch()
{
    std::wstring ignored;
    const std::vector<std::wstring> side =
        SplitSpecs(m_SourceSide ? m_SourceText : m_BranchSideText, ignored);
    if (side.size() != 1 || Trimmed(side.front()) != kAllFiles) return true;
    return Warn(IDS_INTEGDLG_WHOLE_BRANCH, MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Turns the controls into the lists, range and changelist number that the getters return, and
// tells the user why when a spec is refused. The checks on the specs come before GetChangeNumber,
// because that call may create a changelist, which a refused run should not leave behind.
bool CIntegFileSpecPage::ValidateSpecs()
{
    m_BadSpec.clear();
    ReadControls();
    // Set anew each time, because an earlier check may have turned kModeBranchChosen into
    // kModeBranchGiven below.
    m_Mode = m_RequestedMode;
    m_RevRange = BuildRange(m_FromKind, m_FromText, m_ToKind, m_ToText);
    std::wstring bad;
    if (m_Mode == kModeFileSpecs)
    {
        m_SourceList = SplitSpecs(m_SourceText, m_BadSpec);
        m_TargetList = SplitSpecs(m_TargetText, bad);
        // A refused source line is named before a refused target line, and only one is reported.
        if (m_BadSpec.empty()) m_BadSpec = bad;
        const std::wstring source = Trimmed(m_SourceText), target = Trimmed(m_TargetText);
        // Several sources need a folder as their target, written in the target's own way: a path
        // starting with a slash must end in "/...", any other in "\...". The test for empty text
        // protects target[0].
        const std::wstring folder = !target.empty() && target[0] == L'/' ? L"/..." : L"\\...";
        if (m_SourceList.size() > 1 && !EndsWith(target, folder))
            return Warn(IDS_INTEGDLG_TARGET_NOT_FOLDER, MB_ICONWARNING), false;
        if (source == target) return Warn(IDS_INTEGDLG_SAME, MB_ICONWARNING), false;
        if (source.find_first_of(L"@#") != std::wstring::npos ||
            target.find_first_of(L"@#") != std::wstring::npos)
            return Warn(IDS_INTEGDLG_NO_REVISION, MB_ICONWARNING), false;
        if (source.empty() || target.empty())
            return Warn(IDS_INTEGDLG_EMPTY, MB_ICONWARNING), false;
        // On a server that ignores case "//depot/A.c" and "//depot/a.c" are one file, which the
        // exact comparison above lets through. The lists are in reverse order, so back() is the
        // target's first line.
        if (m_bPreset && NoCaseServer() && m_SourceList.size() == 1 && !m_TargetList.empty() &&
            SameText(Trimmed(m_TargetList.back()), Trimmed(m_SourceList.front()), true))
            return Warn(IDS_INTEGDLG_CASE_ONLY, MB_ICONWARNING), false;
        // The first character can be read here because an empty target was refused above. A
        // backslash in a depot path is only questioned, and any answer but Yes stops the run.
        if (target[0] == L'/' && target.find(L'\\') != std::wstring::npos &&
            Warn(IDS_INTEGDLG_BACKSLASH, MB_ICONQUESTION) != IDYES)
            return false;
    }
    else if (m_Mode == kModeBranchChosen)
    {
        // A side that still reads "//..." counts as not given and yields an empty list; which of
        // the two lists is empty then decides the case below.
        m_SourceList = SplitSpecs(
            Trimmed(m_SourceText) == kAllFiles ? std::wstring() : m_SourceText, m_BadSpec);
        m_TargetList = SplitSpecs(
            Trimmed(m_BranchSideText) == kAllFiles ? std::wstring() : m_BranchSideText, bad);
        if (m_BadSpec.empty()) m_BadSpec = bad;
        if (!m_SourceList.empty() && m_TargetList.empty())
        {
            m_Mode = kModeBranchGiven;
            m_Reverse = m_ReverseCheck = m_bFixedDirection ? 1 : 0;
        }
        else if (m_SourceList.empty() && !m_TargetList.empty())
        {
            m_Mode = kModeBranchGiven;
            m_SourceSpecFlag = m_bFixedDirection ? 1 : 0;
            m_Reverse = m_ReverseCheck = m_bFixedDirection ? 0 : 1;
        }
        else
        {
            if (!ConfirmWholeBranch()) return false;
            if (m_SourceList.empty() && m_TargetList.empty())
                return Warn(IDS_INTEGDLG_NO_SPECS, MB_ICONWARNING), false;
        }
    }
    else
    {
        m_SourceList = SplitSpecs(m_SourceText, m_BadSpec);
        m_TargetList.clear();
    }
    if (!m_BadSpec.empty()) return Warn(IDS_INTEGDLG_BAD_SPEC, MB_ICONERROR, {m_BadSpec}), false;
    m_ChangeNumber = GetChangeNumber();
    return m_ChangeNumber != -1;
}

std::vector<std::wstring> CIntegFileSpecPage::GetSourceSpecs() const
{
    // The check's list: in the branch modes it leaves out the "//..." of
    // the side not given.
    return m_SourceList;
}

std::vector<std::wstring> CIntegFileSpecPage::GetTargetSpecs() const
{
    return m_TargetList;
}

std::wstring CIntegFileSpecPage::GetBranchOrTarget() const
{
    if (m_bBranchMode) return m_Branch;
    // The list is in reverse order: its first line is last.
    return m_TargetList.empty() ? std::wstring() : Trimmed(m_TargetList.back());
}

// Answers 0 for the default changelist, -1 for a failure and otherwise a number. Though const, it
// can change things: for the "new" entry the first call creates a changelist and keeps its number
// in m_NewChange, so that a repeated run uses the same one instead of making another.
int CIntegFileSpecPage::GetChangeNumber() const
{
    auto* box = dynamic_cast<wxComboBox*>(Control(IDC_INTEGDLG_CHANGE));
    if (!box) return m_ChangeNumber;
    // A preview must not create a changelist, so it gets 0 whatever is selected. OnRun sets the
    // flag before the check that leads here.
    if (box->GetSelection() == wxNOT_FOUND || m_bPreviewInProgress) return 0;
    const std::wstring text = box->GetStringSelection().ToStdWstring();
    if (text == LoadStringResource(IDS_PENDING_NEW_CHANGE_CHOICE).ToStdWstring())
    {
        if (m_NewChange > 0) return m_NewChange;
        IQxPaneHost* host = QxPaneHost();
        if (!host) return -1;
        std::wstring description;
        if (m_bPreset)
        {
            description = FormatStringResource(IDS_INTEGDLG_RENAME_DESC,
                                               {Trimmed(m_SourceText), Trimmed(m_TargetText)})
                              .ToStdWstring();
            // The spec boxes can hold several lines, while the description is to be a single one.
            for (wchar_t& c : description)
                if (c == L'\n' || c == L'\r') c = L' ';
        }
        const int made = host->GetPaneOperations().CreateChangelist(
            0, m_bPreset ? &description : nullptr, false);
        if (made > 0) m_NewChange = made;
        return made > 0 ? made : -1;
    }
    if (text == LoadStringResource(IDS_PENDING_DEFAULT_CAPTION).ToStdWstring()) return 0;
    // Reads the leading number and stops at the first other character: "1234 Fix" gives 1234, and
    // an entry that does not start with a number gives 0.
    return int(std::wcstol(text.c_str(), nullptr, 10));
}

// Turns the 0 and 1 members into the command's options. The preview flag and the changelist are
// those of the last run that passed its check, so this belongs after the posted run message.
CQxIntegOptions CIntegFileSpecPage::GetOptions() const
{
    CQxIntegOptions options;
    options.branchMode = m_bBranchMode;
    options.reverse = m_Reverse != 0;
    options.noCopy = m_NoCopy != 0;
    options.force = m_Force != 0;
    options.noIndirect = m_ForceDirect != 0;
    options.rename = m_DeleteSource != 0;
    options.preview = m_Preview != 0;
    options.change = m_ChangeNumber;
    options.deletedFiles = m_PermitDelReadd != 0;
    options.deletedMode = m_DelReaddType;
    options.baseless = m_BaselessMerge != 0;
    options.indirect = m_PassThrough != 0;
    options.propagateType = m_PropagateTypes != 0;
    options.baseViaDelete = m_BaseViaDelReadd != 0;
    // Mode 1 names the source side's files; "-s" then follows them.
    options.branchWithSources = m_RequestedMode;
    options.withS = m_SourceSpecFlag != 0;
    // Without a sync first the integrate takes the workspace's revisions.
    options.haveBase = m_SyncFirst == 0;
    return options;
}

// One message carries all the answers, told apart by its first value: IDC_INTEG_RUN,
// IDC_INTEG_OTHER_BRANCH, or 0 for Cancel. Without a current bus nothing is sent.
void CIntegFileSpecPage::Post(uintptr_t button)
{
    if (MessageBus* bus = MessageBus::Current())
        bus->Post(m_ReportTo, WM_INTEGRATE_SPECS_CHOSEN, button, 0);
}

void CIntegFileSpecPage::OnRun(bool preview)
{
    m_bPreviewInProgress = preview;
    if (!preview) m_Placement.Save();
    CQxAppState* app = GetAppState();
    // The busy test stands first, so that no question is asked and no changelist created while the
    // server state is busy.
    if ((app && app->m_ServerState.IsBusy()) || !ValidateSpecs()) return;
    m_Preview = preview ? 1 : 0;
    Post(uintptr_t(IDC_INTEG_RUN));
}

// Copies the members into the sheet's two pages and, on OK alone, back again, so a cancelled sheet
// changes no option. A new option has to be added to both lists, or the sheet would either not
// show its value or drop the user's choice.
void CIntegFileSpecPage::OnOptions()
{
    m_Mode = m_RequestedMode;
    CIntegOptSheet sheet(LoadStringResource(IDS_INTEG_OPTIONS_CAPTION), m_pWnd.get());
    CIntegOptionsPage& page = sheet.m_OptionsPage;
    page.m_bPreferences = 0;
    page.m_bHideDeleteSource = m_bBranchMode ? 1 : 0;
    page.m_IntegKind = m_Mode;
    page.m_NoCopy = m_NoCopy;
    page.m_SyncFirst = m_SyncFirst;
    page.m_PermitDelReadd = m_PermitDelReadd;
    page.m_DelReaddType = m_DelReaddType;
    page.m_BaselessMerge = m_BaselessMerge;
    page.m_PassThrough = m_PassThrough;
    page.m_PropagateTypes = m_PropagateTypes;
    page.m_BaseViaDelReadd = m_BaseViaDelReadd;
    page.m_ForceInteg = m_Force;
    page.m_ForceDirect = m_ForceDirect;
    page.m_DeleteSource = m_DeleteSource;
    page.m_OldServerOption = m_Reverse;
    CIntegRevRange& range = sheet.m_RangePage;
    range.m_FromText = m_FromText;
    range.m_ToText = m_ToText;
    range.m_FromKind = m_FromKind;
    range.m_ToKind = m_ToKind;
    range.m_FromTypeIndex = m_FromTypeIndex;
    range.m_ToTypeIndex = m_ToTypeIndex;
    if (m_Mode == kModeBranchGiven)
    {
        // In this mode the spec boxes are hidden and the sheet edits the spec instead. The same
        // test of m_SourceSide picks the text here and after OK, so it returns to the side it came
        // from.
        ReadControls();
        page.m_FileSpec = m_SourceSide == 0 ? m_BranchSideText : m_SourceText;
    }
    IQxPaneHost* host = QxPaneHost();
    // Raised before the modal loop and lowered after it for either result; a return added in
    // between would leave the count too high.
    if (host) host->AddAppModalCount(1);
    if (sheet.DoModal() == IDOK)
    {
        m_NoCopy = page.m_NoCopy;
        m_SyncFirst = page.m_SyncFirst;
        m_PermitDelReadd = page.m_PermitDelReadd;
        m_DelReaddType = page.m_DelReaddType;
        m_BaselessMerge = page.m_BaselessMerge;
        m_PassThrough = page.m_PassThrough;
        m_PropagateTypes = page.m_PropagateTypes;
        m_BaseViaDelReadd = page.m_BaseViaDelReadd;
        m_Force = page.m_ForceInteg;
        m_ForceDirect = page.m_ForceDirect;
        m_DeleteSource = page.m_DeleteSource;
        m_Reverse = page.m_OldServerOption;
        m_FromText = range.m_FromText.ToStdWstring();
        m_ToText = range.m_ToText.ToStdWstring();
        m_FromKind = range.m_FromKind;
        m_ToKind = range.m_ToKind;
        m_FromTypeIndex = range.m_FromTypeIndex;
        m_ToTypeIndex = range.m_ToTypeIndex;
        if (m_Mode == kModeBranchGiven)
        {
            (m_SourceSide == 0 ? m_BranchSideText : m_SourceText) = page.m_FileSpec.ToStdWstring();
            WriteControls();
        }
    }
    if (host) host->AddAppModalCount(-1);
}

void CIntegFileSpecPage::OnOtherBranch()
{
    m_Placement.Save();
    Post(uintptr_t(IDC_INTEG_OTHER_BRANCH));
}

// Saves the placement and reports, but leaves the dialog standing; taking it down is the work of
// DestroyDialog.
void CIntegFileSpecPage::OnCancel()
{
    m_Placement.Save();
    Post(0);
}

// Disabling covers the buttons that start something, while Cancel stays usable and reads Close for
// as long as they are off.
void CIntegFileSpecPage::EnableButtons(bool enable)
{
    if (!m_pWnd) return;
    // The check may have changed m_Mode to kModeBranchGiven, so the requested mode is tested as
    // well; otherwise the button would be passed over after such a run.
    if (m_Mode == kModeBranchChosen || m_RequestedMode == kModeBranchChosen)
        Enable(IDC_INTEGDLG_OTHER_BRANCH, enable);
    for (uint32_t id : {IDC_INTEGDLG_OPTIONS, IDC_INTEGDLG_PREVIEW, IDC_INTEGDLG_INTEGRATE})
        Enable(id, enable);
    if (auto* cancel = dynamic_cast<wxButton*>(m_pWnd->FindWindow(wxID_CANCEL)))
        cancel->SetLabel(LoadStringResource(enable ? IDS_INTEGDLG_CANCEL : IDS_INTEGDLG_CLOSE));
}

// Forgets the dialog before closing it, so that anything called meanwhile finds no window through
// Control. With no dialog left it only clears the pointers, which lets the destructor call it at
// any time.
void CIntegFileSpecPage::DestroyDialog()
{
    wxDialog* dialog = m_pWnd.get();
    m_pWnd = nullptr;
    m_pTargetEdit = nullptr;
    m_pPlaced.reset();
    if (!dialog) return;
    // wxWidgets expects pushed handlers to be gone before a window is destroyed. It also keeps the
    // destroy handler bound in Create from running and removing m_Events a second time.
    dialog->RemoveEventHandler(&m_Events);
    if (IQxWindowHost* host = IQxWindowHost::Get())
        host->ModelessClosed(dialog);
    else
        dialog->Destroy();
}
