/*
 * Holds the storage tab's wording and arithmetic as free functions: category rows, size and time
 * texts, and the subtitles and confirmations of the clean-ups. They keep no state; results depend
 * on the arguments and on the language in use at the call. The row keys tie things together, since
 * they are compared with the names the tool reports, both in scanItemLabel and by the tab.
 */
#include "StorageTabRules.h"

#include <Foundation/LanguageManager.h>

namespace StorageTabRules {

namespace {

CategoryRow row(const char *key, const char *labelKey, const char *symbol, int64_t bytes = 0, int64_t reclaimable = 0)
{
    // The label is translated here and stored as text, so rows made before a language change keep
    // their old wording until they are built again.
    return CategoryRow{QString::fromLatin1(key), LanguageManager::text(labelKey), QString::fromLatin1(symbol), bytes, reclaimable};
}

int64_t secondsBetween(const QDateTime &since, const QDateTime &now)
{
    // Whole seconds, cut toward zero: 1999 ms gives 1. The result is negative when `now` lies
    // before `since`, which the callers have to handle.
    return since.msecsTo(now) / 1000;
}

} // namespace

QList<CategoryRow> progressRows()
{
    // Sizes stay at zero here, as these rows serve for their key, label and symbol. The keys
    // differ in part from those of categoryRows: "artifacts" is only here, "releaseData" and
    // "daemonBackups" only there.
    return {row("worktrees", "storage.category.worktrees", "arrow.triangle.branch"),
            row("logs", "storage.category.logs", "doc.text"),
            row("builds", "storage.category.builds", "hammer"),
            row("backups", "storage.category.backups", "clock.arrow.circlepath"),
            row("artifacts", "storage.category.artifacts", "shippingbox"),
            row("precious", "storage.category.precious", "lock.shield")};
}

QList<CategoryRow> categoryRows(const StorageBreakdown &b)
{
    const StorageBreakdown::Categories &c = b.categories;
    // Backups and app backups share one row, so both their sizes and their reclaimable amounts are
    // added; adding only one of the pairs would make the row disagree with itself. Precious data
    // gets a fixed reclaimable amount of 0, whatever the breakdown says.
    return {row("worktrees", "storage.category.worktrees", "arrow.triangle.branch", c.worktrees,
                b.reclaimableOf(QStringLiteral("worktrees"))),
            row("logs", "storage.category.logs", "doc.text", c.logs, b.reclaimableOf(QStringLiteral("logs"))),
            row("builds", "storage.category.builds", "hammer", c.builds, b.reclaimableOf(QStringLiteral("builds"))),
            row("backups", "storage.category.backups", "clock.arrow.circlepath", c.backups + c.appBackups,
                b.reclaimableOf(QStringLiteral("backups")) + b.reclaimableOf(QStringLiteral("appBackups"))),
            row("releaseData", "storage.category.release_data", "shippingbox", c.releaseData,
                b.reclaimableOf(QStringLiteral("releaseData"))),
            row("daemonBackups", "storage.category.daemon_backups", "archivebox", c.daemonBackups,
                b.reclaimableOf(QStringLiteral("daemonBackups"))),
            row("precious", "storage.category.precious", "lock.shield", c.precious, 0)};
}

double fraction(int64_t bytes, int64_t total)
{
    // A total below 1 counts as 1, which avoids a division by zero, and the clamp keeps the share
    // usable as a bar: 50 of 200 gives 0.25, while 5 of 0 gives 5 and is cut to 1.
    const double share = double(bytes) / double(std::max<int64_t>(total, 1));
    return std::clamp(share, 0.0, 1.0);
}

QString sizeText(int64_t bytes, const QLocale &locale)
{
    // Sizes under 1000 either way are shown in bytes, with a text of its own for exactly one. This
    // also ensures the loop below runs at least once, so `unit` is a valid index afterwards.
    if (bytes < 1000 && bytes > -1000)
        return bytes == 1 ? LanguageManager::text("storage.size.byte") : LanguageManager::text("storage.size.bytes", {locale.toString(qlonglong(bytes))});
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes);
    int unit = -1;
    // Decimal steps of 1000: 1,500,000 becomes 1500 (KB), then 1.5 (MB), and stops. The bound of 4
    // is the index of the last unit, so larger values stay in PB with a number above 1000.
    while ((value >= 1000 || value <= -1000) && unit < 4) {
        value /= 1000;
        ++unit;
    }
    // Kilobytes whole; larger units with one decimal unless it is zero.
    const int decimals = unit == 0 ? 0 : 1;
    QString number = locale.toString(value, 'f', decimals);
    // The tail is built from the locale because the number was: 2,000,000 bytes reads "2.0" or
    // "2,0" and becomes "2 MB" in either case.
    const QString zeroTail = locale.decimalPoint() + locale.zeroDigit();
    if (decimals == 1 && number.endsWith(zeroTail))
        number.chop(zeroTail.size());
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString elapsedString(const QDateTime &since, const QDateTime &now)
{
    // No start time yet reads as zero seconds.
    if (!since.isValid())
        return LanguageManager::text("storage.elapsed.seconds", {QStringLiteral("0")});
    // The tab's `now` moves only when it is set, so a scan may start after it; the floor of 0
    // keeps a negative time off the screen.
    const int64_t s = std::max<int64_t>(0, secondsBetween(since, now));
    if (s <= 59)
        return LanguageManager::text("storage.elapsed.seconds", {QString::number(s)});
    // Seconds are padded to two digits and minutes are not turned into hours: 125 s gives 2 and
    // "05", 3725 s gives 62 and "05".
    return LanguageManager::text("storage.elapsed.minutes",
                {QString::number(s / 60), QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'))});
}

QString agoString(const QDateTime &since, const QDateTime &now)
{
    // A negative difference, when the scan ended after the tab's `now`, falls under the first case
    // and reads as "just now".
    const int64_t s = secondsBetween(since, now);
    if (s < 10)
        return LanguageManager::text("storage.ago.just_now");
    if (s < 60)
        return LanguageManager::text("storage.ago.seconds", {QString::number(s)});
    if (s < 3600)
        return LanguageManager::text("storage.ago.minutes", {QString::number(s / 60)});
    // Whole hours, rounded down and without days: 7199 s gives 1, and 50 hours stay 50.
    return LanguageManager::text("storage.ago.hours", {QString::number(s / 3600)});
}

QString scanItemLabel(const QString &item)
{
    // The tool reports this step as a scan item although it is no category, so no progress row
    // holds a label for it.
    if (item == QLatin1String("candidates"))
        return LanguageManager::text("storage.scan_item.reclaimable");
    for (const CategoryRow &row : progressRows()) {
        if (row.key == item)
            return row.label.toLower();
    }
    // An item without a progress row is shown under the tool's own name.
    return item;
}

QString cardTitle(const std::optional<StorageBreakdown> &loaded)
{
    // Before a breakdown is loaded the plain title is used.
    return loaded && loaded->includesExternalWorktrees ? LanguageManager::text("storage.card_title_external") : LanguageManager::text("storage.card_title");
}

QString clearCacheSubtitle(const StorageBreakdown &b, const QLocale &locale)
{
    if (b.worktreeCandidates < 1)
        return LanguageManager::text("storage.clear_cache.nothing");
    // The second value is the sum of closed and live worktrees: 3 closed and 2 live give "3" and
    // "5".
    return LanguageManager::text("storage.clear_cache.subtitle",
                {QString::number(b.worktreeClosedCount), QString::number(b.worktreeClosedCount + b.worktreeLiveCount),
                 sizeText(b.worktreeCandidateBytes, locale)});
}

QString deepCleanSubtitle(const StorageBreakdown &b, const QLocale &locale)
{
    if (b.deepCandidates < 1)
        return LanguageManager::text("storage.deep_clean.nothing");
    // Singular and plural are separate texts that take the same two values, so a translation of
    // either may use the count.
    return LanguageManager::text(b.deepCandidates == 1 ? "storage.deep_clean.subtitle_one" : "storage.deep_clean.subtitle_many",
                {QString::number(b.deepCandidates), sizeText(b.deepCandidateBytes, locale)});
}

QString clearCacheMessage(const std::optional<StorageBreakdown> &loaded, const QLocale &locale)
{
    // The confirmation can be worded without a breakdown; it then gets a text that takes no count
    // or size.
    if (!loaded)
        return LanguageManager::text("storage.clear_cache.message_unknown");
    if (loaded->worktreeCandidates < 1)
        return LanguageManager::text("storage.clear_cache.nothing");
    return LanguageManager::text(loaded->worktreeCandidates == 1 ? "storage.clear_cache.message_one" : "storage.clear_cache.message_many",
                {QString::number(loaded->worktreeCandidates), sizeText(loaded->worktreeCandidateBytes, locale)});
}

QString deepCleanMessage(const std::optional<StorageBreakdown> &loaded, const QLocale &locale)
{
    if (!loaded)
        return LanguageManager::text("storage.deep_clean.message_unknown");
    return LanguageManager::text(loaded->deepCandidates == 1 ? "storage.deep_clean.message_one" : "storage.deep_clean.message_many",
                {QString::number(loaded->deepCandidates), sizeText(loaded->deepCandidateBytes, locale)});
}

} // namespace StorageTabRules
