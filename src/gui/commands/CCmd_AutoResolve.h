// CCmd_AutoResolve: the server's automatic resolve over a list of files
// (all that need it when the list is empty). GetStrList holds, newest
// first, the lines of the files resolved, or in a preview to be resolved.
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"

class CCmd_AutoResolve : public CQxCommand
{
public:
    enum : int
    {
        kTheirs = 0,
        kYours = 1,
        kSafe = 2,
        kMerge = 3,
        kForce = 4,
    };

    explicit CCmd_AutoResolve(CGuiClient* shared = nullptr);

    // White-space modes: 1 ignore changes in amount, 2 all, 3 line ends.
    bool Run(std::vector<std::wstring> files, int mode, bool preview, bool force, bool text,
             int whiteSpace);

    bool IsPreview() const { return m_Preview; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool IsQueueable() override { return true; }
    // The merge reads and writes the workspace files.
    void BeforeRun(bool* done) override;

private:
    bool m_Preview = false;
};

// Whether the line holds one of the words of a completed resolve action.
bool HasIntegrationAction(const std::wstring& line);
