/*
 * Moves a file to a new place as a checked, executable copy. run() puts copyVerified() on its own
 * thread pool and posts progress to the application object. copyVerified() hashes the data while
 * writing, hashes the finished file again and deletes the source only when both agree.
 */
#include "AppImageInstall.h"

#include <WireCore/ThreadHandOff.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace {

// 1 MiB (1,048,576 bytes). Files are handled in pieces of this size, so a large one is never held
// in memory whole.
constexpr qint64 chunkSize = 1 << 20;

QString describe(const QString &what, const QFileDevice &file)
{
    return what + QStringLiteral(": ") + file.errorString();
}

// Hashes the file as it is on disk now; none when it cannot be read.
std::optional<QByteArray> digestOf(const QString &path, qint64 *size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    *size = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(chunkSize);
        // An empty read counts as a failure only when the file also reports an error.
        if (chunk.isEmpty() && file.error() != QFile::NoError)
            return std::nullopt;
        hash.addData(chunk);
        *size += chunk.size();
    }
    return hash.result();
}

QThreadPool &installPool()
{
    // Its own worker: never queued behind other work.
    static QThreadPool pool;
    return pool;
}

} // namespace

AppImageInstall::Result AppImageInstall::copyVerified(const QString &source, const QString &destination,
                                                      const Progress &progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {false, describe(source, in)};
    // A source that is not a regular file reports a total of 0, so a progress callback must not
    // divide by it unchecked.
    const qint64 total = QFileInfo(source).isFile() ? in.size() : 0;
    if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
        return {false, QStringLiteral("The folder %1 could not be created.").arg(QFileInfo(destination).absolutePath())};

    // QSaveFile writes to a temporary file and puts it in place at commit(), so a copy that breaks
    // off leaves an existing destination as it was.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return {false, describe(destination, out)};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 done = 0;
    for (;;) {
        const QByteArray chunk = in.read(chunkSize);
        // read() returns nothing both at the end and on an error; only error() tells them apart.
        if (chunk.isEmpty()) {
            if (in.error() != QFile::NoError) {
                out.cancelWriting();
                return {false, describe(source, in)};
            }
            break;
        }
        hash.addData(chunk);
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return {false, describe(destination, out)};
        }
        done += chunk.size();
        if (progress)
            progress(done, total);
    }
    in.close();
    if (!out.commit())
        return {false, describe(destination, out)};
    // Mode 0755 whatever the source had: the owner may write, and everybody may read and run it.
    QFile::setPermissions(destination, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);

    // What landed on disk must be what was read.
    qint64 installedSize = 0;
    const std::optional<QByteArray> installed = digestOf(destination, &installedSize);
    // On a mismatch the copy goes and the source is still there, as it is removed only below.
    if (!installed || *installed != hash.result() || installedSize != done) {
        QFile::remove(destination);
        return {false, QStringLiteral("The copy at %1 does not match the original.").arg(destination)};
    }
    QFile original(source);
    // The copy is already in place, so a source that cannot be removed still gives true, with the
    // error text beside it.
    if (!original.remove())
        return {true, describe(source, original)};
    return {true, QString()};
}

// The strings are taken by value because a coroutine can outlive what its caller's references
// point to.
QCoro::Task<AppImageInstall::Result> AppImageInstall::run(QString source, QString destination, QObject *receiver,
                                                          Progress progress)
{
    QPointer<QObject> target(receiver);
    const auto forward = [target, progress](qint64 done, qint64 total) {
        if (!target || !progress)
            return;
        // The receiver is checked once more when the posted call runs, as it may be destroyed in
        // between.
        ThreadHandOff::post(QCoreApplication::instance(), [target, progress, done, total] {
            if (target)
                progress(done, total);
        });
    };
    co_return co_await QtConcurrent::run(&installPool(), [source, destination, forward] {
        return copyVerified(source, destination, forward);
    });
}
