/*
 * Derives a stable UUID-shaped identifier from the machine id by a keyed hash, reading the files
 * on a worker thread when asked through current().
 */
#include "MacMachineIdentity.h"

#include <Platform/OutsideFileReader.h>

#include <QCoro/QCoroFuture>

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The application id the machine id is hashed with (as systemd's
// sd_id128_get_machine_app_specific does); changing it changes every identifier.
constexpr char appSpecificKey[] = "b3f1c2a4e5d64f7e9a0b1c2d3e4f5a6b";

} // namespace

namespace MacMachineIdentity {

std::optional<QString> identifierFromMachineId(const QByteArray &machineIdText)
{
    // The file's text usually ends in a newline, and letter case must not matter to the check
    // below.
    const QByteArray text = machineIdText.trimmed().toLower();
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    if (!hex32.match(QString::fromLatin1(text)).hasMatch())
        return std::nullopt;
    // HMAC-SHA256 gives 32 bytes; a UUID holds the first 16.
    QByteArray digest = QMessageAuthenticationCode::hash(QByteArray::fromHex(appSpecificKey), QByteArray::fromHex(text),
                                                         QCryptographicHash::Sha256)
                            .left(16);
    // Shape it as a version 4, RFC 4122 variant UUID.
    digest[6] = char((digest[6] & 0x0F) | 0x40);
    // The top two bits become 10 and the rest stay: 0xC5 turns into 0x05, then 0x85.
    digest[8] = char((digest[8] & 0x3F) | 0x80);
    const QString h = QString::fromLatin1(digest.toHex()).toUpper();
    return h.mid(0, 8) + QLatin1Char('-') + h.mid(8, 4) + QLatin1Char('-') + h.mid(12, 4) + QLatin1Char('-')
        + h.mid(16, 4) + QLatin1Char('-') + h.mid(20, 12);
}

std::optional<QString> currentBlocking()
{
    // The second path is tried when the first cannot be read or does not hold a valid id.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const OutsideFileReader::Result read = OutsideFileReader::readNow(QString::fromLatin1(path), 256);
        if (!read.ok())
            continue;
        if (auto id = identifierFromMachineId(read.bytes))
            return id;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> current(Reader reader)
{
    if (!reader)
        reader = currentBlocking;
    // The lambda keeps its own copy of the reader for the worker thread.
    co_return co_await QtConcurrent::run([reader] { return reader(); });
}

} // namespace MacMachineIdentity
