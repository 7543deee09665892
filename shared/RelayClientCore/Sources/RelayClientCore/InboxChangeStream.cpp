/*
 * Reads an HTTP response as server-sent events and signals each Inbox change. Bytes enter through
 * onReadyRead and onFinished, which check the status first and then pass them through the splitter
 * to handleLines. Closing goes through end(), whose m_ended flag lets ended() out only once.
 * Handlers of either signal may destroy the stream, so members are touched after an emission only
 * when the object is known to be alive.
 */
#include "InboxChangeStream.h"

#include "OneShotBody.h"
#include "RelayError.h"
#include "RelayTransportError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {
const QString kUnavailable = QStringLiteral("Inbox stream unavailable");
}

InboxChangeStream::InboxChangeStream(QNetworkAccessManager *session, const QNetworkRequest &request, QObject *parent)
    : QObject(parent)
{
    if (!session) {
        // Reported after the caller had a chance to connect.
        QTimer::singleShot(0, this, [this] {
            end(std::make_exception_ptr(
                RelayTransportError(QNetworkReply::OperationCanceledError, QStringLiteral("network session is gone"))));
        });
        return;
    }
    m_reply = OneShotBody::send(session, request, "GET");
    connect(m_reply, &QNetworkReply::readyRead, this, &InboxChangeStream::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &InboxChangeStream::onFinished);
}

InboxChangeStream::~InboxChangeStream()
{
    if (m_reply) {
        // Disconnected first because abort() makes the reply emit finished(), which would
        // otherwise call onFinished on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void InboxChangeStream::stop()
{
    if (m_ended)
        return;
    if (m_reply) {
        // Without this, the finished() emitted by abort() would run onFinished in the middle of
        // stop().
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // ended() goes out before stop() returns.
    end(nullptr);
}

bool InboxChangeStream::takeLine(QString &eventName, const QString &line)
{
    if (line.startsWith(QLatin1String("event:"))) {
        // Trimming makes "event:inbox-message" and "event: inbox-message" the same name.
        eventName = line.mid(6).trimmed();
        return false;
    }
    if (line.startsWith(QLatin1String("data:")) && eventName == QLatin1String("inbox-message")) {
        // Clearing the name limits an event to one signal, even when it has several data lines.
        // The blank line that closes an event cannot do this, since the splitter drops empty
        // lines.
        eventName.clear();
        return true;
    }
    return false;
}

// False tells the caller to return at once: either the status is not known yet, or the stream has
// ended and a handler may have destroyed it.
bool InboxChangeStream::checkStatus()
{
    if (m_statusChecked)
        return true;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;  // not known yet; decided when the reply finishes
    m_statusChecked = true;
    const int code = status.toInt();
    if (code < 200 || code > 299) {
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
            m_reply = nullptr;
        }
        end(std::make_exception_ptr(RelayError(code, kUnavailable)));
        return false;
    }
    return true;
}

void InboxChangeStream::onReadyRead()
{
    // While the status is unknown the bytes stay unread in the reply, and a later call picks them
    // up.
    if (m_ended || !m_reply || !checkStatus())
        return;
    if (!handleLines(m_splitter.feed(m_reply->readAll())))
        return;
    // Lines completed before the overlong one have been handled by now; only then does the stream
    // fail.
    if (!m_ended && m_splitter.overflowed() && m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
        end(std::make_exception_ptr(RelayError(0, kUnavailable)));
    }
}

void InboxChangeStream::onFinished()
{
    if (m_ended || !m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // Deletion waits for the event loop, so the local pointer stays usable below even if a handler
    // calls stop() and clears m_reply.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status ever arrived. A real network error is passed on as a transport error; a
    // cancelled request or no error at all becomes status 0.
    if (!m_statusChecked && !status.isValid()) {
        const auto error = reply->error();
        m_reply = nullptr;
        if (error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError)
            end(std::make_exception_ptr(RelayTransportError(error, reply->errorString())));
        else
            end(std::make_exception_ptr(RelayError(0, kUnavailable)));
        return;
    }
    if (!checkStatus())
        return;
    if (!handleLines(m_splitter.feed(reply->readAll())))
        return;
    // Runs after the remaining bytes were fed, since it gives out the last line if that had no
    // line end.
    if (!m_ended && !handleLines(m_splitter.finish()))
        return;
    // In Qt, codes below ContentAccessDenied belong to the network and proxy layers. Codes from
    // there up end the stream normally here, as the status was already found to be 2xx.
    const auto error = reply->error();
    const QString errorText = reply->errorString();
    m_reply = nullptr;
    if (m_ended)
        return;
    // A body cut off mid-stream is a transport failure; a clean end is not.
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        end(std::make_exception_ptr(RelayTransportError(error, errorText)));
    else
        end(nullptr);
}

bool InboxChangeStream::handleLines(const QStringList &lines)
{
    // Becomes null if a handler deletes the stream; m_ended could not be read then.
    QPointer<InboxChangeStream> self(this);
    for (const QString &line : lines) {
        // A handler that called stop() drops the lines still waiting.
        if (m_ended)
            return true;
        if (takeLine(m_eventName, line)) {
            Q_EMIT changed();
            if (!self)
                return false;
        }
    }
    return true;
}

void InboxChangeStream::end(std::exception_ptr error)
{
    if (m_ended)
        return;
    // Set before the emission, so that a handler sees the final state and a nested stop() does
    // nothing.
    m_ended = true;
    m_error = error;
    Q_EMIT ended();
}
