#pragma once

// A release offered as the relay's web host offers one: the catalogue names
// build N with its app, daemon and tool library and their SHA-256 digests,
// and the files lie under /downloads/ with their release signatures. The app
// is any bytes with the build record at their end; the daemon and its
// library are the built reference tool's. Header-only like ReleaseSigning.h:
// the test target defines VORLIX_DAEMON_BIN beside that file's definitions.

#include "support/ReleaseSigning.h"

#include <DaemonProvisionCore/ReleaseBuildRecord.h>
#include <relay/RelayPeer.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace ReleaseOffer {

enum class Fault {
    None,
    Unsigned,        // no signature beside the app
    Tampered,        // the app changed after the catalogue and the signature were made
    WrongSignature,  // the app's signature is another file's
    Empty,           // the app is an empty file, as the catalogue says
    OlderRecord,     // the app records a build below the one the catalogue names
};

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` to `path` and signs it; the signature, or empty on failure.
inline QByteArray signedAs(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    return ReleaseSigning::sign(path) ? readAll(path + QStringLiteral(".sig")) : QByteArray();
}

// The signature of `bytes`, signed as `path` the first time these bytes are
// offered. An Ed25519 signature is the same each time the same bytes are
// signed with the same key: offering them again reuses it.
inline QByteArray signatureOf(const QString &path, const QByteArray &bytes)
{
    static QHash<QByteArray, QByteArray> made;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (const auto found = made.constFind(digest); found != made.cend())
        return *found;
    const QByteArray signature = signedAs(path, bytes);
    if (!signature.isEmpty())
        made.insert(digest, signature);
    return signature;
}

// The app bytes of build `build`: `body` with the record at its end.
inline QByteArray app(const QByteArray &body, qint64 build) { return body + ReleaseBuildRecord::line(build); }

// Serves build `build` (version "9.9") on `relay`, its files made in `work`.
inline bool serve(RelayPeer &relay, const QString &work, qint64 build, const QByteArray &appBody,
                  Fault fault = Fault::None)
{
    const QString daemonBin = QStringLiteral(VORLIX_DAEMON_BIN);
    struct File {
        QByteArray name;
        QByteArray bytes;
    };
    QList<File> files{
        {"VorlixDesktop.AppImage", app(appBody, fault == Fault::OlderRecord ? build - 2 : build)},
        {"vorlix", readAll(daemonBin)},
        {"libvorlix-tool.so", readAll(QFileInfo(daemonBin).absolutePath() + QStringLiteral("/libvorlix-tool.so"))},
    };
    QByteArray artifacts;
    for (const File &file : files) {
        if (file.bytes.isEmpty())
            return false;
        QByteArray signature = signatureOf(work + QLatin1Char('/') + QString::fromLatin1(file.name), file.bytes);
        if (signature.isEmpty())
            return false;
        QByteArray served = file.bytes;
        if (file.name == "VorlixDesktop.AppImage") {
            if (fault == Fault::WrongSignature)
                signature = signatureOf(work + QStringLiteral("/other"), "other");
            if (fault == Fault::Tampered)
                served += "#";
            if (fault == Fault::Empty)
                served.clear();
        }
        // The catalogue names the digest of the file as released (an empty one, when empty).
        const QByteArray digest =
            QCryptographicHash::hash(fault == Fault::Empty ? served : file.bytes, QCryptographicHash::Sha256).toHex();
        artifacts += (artifacts.isEmpty() ? "" : ",") + QByteArray("{\"name\":\"") + file.name
            + "\",\"filename\":\"" + file.name + "\",\"sha256\":\"" + digest + "\"}";
        relay.on("GET", "/downloads/" + file.name, RelayPeerReply::bytes(200, served, "application/octet-stream"));
        if (fault == Fault::Unsigned && file.name == "VorlixDesktop.AppImage")
            relay.on("GET", "/downloads/" + file.name + ".sig", RelayPeerReply::bytes(404, "not here"));
        else
            relay.on("GET", "/downloads/" + file.name + ".sig",
                     RelayPeerReply::bytes(200, signature, "application/octet-stream"));
    }
    relay.on("GET", "/downloads/releases.json",
             RelayPeerReply::jsonText(200, "[{\"version\":\"9.9\",\"build\":" + QByteArray::number(build)
                                               + ",\"channel\":\"stable\",\"artifacts\":[" + artifacts + "]}]"));
    return true;
}

} // namespace ReleaseOffer
