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

} // namespace DropTestFiles
