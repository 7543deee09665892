/*
 * Reduces a summary to the figures of the Activity report and supplies its formatting and scaling
 * rules. of() cuts the list to the week first, and its sums, uptime and rankings all use that same
 * cut. The helpers are free of state, so the chart model can use them on the full list of days.
 */
#include "ActivityStatistics.h"

#include <Foundation/LanguageManager.h>

#include <algorithm>
#include <cmath>

namespace {

// Totals per key over the days, in the order keys first appear, largest first.
QList<QPair<QString, int64_t>> ranked(const QList<DailyRollup> &days, QMap<QString, int64_t> DailyRollup::*counts)
{
    // A list rather than a map, so that first-seen order survives. Within one day the keys come in
    // QMap's sorted order.
    QList<QPair<QString, int64_t>> totals;
    for (const DailyRollup &day : days) {
        const QMap<QString, int64_t> &map = day.*counts;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            auto found = std::find_if(totals.begin(), totals.end(), [&](const auto &entry) { return entry.first == it.key(); });
            if (found == totals.end())
                totals.append({it.key(), it.value()});
            else
                found->second += it.value();
        }
    }
    // Must be stable to keep that order on ties: a 5 and b 5 on one day, then b 3 and c 8 on the
    // next, give b 8, c 8, a 5.
    std::stable_sort(totals.begin(), totals.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return totals;
}

} // namespace

QList<DailyRollup> ActivityStatistics::week(const QList<DailyRollup> &days)
{
    // Relies on the days being listed oldest first: 14 days start at index 7, while 5 days would
    // give -2 and are clamped to 0, which keeps them all.
    return days.mid(std::max<qsizetype>(0, days.size() - 7));
}

ActivityStatistics ActivityStatistics::of(const ActivitySummary &summary)
{
    ActivityStatistics stats;
    const QList<DailyRollup> days = week(summary.last14Days);
    for (const DailyRollup &day : days) {
        stats.weekActiveMs += day.totalActiveMs;
        stats.weekSessions += day.sessions;
        stats.weekPanes += day.panesOpened;
        stats.weekCrewSpawns += day.crewSpawns;
        stats.weekConnected += day.pairingConnected;
        stats.weekDisconnected += day.pairingDisconnected;
    }
    stats.weekUptimePct = uptimePercent(stats.weekConnected, stats.weekDisconnected);
    stats.weekMixByKind = ranked(days, &DailyRollup::activeMsByKind);
    stats.weekTopFeatures = ranked(days, &DailyRollup::featureCounts).mid(0, 3);
    return stats;
}

int ActivityStatistics::uptimePercent(int64_t connected, int64_t disconnected)
{
    // These are counts of events, not time. 7 connects and 1 disconnect give 87.5, rounded to 88;
    // with no events the division is skipped.
    const int64_t all = connected + disconnected;
    if (all < 1)
        return 100;
    return int(std::round(double(connected) / double(all) * 100.0));
}

QString ActivityStatistics::formatDuration(int64_t ms)
{
    // Minutes left after whole hours: 7500000 ms is 125 minutes, so 5 remain beside 2 hours. Below
    // one hour this is the full count, and seconds are cut off, not rounded.
    const int64_t minutes = (ms / 60000) % 60;
    if (ms >= 3600000)
        return LanguageManager::text("taskboard.duration.hours_minutes", {QString::number(ms / 3600000), QString::number(minutes)});
    if (minutes >= 1)
        return LanguageManager::text("taskboard.duration.minutes", {QString::number(minutes)});
    return LanguageManager::text(ms > 0 ? "taskboard.duration.under_a_minute" : "taskboard.duration.zero");
}

QString ActivityStatistics::sessionsPhrase(int64_t count)
{
    return LanguageManager::text(count == 1 ? "taskboard.activity.one_session" : "taskboard.activity.sessions",
                     {QString::number(count)});
}

int64_t ActivityStatistics::peakActiveMs(const QList<DailyRollup> &days)
{
    // Starting at 1 keeps the result usable as a divisor for an empty list or days without
    // activity.
    int64_t peak = 1;
    for (const DailyRollup &day : days)
        peak = std::max(peak, day.totalActiveMs);
    return peak;
}

double ActivityStatistics::barHeight(int64_t ms, int64_t peak)
{
    // Half of the peak gives 22 points. Anything under a eleventh of the peak, zero included, is
    // lifted to 4 so the bar stays visible.
    return std::max(double(ms) * 44.0 / double(std::max<int64_t>(peak, 1)), 4.0);
}

double ActivityStatistics::barFraction(int64_t ms, int64_t total)
{
    // The floor means that the shares of several small rows can add up to more than 1.
    return std::max(double(ms) / double(std::max<int64_t>(total, 1)), 0.02);
}

QString ActivityStatistics::agentLabel(const QString &kind)
{
    if (kind == QLatin1String("claude"))
        return LanguageManager::text("taskboard.agent.claude");
    if (kind == QLatin1String("cursor"))
        return LanguageManager::text("taskboard.agent.cursor");
    if (kind == QLatin1String("codex"))
        return LanguageManager::text("taskboard.agent.codex");
    if (kind == QLatin1String("gemini") || kind == QLatin1String("agy"))
        return LanguageManager::text("taskboard.agent.gemini");
    return LanguageManager::text("taskboard.agent.other");
}

// Uses the same kinds as agentLabel(), with "agy" sharing the gemini case; a kind added to one
// belongs in the other, or its label and colour would disagree.
Tone::Value ActivityStatistics::agentTint(const QString &kind)
{
    if (kind == QLatin1String("claude"))
        return Tone::Accent;
    if (kind == QLatin1String("cursor"))
        return Tone::Warn;
    if (kind == QLatin1String("codex"))
        return Tone::Ok;
    if (kind == QLatin1String("gemini") || kind == QLatin1String("agy"))
        return Tone::Reconnecting;
    return Tone::Muted;
}
