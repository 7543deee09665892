/*
 * Turns the state's kind into the fixed lower-case word that QML reads as `kind`.
 */
#include "CrewSpawnState.h"

QString CrewSpawnState::kindName() const
{
    switch (m_kind) {
    case Kind::Idle: return QStringLiteral("idle");
    case Kind::Spawning: return QStringLiteral("spawning");
    case Kind::Done: return QStringLiteral("done");
    case Kind::Failed: return QStringLiteral("failed");
    }
    return {};
}
