#pragma once

#include <RelayClientCore/EventStreamLineSplitter.h>

#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>

class QNetworkAccessManager;
class QNetworkReply;

// The relay's live Inbox change stream: one connection, opened when the
// stream is made, read as server-sent events. Each "inbox-message" event
// emits changed() once (the Inbox then reads again); the stream never
// reconnects. It ends once, with ended(): normally at the end of the body or
// after stop(), or with an error: RelayError (the HTTP status, or 0 without an
// HTTP reply, and "Inbox stream unavailable") or RelayTransportError.
// Destroying the stream closes its connection; a handler of either signal may
// do so.
class InboxChangeStream : public QObject {
    Q_OBJECT
public:
    InboxChangeStream(QNetworkAccessManager *session, const QNetworkRequest &request, QObject *parent = nullptr);
    ~InboxChangeStream() override;

    bool isEnded() const { return m_ended; }
    // Null while open and after a normal end.
    std::exception_ptr error() const { return m_error; }
    // Closes the connection; the stream ends normally.
    void stop();

    // One line of the body, with the current event name: true when it is the
    // data line of an "inbox-message" event (one signal).
    static bool takeLine(QString &eventName, const QString &line);

Q_SIGNALS:
    void changed();
    void ended();

private:
    void onReadyRead();
    void onFinished();
    bool checkStatus();
    // False when a handler of changed() destroyed the stream: touch nothing.
    bool handleLines(const QStringList &lines);
    void end(std::exception_ptr error);

    QPointer<QNetworkReply> m_reply;
    EventStreamLineSplitter m_splitter;
    QString m_eventName;
    bool m_statusChecked = false;
    bool m_ended = false;
    std::exception_ptr m_error;
};
