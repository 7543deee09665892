#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A private home for one fuzzing process: HOME, VORLIX_HOME and the XDG
// folders point inside a fresh temporary folder, so nothing a target runs
// reads or writes the user's own files. Made once, before any Qt object that
// reads those folders; the folder is removed when the process exits normally.
// No session bus is reachable from it.
class FuzzHome {
public:
    // The process's home, made on first use.
    static const FuzzHome &instance();

    QString root() const { return m_dir.path(); }
    QString home() const { return path(QStringLiteral("home")); }
    QString vorlixHome() const { return path(QStringLiteral("home/.vorlix")); }
    // A path under root().
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    // Puts `bytes` in the file at `path`, whole, or ends the process: a target
    // must never read a file it failed to write.
    static void write(const QString &path, const QByteArray &bytes);

private:
    FuzzHome();

    QTemporaryDir m_dir;
};
