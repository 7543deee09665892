/*
 * Writes pasted images as PNG files into a temporary folder that belongs to this process. write()
 * encodes an image and passes the bytes to writePng(), which has ensureFolder() create the folder
 * when needed. removeAll() forgets the folder's path, so the next write starts a new one.
 */
#include "PastedImageFolder.h"

#include "MacImageCompressor.h"

#include <Platform/AtomicFileWriter.h>
#include <Platform/XdgPaths.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

PastedImageFolder &PastedImageFolder::shared()
{
    // Never deleted, so the object still exists when the exit handlers run.
    static PastedImageFolder *folder = [] {
        auto *made = new PastedImageFolder(privateBase());
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [made] { made->removeAll(); });
        // Covers an exit without aboutToQuit. After both, the second removeAll() finds no folder
        // path and returns.
        std::atexit([] { PastedImageFolder::shared().removeAll(); });
        return made;
    }();
    return *folder;
}

QString PastedImageFolder::privateBase()
{
    const QString runtime = XdgPaths::runtimeDir();
    if (!runtime.isEmpty() && QFileInfo(runtime).isWritable())
        return runtime + QStringLiteral("/vorlix");
    return XdgPaths::cacheHome() + QStringLiteral("/vorlix");
}

PastedImageFolder::PastedImageFolder(QString base) : m_base(std::move(base)) {}

PastedImageFolder::~PastedImageFolder()
{
    removeAll();
}

bool PastedImageFolder::ensureFolder()
{
    if (!m_folder.isEmpty() && QFileInfo(m_folder).isDir())
        return true;
    // Only the app's own folder is made private, and only when made here: the
    // folders around it belong to the user and keep their modes.
    const QByteArray base = QFile::encodeName(m_base);
    struct stat info {};
    // lstat does not follow links, so a symbolic link in place of the base folder is refused
    // below, as is a folder owned by another user.
    if (::lstat(base.constData(), &info) != 0) {
        if (errno != ENOENT || !AtomicFileWriter::ensureFolder(m_base, 0700))
            return false;
    } else if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return false;
    }
    // mkdtemp replaces the six X in the buffer with a unique ending and creates the folder with
    // mode 0700.
    QByteArray pattern = QFile::encodeName(m_base + QStringLiteral("/vorlix-paste-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return false;
    m_folder = QFile::decodeName(pattern);
    return true;
}

std::optional<QString> PastedImageFolder::writePng(const QByteArray &png)
{
    if (png.isEmpty() || !ensureFolder())
        return std::nullopt;
    // A new name for each paste keeps earlier paths valid until removeAll().
    const QString path = m_folder + QStringLiteral("/vorlix-paste-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    if (!AtomicFileWriter::write(path, png, 0600, 0700))
        return std::nullopt;
    return path;
}

std::optional<QString> PastedImageFolder::write(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const QByteArray png = MacImageCompressor::encoded(image, "png");
    if (png.isEmpty())
        return std::nullopt;
    return writePng(png);
}

void PastedImageFolder::removeAll()
{
    if (m_folder.isEmpty())
        return;
    QDir(m_folder).removeRecursively();
    m_folder.clear();
}
