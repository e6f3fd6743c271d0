// CQxResolveRequest: one question of an interactive resolve, posted by the
// worker to the pane that shows the merge dialog. The pane takes the
// request from the message and answers it once (Answer); the worker waits
// for that. A request that is never answered answers skip when it is
// deleted (its target gone, the bus shut down, a pane that could not show
// its dialog), so the worker never waits for ever. The answer lives in a
// state the worker shares, so a request may outlive the worker's wait.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "CQxAutoResetEvent.h"
#include "MessageBus.h"

class ClientMerge;

class CQxResolveRequest : public guiplatform::MessagePayload
{
public:
    // The library's merge choices.
    enum : int
    {
        kQuit = 0,
        kSkip = 1,
        kMerged = 2,
        kEdit = 3,
        kTheirs = 4,
        kYours = 5,
    };

    // What the worker keeps.
    struct State
    {
        CQxAutoResetEvent event;
        std::atomic<int> status{kSkip};
        std::atomic<bool> answered{false};
        std::mutex lock;
        ClientMerge* merge = nullptr; // null once the worker stopped waiting
    };

    explicit CQxResolveRequest(std::shared_ptr<State> state) : m_pAnswer(std::move(state)) {}
    ~CQxResolveRequest() override;

    // The first answer counts; it wakes the worker.
    void Answer(int status);
    // The merge engine while the worker still waits; null after.
    ClientMerge* GetMerge() const;
    // Runs use on the merge engine while the worker still waits, holding
    // it there until use returns; false when the worker stopped waiting.
    bool WithMerge(const std::function<void(ClientMerge&)>& use) const;

    std::wstring m_File;
    std::wstring m_Base;
    std::wstring m_Yours;
    std::wstring m_Theirs;
    bool m_TextFile = false;
    int m_ServerKey = 0;
    // The merge dialog's outcome, which the pane answers once the dialog
    // has ended.
    int m_Result = kSkip;

private:
    std::shared_ptr<State> m_pAnswer;
};
