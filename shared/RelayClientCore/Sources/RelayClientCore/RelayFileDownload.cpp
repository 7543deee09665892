/*
 * Reduces the file name in a reply header to a base name in steps: unquote, cut the path, drop
 * invisible characters, trim, then shorten. The order matters, because the check for an unusable
 * name must see the result of the earlier steps.
 */
#include "RelayFileDownload.h"

#include <QRegularExpression>

QString RelayFileDownload::filenameFromDisposition(const QString &disposition)
{
    static const QRegularExpression quoted(QStringLiteral("filename=\"([^\"]+)\""));
    const QRegularExpressionMatch match = quoted.match(disposition);
    if (!match.hasMatch())
        return QStringLiteral("file");
    // The whole match is taken, key and quotes included, and the next lines strip both.
    QString name = match.captured(0);
    name.remove(QStringLiteral("filename="));
    while (name.startsWith(QLatin1Char('"')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('"')))
        name.chop(1);
    // Only the last piece of a path, without control characters.
    name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    QString clean;
    clean.reserve(name.size());
    for (QChar c : name) {
        // Format characters go too, since marks such as a right-to-left override can make a name
        // look like another.
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            clean.append(c);
    }
    clean = clean.trimmed();
    // Cutting the path can leave nothing ("dir/") or a folder step ("a/.."), so this is checked
    // only now.
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return QStringLiteral("file");
    // Keep the name within common file-system limits (255 bytes), extension first.
    while (clean.toUtf8().size() > 255) {
        const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
        // With fewer than 16 units from the last dot to the end, the unit before the dot is
        // removed: 300 letters plus ".txt" shrink to 251 plus ".txt". Otherwise the last unit
        // goes.
        const qsizetype cut = dot > 0 && clean.size() - dot < 16 ? dot - 1 : clean.size() - 1;
        clean.remove(cut, 1);
    }
    return clean;
}
