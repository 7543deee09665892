#include "KeychainRelayDeviceIDStore.h"

#include "CredentialAccessGuard.h"
#include "RelayAuthTokenStore.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/IsolatedKeychain.h>
#include <Platform/AtomicFileWriter.h>

#include <QFile>
#include <QMutex>
#include <QUuid>

namespace {
IsolatedKeychain::Query itemQuery()
{
    return {QString::fromLatin1(KeychainRelayDeviceIDStore::service),
            QString::fromLatin1(KeychainRelayDeviceIDStore::account)};
}

std::optional<QString> readFallback(const QString &path)
{
    if (!CredentialAccessGuard::permits(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.read(256)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QMutex g_createMutex;
} // namespace

QString KeychainRelayDeviceIDStore::fallbackFilePath()
{
    return RelayAuthTokenStore::folderPath() + QStringLiteral("/relay-device-id");
}

QString KeychainRelayDeviceIDStore::deviceID() const
{
    if (const auto context = DesktopIsolation::current())
        return IsolatedKeychain::isolatedDeviceID(*context);

    // One creator at a time, so two first calls agree on one id.
    QMutexLocker lock(&g_createMutex);
    QByteArray stored;
    const bool found = IsolatedKeychain::copyMatching(itemQuery(), &stored) == IsolatedKeychain::Success;
    if (found) {
        const QString text = QString::fromUtf8(stored);
        if (!text.isEmpty() && text.toUtf8() == stored)
            return text;
    }

    const QString fallback = fallbackFilePath();
    if (const auto kept = readFallback(fallback))
        return *kept;

    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (DesktopIsolation::isIsolated())
        return id;
    if (found)
        IsolatedKeychain::remove(itemQuery());  // the item holds empty or unreadable data
    const int32_t added = IsolatedKeychain::add(itemQuery(), id.toUtf8());
    if (added != IsolatedKeychain::Success && CredentialAccessGuard::permits(fallback))
        AtomicFileWriter::write(fallback, id.toUtf8(), 0600, 0700);
    return id;
}
