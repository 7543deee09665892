#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// The relay peer's listening socket. It reads the head of every request
// before the HTTP server sees it, so a WebSocket upgrade can be refused with
// an HTTP status (401, 403, 404, 408, 429, ...) as a relay refuses it, which
// the HTTP server itself cannot do: it accepts every upgrade.
class RelayPeerTcpServer : public QTcpServer {
    Q_OBJECT
public:
    struct Head {
        QByteArray method;
        QByteArray target;  // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    // The status to refuse an upgrade with; 0 lets it through.
    using UpgradeGate = std::function<int(const Head &)>;

    explicit RelayPeerTcpServer(QObject *parent = nullptr) : QTcpServer(parent) {}
    void setUpgradeGate(UpgradeGate gate) { m_gate = std::move(gate); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void inspect(QTcpSocket *socket);
    void handOver(QTcpSocket *socket);
    static bool parseHead(const QByteArray &bytes, Head *head);

    UpgradeGate m_gate;
};
