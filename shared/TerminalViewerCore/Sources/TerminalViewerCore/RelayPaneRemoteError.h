#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The errors of the relay pane source, decided from the reply's status:
// 502/503 the other machine's daemon cannot be reached (the relay's "error"
// text, else "daemon unavailable"), 401 not signed in, any other non-2xx its
// status and "error" text; badResponse for a reply that is not HTTP or does not
// decode, a request that cannot be formed, an image that is not base64, or a
// file that is not local. Carries no user-facing wording of its own.
class RelayPaneRemoteError : public std::exception {
public:
    enum class Kind { DaemonUnavailable, Http, NotAuthenticated, BadResponse };

    static RelayPaneRemoteError daemonUnavailable(QString message) { return {Kind::DaemonUnavailable, 0, std::move(message)}; }
    static RelayPaneRemoteError http(int status, QString message) { return {Kind::Http, status, std::move(message)}; }
    static RelayPaneRemoteError notAuthenticated() { return {Kind::NotAuthenticated, 0, {}}; }
    static RelayPaneRemoteError badResponse() { return {Kind::BadResponse, 0, {}}; }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }  // Http only
    const QString &message() const { return m_message; }  // DaemonUnavailable and Http

    bool operator==(const RelayPaneRemoteError &other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status && m_message == other.m_message;
    }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    RelayPaneRemoteError(Kind kind, int status, QString message);

    Kind m_kind;
    int m_status;
    QString m_message;
    QByteArray m_what;
};
