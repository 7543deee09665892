#pragma once

#include "RelayPeerReply.h"
#include "RelayPeerRequest.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

class RelayPeerStream;

// One request whose answer the test gives later (held routes), or at once.
class RelayPeerExchange : public QObject {
    Q_OBJECT
public:
    RelayPeerExchange(QTcpSocket *socket, RelayPeerRequest request, QObject *parent = nullptr);

    const RelayPeerRequest &request() const { return m_request; }
    bool isAnswered() const { return m_answered; }
    bool isConnected() const;

    // Sends the reply (after its delay). A second answer is ignored.
    void reply(const RelayPeerReply &reply);
    // Starts a held-open chunked response with these headers; the returned
    // stream belongs to `owner`.
    RelayPeerStream *startStream(int status, const QList<QPair<QByteArray, QByteArray>> &headers,
                                 QObject *owner);

    static QByteArray reasonPhrase(int status);

private:
    void write(const RelayPeerReply &reply);

    QPointer<QTcpSocket> m_socket;
    RelayPeerRequest m_request;
    bool m_answered = false;
};
