#include "SendDeduplicator.h"

#include <nlohmann/json.hpp>

SendDeduplicator::SendDeduplicator(int capacity) : m_capacity(capacity) {}

SendDeduplicator::~SendDeduplicator() = default;

nlohmann::json SendDeduplicator::run(const QString &requestId, const std::function<nlohmann::json()> &send)
{
    QMutexLocker lock(&m_mutex);
    if (!requestId.isEmpty()) {
        auto it = m_results.constFind(requestId);
        if (it != m_results.constEnd())
            return *it;
    }
    nlohmann::json result = send();
    const bool ok = result.is_object() && result.value("ok", false);
    if (!requestId.isEmpty() && ok) {
        m_results.insert(requestId, result);
        m_order.push_back(requestId);
        while (int(m_order.size()) > m_capacity) {
            m_results.remove(m_order.front());
            m_order.pop_front();
        }
    }
    return result;
}
