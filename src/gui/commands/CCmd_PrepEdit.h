// CCmd_PrepEdit: the depot pane's edit of one file: an optional sync to
// the head revision, then the edit (or add). It posts the sync and the
// edit command to its reply target, in that order, before its own reply;
// the target deletes each.
#pragma once

#include <string>

#include "CQxCommand.h"

class CCmd_PrepEdit : public CQxCommand
{
public:
    explicit CCmd_PrepEdit(CGuiClient* shared = nullptr);

    bool Run(const std::wstring& file, bool syncFirst, bool add);
    void SetWarnLocked(bool warn) { m_WarnLocked = warn; }

    void BeforeRun(bool* done) override;

private:
    // Hands a finished sub-command to the reply target.
    void PostSub(CQxCommand* sub);

    std::wstring m_File;
    bool m_SyncFirst = false;
    bool m_Add = false;
    bool m_WarnLocked = false;
};
