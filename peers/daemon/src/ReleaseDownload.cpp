/*
 * Reads a URL over HTTP into memory or into a file, and builds the addresses of files next to a
 * catalogue. Both readers go through get(), which blocks in a local event loop and passes each
 * piece of the body to a callback, so the cap and the error texts are the same for both. A piece
 * over the cap or refused by the callback aborts the transfer.
 */
#include "ReleaseDownload.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <functional>

namespace ReleaseDownload {

namespace {

// A transfer that moves nothing for this long fails.
constexpr int kStallMs = 30000;

// Runs one GET, handing every piece of the body to `take`, which refuses a
// piece by returning false (the transfer stops there).
Fetched get(const QUrl &address, qint64 capBytes, const std::function<bool(const QByteArray &)> &take)
{
    Fetched result;
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    request.setTransferTimeout(kStallMs);
    QNetworkReply *reply = network.get(request);
    qint64 received = 0;
    bool tooLarge = false;
    bool refused = false;
    QEventLoop loop;
    // Runs on each readyRead and once more after the loop. The flags keep later pieces from
    // reaching `take` after an abort. A body of exactly capBytes still passes.
    const auto drain = [&] {
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty() || tooLarge || refused)
            return;
        received += piece.size();
        if (received > capBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (!take(piece)) {
            refused = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // An announced length over the cap ends the transfer before the body is read; drain still
        // counts the bytes, since the header may be missing.
        if (length.isValid() && length.toLongLong() > capBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit finished() again, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    // Takes what arrived after the last readyRead.
    drain();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString display = address.toDisplayString();
    // The order matters: abort() leaves an error on the reply too, so the two reasons set here are
    // tested first. Status 0 means that no HTTP answer came.
    if (tooLarge)
        result.error = QStringLiteral("%1 is larger than %2 bytes; it was not read.").arg(display).arg(capBytes);
    else if (refused)
        result.error = QStringLiteral("%1 could not be written.").arg(display);
    else if (status == 0)
        result.error = QStringLiteral("%1 could not be reached: %2").arg(display, reply->errorString());
    else if (status < 200 || status > 299)
        result.error = QStringLiteral("%1 answered HTTP %2.").arg(display).arg(status);
    else if (reply->error() != QNetworkReply::NoError)
        result.error = QStringLiteral("%1 broke off: %2").arg(display, reply->errorString());
    else
        result.ok = true;
    delete reply;
    return result;
}

} // namespace

Fetched fetch(const QUrl &address, qint64 capBytes)
{
    QByteArray body;
    Fetched result = get(address, capBytes, [&body](const QByteArray &piece) {
        body += piece;
        return true;
    });
    if (result.ok)
        result.bytes = body;
    return result;
}

Fetched toFile(const QUrl &address, const QString &path, qint64 capBytes)
{
    // NewOnly refuses an existing file, so the old one goes first.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return {false, {}, QStringLiteral("No write access to %1").arg(path)};
    QCryptographicHash digest(QCryptographicHash::Sha256);
    Fetched result = get(address, capBytes, [&](const QByteArray &piece) {
        digest.addData(piece);
        return file.write(piece) == piece.size();
    });
    // Buffered bytes can still fail to reach the disk, and only the flush shows it.
    if (result.ok && !file.flush())
        result = {false, {}, QStringLiteral("No write access to %1").arg(path)};
    file.close();
    if (!result.ok) {
        QFile::remove(path);
        return result;
    }
    result.bytes = digest.result();
    return result;
}

std::optional<QUrl> beside(const QUrl &catalogue, const QString &filename)
{
    QString encoded;
    // "a b/c.zip" becomes "a%20b/c.zip", while "/a", "a//b" and an empty name each hold an empty
    // piece and give none.
    for (const QString &piece : filename.split(QLatin1Char('/'))) {
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String(".."))
            return std::nullopt;
        encoded += (encoded.isEmpty() ? QString() : QStringLiteral("/")) + QString::fromLatin1(QUrl::toPercentEncoding(piece));
    }
    // Resolving replaces the last path segment of the catalogue's address; the result must keep
    // its scheme, host and port.
    const QUrl address = catalogue.resolved(QUrl(encoded, QUrl::StrictMode));
    if (!address.isValid() || address.scheme() != catalogue.scheme() || address.host() != catalogue.host()
        || address.port() != catalogue.port())
        return std::nullopt;
    return address;
}

} // namespace ReleaseDownload
