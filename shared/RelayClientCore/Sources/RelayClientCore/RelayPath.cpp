/*
 * Encodes values with QUrl::toPercentEncoding, whose result is plain ASCII, so fromLatin1 loses
 * nothing.
 */
#include "RelayPath.h"

#include "RelayError.h"

#include <QUrl>

namespace RelayPath {

QString segment(const QString &value)
{
    // Dots are not percent-encoded, so "." and ".." would come through unchanged and act as path
    // steps. "a/.." may pass, because its slash becomes "%2F".
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        throw RelayError(-1, QStringLiteral("invalid path segment"));
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString queryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString query(const QList<QPair<QString, QString>> &items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const auto &item : items)
        parts.append(queryValue(item.first) + QLatin1Char('=') + queryValue(item.second));
    return parts.join(QLatin1Char('&'));
}

} // namespace RelayPath
