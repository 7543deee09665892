#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

// What the terminal clients sent, for tests: the arguments of every
// "terminal-attach" request, the session of every "terminal-detach" and every
// frame that came through "terminal-input" (pings, resizes, open-latency
// reports, keystrokes). Kept
// only when the daemon runs with VORLIX_DAEMON_TEST_HOOKS=1.
class TerminalSessionLog {
public:
    explicit TerminalSessionLog(bool enabled) : m_enabled(enabled) {}

    bool isEnabled() const { return m_enabled; }
    void attachRequested(const QString &sessionId, const nlohmann::json &args);
    void inputReceived(const QString &sessionId, const QString &paneId, const QByteArray &frame);
    void detachRequested(const QString &sessionId);

    // {"attaches":[{sessionId, args}], "inputs":[{sessionId, paneId, op, data (base64)}],
    //  "detaches":[sessionId]}
    nlohmann::json snapshot() const;

private:
    static constexpr qsizetype kMaxEntries = 10000;
    struct Attach {
        QString sessionId;
        QByteArray args;  // compact JSON
    };
    struct Input {
        QString sessionId;
        QString paneId;
        QByteArray frame;
    };

    bool m_enabled;
    QList<Attach> m_attaches;
    QList<Input> m_inputs;
    QStringList m_detaches;
};
