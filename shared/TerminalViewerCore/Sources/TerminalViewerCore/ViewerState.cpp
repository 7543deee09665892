/*
 * Answers two questions from the state's kind: whether the roster is known, and what the state is
 * called in text. The attempt number appears in the text of the two retrying kinds alone.
 */
#include "ViewerState.h"

bool ViewerState::panesAreKnown() const
{
    switch (m_kind) {
    case Kind::NoPanes:
    case Kind::StreamingRunning:
    case Kind::StreamingIdle:
    case Kind::PaneEnded:
        return true;
    // A kind added later counts as unknown until it is listed above.
    default:
        return false;
    }
}

QString ViewerState::debugText() const
{
    switch (m_kind) {
    case Kind::Reconnecting:
        return QStringLiteral("reconnecting(%1)").arg(m_attempt);
    case Kind::LocalAccountUnreachable:
        return QStringLiteral("localAccountUnreachable(%1)").arg(m_attempt);
    case Kind::DaemonNotRunning:
        return QStringLiteral("daemonNotRunning");
    case Kind::Connecting:
        return QStringLiteral("connecting");
    case Kind::NoPanes:
        return QStringLiteral("noPanes");
    case Kind::StreamingRunning:
        return QStringLiteral("streamingRunning");
    case Kind::StreamingIdle:
        return QStringLiteral("streamingIdle");
    case Kind::PaneEnded:
        return QStringLiteral("paneEnded");
    case Kind::SignedOut:
        return QStringLiteral("signedOut");
    case Kind::LocalAccountMismatch:
        return QStringLiteral("localAccountMismatch");
    }
    // With no default in the switch, compilers can warn about an unhandled kind; a value outside
    // the enum gives a null string.
    return {};
}
