// CQxResolveList: what the resolved and unresolved file lists share.
// From server level 18 on they are fstat records of this client's files;
// below it text lines "local path - verb depot path", whose local paths
// an opened run turns into records after the last call.
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"
#include "CQxFileStats.h"

class CQxResolveList : public CQxCommand
{
public:
    CQxFileStatsList& GetFileStatsArray() { return m_Array; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputTagged(StrDict* record) override;
    void AfterRun() override;

protected:
    // dropBranch: a line whose verb is branch is dropped without a word.
    CQxResolveList(CGuiClient* shared, const wchar_t* name, uint32_t reply, bool dropBranch);
    // "fstat" with the state flag and this client's files from level 18
    // on, else the old command's arguments.
    void BuildArgs(const wchar_t* fstatFlag, std::initializer_list<const wchar_t*> old);

    CQxFileStatsList m_Array;

private:
    bool m_DropBranch;
};
