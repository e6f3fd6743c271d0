/*
 * Both public functions go through Digest, which opens a temporary connection if the caller has
 * none ready, converts the path to the server's character set and digests the file. ResultOf then
 * turns the Outcome into the number the caller sees.
 */
#include "QxLocalFileDigest.h"

#include <memory>

#include "CGuiClient.h"
#include "CQxCommand.h"
#include "Error.h"
#include "FileSys.h"
#include "QxServerText.h"

namespace
{
// The connection of a temporary command, for the character set.
class TempConnection
{
public:
    bool Open()
    {
        m_Command = std::make_unique<CQxCommand>();
        CGuiClient* client = m_Command->GetClient();
        client->SyncCharset();
        Error e;
        client->Init(e);
        // Messages up to E_INFO count as success; m_Open makes the destructor close only a
        // connection whose Init succeeded.
        m_Open = e.GetSeverity() <= E_INFO;
        return m_Open;
    }
    ~TempConnection()
    {
        if (m_Open)
        {
            Error ignored;
            m_Command->GetClient()->Close(ignored);
        }
    }

private:
    std::unique_ptr<CQxCommand> m_Command;
    bool m_Open = false;
};

// Keeps a failed connection apart from a failed digest, because only the latter returns the
// caller's errorResult.
enum class Outcome
{
    kDigest,
    kNoConnection,
    kDigestError,
};

Outcome Digest(const CQxFileFacts& file, std::wstring& digest, bool connectionReady)
{
    // Declared at function level so that the connection outlasts both character set conversions
    // and is closed on every return.
    TempConnection temp;
    if (!connectionReady && !temp.Open()) return Outcome::kNoConnection;
    std::unique_ptr<FileSys> local(FileSys::NewForType(LocalFileTypeOf(file)));
    if (!local) return Outcome::kDigestError;
    CNarrowText path = ToServerCharSet(file.clientPath);
    Error e;
    local->SetPath(path.Ptr(), &e);
    StrBuf hex;
    if (e.GetSeverity() <= E_INFO) local->ContentDigest(hex, &e);
    // Catches a failure of SetPath as well as of ContentDigest, which is skipped after a bad path.
    if (e.GetSeverity() > E_INFO) return Outcome::kDigestError;
    digest = FromServerCharSet(hex);
    return Outcome::kDigest;
}

int ResultOf(Outcome outcome, int errorResult)
{
    return outcome == Outcome::kDigest ? 1 : outcome == Outcome::kNoConnection ? 0 : errorResult;
}
} // namespace

int IsLocalFileUnchanged(const CQxFileFacts& file, int errorResult, bool connectionReady)
{
    // Tested first, so a record without a digest costs no connection either.
    if (file.digest.empty()) return 1;
    std::wstring local;
    Outcome outcome = Digest(file, local, connectionReady);
    if (outcome != Outcome::kDigest) return ResultOf(outcome, errorResult);
    return local == file.digest ? 1 : 0;
}

int GetLocalFileDigest(const CQxFileFacts& file, std::wstring& digest, int errorResult,
                       bool connectionReady)
{
    digest.clear();
    return ResultOf(Digest(file, digest, connectionReady), errorResult);
}
