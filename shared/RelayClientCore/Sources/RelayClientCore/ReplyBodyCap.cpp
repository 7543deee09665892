/*
 * Aborts a network reply whose body is larger than allowed, judged by the announced length and by
 * the bytes that arrive. The mark for this lives on the reply as a property, so passed() needs no
 * state of its own.
 */
#include "ReplyBodyCap.h"

#include <WireCore/ThreadHandOff.h>

#include <QNetworkReply>
#include <QVariant>

namespace ReplyBodyCap {

namespace {

constexpr const char *kPassed = "vorlixBodyCapPassed";

void abortPassed(QNetworkReply *reply)
{
    if (reply->property(kPassed).toBool())
        return;
    // Set before abort(), which can emit finished() before it returns, so a handler that asks
    // passed() already sees the mark.
    reply->setProperty(kPassed, true);
    reply->abort();
}

} // namespace

void watch(QNetworkReply *reply, qint64 maxBytes)
{
    if (!reply)
        return;
    const auto announced = [reply, maxBytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            abortPassed(reply);
    };
    // The reply's transfer runs on Qt's network thread, which may free these.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, ThreadHandOff::slot(announced));
    // Covers a body sent without a Content-Length; exactly maxBytes is still allowed.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     ThreadHandOff::slot([reply, maxBytes](qint64 received, qint64) {
                         if (received > maxBytes)
                             abortPassed(reply);
                     }));
    // A reply can have its headers before this watch began.
    if (reply->isRunning() || reply->isFinished())
        announced();
}

bool passed(const QNetworkReply *reply)
{
    return reply && reply->property(kPassed).toBool();
}

QString tooLargeText(qint64 maxBytes)
{
    // Whole units, rounded down: 16777216 gives 16.
    return QStringLiteral("the reply is larger than %1 MB").arg(maxBytes / (1024 * 1024));
}

} // namespace ReplyBodyCap
