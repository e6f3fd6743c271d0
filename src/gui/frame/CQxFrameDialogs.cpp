#include "CQxFrameDialogs.h"

#include "CCmd_History.h"
#include "CMainFrame.h"
#include "CQxAppState.h"
#include "CQxAutoResolveStandIn.h"
#include "CQxHistoryStandIn.h"
#include "CQxMergeStandIn.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/textdlg.h>

void CQxFrameDialogs::RunFileInfo(const FileInfo& info)
{
    wxString text = wxString(info.depotPath) + "\n" + wxString(info.clientPath);
    // An empty head revision drops this whole line, the have revision and file size included.
    if (!info.headRev.empty())
        text += wxString::Format("\n#%s/%s  %s  %s  %s  %s  %s", info.haveRev, info.headRev,
                                 info.headAction, info.headChange, info.headType, info.headTime,
                                 info.fileSize);
    if (!info.lockedBy.empty()) text += "\n" + wxString(info.lockedBy);
    for (const std::wstring& line : info.openers)
        text += "\n" + wxString(line);
    guiplatform::ShowMessageBox(&m_Frame, text, m_Frame.GetTitle(),
                                guiplatform::MB_OK | guiplatform::MB_ICONINFORMATION);
}

bool CQxFrameDialogs::OpenHistory(std::unique_ptr<CCmd_History>& command, int revision,
                                  const std::wstring& nameShown, bool historyMode)
{
    // The window takes over the command and must outlive this call, so it is made with new rather
    // than on the stack.
    auto* window =
        new CQxHistoryStandIn(&m_Frame, std::move(command), revision, nameShown, historyMode);
    window->Show();
    return true;
}

int CQxFrameDialogs::RunMerge(CQxResolveRequest& request, const MergeOptions& options)
{
    // The dialog works on the caller's request itself, and its modal result goes back unchanged.
    CQxMergeStandIn dialog(&m_Frame, request, options);
    return dialog.ShowModal();
}

bool CQxFrameDialogs::RunResolveFlags(bool& reResolve, bool& textMerge)
{
    wxArrayString options;
    options.Add(guiplatform::LoadStringResource(IDS_RESOLVE_FLAGS_AGAIN));
    options.Add(guiplatform::LoadStringResource(IDS_RESOLVE_FLAGS_TEXT));
    wxMultiChoiceDialog dialog(&m_Frame, wxString(),
                               guiplatform::LoadStringResource(IDS_RESOLVE_FLAGS_TITLE), options);
    // The indices follow the order of the Add calls above: 0 is reResolve, 1 is textMerge. With
    // only textMerge set the dialog opens with {1} ticked; unticking it and ticking the first
    // returns {0}, so the flags swap.
    wxArrayInt on;
    if (reResolve) on.Add(0);
    if (textMerge) on.Add(1);
    dialog.SetSelections(on);
    if (dialog.ShowModal() != wxID_OK) return false;
    on = dialog.GetSelections();
    reResolve = on.Index(0) != wxNOT_FOUND;
    textMerge = on.Index(1) != wxNOT_FOUND;
    return true;
}

bool CQxFrameDialogs::RunAutoResolve(AutoResolveChoice& choice)
{
    CQxAutoResolveStandIn dialog(&m_Frame, choice);
    return dialog.ShowModal() == guiplatform::IDOK;
}

bool CQxFrameDialogs::AddBookmark(const std::wstring& path, const std::wstring& title,
                                  const std::wstring& text, std::wstring& bookmark)
{
    // The path is the entry's starting value; text is the prompt and title the caption.
    wxTextEntryDialog dialog(&m_Frame, text, title, path);
    if (dialog.ShowModal() != wxID_OK) return false;
    // Blanks are cut from the right, then from the left. An entry of blanks alone still returns
    // true, with an empty bookmark.
    bookmark = dialog.GetValue().Trim().Trim(false).ToStdWstring();
    return true;
}

bool CQxFrameDialogs::ChooseViewer(std::wstring& viewer)
{
    // The associated program first, then the recent viewers.
    wxArrayString choices;
    choices.Add(guiplatform::LoadStringResource(IDS_VIEWER_STANDIN_ASSOCIATED));
    // Runs parallel to choices, so both must grow together. Empty recent slots are skipped in
    // both: with slots 0 and 2 filled, choice 2 is the program of slot 2. Entry 0 is a fixed word,
    // not a path.
    std::vector<std::wstring> programs{L"SHELLEXEC"};
    if (CQxAppState* app = GetAppState())
        for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
            if (std::wstring recent = app->m_Settings.GetRecentViewer(i); !recent.empty())
            {
                choices.Add(recent);
                programs.push_back(recent);
            }
    wxSingleChoiceDialog dialog(&m_Frame, guiplatform::LoadStringResource(IDS_VIEWER_STANDIN_TEXT),
                                guiplatform::LoadStringResource(IDS_VIEWER_STANDIN_TITLE), choices);
    if (dialog.ShowModal() != wxID_OK) return false;
    const int chosen = dialog.GetSelection();
    if (chosen < 0 || size_t(chosen) >= programs.size()) return false;
    viewer = programs[size_t(chosen)];
    return true;
}

std::wstring CQxFrameDialogs::PickProgramFile(const std::wstring& title, const std::wstring& filter)
{
    wxFileDialog dialog(&m_Frame, title, wxString(), wxString(), filter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // An empty string means the user cancelled.
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().ToStdWstring() : std::wstring();
}
