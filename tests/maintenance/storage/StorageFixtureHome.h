#pragma once

// A Vorlix home with the reference tool installed as "bin/vorlix" and files
// the tool's clean-up reads: worktrees (merged and pushed or not), logs,
// builds, backups and artifacts old and new, and precious state. Sizes are
// fixed, so a breakdown's numbers are known.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>

namespace StorageFixtureHome {

inline constexpr qint64 kOld = 20;  // days: a deep-clean candidate
inline constexpr qint64 kNew = 2;   // days: kept

inline QString binary()
{
    return qEnvironmentVariable("VORLIX_DAEMON_BIN");
}

inline bool installTool(const QString &home)
{
    const QString target = home + QStringLiteral("/bin/vorlix");
    QDir().mkpath(home + QStringLiteral("/bin"));
    QFile::remove(target);
    return !binary().isEmpty() && QFile::copy(binary(), target)
           && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline bool file(const QString &path, qint64 bytes, qint64 ageDays = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(QByteArray(bytes, 'x'));
    f.close();
    if (ageDays > 0) {
        const QDateTime when = QDateTime::currentDateTimeUtc().addDays(-ageDays);
        if (!f.open(QIODevice::ReadWrite))
            return false;
        f.setFileTime(when, QFileDevice::FileModificationTime);
    }
    return true;
}

inline bool worktree(const QString &home, const QString &name, qint64 bytes, const char *marker)
{
    const QString folder = home + QStringLiteral("/worktrees/") + name;
    if (!file(folder + QStringLiteral("/src/main.c"), bytes))
        return false;
    QFile m(folder + QStringLiteral("/.vorlix-worktree.json"));
    if (!m.open(QIODevice::WriteOnly))
        return false;
    m.write(marker);
    return true;
}

// Two merged-and-pushed worktrees (one closed), one live; old and new items
// in every category; precious state. Returns false when a file could not be made.
inline bool seed(const QString &home)
{
    bool ok = true;
    ok = ok && worktree(home, QStringLiteral("feature-a"), 3000, R"({"state":"closed","merged":true,"pushed":true})");
    ok = ok && worktree(home, QStringLiteral("feature-b"), 2000, R"({"state":"done","merged":true,"pushed":true})");
    ok = ok && worktree(home, QStringLiteral("feature-c"), 1000, R"({"state":"live","merged":false,"pushed":true})");
    ok = ok && file(home + QStringLiteral("/logs/daemon.log"), 4000);
    ok = ok && file(home + QStringLiteral("/builds/old-build.tar"), 5000, kOld);
    ok = ok && file(home + QStringLiteral("/builds/new-build.tar"), 600, kNew);
    ok = ok && file(home + QStringLiteral("/backups/old-backup.tar"), 7000, kOld);
    ok = ok && file(home + QStringLiteral("/artifacts/old-report.html"), 800, kOld);
    ok = ok && file(home + QStringLiteral("/artifacts/new-report.html"), 900, kNew);
    ok = ok && file(home + QStringLiteral("/app-backups/old-app.tar"), 100, kOld);
    ok = ok && file(home + QStringLiteral("/daemon/state.json"), 300);
    ok = ok && file(home + QStringLiteral("/keys/signing.key"), 64, kOld);
    return ok;
}

// Every file under the home, relative, sorted (the tool and its command log left out).
inline QStringList files(const QString &home)
{
    QStringList out;
    const QDir root(home);
    std::function<void(const QString &)> walk = [&](const QString &relative) {
        const QDir dir(root.filePath(relative));
        for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString path = relative.isEmpty() ? entry.fileName() : relative + QLatin1Char('/') + entry.fileName();
            if (entry.isDir())
                walk(path);
            else if (path != QLatin1String("bin/vorlix") && path != QLatin1String("daemon/tool.log"))
                out << path;
        }
    };
    walk(QString());
    out.sort();
    return out;
}

} // namespace StorageFixtureHome
