#include "KeychainRelayDeviceIDStore.h"

#include "CredentialAccessGuard.h"
#include "RelayAuthTokenStore.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/IsolatedKeychain.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/OutsideFileReader.h>

#include <QFile>
#include <QMutex>
#include <QUuid>

namespace {

IsolatedKeychain::Query itemQuery()
{
    return {QString::fromLatin1(KeychainRelayDeviceIDStore::service),
            QString::fromLatin1(KeychainRelayDeviceIDStore::account)};
}

std::optional<QString> readKept(const QString &path)
{
    if (!CredentialAccessGuard::permits(path))
        return std::nullopt;
    const OutsideFileReader::Result read = OutsideFileReader::readNow(path, 4096, OutsideFileReader::Links::Refuse);
    if (!read.ok())
        return std::nullopt;
    const QString text = QString::fromUtf8(read.bytes.left(256)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void keep(const QString &path, const QString &id)
{
    if (CredentialAccessGuard::permits(path))
        AtomicFileWriter::write(path, id.toUtf8(), 0600, 0700);
}

// Guards only the check and write of the kept file, never a keychain call
// (the keychain may wait in a nested event loop).
QMutex g_keepMutex;

} // namespace

QString KeychainRelayDeviceIDStore::fallbackFilePath()
{
    return RelayAuthTokenStore::folderPath() + QStringLiteral("/relay-device-id");
}

std::optional<QString> KeychainRelayDeviceIDStore::deviceID() const
{
    if (const auto context = DesktopIsolation::current())
        return IsolatedKeychain::isolatedDeviceID(*context);

    const QString path = fallbackFilePath();
    {
        QMutexLocker lock(&g_keepMutex);
        if (const auto kept = readKept(path))
            return kept;
    }

    QByteArray stored;
    const int32_t lookup = IsolatedKeychain::copyMatching(itemQuery(), &stored);
    std::optional<QString> inKeychain;
    if (lookup == IsolatedKeychain::Success) {
        const QString text = QString::fromUtf8(stored);
        if (!text.isEmpty() && text.toUtf8() == stored)
            inKeychain = text;
    } else if (lookup != IsolatedKeychain::ItemNotFound) {
        // Locked, or no answer in time: the keychain may well hold this
        // device's id, so none is made in its place.
        return std::nullopt;
    }

    QString id;
    {
        QMutexLocker lock(&g_keepMutex);
        // Another caller may have kept one meanwhile.
        if (const auto kept = readKept(path))
            return kept;
        id = inKeychain.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
        keep(path, id);
    }
    if (!inKeychain) {
        if (lookup == IsolatedKeychain::Success)
            IsolatedKeychain::remove(itemQuery());  // the item holds empty or unreadable data
        IsolatedKeychain::add(itemQuery(), id.toUtf8());
    }
    return id;
}
