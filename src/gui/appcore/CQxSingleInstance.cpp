/*
 * Decides whether a starting program goes on or leaves the work to an instance that already runs.
 * OpenRunningLock comes first: it settles the directory, takes the shared lock and records whether
 * others run. ApplyStartRule builds on that result and either passes a path on through HandOver or
 * asks the user, and both ways of reaching other instances go through Broadcast, which finds them
 * by the socket names in the directory. Listen and StopListening are the receiving end of the same
 * exchange. An empty m_Directory makes Broadcast and Listen do nothing.
 */
#include "CQxSingleInstance.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "CQxInstanceListener.h"
#include "CQxInstanceMessages.h"
#include "CQxInstanceRequest.h"
#include "CQxInstanceSocket.h"
#include "CQxRuntimeDir.h"
#include "CQxSettings.h"
#include "CQxStartupFields.h"

namespace msg = QxInstanceMessages;

namespace
{
// A signal can interrupt a blocking flock with EINTR before the lock is decided, so only other
// results reach the caller, with errno still set for it to read.
int FlockRetry(int fd, int operation)
{
    int rc;
    do
        rc = flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}
} // namespace

// The flag is computed from the member, which is initialised first, because the parameter has
// already been moved from. A directory given here is used as it stands and Prepare is not called.
CQxSingleInstance::CQxSingleInstance(std::string directory)
    : m_Directory(std::move(directory)), m_bDirectoryPrepared(!m_Directory.empty())
{
}

CQxSingleInstance::~CQxSingleInstance()
{
    // The listener stops before the lock goes, so while this instance still takes messages it also
    // still counts as running.
    StopListening();
    if (m_LockFd >= 0) close(m_LockFd);
}

uint32_t CQxSingleInstance::RegisterMessage(const char* name)
{
    return msg::Register(name);
}

bool CQxSingleInstance::OpenRunningLock()
{
    // After a success the first answer is repeated, even if the other instances have ended since.
    // After a failure m_LockFd is still -1, so the next call tries again.
    if (m_LockFd >= 0) return m_bOthersRunning;
    if (!m_bDirectoryPrepared)
    {
        m_Directory = CQxRuntimeDir::Prepare();
        m_bDirectoryPrepared = true;
    }
    if (m_Directory.empty()) return false;
    int dirFd = open(m_Directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return false;
    struct stat st;
    // The directory itself serialises starts, so that two instances
    // starting together cannot both find themselves first.
    if (fstat(dirFd, &st) != 0 || !CQxRuntimeDir::IsPrivate(st) || FlockRetry(dirFd, LOCK_EX) != 0)
    {
        close(dirFd);
        return false;
    }
    // Close-on-exec matters for the lock: a flock belongs to the open file description, so a
    // program started from here that inherited it would keep the lock after this instance ended.
    int fd = openat(dirFd, "running.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        // Exclusive without waiting is the test: it succeeds only when nobody holds the shared
        // lock, and EWOULDBLOCK means that somebody does.
        if (FlockRetry(fd, LOCK_EX | LOCK_NB) == 0)
            m_bOthersRunning = false;
        else if (errno == EWOULDBLOCK)
            m_bOthersRunning = true;
        else
        {
            close(fd);
            fd = -1;
        }
    }
    // Every instance holds it shared while it runs.
    if (fd >= 0 && FlockRetry(fd, LOCK_SH) != 0)
    {
        close(fd);
        fd = -1;
        m_bOthersRunning = false;
    }
    m_LockFd = fd;
    close(dirFd); // and with it the start lock
    return m_bOthersRunning;
}

CQxSingleInstance::Outcome
CQxSingleInstance::ApplyStartRule(const CQxStartupFields& fields, const std::wstring& port,
                                  const std::wstring& client, const std::wstring& user,
                                  const std::function<Answer()>& askIfRunning)
{
    // Also taken when the lock could not be opened, as OpenRunningLock then reports no others.
    if (!OpenRunningLock()) return kStartNormally;
    if (!fields.m_StartPath.empty())
    {
        CQxInstanceRequest request;
        request.m_Port = port;
        request.m_Client = client;
        request.m_User = user;
        request.m_Path = fields.m_StartPath;
        // When no instance takes the path, this start goes on and keeps it, without asking the
        // user.
        return HandOver(request) ? kEndStart : kStartNormally;
    }
    if (!fields.m_bAskIfRunning || !askIfRunning) return kStartNormally;
    switch (askIfRunning())
    {
    case kYes:
        // No answer is looked at here; the start ends even if no instance could be reached.
        SendActivatePrevious();
        return kEndStart;
    case kCancel:
        return kEndStart;
    case kNo:
        break;
    }
    return kStartNormally;
}

CQxSingleInstance::Outcome
CQxSingleInstance::ApplyStartRule(const CQxStartupFields& fields, CQxSettings& settings,
                                  const std::function<Answer()>& askIfRunning)
{
    return ApplyStartRule(fields, settings.GetPort(false), settings.GetClient(false),
                          settings.GetUser(false), askIfRunning);
}

bool CQxSingleInstance::HandOver(const CQxInstanceRequest& request)
{
    CQxInstanceRequest::Record record;
    // Packing comes before any connection, so a request that does not fit reaches nobody.
    if (!request.Pack(record)) return false;
    bool taken = false;
    Broadcast(msg::kSendCommandId, 1, record.data(),
              [&](uint32_t flag)
              {
                  // Any answer but 0 means taken and ends the round, so at most one instance's
                  // acceptance counts.
                  taken = flag != 0;
                  return taken;
              });
    return taken;
}

void CQxSingleInstance::SendActivatePrevious()
{
    Broadcast(msg::kActivatePreviousId, 0, nullptr, [](uint32_t) { return false; });
}

void CQxSingleInstance::Broadcast(uint32_t message, uint32_t wParam, const unsigned char* record,
                                  const std::function<bool(uint32_t answer)>& stop)
{
    if (m_Directory.empty()) return;
    std::vector<long> pids;
    if (DIR* dir = opendir(m_Directory.c_str()))
    {
        while (struct dirent* entry = readdir(dir))
        {
            long pid = CQxInstanceListener::SocketPid(entry->d_name);
            if (pid > 0) pids.push_back(pid);
        }
        closedir(dir);
    }
    // readdir gives no fixed order; sorting makes the lowest process id the first to be asked, for
    // example 812 before 1040.
    std::sort(pids.begin(), pids.end());

    // The frame is a header with message, wParam and a zero at offsets 0, 4 and 8, followed by the
    // record when there is one. It is built once and sent unchanged to each peer.
    std::vector<unsigned char> frame(msg::kHeaderSize);
    msg::PutU32(frame.data(), message);
    msg::PutU32(frame.data() + 4, wParam);
    msg::PutU32(frame.data() + 8, 0);
    if (record) frame.insert(frame.end(), record, record + CQxInstanceRequest::kRecordSize);
    for (long pid : pids)
    {
        // An instance that has ended refuses the connection; one that does
        // not answer in time is passed over.
        CQxInstanceSocket peer = CQxInstanceSocket::Connect(
            CQxInstanceListener::SocketPath(m_Directory, pid), kAnswerTimeoutMs);
        unsigned char answer[4];
        if (!peer.IsOpen() || !peer.SendAll(frame.data(), frame.size()) ||
            !peer.ReceiveAll(answer, sizeof answer))
            continue;
        if (stop(msg::GetU32(answer))) return;
    }
}

bool CQxSingleInstance::Listen(CQxInstanceSink& sink)
{
    // A second call keeps the listener and the sink of the first; to change the sink, call
    // StopListening before.
    if (m_pListener) return true;
    if (m_LockFd < 0) OpenRunningLock();
    if (m_Directory.empty()) return false;
    auto listener = std::make_unique<CQxInstanceListener>(sink);
    if (!listener->Start(m_Directory)) return false;
    // Stored only once it has started, so a failed Listen leaves no listener behind and can be
    // repeated.
    m_pListener = std::move(listener);
    return true;
}

void CQxSingleInstance::StopListening()
{
    if (m_pListener) m_pListener->Stop();
    m_pListener.reset();
}
