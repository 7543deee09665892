/*
 * Opens, writes and closes the log within each call, so no descriptor still points at a file that
 * was moved aside.
 */
#include "CappedLogFile.h"

#include <Foundation/LogRotation.h>
#include <Foundation/SignalSafeWrite.h>
#include <Platform/AtomicFileWriter.h>

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace CappedLogFile {

void append(const QString &path, const QByteArray &bytes, qint64 limit)
{
    const QFileInfo info(path);
    if (!info.exists())
        AtomicFileWriter::ensureFolder(info.absolutePath(), 0700);
    else
        LogRotation::moveAsideIfLarger(path, limit);
    // O_CREAT starts a new file on first use or after a move; 0600 applies only then.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    signalSafeWriteAll(fd, bytes.constData(), bytes.size());
    ::close(fd);
}

} // namespace CappedLogFile
