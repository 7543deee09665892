#pragma once

#include "support/AsyncWait.h"
#include "support/DaemonFixture.h"
#include "support/RawControlClient.h"

#include <ControlPlaneCore/ControlPlaneClient.h>

#include <QDeadlineTimer>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

// The reference daemon for terminal tests: started in the test's home with
// its test hooks on (what clients sent is recorded; frames and ends can be
// injected), with helpers to open a shell pane and to read the record.
class TerminalTestDaemon {
public:
    bool start(const QStringList &extraEnv = {})
    {
        m_fixture = std::make_unique<DaemonFixture>();
        return m_fixture->start(QStringList{QStringLiteral("VORLIX_DAEMON_TEST_HOOKS=1")} + extraEnv);
    }
    DaemonFixture &fixture() { return *m_fixture; }

    std::shared_ptr<ControlPlaneClient> client() const
    {
        return std::make_shared<ControlPlaneClient>(ControlPlaneClient::defaultSocketPath(), std::nullopt,
                                                    ControlPlaneClient::kStandardRequestTimeout);
    }

    // A new shell pane, once its prompt is up.
    QString spawnShell()
    {
        auto control = client();
        const QString paneId = AsyncWait::wait(control->spawnShell());
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && AsyncWait::wait(control->capture(paneId)).content.trimmed().isEmpty())
            QTest::qWait(50);
        return paneId;
    }

    std::optional<nlohmann::json> request(const QString &zav, const nlohmann::json &args = nlohmann::json::object())
    {
        RawControlClient raw;
        if (!raw.connect(DaemonFixture::socketPath()))
            return std::nullopt;
        return raw.request(zav, args);
    }

    // The "terminal-attach" arguments the daemon received, oldest first.
    nlohmann::json attachRequests()
    {
        const auto reply = request(QStringLiteral("terminal-recorded"));
        return reply ? (*reply)["data"]["attaches"] : nlohmann::json::array();
    }

    // The payloads of the input frames with `opcode` the daemon received.
    QList<QByteArray> inputs(int opcode)
    {
        QList<QByteArray> out;
        const auto reply = request(QStringLiteral("terminal-recorded"));
        if (!reply)
            return out;
        for (const auto &input : (*reply)["data"]["inputs"]) {
            if (input.value("op", -1) == opcode)
                out << QByteArray::fromBase64(QByteArray::fromStdString(input.value("data", std::string())));
        }
        return out;
    }

    // Sends `frame` to every attach of the pane; `end` ends the streams afterwards.
    bool sendFrame(const QString &paneId, const QByteArray &frame, bool end = false)
    {
        const auto reply = request(QStringLiteral("terminal-test-frame"),
                                   {{"paneId", paneId.toStdString()}, {"data", frame.toBase64().toStdString()}, {"end", end}});
        return reply && reply->value("ok", false);
    }

    // The daemon's attaches of the pane (each is sent a frame of an unassigned opcode, which clients ignore).
    int attachCount(const QString &paneId)
    {
        const auto reply = request(QStringLiteral("terminal-test-frame"),
                                   {{"paneId", paneId.toStdString()}, {"data", QByteArray("\x13").toBase64().toStdString()}});
        return reply && reply->value("ok", false) ? (*reply)["data"].value("attaches", -1) : -1;
    }

    bool endStreams(const QString &paneId, bool silent = false)
    {
        const auto reply = request(QStringLiteral("terminal-test-end"), {{"paneId", paneId.toStdString()}, {"silent", silent}});
        return reply && reply->value("ok", false);
    }

private:
    std::unique_ptr<DaemonFixture> m_fixture;
};
