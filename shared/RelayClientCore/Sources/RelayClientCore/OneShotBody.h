#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QNetworkRequest>

class QNetworkAccessManager;
class QNetworkReply;

// A request body that can be read once and never rewound. The network layer
// resends a request on its own when a connection closes before the reply
// (twice, at most); with a body it cannot rewind it fails the request instead,
// so no relay request (a POST above all) is ever sent twice. Every request
// gets one, an empty one when it has no body.
class OneShotBody final : public QIODevice {
    Q_OBJECT
public:
    explicit OneShotBody(QByteArray bytes, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

    // Sends the request with the method and body through `session`; the body
    // belongs to the reply.
    static QNetworkReply *send(QNetworkAccessManager *session, QNetworkRequest request, const QByteArray &method,
                               const QByteArray &body = {});

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};
