// CQxStartupFields: what the command line asks of this start. The parser
// (CQxCommandLine) fills them during the start, the main frame's start-up
// reads them once after the main window exists, and a path handed over by
// a second instance sets m_StartPath and m_bStartPathGiven again later.
// All on the user-interface thread.
#pragma once

#include <string>
#include <vector>

struct CQxStartupFields
{
    bool m_bArgsOk = false;      // the command line was usable
    bool m_bAskIfRunning = true; // ask when another instance runs
    std::wstring m_StartPath;    // select in the depot pane (-s, or handed over)
    bool m_bStartPathGiven = false;
    std::wstring m_HistoryPath;              // file-history mode (-H or a plain local path)
    int m_HistoryMaxRevs = 0;                // -m
    bool m_bExitOnError = false;             // -(
    std::wstring m_FileInfoPath;             // file-information mode (-I)
    std::wstring m_SelectPath;               // the first path of -S
    std::vector<std::wstring> m_SelectPaths; // every further one, in order
    std::wstring m_DiffPath;                 // diff mode (-D)
    std::wstring m_ToolsImportPath;          // tools-import mode (-T)
    wchar_t m_StartPane = 0;                 // right-hand pane to show (-v), upper case
};
