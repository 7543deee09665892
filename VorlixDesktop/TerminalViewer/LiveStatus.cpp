/*
 * Gives each kind the fixed string that QML reads; a value outside the enum reads as hidden, like
 * a default-constructed status.
 */
#include "LiveStatus.h"

QString LiveStatus::kindName() const
{
    switch (m_kind) {
    case Kind::Hidden: return QStringLiteral("hidden");
    case Kind::Reconnecting: return QStringLiteral("reconnecting");
    case Kind::Interrupted: return QStringLiteral("interrupted");
    case Kind::Live: return QStringLiteral("live");
    case Kind::Idle: return QStringLiteral("idle");
    case Kind::Ended: return QStringLiteral("ended");
    }
    return QStringLiteral("hidden");
}
