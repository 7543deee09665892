/*
 * Times the relays' health endpoints and picks the fastest, both before connecting and while a
 * relay is in use. selectBeforeConnect races the built-in relays through race, which runs one
 * probe per base, and stores the winner in the user defaults; that stored winner is read back as
 * the fallback for a race in which no probe succeeds. PromotionTracker instead takes finished
 * probes round by round and names a new relay only after a lasting, clear lead, so its state must
 * be kept between rounds.
 */
#include "RelayLatencyRacer.h"

#include "AccountBuildSettings.h"
#include "RelayHealthProbe.h"

#include <DesktopIsolationCore/UserDefaults.h>

#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>

#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcRelaySelect, "com.quindarvel.vorlix.RelaySettings")

namespace RelayLatencyRacer {

void PromotionTracker::clear()
{
    pendingBase.reset();
    consecutiveWins = 0;
}

// Call once per round of probes. A round in which nothing answered, the current relay is fastest
// or the lead is too small ends the streak, so wins must be consecutive. With requiredWins 3, the
// first two rounds won by the same base return none and the third returns it and starts afresh.
std::optional<QString> PromotionTracker::evaluate(const QString &current, const QList<Probe> &probes,
                                                  double margin, int requiredWins)
{
    const Probe *fastest = nullptr;
    const Probe *currentProbe = nullptr;
    for (const Probe &p : probes) {
        if (!p.latencyMs)
            continue;
        // Strictly less, so on a tie the earlier probe in the list stays fastest.
        if (!fastest || *p.latencyMs < *fastest->latencyMs)
            fastest = &p;
        if (!currentProbe && p.base == current)
            currentProbe = &p;
    }
    if (!fastest || fastest->base == current) {
        clear();
        return std::nullopt;
    }
    // The lead is a share of the current latency: 200 ms against 150 ms gives 0.25, enough for a
    // margin of 0.2, while 200 against 170 gives 0.15 and ends the streak. A current relay without
    // a measurement skips this test, but the challenger still needs its wins.
    if (currentProbe) {
        const double c = *currentProbe->latencyMs;
        const double f = *fastest->latencyMs;
        if (c <= 0 || (c - f) / c < margin) {
            clear();
            return std::nullopt;
        }
    }
    const QString winner = fastest->base;
    if (pendingBase == winner) {
        ++consecutiveWins;
        if (consecutiveWins >= requiredWins) {
            clear();
            return winner;
        }
        return std::nullopt;
    }
    // A different challenger starts its own count at one; wins are not carried over from the
    // previous one.
    pendingBase = winner;
    consecutiveWins = 1;
    // The first win already suffices when one or fewer are required, and the check above is not
    // reached on this path.
    if (requiredWins < 2) {
        clear();
        return winner;
    }
    return std::nullopt;
}

QStringList builtInBases()
{
    return {AccountBuildSettings::relayGlobalBase(), AccountBuildSettings::relayChinaBase()};
}

static QString withoutOneSlash(QString text)
{
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

bool countsAsBuiltIn(const QString &base)
{
    return builtInBases().contains(withoutOneSlash(base));
}

// A custom text that equals a built-in base, with or without a trailing slash, becomes that
// built-in relay rather than a custom pin.
RelayEndpoint endpointForBase(const QString &base)
{
    const QString text = withoutOneSlash(base);
    if (text == AccountBuildSettings::relayGlobalBase())
        return RelayEndpoint::global();
    if (text == AccountBuildSettings::relayChinaBase())
        return RelayEndpoint::china();
    return RelayEndpoint::custom(text);
}

// The argument overrides the system's territory; none means ask the locale.
QString localeFallback(std::optional<bool> isChina)
{
    const bool china = isChina ? *isChina : QLocale().territory() == QLocale::China;
    return china ? AccountBuildSettings::relayChinaBase() : AccountBuildSettings::relayGlobalBase();
}

QString probeSummary(const QList<Probe> &probes)
{
    QStringList parts;
    for (const Probe &p : probes) {
        const QString value =
            p.latencyMs ? QString::asprintf("%.0fms", *p.latencyMs) : QStringLiteral("fail");
        parts << RelayEndpoint::hostOf(p.base) + QLatin1Char('=') + value;
    }
    return parts.join(QLatin1Char(' '));
}

QCoro::Task<std::optional<double>> probe(QString base)
{
    const QUrl url(base + QStringLiteral("/api/health"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        co_return std::nullopt;
    const RelayHealthProbe::Result reply =
        co_await RelayHealthProbe::get(url, probeTimeout, RelayHealthProbe::Cache::Bypass);
    // Only a 2xx reply counts as a measurement, so a relay that quickly answers 500 cannot win a
    // race.
    if (!reply.status || *reply.status < 200 || *reply.status > 299)
        co_return std::nullopt;
    co_return std::max(0.0, reply.elapsedMs);
}

namespace {

// The arguments are taken by value because they must outlive the caller's loop while the probe is
// suspended.
QCoro::Task<> probeInto(QString base, std::shared_ptr<QList<Probe>> results)
{
    const std::optional<double> ms = co_await probe(base);
    results->append(Probe{base, ms});
}

} // namespace

QCoro::Task<RaceResult> race(QStringList bases)
{
    auto results = std::make_shared<QList<Probe>>();
    std::vector<QCoro::Task<>> running;
    // A QCoro task starts running when it is called, so all probes are under way before the first
    // await below, and the race lasts about as long as its slowest probe, not their sum.
    running.reserve(bases.size());
    for (const QString &base : bases)
        running.push_back(probeInto(base, results));
    for (auto &task : running)
        co_await std::move(task);
    // Probes were appended as they finished, so their order may differ from that of the bases;
    // each carries its own base for that reason.
    RaceResult result;
    result.probes = *results;
    std::optional<double> best;
    for (const Probe &p : result.probes) {
        if (p.latencyMs && (!best || *p.latencyMs < *best)) {
            best = p.latencyMs;
            result.winner = p.base;
        }
    }
    co_return result;
}

QCoro::Task<Selection> selectBeforeConnect(std::optional<QString> currentCustomBase, UserDefaults *ud,
                                           std::optional<bool> isChinaLocale)
{
    // A true custom relay is kept without probing or touching the stored winner. A custom text
    // that names a built-in relay goes on to the race.
    if (currentCustomBase && !countsAsBuiltIn(*currentCustomBase))
        co_return Selection{*currentCustomBase, QStringLiteral("custom-pin"), {}};
    std::optional<QString> cached;
    if (ud) {
        const QVariant value = ud->value(QString::fromLatin1(winnerKey));
        if (value.isValid() && !value.isNull())
            cached = value.toString();
    }
    const RaceResult result = co_await race(builtInBases());
    if (result.winner) {
        // The defaults are optional: without them the race still decides, but nothing is
        // remembered. The time is stored in seconds since the epoch.
        if (ud) {
            ud->setValue(QString::fromLatin1(winnerKey), *result.winner);
            ud->setValue(QString::fromLatin1(winnerAtKey),
                         double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        }
        qCInfo(lcRelaySelect).noquote() << "[relay-select] macOS race: winner" << RelayEndpoint::hostOf(*result.winner)
                                        << "probes:" << probeSummary(result.probes);
        co_return Selection{*result.winner, QStringLiteral("race"), result.probes};
    }
    // The stored winner is used only if it is still a built-in base, so a value left from other
    // settings falls through to the locale's choice.
    const QString base = (cached && countsAsBuiltIn(*cached)) ? *cached : localeFallback(isChinaLocale);
    qCInfo(lcRelaySelect).noquote() << "[relay-select] macOS race: all probes failed, fallback"
                                    << RelayEndpoint::hostOf(base) << "probes:" << probeSummary(result.probes);
    co_return Selection{base, QStringLiteral("fallback"), result.probes};
}

} // namespace RelayLatencyRacer
