#pragma once

#include <QString>

#include <exception>
#include <optional>

// A relay reply that was refused (any status outside 200-299), or no HTTP reply
// at all (status -1, "no HTTP response"). `message` is meant for the user, or
// for RelayErrorExplainer; `reason` is the reply's "reason" text when it has one.
class RelayError : public std::exception {
public:
    RelayError(int status, QString message, std::optional<QString> reason = std::nullopt);

    int status() const { return m_status; }
    const QString &message() const { return m_message; }
    const std::optional<QString> &reason() const { return m_reason; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_status;
    QString m_message;
    std::optional<QString> m_reason;
    QByteArray m_what;
};
