/*
 * Turns whatever a request threw, or a refusal or notice built by hand, into one value that can be
 * asked what went wrong and how to say it. The factories set the kind, and the kind decides which
 * other fields mean anything. during() adds an outer sentence about the task that failed. text()
 * puts causeText() into that sentence, and causeText() chooses its words by kind, taking refusals
 * through the rules of RelayErrorPresentation.
 */
#include "RelayFailure.h"

#include "RelayErrorPresentation.h"
#include "WordedError.h"

#include <ControlPlaneCore/ControlPlaneError.h>
#include <ControlPlaneCore/ControlSocketError.h>
#include <ControlPlaneCore/DaemonUnavailable.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayDecodingError.h>
#include <RelayClientCore/RelayError.h>
#include <RelayClientCore/RelayTransportError.h>

#include <QRegularExpression>

namespace {

// A machine's code, such as "not_found": lower-case words joined by "_".
bool isBareCode(const QString &message)
{
    // At least one "_" is required, so "not_found" matches, while "forbidden" and "Not found" are
    // treated as words to show.
    static const QRegularExpression code(QStringLiteral("^[a-z][a-z0-9]*(?:_[a-z0-9]+)+$"));
    return code.match(message.trimmed()).hasMatch();
}

} // namespace

// Rethrowing is how standard C++ gets at the type behind an exception_ptr. The std::exception
// handler has to stay after the specific ones, or it would take those that derive from it and lose
// their kind.
RelayFailure RelayFailure::from(std::exception_ptr error)
{
    RelayFailure failure;
    failure.m_kind = Kind::Other;
    // A null pointer still gives a failure: kind Other without a message, which causeText() words
    // as unknown.
    if (!error)
        return failure;
    try {
        std::rethrow_exception(error);
    } catch (const WordedError &e) {
        // This error already carries a finished failure, so it is returned whole, with its own
        // kind and any outer sentence.
        return e.failure();
    } catch (const RelayError &e) {
        failure.m_kind = Kind::Refused;
        failure.m_status = e.status();
        failure.m_message = e.message();
        failure.m_reason = e.reason();
        // Reads the daemon's file now and keeps the answer, so later explanations use the state at
        // the time of the refusal.
        failure.m_registered = RelayErrorPresentation::thisMacIsRegistered();
    } catch (const RelayTransportError &e) {
        failure.m_kind = Kind::NoReply;
        failure.m_networkError = e.code();
        failure.m_message = e.text();
    } catch (const RelayDecodingError &e) {
        failure.m_kind = Kind::Unreadable;
        failure.m_message = e.description();
    } catch (const ControlPlaneError &e) {
        failure.m_kind = Kind::Daemon;
        failure.m_message = e.description();
    } catch (const DaemonUnavailable &e) {
        failure.m_kind = Kind::Daemon;
        failure.m_message = e.description();
    } catch (const ControlSocketError &e) {
        failure.m_kind = Kind::Daemon;
        failure.m_message = e.description();
    } catch (const std::exception &e) {
        failure.m_message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // An exception of an unrecognised type arrives here as Other with an empty message.
    return failure;
}

RelayFailure RelayFailure::refusal(const QString &message, int status)
{
    RelayFailure failure;
    failure.m_kind = Kind::Refused;
    failure.m_status = status;
    failure.m_message = message;
    failure.m_registered = RelayErrorPresentation::thisMacIsRegistered();
    return failure;
}

RelayFailure RelayFailure::notice(const QString &key, const QVariantList &values)
{
    RelayFailure failure;
    failure.m_kind = Kind::Notice;
    failure.m_noticeKey = key;
    failure.m_noticeValues = values;
    return failure;
}

RelayFailure RelayFailure::cancelled(const QString &key)
{
    // Built as a notice so that causeText() finds its key and values; only the kind differs, which
    // lets callers tell a cancellation apart.
    RelayFailure failure = notice(key);
    failure.m_kind = Kind::Cancelled;
    return failure;
}

// Works on a copy and leaves this failure as it was. Calling it again on the result replaces the
// outer sentence rather than nesting it.
RelayFailure RelayFailure::during(const QString &key, const QVariantList &values) const
{
    RelayFailure failure = *this;
    failure.m_key = key;
    failure.m_values = values;
    return failure;
}

// A refused connection counts neither as offline nor as a timeout.
bool RelayFailure::isOffline() const
{
    if (m_kind != Kind::NoReply)
        return false;
    switch (m_networkError) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

bool RelayFailure::isTimeout() const
{
    // Qt reports an aborted reply as OperationCanceledError, including one that its transfer
    // timeout aborted, so both codes count.
    return m_kind == Kind::NoReply
           && (m_networkError == QNetworkReply::TimeoutError || m_networkError == QNetworkReply::OperationCanceledError);
}

// A 401 alone is not enough: its words may match another rule with a different remedy, so the
// explanation must also ask for signing in.
bool RelayFailure::isExpiredSignIn() const
{
    if (!isStatus(401))
        return false;
    const auto explained = explanation();
    return explained && explained->action == RelayErrorAction::SignIn;
}

// Looked up again on each call from the stored status, message and registration. Empty for other
// kinds and for refusals that no rule covers.
std::optional<RelayErrorExplanation> RelayFailure::explanation() const
{
    if (m_kind != Kind::Refused)
        return std::nullopt;
    return RelayErrorPresentation::explain(m_status, m_message, m_registered);
}

QString RelayFailure::code() const
{
    const auto explained = explanation();
    return explained ? explained->code : QString();
}

QString RelayFailure::causeText() const
{
    switch (m_kind) {
    case Kind::None:
        return {};
    case Kind::Notice:
    case Kind::Cancelled:
        return LanguageManager::text(m_noticeKey, m_noticeValues);
    case Kind::Refused:
        // From most to least specific: a rule's sentence, then the bare status when there are no
        // words ("HTTP 500"), then a code wrapped in a sentence, then the relay's own words.
        if (const auto explained = explanation())
            return RelayErrorPresentation::sentence(*explained);
        if (m_message.trimmed().isEmpty())
            return QStringLiteral("HTTP ") + QString::number(m_status);
        // A bare code ("not_found") is no sentence: said as a refusal, with it.
        if (isBareCode(m_message))
            return LanguageManager::text(QStringLiteral("relay_failure.refused_code"), {m_status, m_message});
        return m_message;
    case Kind::NoReply:
        // Worded from the network error alone; the transport's own text in m_message is not shown.
        return LanguageManager::text(noReplyKey(m_networkError));
    case Kind::Unreadable:
    case Kind::Daemon:
    case Kind::Other:
        break;
    }
    // Reached by the three kinds that broke out above: they show their own message, or a general
    // text when it is empty.
    return m_message.isEmpty() ? LanguageManager::text(QStringLiteral("relay_failure.unknown")) : m_message;
}

// The timeout group holds the same two codes as isTimeout(); keep them in step, so that wording
// and classification agree.
QString RelayFailure::noReplyKey(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError: return QStringLiteral("relay_failure.no_reply.host_not_found");
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("relay_failure.no_reply.refused");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return QStringLiteral("relay_failure.no_reply.timeout");
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError: return QStringLiteral("relay_failure.no_reply.secure");
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError: return QStringLiteral("relay_failure.no_reply.lost");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError: return QStringLiteral("relay_failure.no_reply.proxy");
    default: return QStringLiteral("relay_failure.no_reply.other");
    }
}

QString RelayFailure::text() const
{
    if (m_key.isEmpty())
        return causeText();
    // The cause goes last in the list: with two values in m_values it is the third, and the outer
    // text has to place it by that position.
    return LanguageManager::text(m_key, QVariantList(m_values) << causeText());
}
