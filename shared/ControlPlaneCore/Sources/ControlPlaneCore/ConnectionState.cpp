/*
 * Gives each state a short text; reconnecting adds its attempt number, as in "reconnecting(2)".
 */
#include "ConnectionState.h"

QString ConnectionState::debugText() const
{
    switch (m_kind) {
    case Kind::Idle:
        return QStringLiteral("idle");
    case Kind::Connecting:
        return QStringLiteral("connecting");
    case Kind::Connected:
        return QStringLiteral("connected");
    case Kind::Reconnecting:
        return QStringLiteral("reconnecting(%1)").arg(m_attempt);
    case Kind::Unavailable:
        return QStringLiteral("unavailable");
    }
    // Reached only if m_kind holds a value outside the enum.
    return {};
}
