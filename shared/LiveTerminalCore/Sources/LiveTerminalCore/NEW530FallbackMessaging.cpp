/*
 * Composes one message from two failures: an opening that depends on why the local attach failed,
 * then a fixed tail with the relay's error and the advice.
 */
#include "NEW530FallbackMessaging.h"

namespace NEW530FallbackMessaging {

QString ownMachineFallbackFailureMessage(const QString &original,
                                         const std::optional<LocalAttachUnavailableReason> &localReason)
{
    QString head;
    // Without a recorded reason there is no error text to quote, so the opening offers likely
    // causes instead.
    if (!localReason) {
        head = QStringLiteral("This computer's terminal couldn't attach through the local daemon (it may still be "
                              "starting up after a fresh install or restart, or need an update)");
    } else {
        // Every kind needs a case here: head starts out empty, and a kind left out would make the
        // message open with the tail's comma.
        switch (localReason->kind()) {
        case LocalAttachUnavailableReason::Kind::StreamError:
            head = QStringLiteral("This computer's terminal couldn't attach — the local daemon connection failed (")
                + localReason->description() + QLatin1Char(')');
            break;
        case LocalAttachUnavailableReason::Kind::ChannelDisconnected:
            head = QStringLiteral("This computer's terminal disconnected while sending input (")
                + localReason->description() + QLatin1Char(')');
            break;
        case LocalAttachUnavailableReason::Kind::StreamClosedWithoutTerminalEnd:
            // No description is quoted, since the factory for this kind leaves it empty.
            head = QStringLiteral("This computer's terminal couldn't attach — the local daemon closed the connection "
                                  "unexpectedly, without ending the session normally");
            break;
        }
    }
    // Continues the opening's sentence, so no opening may end in a full stop; an original of
    // "timeout" reads "also failed (timeout)."
    return head + QStringLiteral(", and the relay fallback also failed (") + original
        + QStringLiteral("). Viewing this computer's own terminals doesn't require pairing — give the daemon a few "
                         "seconds and try again; restart Vorlix if it persists. Pairing is only needed to access "
                         "this computer from your phone.");
}

} // namespace NEW530FallbackMessaging
