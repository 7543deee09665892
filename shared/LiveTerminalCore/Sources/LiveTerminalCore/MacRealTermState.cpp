/*
 * Builds the attach states as plain values. Each factory starts from the default connecting state
 * and sets only what its kind uses, so unused fields stay at their defaults and don't disturb
 * equality.
 */
#include "MacRealTermState.h"

MacRealTermState MacRealTermState::ready(int cols, int rows, const QString &mode)
{
    MacRealTermState s;
    s.m_kind = Kind::Ready;
    s.m_cols = cols;
    s.m_rows = rows;
    s.m_mode = mode;
    return s;
}

MacRealTermState MacRealTermState::reconnecting(int attempt)
{
    MacRealTermState s;
    s.m_kind = Kind::Reconnecting;
    s.m_attempt = attempt;
    return s;
}

MacRealTermState MacRealTermState::ended(const QString &reason)
{
    MacRealTermState s;
    s.m_kind = Kind::Ended;
    // Shares its field with a failure's message; the kind tells them apart.
    s.m_text = reason;
    return s;
}

MacRealTermState MacRealTermState::failed(const QString &message, int status)
{
    MacRealTermState s;
    s.m_kind = Kind::Failed;
    s.m_text = message;
    s.m_status = status;
    return s;
}

QString MacRealTermState::debugText() const
{
    switch (m_kind) {
    case Kind::Connecting:
        return QStringLiteral("connecting");
    case Kind::Ready:
        // The mode goes in last, so a "%1" inside it is not replaced: 80, 24 and "owned" give
        // "ready(80x24 owned)".
        return QStringLiteral("ready(%1x%2 %3)").arg(m_cols).arg(m_rows).arg(m_mode);
    case Kind::Reconnecting:
        return QStringLiteral("reconnecting(%1)").arg(m_attempt);
    case Kind::Ended:
        return QStringLiteral("ended(%1)").arg(m_text);
    case Kind::Failed:
        return QStringLiteral("failed(%1)").arg(m_text);
    }
    return {};
}
