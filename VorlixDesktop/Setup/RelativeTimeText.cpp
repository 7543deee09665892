/*
 * Picks the largest unit that fits the elapsed seconds and looks up its singular or plural text.
 */
#include "RelativeTimeText.h"

#include <Foundation/LanguageManager.h>

#include <algorithm>

namespace RelativeTimeText {

QString ago(const QDateTime &moment, const QDateTime &now)
{
    const qint64 seconds = std::max<qint64>(0, moment.secsTo(now));
    const auto count = [](const char *unit, qint64 n) {
        // 119 seconds divide down to 1 minute and use "setup.time.minutes_ago.one"; 0 seconds use
        // the "many" key.
        const QString key = QStringLiteral("setup.time.%1_ago.%2")
                                .arg(QLatin1String(unit), n == 1 ? QStringLiteral("one") : QStringLiteral("many"));
        return LanguageManager::text(key, {n});
    };
    // The limits are checked in ascending order, so 59 counts as seconds and 60 as one minute.
    if (seconds < 60)
        return count("seconds", seconds);
    if (seconds < 3600)
        return count("minutes", seconds / 60);
    if (seconds < 86400)
        return count("hours", seconds / 3600);
    return count("days", seconds / 86400);
}

} // namespace RelativeTimeText
