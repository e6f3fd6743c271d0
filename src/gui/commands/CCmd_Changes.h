// CCmd_Changes: changelists from the server's changes lines, sorted by
// number, highest first, each number once. Run asynchronously with a
// reply target it hands them out in CQxChangeBatch payloads of at most
// kBatchSize (the reply message, lParam kBatchLParam) after the last
// server call, then replies with itself (lParam 0) and GetList is null.
// A synchronous run keeps them all in GetList.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CQxChange.h"
#include "CQxCommand.h"

using CQxChangeList = std::vector<std::unique_ptr<CQxChange>>;

struct CQxChangeBatch : guiplatform::MessagePayload
{
    CQxChangeList changes;
};

class CCmd_Changes : public CQxCommand
{
public:
    static constexpr size_t kBatchSize = 50;
    static constexpr intptr_t kBatchLParam = 1;

    enum Type
    {
        kAny = 1,
        kPending = 2,
        kSubmitted = 3,
    };
    enum Description
    {
        kShort = 0,
        kLong = 1,    // "-l"
        kLongCut = 2, // "-L"
    };

    explicit CCmd_Changes(CGuiClient* shared = nullptr);

    // user and client (may be null) filter from server level 12 on; the
    // files go kFilesPerCall per call and are used up.
    bool Run(int type, int description, std::vector<std::wstring> files, int maximum,
             bool includeIntegrated, const std::wstring* user = nullptr,
             const std::wstring* client = nullptr);

    CQxChangeList* GetList() { return m_pBatch.get(); }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void AfterRun() override;

private:
    void PostBatch();

    CQxChangeList m_Collected;
    std::unique_ptr<CQxChangeList> m_pBatch;
    std::wstring m_User;
    std::wstring m_Client;
};
