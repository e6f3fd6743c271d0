/*
 * Passes one answer from the pane to the waiting worker through the shared state, and guards use
 * of the merge engine with that state's lock.
 */
#include "CQxResolveRequest.h"

CQxResolveRequest::~CQxResolveRequest()
{
    Answer(kSkip);
}

void CQxResolveRequest::Answer(int status)
{
    if (m_pAnswer->answered.exchange(true)) return;
    // The status is stored before the event is set, so the woken worker reads this answer.
    m_pAnswer->status = status;
    m_pAnswer->event.Set();
}

ClientMerge* CQxResolveRequest::GetMerge() const
{
    std::lock_guard<std::mutex> hold(m_pAnswer->lock);
    return m_pAnswer->merge;
}

bool CQxResolveRequest::WithMerge(const std::function<void(ClientMerge&)>& use) const
{
    std::lock_guard<std::mutex> hold(m_pAnswer->lock);
    if (!m_pAnswer->merge) return false;
    use(*m_pAnswer->merge);
    return true;
}
