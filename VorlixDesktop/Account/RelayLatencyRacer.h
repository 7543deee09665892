#pragma once

#include "RelayEndpoint.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <optional>

class UserDefaults;

// Races the built-in relays' health endpoints and decides between them.
namespace RelayLatencyRacer {

struct Probe {
    QString base;
    std::optional<double> latencyMs;  // none when the probe failed
    bool operator==(const Probe &) const = default;
};

struct RaceResult {
    std::optional<QString> winner;
    QList<Probe> probes;  // in the order the probes finished
};

struct Selection {
    QString base;
    QString reason;  // "custom-pin", "race" or "fallback"
    QList<Probe> probes;
};

// The pending promotion of the re-probe: the other relay has to be clearly
// faster in `requiredWins` races in a row.
struct PromotionTracker {
    std::optional<QString> pendingBase;
    int consecutiveWins = 0;

    void clear();
    // The base to promote, or none.
    std::optional<QString> evaluate(const QString &current, const QList<Probe> &probes, double margin,
                                    int requiredWins);
    bool operator==(const PromotionTracker &) const = default;
};

inline constexpr char winnerKey[] = "com.vorlix.relayLatencyWinner";
inline constexpr char winnerAtKey[] = "com.vorlix.relayLatencyWinnerAt";
inline constexpr std::chrono::milliseconds probeTimeout{2500};

// Global first, China second.
QStringList builtInBases();
// Whether the text, with one trailing "/" removed, is a built-in base.
bool countsAsBuiltIn(const QString &base);
RelayEndpoint endpointForBase(const QString &base);
// The China base for a China locale (region "CN" when the flag is absent).
QString localeFallback(std::optional<bool> isChina);
// "host=83ms host=fail" for the log lines.
QString probeSummary(const QList<Probe> &probes);

// GET <base>/api/health, caches bypassed, 2.5 s; the latency of a 2xx reply,
// timed where the reply arrives (RelayHealthProbe).
QCoro::Task<std::optional<double>> probe(QString base);
// Probes every base at once and waits for all of them.
QCoro::Task<RaceResult> race(QStringList bases);
// The pre-connect choice: a custom pin stays; else the race winner (stored),
// else the cached winner or the locale.
QCoro::Task<Selection> selectBeforeConnect(std::optional<QString> currentCustomBase, UserDefaults *ud,
                                           std::optional<bool> isChinaLocale);

} // namespace RelayLatencyRacer
