#include "XdgPaths.h"

#include <QDir>

#include <pwd.h>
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

QString logsFolder(const QString &name)
{
    return stateHome() + QLatin1Char('/') + name;
}

QString applicationSupportFolder(const QString &name)
{
    return dataHome() + QLatin1Char('/') + name;
}

} // namespace XdgPaths
