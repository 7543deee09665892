/*
 * Gives each load kind the fixed word that QML compares against through the `kind` property.
 */
#include "CrewLoadState.h"

QString CrewLoadState::kindName() const
{
    switch (m_kind) {
    case Kind::Idle: return QStringLiteral("idle");
    case Kind::Loading: return QStringLiteral("loading");
    case Kind::Loaded: return QStringLiteral("loaded");
    case Kind::Empty: return QStringLiteral("empty");
    case Kind::Failed: return QStringLiteral("failed");
    }
    return {};
}
