#include "CardTimeText.h"

namespace CardTimeText {

QString text(double milliseconds, const QDateTime &now, const QLocale &locale, const QTimeZone &zone)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), zone);
    const QDateTime today = now.toTimeZone(zone);
    if (when.date() == today.date())
        return locale.toString(when.time(), QLocale::ShortFormat);
    // Hours the way the locale writes them, with its AM/PM marker where it uses one.
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const bool twelveHour = shortTime.contains(QLatin1String("ap"), Qt::CaseInsensitive);
    return locale.toString(when, twelveHour ? QStringLiteral("MMM d, h:mm AP") : QStringLiteral("MMM d, H:mm"));
}

} // namespace CardTimeText
