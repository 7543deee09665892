/*
 * Turns a caught exception into a plain value that can be kept and questioned after the handler
 * has ended. The kind set while reading it decides which fields mean something, and the later
 * questions test it first.
 */
#include "InboxFailure.h"

#include <Account/RelayErrorPresentation.h>
#include <RelayClientCore/DeviceIDUnavailable.h>
#include <RelayClientCore/RelayDecodingError.h>
#include <RelayClientCore/RelayError.h>
#include <RelayClientCore/RelayTransportError.h>

InboxFailure InboxFailure::from(std::exception_ptr error)
{
    InboxFailure failure;
    try {
        // Rethrowing is how the stored exception's type is recovered. The pointer must not be
        // null. The first matching handler wins, so the general ones stay last.
        std::rethrow_exception(error);
    } catch (const RelayError &e) {
        failure.kind = Kind::Relay;
        failure.status = e.status();
        failure.message = e.message();
        failure.reason = e.reason();
    } catch (const RelayTransportError &e) {
        failure.kind = Kind::Transport;
        failure.networkError = e.code();
        failure.message = e.text();
    } catch (const RelayDecodingError &e) {
        failure.message = e.description();
    } catch (const std::exception &e) {
        failure.message = QString::fromUtf8(e.what());
    } catch (...) {
        failure.message = QStringLiteral("unknown error");
    }
    return failure;
}

QString InboxFailure::userText() const
{
    if (kind == Kind::Relay)
        return RelayErrorPresentation::explainedText(message);
    return message;
}

bool InboxFailure::isOffline() const
{
    if (kind != Kind::Transport)
        return false;
    // Timeouts fall to the default and are left to isTimeout().
    switch (networkError) {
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

bool InboxFailure::isTimeout() const
{
    // Qt reports an expired transfer timeout as a cancelled operation, so both codes count; a
    // deliberate abort looks the same here.
    return kind == Kind::Transport
           && (networkError == QNetworkReply::TimeoutError || networkError == QNetworkReply::OperationCanceledError);
}
