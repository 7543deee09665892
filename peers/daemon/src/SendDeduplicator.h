#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QHash>
#include <QMutex>
#include <QString>

#include <deque>
#include <functional>

// Remembers the results of recent successful sends by their client request
// id, so that a resent message is not typed into the pane twice. Sends are
// serialised so that two copies of one request arriving together act once.
class SendDeduplicator {
public:
    explicit SendDeduplicator(int capacity = 512);
    ~SendDeduplicator();

    // Runs `send` unless `requestId` already succeeded; returns its result or
    // the remembered one. An empty id is never remembered.
    nlohmann::json run(const QString &requestId, const std::function<nlohmann::json()> &send);

private:
    QMutex m_mutex;
    int m_capacity;
    QHash<QString, nlohmann::json> m_results;
    std::deque<QString> m_order;
};
