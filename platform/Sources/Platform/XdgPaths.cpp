#include "XdgPaths.h"

#include "AtomicFileWriter.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// XDG says a relative value is invalid and must be ignored.
QString fromEnv(const char *name, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(XdgPaths::homeDirectory() + QLatin1Char('/') + fallbackUnderHome);
}

// Makes `path` (0700, parents too) and checks it is a real folder of this
// user that no one else may enter; narrows one of ours that is wider.
bool isPrivateFolder(const QString &path)
{
    AtomicFileWriter::ensureFolder(path, 0700);
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

namespace XdgPaths {

QString homeDirectory()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return QDir::cleanPath(QString::fromLocal8Bit(pw->pw_dir));
    return QDir::homePath();
}

QString configHome() { return fromEnv("XDG_CONFIG_HOME", QStringLiteral(".config")); }
QString dataHome() { return fromEnv("XDG_DATA_HOME", QStringLiteral(".local/share")); }
QString stateHome() { return fromEnv("XDG_STATE_HOME", QStringLiteral(".local/state")); }
QString cacheHome() { return fromEnv("XDG_CACHE_HOME", QStringLiteral(".cache")); }

QString runtimeDir()
{
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString privateRuntimeFolder(const QString &name, qsizetype room)
{
    QStringList candidates;
    if (const QString runtime = runtimeDir(); !runtime.isEmpty())
        candidates << runtime + QLatin1Char('/') + name;
    candidates << cacheHome() + QLatin1Char('/') + name + QStringLiteral("/run");
    candidates << QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(::getuid());
    constexpr qsizetype addressBytes = sizeof(sockaddr_un::sun_path) - 1;
    for (const QString &folder : candidates) {
        if (QFile::encodeName(folder).size() + room > addressBytes)
            continue;
        // The first that fits is the one: a later start must find the same.
        return isPrivateFolder(folder) ? folder : QString();
    }
    return {};
}

QString logsFolder(const QString &name)
{
    return stateHome() + QLatin1Char('/') + name;
}

QString applicationSupportFolder(const QString &name)
{
    return dataHome() + QLatin1Char('/') + name;
}

} // namespace XdgPaths
