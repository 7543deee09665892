#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Remembers the results of recent successful sends by their client request
// id, so that a resent message is not typed into the pane twice. The lock
// guards only that bookkeeping: sends run side by side, except that a copy of
// a request still in flight waits (bounded) for the first copy's result.
class SendDeduplicator {
public:
    explicit SendDeduplicator(int capacity = 512, std::chrono::milliseconds inFlightWait = std::chrono::seconds(30));
    ~SendDeduplicator();

    // Runs `send` unless `requestId` already succeeded; returns its result or
    // the remembered one. An empty id is never remembered.
    nlohmann::json run(const QString &requestId, const std::function<nlohmann::json()> &send);

private:
    std::mutex m_mutex;
    std::condition_variable m_settled;
    int m_capacity;
    std::chrono::milliseconds m_inFlightWait;
    QHash<QString, nlohmann::json> m_results;
    std::deque<QString> m_order;
    QSet<QString> m_inFlight;
};
