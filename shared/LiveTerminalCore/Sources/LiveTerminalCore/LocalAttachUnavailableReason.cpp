/*
 * Sorts a failed stream's error text into a reason and writes reasons out as short diagnostic
 * strings, with the error text in parentheses for the two kinds that carry one.
 */
#include "LocalAttachUnavailableReason.h"

LocalAttachUnavailableReason LocalAttachUnavailableReason::fromStreamFailure(const QString &description)
{
    // The match is case-sensitive and may fall anywhere in the text; the whole text is kept as the
    // description either way.
    if (description.contains(QLatin1String("terminal channel is disconnected")))
        return channelDisconnected(description);
    return streamError(description);
}

QString LocalAttachUnavailableReason::diagDescription() const
{
    switch (m_kind) {
    case Kind::StreamError:
        return QStringLiteral("stream-error(") + m_description + QLatin1Char(')');
    case Kind::ChannelDisconnected:
        return QStringLiteral("channel-disconnected(") + m_description + QLatin1Char(')');
    case Kind::StreamClosedWithoutTerminalEnd:
        return QStringLiteral("stream-closed-no-exit-frame");
    }
    return {};
}
