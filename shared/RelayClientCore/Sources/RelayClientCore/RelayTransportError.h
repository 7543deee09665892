#pragma once

#include <QNetworkReply>
#include <QString>

#include <exception>

// A relay request that got no reply: no connection, DNS, TLS, the time-out or
// a cancelled transfer. Carries the network layer's code and text unchanged.
class RelayTransportError : public std::exception {
public:
    RelayTransportError(QNetworkReply::NetworkError code, QString text)
        : m_code(code), m_text(std::move(text)), m_what(m_text.toUtf8())
    {
    }

    QNetworkReply::NetworkError code() const { return m_code; }
    const QString &text() const { return m_text; }
    bool isTimeout() const
    {
        return m_code == QNetworkReply::TimeoutError || m_code == QNetworkReply::OperationCanceledError;
    }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QNetworkReply::NetworkError m_code;
    QString m_text;
    QByteArray m_what;
};
