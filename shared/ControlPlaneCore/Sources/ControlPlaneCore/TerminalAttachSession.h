#pragma once

#include "EventStream.h"
#include "JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class NDJSONConnection;
class QObject;

// The long-lived link between one pane's live terminal and the daemon: one
// "terminal-attach" request on a connection of its own, then the pane's bytes
// as base64 events, "terminal-input" for keystrokes and a final
// "terminal-detach". Every failure arrives through events(); creation never
// fails. The session's queue is the thread it was created on.
class TerminalAttachSession : public std::enable_shared_from_this<TerminalAttachSession> {
public:
    static std::shared_ptr<TerminalAttachSession> create(const QString &socketPath, std::optional<QString> token,
                                                         JSONValue::Object args, std::function<void()> onConnectSent);
    ~TerminalAttachSession();

    const QString &attachId() const { return m_attachId; }
    const QString &sessionId() const { return m_sessionId; }

    // The terminal bytes, read by one consumer. Stopping it detaches.
    EventStream<QByteArray> &events() { return m_events; }

    // Sends one block of input on the session's queue; dropped once closed.
    void input(const QByteArray &bytes);
    // Ends the session and tells the daemon; only the first call counts.
    void detach();

    bool isClosed() const;

private:
    TerminalAttachSession() = default;
    void begin(const QString &socketPath, JSONValue::Object args);
    void handleLine(const QByteArray &line);
    // Ends the session from the daemon's side; the connection is closed too.
    void endFromLine(std::exception_ptr error);
    // Sends "terminal-detach" and closes the connection; on the queue.
    void sendDetach();
    QByteArray frameLine(const QString &zav, JSONValue::Object args) const;

    QString m_attachId;
    QString m_sessionId;
    std::optional<QString> m_token;
    std::function<void()> m_onConnectSent;
    QObject *m_queue = nullptr;
    std::shared_ptr<EventChannel<QByteArray>> m_channel;
    EventStream<QByteArray> m_events;
    std::shared_ptr<NDJSONConnection> m_connection;  // touched on the queue only
    bool m_attachSent = false;                        // on the queue only
    QList<QByteArray> m_inputBeforeAttach;            // on the queue only
    mutable std::mutex m_lock;
    bool m_closed = false;
};
