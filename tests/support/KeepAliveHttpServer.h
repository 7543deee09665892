/*
 * Once start() has succeeded, a running event loop drives everything: each accepted socket gets
 * its own buffer, and every blank line found there counts as one request, answered on that same
 * socket.
 */
#pragma once

// A loopback HTTP/1.1 server that keeps its connections open and answers
// every request with 200 and a small JSON body, counting both.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

struct KeepAliveHttpServer {
    QTcpServer server;
    int connections = 0;
    int requests = 0;

    bool start()
    {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++connections;
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // One read may bring several requests or only part of one; an unfinished rest
                    // stays buffered for the next read.
                    for (qsizetype end = buffer->indexOf("\r\n\r\n"); end >= 0; end = buffer->indexOf("\r\n\r\n")) {
                        buffer->remove(0, end + 4);
                        ++requests;
                        // The length matches the 11 bytes of {"ok":true}, so the client finds the
                        // body's end without a close.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Content-Length: 11\r\n\r\n{\"ok\":true}");
                    }
                });
            }
        });
        return server.listen(QHostAddress::LocalHost);
    }
    QUrl health() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/health").arg(server.serverPort())); }
};
