// CQxUnchangedFilesCheck: which of a changelist's files opened for edit
// equal their depot revisions, asked of the server once for all of them
// on a worker: "where" maps each depot path to its workspace file, then
// one "diff -sr" lists the workspace files that are unchanged, which are
// mapped back to their depot paths. Runs under the form's server key and
// replies with WM_SPEC_UNCHANGED_DONE to the form sheet.
#pragma once

#include "CQxCommand.h"

#include <string>
#include <vector>

class CQxUnchangedFilesCheck : public CQxCommand
{
public:
    CQxUnchangedFilesCheck();

    bool Run(std::vector<std::wstring> depotPaths);
    // The depot paths of the unchanged files, in no order.
    const std::vector<std::wstring>& GetUnchanged() const { return m_Unchanged; }

    void BeforeRun(bool* done) override;
    bool IsQueueable() override { return true; }

private:
    std::vector<std::wstring> m_Paths;
    std::vector<std::wstring> m_Unchanged;
};
