#pragma once

#include "RelayPeerRequest.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

// A response held open by the relay peer (server-sent events, or any chunked
// body): the test feeds it, ends it cleanly or drops the connection.
class RelayPeerStream : public QObject {
    Q_OBJECT
public:
    RelayPeerStream(QTcpSocket *socket, RelayPeerRequest request, QObject *parent = nullptr);

    const RelayPeerRequest &request() const { return m_request; }
    bool isOpen() const;

    // Writes the bytes as one chunk; false when the stream is no longer open.
    bool send(const QByteArray &bytes);
    // One server-sent event: optional "event:" line, one "data:" line per line
    // of `data`, then the blank line.
    bool sendEvent(const QByteArray &data, const QByteArray &event = {});
    // Ends the body with the final chunk; the connection stays usable.
    void finish();
    // Closes the connection at once, mid-stream.
    void drop();

Q_SIGNALS:
    // The stream ended: finished, dropped, or the client went away.
    void closed();

private:
    void markClosed();

    QPointer<QTcpSocket> m_socket;
    RelayPeerRequest m_request;
    bool m_open = true;
};
