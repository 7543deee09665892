#pragma once

#include "StorageBreakdown.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

// The storage tab's texts and rows over plain values, in the user's language.
namespace StorageTabRules {

struct CategoryRow {
    QString key;
    QString label;
    QString symbol;
    int64_t bytes = 0;
    int64_t reclaimable = 0;
    bool operator==(const CategoryRow &) const = default;
};

// The scan's progress list: the six categories the scan measures, in order.
QList<CategoryRow> progressRows();
// The breakdown's seven rows (backups include the app's; artifacts have none).
QList<CategoryRow> categoryRows(const StorageBreakdown &breakdown);
// The share of the total a row takes, 0 to 1 (a total of 0 counts as 1).
double fraction(int64_t bytes, int64_t total);

// A size in decimal units ("800 MB", "1.2 GB", "150 bytes").
QString sizeText(int64_t bytes, const QLocale &locale);
// "7s", "1m 05s", "75m 00s"; "0s" without a start or for a start ahead.
QString elapsedString(const QDateTime &since, const QDateTime &now);
// "just now", "45s ago", "3m ago", "2h ago".
QString agoString(const QDateTime &since, const QDateTime &now);
// What "Measuring …" names for the scan's current item.
QString scanItemLabel(const QString &item);

QString cardTitle(const std::optional<StorageBreakdown> &loaded);
QString clearCacheSubtitle(const StorageBreakdown &b, const QLocale &locale);
QString deepCleanSubtitle(const StorageBreakdown &b, const QLocale &locale);
// The confirmations, for the breakdown on screen (none while scanning or failed).
QString clearCacheMessage(const std::optional<StorageBreakdown> &loaded, const QLocale &locale);
QString deepCleanMessage(const std::optional<StorageBreakdown> &loaded, const QLocale &locale);

} // namespace StorageTabRules
