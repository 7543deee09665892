/*
 * Runs a pairing as two coroutines: fetchQR() gets a code from the cache or the relay and shows
 * it, then poll() asks the relay until the code is claimed and hands the token on. Each keeps the
 * generation number it began with and quits after an await once the member has moved on, which is
 * how a newer fetch, stop() or an expiry calls it off. The object can be destroyed during an
 * await, so a QPointer is tested before members are used again.
 */
#include "PairQRFlow.h"

#include <Foundation/LanguageManager.h>
#include <PairFlowCore/PairFlowFormat.h>

#include <QPointer>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTimer>

#include <algorithm>

// m_exchange is given m_network, which is declared ahead of it and is therefore built first and
// destroyed last.
PairQRFlow::PairQRFlow(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_exchange(m_network)
{
    // The warning and a failure already shown are worded again in the new language.
    LanguageManager::follow(this, [this] {
        Q_EMIT readinessChanged();
        // The phase stores a text key, so its value has not changed and setPhase() would send no
        // signal.
        if (m_phase.kind() == PairQRPhase::Kind::failed)
            Q_EMIT phaseChanged();
    });
}

PairQRFlow::~PairQRFlow()
{
    ++m_pollGeneration;
}

QString PairQRFlow::countdown() const
{
    return PairFlowFormat::countdown(m_timeRemaining);
}

QString PairQRFlow::readinessWarning() const
{
    return readinessWarning(m_readiness);
}

QString PairQRFlow::readinessWarning(const std::optional<MacReadiness> &readiness)
{
    // No probe has finished yet, which is not the same as nothing missing, but both read as no
    // warning.
    if (!readiness)
        return {};
    QStringList missing;
    if (!readiness->tmuxInstalled)
        missing << LanguageManager::text(QStringLiteral("setup.qr.readiness.tmux"));
    if (!readiness->agentCliFound)
        missing << LanguageManager::text(QStringLiteral("setup.qr.readiness.agent"));
    if (missing.isEmpty())
        return {};
    return LanguageManager::text(QStringLiteral("setup.qr.readiness.warning"),
                                 {missing.join(LanguageManager::text(QStringLiteral("setup.qr.readiness.and")))});
}

QDateTime PairQRFlow::parseRelayDate(const QString &text, const QDateTime &now)
{
    // The text has no zone. It is read as a plain clock time and then labelled UTC without
    // conversion, so 12:00:00 stays 12:00:00 UTC. Text in another form gives an expiry 1800 s,
    // half an hour, after `now`.
    QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!parsed.isValid())
        return now.addSecs(1800);
    parsed.setTimeZone(QTimeZone::utc());
    return parsed;
}

int PairQRFlow::secondsUntil(const QDateTime &moment) const
{
    // Whole seconds, the fraction dropped, never below 0.
    const qint64 ms = m_deps.now().msecsTo(moment);
    return int(std::max<qint64>(0, ms / 1000));
}

void PairQRFlow::setPhase(const PairQRPhase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void PairQRFlow::setTimeRemaining(int seconds)
{
    if (m_timeRemaining == seconds)
        return;
    m_timeRemaining = seconds;
    Q_EMIT timeRemainingChanged();
}

void PairQRFlow::fetch()
{
    fetchQR();
}

void PairQRFlow::newQR()
{
    // A request under way is left to finish. The phase also starts as loading, so this does
    // nothing before the first fetch.
    if (m_phase.kind() == PairQRPhase::Kind::loading)
        return;
    // Must go before the fetch, which would otherwise show the same code again while it is
    // reusable.
    m_deps.cache.current.reset();
    fetchQR();
}

void PairQRFlow::stop()
{
    ++m_pollGeneration;
}

void PairQRFlow::reuseCachedToken()
{
    if (!m_deps.cache.current)
        return;
    const QRTokenSnapshot snapshot = *m_deps.cache.current;
    m_token = snapshot.token;
    setPhase(PairQRPhase::ready(snapshot.qrPayload, snapshot.expiresAt));
    setTimeRemaining(secondsUntil(snapshot.expiresAt));
    startQRPolling(snapshot.token);
}

QCoro::Task<> PairQRFlow::fetchQR()
{
    QPointer<PairQRFlow> self(this);
    // Raised even when the cache answers, so an older request still waiting for the relay cannot
    // replace the code shown here.
    const quint64 generation = ++m_fetchGeneration;
    const QDateTime now = m_deps.now();
    if (m_deps.cache.current && m_deps.cache.current->reusableAt(now)) {
        reuseCachedToken();
        co_return;
    }
    setPhase(PairQRPhase::loading());
    // The former code is off the screen from here, so its poll ends too.
    ++m_pollGeneration;
    const QUrl url = PairQRExchange::initUrl(m_deps.relayBase());
    if (url.isEmpty()) {
        setPhase(PairQRPhase::failed(QStringLiteral("setup.qr.error.invalid_relay")));
        co_return;
    }
    const MacReadiness readiness = co_await QtConcurrent::run(m_deps.readiness);
    // `self` is tested first because the member cannot be read once the object is gone. The same
    // pair of tests follows each await in this method.
    if (!self || generation != m_fetchGeneration)
        co_return;
    m_readiness = readiness;
    Q_EMIT readinessChanged();
    auto identifying = m_deps.machineIdentity();
    const std::optional<QString> identity = co_await std::move(identifying);
    if (!self || generation != m_fetchGeneration)
        co_return;
    if (!identity) {
        setPhase(PairQRPhase::failed(QStringLiteral("setup.qr.error.no_identity")));
        co_return;
    }
    PairQRExchange::InitBody body{readiness.tmuxInstalled, *identity, readiness.agentCliFound};
    auto asking = m_exchange.init(url, body);
    const PairQRExchange::InitOutcome outcome = co_await std::move(asking);
    if (!self || generation != m_fetchGeneration)
        co_return;
    using Kind = PairQRExchange::InitOutcome::Kind;
    // The values go into the phase unworded: a 429 with a wait of 60 becomes the rateLimited key
    // and "60".
    switch (outcome.kind) {
    case Kind::network:
        setPhase(PairQRPhase::failed(QStringLiteral("qr.error.network"), {outcome.detail}));
        co_return;
    case Kind::rateLimited:
        setPhase(PairQRPhase::failed(QStringLiteral("qr.error.rateLimited"), {QString::number(outcome.retryAfterSeconds)}));
        co_return;
    case Kind::serverError:
        setPhase(PairQRPhase::failed(QStringLiteral("qr.error.serverError"), {QString::number(outcome.status)}));
        co_return;
    case Kind::code:
        break;
    }
    // The clock is read again because the awaits above took time; the fallback expiry then runs
    // from the relay's answer, not from the start of the request.
    const QDateTime expiresAt = parseRelayDate(outcome.resp.expires_at, m_deps.now());
    // Stored before the poll starts, since a claim marks this cache entry as consumed.
    m_deps.cache.current = QRTokenSnapshot{outcome.resp.token, outcome.resp.qr_payload, expiresAt, false};
    m_token = outcome.resp.token;
    setPhase(PairQRPhase::ready(outcome.resp.qr_payload, expiresAt));
    setTimeRemaining(secondsUntil(expiresAt));
    startQRPolling(outcome.resp.token);
}

void PairQRFlow::tick()
{
    if (m_phase.kind() != PairQRPhase::Kind::ready)
        return;
    const qint64 ms = m_deps.now().msecsTo(m_phase.expiresAt());
    setTimeRemaining(int(std::max<qint64>(0, ms / 1000)));
    // Uses the milliseconds, not the rounded seconds: 1500 ms shows 1 and stays ready, 999 ms
    // shows 0 and expires in the same tick.
    if (ms < 1000) {
        setPhase(PairQRPhase::expired());
        // Ends the poll, so that a claim of the expired code arriving later is not acted on.
        ++m_pollGeneration;
    }
}

void PairQRFlow::startQRPolling(const QString &token)
{
    // The raised number belongs to the new poll alone, so an earlier one stops at its next test
    // and two never go on side by side.
    poll(token, ++m_pollGeneration);
}

// The token is taken by value because the coroutine outlives the call, and a reference could
// dangle after the first await.
QCoro::Task<> PairQRFlow::poll(QString token, quint64 generation)
{
    QPointer<PairQRFlow> self(this);
    while (self && generation == m_pollGeneration) {
        // The pause comes first in each round, so the first question goes out 2 s after the code
        // is shown and a failing relay is not asked in a tight loop.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(pollInterval);
        co_await pause;
        if (!self || generation != m_pollGeneration)
            co_return;
        // The base is read anew each round; an unusable one skips the round and keeps the poll
        // alive.
        const QUrl url = PairQRExchange::statusUrl(m_deps.relayBase(), token);
        if (url.isEmpty())
            continue;
        auto asking = m_exchange.status(url);
        const PairQRLogic::QrStatusResp status = co_await std::move(asking);
        if (!self || generation != m_pollGeneration)
            co_return;
        // A claim without a daemon token cannot be completed, so it counts as not claimed yet.
        if (!status.claimed || !status.daemon_token)
            continue;
        // Claimed: never shown again, whatever the daemon says.
        m_deps.cache.markConsumed();
        // From here only `self` is tested: the code is used up, so a stop() while the daemon is
        // saving does not call off the pairing.
        ++m_pollGeneration;
        auto completing = m_deps.completePairing(*status.daemon_token);
        const bool saved = co_await std::move(completing);
        if (!self)
            co_return;
        if (!saved) {
            setPhase(PairQRPhase::failed(QStringLiteral("setup.qr.error.daemon_refused")));
            co_return;
        }
        setPhase(PairQRPhase::paired());
        QTimer settle;
        settle.setSingleShot(true);
        settle.start(pairedPause);
        co_await settle;
        if (self)
            Q_EMIT self->pairingFinished();
        co_return;
    }
}
