#pragma once

#include "ActivitySummary.h"

#include <UiKit/Tone.h>

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

// What the Activity report shows, worked out from a summary: the week (the
// last seven listed days) with its sums, connection uptime, agent mix and top
// features, plus the formatting and chart rules. Pure; the texts are fixed
// English, integers plain decimal.
struct ActivityStatistics {
    int64_t weekActiveMs = 0;
    int64_t weekSessions = 0;
    int64_t weekPanes = 0;
    int64_t weekCrewSpawns = 0;
    int64_t weekConnected = 0;
    int64_t weekDisconnected = 0;
    int weekUptimePct = 100;
    // Largest first; equal totals keep the order their keys first appear in.
    QList<QPair<QString, int64_t>> weekMixByKind;
    QList<QPair<QString, int64_t>> weekTopFeatures;  // at most three

    static ActivityStatistics of(const ActivitySummary &summary);

    // The last min(7, n) days.
    static QList<DailyRollup> week(const QList<DailyRollup> &days);
    // Connected share in percent, halves away from zero; 100 without events.
    static int uptimePercent(int64_t connected, int64_t disconnected);
    // "2h 5m", "45m", "<1m", "0m".
    static QString formatDuration(int64_t ms);
    // "1 session", "12 sessions".
    static QString sessionsPhrase(int64_t count);
    // The busiest listed day's active time, at least 1.
    static int64_t peakActiveMs(const QList<DailyRollup> &days);
    // A chart bar in a 44-point frame, never below 4.
    static double barHeight(int64_t ms, int64_t peak);
    // The agent mix row's share of its bar, at least 2 %.
    static double barFraction(int64_t ms, int64_t total);
    // "Claude", "Codex", "Cursor", "Gemini" (also "agy"), else "Other".
    static QString agentLabel(const QString &kind);
    // The tone of a kind's bar.
    static Tone::Value agentTint(const QString &kind);

    bool operator==(const ActivityStatistics &) const = default;
};
