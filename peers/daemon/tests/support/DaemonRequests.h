#pragma once

// One-off requests to the test's daemon over a connection of their own, and
// polling a pane's screen until some text shows up.

#include "support/DaemonFixture.h"
#include "support/RawControlClient.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

namespace DaemonRequests {

// The reply line, or a discarded value when the daemon cannot be reached.
inline nlohmann::json request(const QString &zav, const nlohmann::json &args = nlohmann::json::object())
{
    RawControlClient client;
    if (!client.connect(DaemonFixture::socketPath()))
        return nlohmann::json();
    auto reply = client.request(zav, args);
    return reply ? *reply : nlohmann::json();
}

// The pane's text once `pattern` shows up in it (or the last one after 10 s).
inline QString captureUntil(const QString &paneId, const QRegularExpression &pattern)
{
    QDeadlineTimer deadline(10000);
    QString content;
    while (!deadline.hasExpired()) {
        const nlohmann::json reply = request(QStringLiteral("capture"), {{"paneId", paneId.toStdString()}});
        content = QString::fromStdString(reply.value("data", nlohmann::json::object()).value("content", std::string()));
        if (pattern.match(content).hasMatch())
            break;
        QThread::msleep(100);
    }
    return content;
}

} // namespace DaemonRequests
