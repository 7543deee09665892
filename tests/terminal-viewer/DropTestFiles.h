#pragma once

// Files for the drop tests, written under the test's temporary home.

#include "support/TempHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace DropTestFiles {

// Writes `content` to `relative` under the temporary home (parents made) and
// returns its path; a file that cannot be written ends the test program.
inline QString write(const QString &relative, const QByteArray &content)
{
    const QString path = TempHome::current()->path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A folder at `root` (made) whose links multiply it: the folders level-1 …
// level-<levels> side by side, each holding `links` links to the next one
// (the last holds one file). Copied as the links lead, it holds many times
// the entries it has on disk; no link leads back up, so there is no cycle.
inline void linkedFolders(const QString &root, int levels, int links)
{
    for (int level = 1; level <= levels; ++level) {
        const QString folder = root + QStringLiteral("/level-%1").arg(level);
        if (!QDir().mkpath(folder))
            qFatal("cannot make %s", qPrintable(folder));
        for (int link = 1; level < levels && link <= links; ++link)
            if (!QFile::link(root + QStringLiteral("/level-%1").arg(level + 1), folder + QStringLiteral("/link-%1").arg(link)))
                qFatal("cannot link in %s", qPrintable(folder));
    }
    QFile last(root + QStringLiteral("/level-%1/file.txt").arg(levels));
    if (!last.open(QIODevice::WriteOnly) || last.write("x") != 1)
        qFatal("cannot write in %s", qPrintable(root));
}

} // namespace DropTestFiles
