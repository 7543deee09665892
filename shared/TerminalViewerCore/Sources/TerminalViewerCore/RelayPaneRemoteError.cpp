/*
 * Builds the what() text once, in the constructor, and keeps it in a member, because what() hands
 * out a pointer that must stay valid while the error object lives.
 */
#include "RelayPaneRemoteError.h"

RelayPaneRemoteError::RelayPaneRemoteError(Kind kind, int status, QString message)
    : m_kind(kind), m_status(status), m_message(std::move(message))
{
    switch (m_kind) {
    case Kind::DaemonUnavailable:
        m_what = "daemonUnavailable: " + m_message.toUtf8();
        break;
    case Kind::Http:
        m_what = "http " + QByteArray::number(m_status) + ": " + m_message.toUtf8();
        break;
    case Kind::NotAuthenticated:
        m_what = "notAuthenticated";
        break;
    case Kind::BadResponse:
        m_what = "badResponse";
        break;
    }
}
