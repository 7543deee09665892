/*
 * Finds the resource folder by listing possible places in order and taking the first that passes
 * the check. resolved() runs this for the running executable and keeps the answer, found or not.
 */
#include "AppResourceBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace AppResourceBundle {

QStringList candidates(const QString &executableFolder)
{
    const QString b = QLatin1String(bundleName);
    QStringList out;
    const QDir exe(executableFolder);
    for (const QString &root : {exe.absoluteFilePath(QStringLiteral("../share/vorlix-desktop")),
                                exe.absolutePath()}) {
        const QString clean = QDir::cleanPath(root);
        out << clean + QLatin1Char('/') + b << clean + QLatin1Char('/') + b + QStringLiteral("/Contents/Resources");
    }
    QString folder = QDir::cleanPath(exe.absolutePath());
    // Eight rounds cover the executable's own folder and seven above it; the root is its own
    // parent, which ends the walk early.
    for (int up = 0; up < 8; ++up) {
        out << QDir::cleanPath(folder + QLatin1Char('/') + b);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    // The executable's folder is listed by both loops; the first occurrence stays, so the probing
    // order holds.
    out.removeDuplicates();
    return out;
}

std::optional<QString> firstQualifying(const QStringList &list)
{
    for (const QString &candidate : list) {
        if (QFileInfo(candidate).isDir() && QFileInfo(candidate + QStringLiteral("/StatusBarCloud.png")).isFile())
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> resolved()
{
    // The first call fixes the result, so it must come after the application object exists.
    static const std::optional<QString> value = [] {
        const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        if (folder.isEmpty())
            return std::optional<QString>();
        return firstQualifying(candidates(folder));
    }();
    return value;
}

} // namespace AppResourceBundle
