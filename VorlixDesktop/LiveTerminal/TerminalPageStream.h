#pragma once

#include "PageChannel.h"

#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>


// The terminal page's own stream: carries the page-script queue's batches
// several times faster than script evaluation, terminal bytes raw. It is a
// WebSocket server on the loopback address that only this view's page can
// use: a connection must first send the random token the page was given at
// document creation, within `authenticationWindow`, or it is closed; once the
// page is connected the server stops listening. Nothing about the token is
// logged.
//
// A batch goes out as text messages {"calls":[["name",[args]],...]} for calls
// without bytes and one binary message per call with bytes: a 4-byte
// big-endian length, that call's JSON entry, then the bytes. The batch's last
// text message carries "ack"; the page answers it with {"ack", "backlog",
// "failed", "error"}. Batches the page has not answered when its connection
// goes (or that are sent with no page connected) are reported lost, never
// answered: whether the page ran them is unknown. Main thread only.
class TerminalPageStream : public PageChannel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds authenticationWindow{5000};

    explicit TerminalPageStream(QObject *parent = nullptr);
    ~TerminalPageStream() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_port; }
    const QString &token() const { return m_token; }
    bool isConnected() const { return m_page != nullptr; }

    quint64 send(const QList<TerminalPageCall> &calls) override;
    // Final: the server and any connection close.
    void close();

Q_SIGNALS:
    void connected();
    void disconnected();

private:
    void onNewConnection();
    void onAuthenticating(QWebSocket *socket, const QString &message);
    void onPageMessage(const QString &message);
    void onPageGone();

    QWebSocketServer m_server;
    quint16 m_port = 0;
    QString m_token;
    QPointer<QWebSocket> m_page;
    quint64 m_next = 1;
    QSet<quint64> m_open;
};
