#include "IsolatedKeychain.h"

#include <Platform/AtomicFileWriter.h>
#include <Platform/OutsideFileReader.h>

#include <QFile>
#include <QHash>
#include <QUuid>

#include <mutex>

namespace IsolatedKeychain {

namespace {

std::mutex g_mutex;
Backend g_backend;
// Ids that could not be stored, by device-id path, so the instance keeps one
// id for the rest of the run instead of a new one per call.
QHash<QString, QString> g_unsavedIDs;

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
    // A state folder that is not this user's own (say, one placed in /tmp by
    // someone else) is neither trusted nor written to.
    const bool folderIsOurs = DesktopIsolation::ensurePrivateFolder(context.stateDirectory);
    if (folderIsOurs) {
        const OutsideFileReader::Result read = OutsideFileReader::readNow(path, 4096, OutsideFileReader::Links::Refuse);
        if (read.ok()) {
            const QString stored = QString::fromUtf8(read.bytes).trimmed();
            if (!stored.isEmpty())
                return stored;
        }
    }
    if (auto it = g_unsavedIDs.constFind(path); it != g_unsavedIDs.cend())
        return it.value();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (!folderIsOurs || !AtomicFileWriter::write(path, id.toUtf8(), 0600, 0700))
        g_unsavedIDs.insert(path, id);
    return id;
}

} // namespace IsolatedKeychain
