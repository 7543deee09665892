#pragma once

#include <QString>

#include <exception>
#include <string>

// A request or stream failed once the daemon was reached.
class ControlPlaneError : public std::exception {
public:
    enum class Kind { RequestFailed, Timeout, ProtocolError };

    static ControlPlaneError requestFailed(const QString &message) { return {Kind::RequestFailed, message}; }
    static ControlPlaneError timeout(const QString &zav) { return {Kind::Timeout, zav}; }
    static ControlPlaneError protocolError(const QString &message) { return {Kind::ProtocolError, message}; }

    Kind kind() const { return m_kind; }
    // The message (request failed, protocol error) or the command (timeout).
    const QString &payload() const { return m_payload; }
    QString description() const;
    // The daemon refused the request's control token (a failure whose
    // message begins "unauthorized").
    bool isUnauthorized() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    bool operator==(const ControlPlaneError &other) const
    {
        return m_kind == other.m_kind && m_payload == other.m_payload;
    }

private:
    ControlPlaneError(Kind kind, QString payload);
    Kind m_kind;
    QString m_payload;
    std::string m_what;
};
