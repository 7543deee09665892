#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The HTTP side of `vorlix update`: the release catalogue and the files of
// a release, each read with a size cap and a bound on a stalled transfer.
namespace ReleaseDownload {

struct Fetched {
    bool ok = false;
    QByteArray bytes;  // ok: the body (fetch) or its SHA-256, raw (toFile)
    QString error;     // !ok: why, in a sentence
};

// GET `address`, at most `capBytes` of body.
Fetched fetch(const QUrl &address, qint64 capBytes);
// GET `address` into the file at `path` (created 0600, replaced), at most
// `capBytes`; the body's SHA-256 in `bytes`. A failed download leaves no file.
Fetched toFile(const QUrl &address, const QString &path, qint64 capBytes);

// The address of `filename` (relative to the downloads folder of the
// catalogue at `catalogue`): each piece of it one encoded path segment; none
// for an empty piece, "." or "..".
std::optional<QUrl> beside(const QUrl &catalogue, const QString &filename);

} // namespace ReleaseDownload
