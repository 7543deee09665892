/*
 * Keeps one script file in a private folder between the moment it is written and the moment its
 * bytes are read back. The folder and file name are fixed at construction, and writing and reading
 * both derive their path from them. Reading relies on the modes that writing sets, so the 0700
 * values on both sides must change together.
 */
#include "InstallerStaging.h"

#include <Platform/AtomicFileWriter.h>
#include <Platform/XdgPaths.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InstallerStaging::InstallerStaging(QString folder, QString fileName)
    : m_folder(std::move(folder)), m_fileName(std::move(fileName))
{
}

InstallerStaging InstallerStaging::standard(const QString &commit)
{
    QString folder = XdgPaths::privateRuntimeFolder(QStringLiteral("vorlix-installer"));
    // An empty answer means no runtime folder could be had, so the cache folder takes its place.
    if (folder.isEmpty())
        folder = XdgPaths::cacheHome() + QStringLiteral("/vorlix-installer");
    return InstallerStaging(folder, QStringLiteral("kestrine-install-verified-%1.sh").arg(commit.left(10)));
}

QString InstallerStaging::path() const
{
    return m_folder + QLatin1Char('/') + m_fileName;
}

bool InstallerStaging::exists() const
{
    // lstat looks at the entry itself, so even a link whose target is gone counts as existing.
    struct stat info {};
    return ::lstat(QFile::encodeName(path()).constData(), &info) == 0;
}

std::optional<QString> InstallerStaging::stage(const QByteArray &bytes) const
{
    // The folder must be private before the script is written into it.
    if (const auto folder = AtomicFileWriter::ensureFolder(m_folder, 0700, true); !folder)
        return folder.errorText;
    if (const auto written = AtomicFileWriter::write(path(), bytes, 0700, 0700); !written)
        return written.errorText;
    return std::nullopt;
}

std::optional<QByteArray> InstallerStaging::readOwned(QString *why) const
{
    const auto refuse = [why](const QString &text) -> std::optional<QByteArray> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    const uid_t me = ::getuid();
    struct stat folder {};
    if (::lstat(QFile::encodeName(m_folder).constData(), &folder) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    // The mask 077 covers group and others: 0750 leaves 050 and is refused, 0700 leaves 0.
    if (!S_ISDIR(folder.st_mode) || folder.st_uid != me || (folder.st_mode & 077) != 0)
        return refuse(QStringLiteral("%1 is not a private folder of this user").arg(m_folder));
    // Opened without following a link; what was opened is what is checked and read.
    const int fd = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat file {};
    // The mask 07777 also takes in the setuid, setgid and sticky bits, so the mode must be exactly
    // 0700. A file of exactly maxScriptBytes passes and is still read whole below.
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != me || (file.st_mode & 07777) != 0700
        || file.st_size > maxScriptBytes) {
        ::close(fd);
        return refuse(QStringLiteral("%1 is not this user's private script").arg(path()));
    }
    QFile reader;
    // QFile closes the descriptor itself once open succeeds; on failure it is closed here.
    if (!reader.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(reader.errorString());
    }
    return reader.read(maxScriptBytes);
}
