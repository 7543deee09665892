#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class DaemonContext;

// One "claude-history" stream: the agent history of a pane, rendered at the
// requested width. A pane declares its agent's transcript in its tmux option
// "@vorlix-history" (an absolute path; the agent stub sets it). Without one
// the stream sends a "disabled" event and ends. Otherwise it sends a
// "replace" event with the rendered batch now and again whenever the
// transcript changes (checked once a second), until the client cancels it,
// goes away, or the pane closes (then it ends normally).
class AgentHistoryStream : public QObject {
    Q_OBJECT
public:
    using EventSink = std::function<void(const nlohmann::json &event)>;
    // Called once when the stream ends by itself: nullopt for a normal end.
    using EndSink = std::function<void(const std::optional<QString> &error)>;

    static constexpr qint64 maxTranscriptBytes = 16 * 1024 * 1024;

    AgentHistoryStream(DaemonContext &context, QString paneId, int width, EventSink onEvent, EndSink onEnd,
                       QObject *parent = nullptr);

    void start();
    // Stops polling; nothing more is sent.
    void stop();

private:
    struct Poll {
        enum class Kind { Gone, Disabled, Batch } kind = Kind::Gone;
        QString reason;
        QByteArray transcript;
        QString sessionId;
    };
    static Poll read(DaemonContext &context, const QString &paneId);
    void poll();
    void finish(const std::optional<QString> &error);

    DaemonContext &m_context;
    QString m_paneId;
    int m_width;
    EventSink m_onEvent;
    EndSink m_onEnd;
    QTimer m_timer;
    std::optional<QByteArray> m_lastSent;
    bool m_inFlight = false;
    bool m_stopped = false;
};
