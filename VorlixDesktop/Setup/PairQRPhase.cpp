/*
 * Names the phase for QML and words a failure from its stored key on each read, so a language
 * change needs no new phase.
 */
#include "PairQRPhase.h"

#include <Foundation/LanguageManager.h>

QString PairQRPhase::kindName() const
{
    switch (m_kind) {
    case Kind::loading: return QStringLiteral("loading");
    case Kind::ready: return QStringLiteral("ready");
    case Kind::failed: return QStringLiteral("failed");
    case Kind::expired: return QStringLiteral("expired");
    case Kind::paired: return QStringLiteral("paired");
    }
    return {};
}

QString PairQRPhase::message() const
{
    return m_messageKey.isEmpty() ? QString() : LanguageManager::text(m_messageKey, m_messageValues);
}
