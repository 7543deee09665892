/*
 * Runs a send once per request id for as long as its successful result is remembered. run() first
 * waits for a running copy of the same id, then returns the stored result or marks the id as in
 * flight and sends with the lock released. Stored results leave oldest first once the capacity is
 * passed.
 */
#include "SendDeduplicator.h"

#include <nlohmann/json.hpp>

SendDeduplicator::SendDeduplicator(int capacity, std::chrono::milliseconds inFlightWait)
    : m_capacity(capacity), m_inFlightWait(inFlightWait)
{
}

SendDeduplicator::~SendDeduplicator() = default;

nlohmann::json SendDeduplicator::run(const QString &requestId, const std::function<nlohmann::json()> &send)
{
    if (requestId.isEmpty())
        return send();
    {
        std::unique_lock lock(m_mutex);
        const bool settled = m_settled.wait_for(lock, m_inFlightWait, [&] { return !m_inFlight.contains(requestId); });
        if (!settled)
            return {{"ok", false}, {"error", "an earlier copy of this send is still running"}};
        if (auto it = m_results.constFind(requestId); it != m_results.constEnd())
            return *it;
        m_inFlight.insert(requestId);
    }
    nlohmann::json result;
    try {
        result = send();
    } catch (...) {
        {
            // Without this the id would stay in flight, and each later copy would wait in vain.
            std::lock_guard lock(m_mutex);
            m_inFlight.remove(requestId);
        }
        m_settled.notify_all();
        throw;
    }
    // A failed result is not stored, so the same id can be sent again.
    const bool ok = result.is_object() && result.value("ok", false);
    {
        std::lock_guard lock(m_mutex);
        m_inFlight.remove(requestId);
        if (ok) {
            m_results.insert(requestId, result);
            m_order.push_back(requestId);
            while (int(m_order.size()) > m_capacity) {
                m_results.remove(m_order.front());
                m_order.pop_front();
            }
        }
    }
    m_settled.notify_all();
    return result;
}
