#include "IsolatedKeychain.h"

#include <Platform/AtomicFileWriter.h>

#include <QFile>
#include <QHash>
#include <QUuid>

#include <mutex>

namespace IsolatedKeychain {

namespace {

std::mutex g_mutex;
Backend g_backend;
// Ids handed out this run, by device-id path, so a file that cannot be written
// still yields one stable id per run.
QHash<QString, QString> g_issuedIDs;

Backend currentBackend()
{
    std::lock_guard lock(g_mutex);
    return g_backend;
}

} // namespace

int32_t copyMatching(const Query &query, QByteArray *result)
{
    if (DesktopIsolation::isIsolated())
        return ItemNotFound;
    const Backend backend = currentBackend();
    return backend.copyMatching ? backend.copyMatching(query, result) : ItemNotFound;
}

int32_t add(const Query &query, const QByteArray &data)
{
    if (DesktopIsolation::isIsolated())
        return InteractionNotAllowed;
    const Backend backend = currentBackend();
    return backend.add ? backend.add(query, data) : InteractionNotAllowed;
}

int32_t remove(const Query &query)
{
    if (DesktopIsolation::isIsolated())
        return ItemNotFound;
    const Backend backend = currentBackend();
    return backend.remove ? backend.remove(query) : ItemNotFound;
}

void setBackend(Backend backend)
{
    std::lock_guard lock(g_mutex);
    g_backend = std::move(backend);
}

QString isolatedDeviceID(const DesktopIsolation::Context &context)
{
    const QString path = context.deviceIDPath();
    std::lock_guard lock(g_mutex);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString stored = QString::fromUtf8(file.read(4096)).trimmed();
        if (!stored.isEmpty()) {
            g_issuedIDs.insert(path, stored);
            return stored;
        }
    }
    if (auto it = g_issuedIDs.constFind(path); it != g_issuedIDs.cend())
        return it.value();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    DesktopIsolation::ensurePrivateFolder(context.stateDirectory);
    AtomicFileWriter::write(path, id.toUtf8(), 0600, 0700);
    g_issuedIDs.insert(path, id);
    return id;
}

} // namespace IsolatedKeychain
