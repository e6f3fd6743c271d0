// CCmd_DirStat: fills folders of the depot tree with their subfolders and
// the state of their files. In the depot view modes the server alone
// answers (dirs, then fstat); in the local view modes the workspace
// folders on disk are listed and merged with what the server knows of
// them, and in mode 3 the local files the depot does not hold are added
// through where. It makes no server call of its own: its sub-commands
// run one after the other on its connection, under its key.
//
// The opened files of the reply window are asked for once, with a sent
// WM_GET_DEPOT_STATE whose wParam points at a CQxDepotStateRequest: the
// window fills it with copies of its records on its own thread, so the
// worker never reads the window's list.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "CQxCommand.h"
#include "CQxFileStats.h"

struct CQxDepotStateRequest
{
    // Copies of the opened files the window keeps; the request's own.
    CQxFileStatsList records;
};

class CCmd_DirStat : public CQxCommand
{
public:
    explicit CCmd_DirStat(CGuiClient* shared = nullptr);

    // One folder spec per entry, each ending in '*'; the list is the
    // command's.
    bool Run(std::vector<std::wstring> folders, bool entireDepot);

    const std::vector<std::wstring>& GetSubdirList() const { return m_SubdirList; }
    const std::vector<std::wstring>& GetNotInViewList() const { return m_NotInViewList; }
    // The caller may move the records out.
    CQxFileStatsList& GetFileStatsList() { return m_FileStatsList; }
    const std::vector<std::wstring>& GetFolderList() const { return m_Folders; }

    void BeforeRun(bool* done) override;
    bool IsQueueable() override { return true; }
    bool AllowPasswordRetry() override { return true; }

    // '@', '#', '%' escaped, a '*' kept; the text itself when it holds
    // none of the first three.
    static std::wstring EncodePath(const std::wstring& path);
    static bool HasSpecialChars(const std::wstring& path);
    // What the folder specs below the root (ending in '/') match on disk:
    // folders into subdirs; in mode 3 plain files (hidden ones only when
    // shown) into files, special set when one names a '@', '#' or '%'.
    static void ListLocal(const std::vector<std::wstring>& specs, const std::wstring& root,
                          int mode, bool showHidden, std::vector<std::wstring>& subdirs,
                          std::vector<std::wstring>& files, bool& special);
    // Puts records, taken in the order found, before list's own, the last
    // found first, in one step; records is left empty.
    static void PrependNewestFirst(CQxFileStatsList& list, CQxFileStatsList& records);

private:
    // Runs a sub-command on this connection; false when it did not start.
    template <class Command, class Fn>
    bool RunSub(Command& command, const wchar_t* failText, Fn run);
    void ListLocalFolders(std::vector<std::wstring>& localFiles, bool& localSpecial, int mode);
    void CheckLocalSubfolders(bool entireDepot);
    void AddLocalFilesNotInDepot(std::vector<std::wstring>& localFiles, bool localSpecial);

    std::vector<std::wstring> m_Folders;
    bool m_EntireDepot = false;
    std::vector<std::wstring> m_SubdirList;
    std::vector<std::wstring> m_NotInViewList;
    CQxFileStatsList m_FileStatsList;
};
