/*
 * Derives the service name of a daemon from its home folder, and the path of its unit file from
 * that name. current() feeds the real folders to forHomes(), which gives the plain name inside the
 * account's own home and a hashed name elsewhere.
 */
#include "ServiceLabel.h"

#include "DaemonPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

QString accountHomeDirectory()
{
    // The account database is asked before $HOME, so a changed $HOME does not pass for the
    // account's own home.
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return QString::fromLocal8Bit(entry->pw_dir);
    return QDir::homePath();
}

QString resolved(const QString &path)
{
    // The canonical path is empty for a path that does not exist; the given path then stands.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

bool isSameOrInside(const QString &a, const QString &b)
{
    const QString ra = resolved(ServiceLabel::lexicallyNormalized(a));
    const QString rb = resolved(ServiceLabel::lexicallyNormalized(b));
    // The added slash keeps "/h/.vorlix2" from counting as inside "/h/.vorlix".
    return ra == rb || ra.startsWith(rb + QLatin1Char('/'));
}

} // namespace

namespace ServiceLabel {

QString lexicallyNormalized(const QString &path)
{
    QString full = path;
    if (!full.startsWith(QLatin1Char('/')))
        full = QDir::currentPath() + QLatin1Char('/') + full;
    QStringList kept;
    for (const QString &part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // A ".." at the root is dropped: "/a/../../b" gives "/b".
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << part;
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

QString forHomes(const QString &vorlixHome, const QString &processHome, const QString &accountHome)
{
    if (isSameOrInside(vorlixHome, accountHome + QStringLiteral("/.vorlix")))
        return QStringLiteral("com.vorlix.daemon");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(lexicallyNormalized(vorlixHome).toUtf8());
    // The zero byte marks where the first path ends; without it "/a/b" with "/c" would hash like
    // "/a" with "/b/c".
    hash.addData(QByteArray(1, '\0'));
    hash.addData(lexicallyNormalized(processHome).toUtf8());
    return QStringLiteral("com.vorlix.daemon.test.") + QString::fromLatin1(hash.result().toHex().left(12));
}

QString current()
{
    return forHomes(DaemonPaths::home(), QDir::homePath(), accountHomeDirectory());
}

QString unitPath(const QString &label)
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG specification asks.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/systemd/user/") + label + QStringLiteral(".service");
}

} // namespace ServiceLabel
