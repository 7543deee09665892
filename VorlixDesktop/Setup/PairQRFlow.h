#pragma once

#include "PairQRExchange.h"
#include "PairQRPhase.h"
#include "PairQRTokenCache.h"

#include <MacReadinessCore/MacReadiness.h>

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// Pairing this computer with the phone by a QR code: asks the relay for a
// short-lived code (or shows the cached one again while it is valid and
// unclaimed), counts down to its expiry, polls every 2 s until the phone
// claims it, and hands the daemon token the claim returns to the local
// daemon. A claim is acted on once: the code is marked used before the daemon
// is asked. Nothing is retried by itself.
class PairQRFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The setup page's store owns its QR pairing.")
    Q_PROPERTY(PairQRPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(int timeRemaining READ timeRemaining NOTIFY timeRemainingChanged)
    // "m:ss" of the time remaining.
    Q_PROPERTY(QString countdown READ countdown NOTIFY timeRemainingChanged)
    // What the readiness probe of the last request found missing ("" when nothing).
    Q_PROPERTY(QString readinessWarning READ readinessWarning NOTIFY readinessChanged)
public:
    static constexpr std::chrono::seconds pollInterval{2};
    static constexpr std::chrono::seconds pairedPause{1};

    struct Dependencies {
        PairQRTokenCache &cache;
        // The relay base of the moment.
        std::function<QString()> relayBase;
        std::function<QCoro::Task<std::optional<QString>>()> machineIdentity;
        // Blocking (it may look things up on the path); run off the GUI thread.
        std::function<MacReadiness()> readiness;
        // Gives the claimed daemon token to the local daemon; true when saved.
        std::function<QCoro::Task<bool>(QString)> completePairing;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    explicit PairQRFlow(Dependencies dependencies, QObject *parent = nullptr);
    ~PairQRFlow() override;

    const PairQRPhase &phase() const { return m_phase; }
    int timeRemaining() const { return m_timeRemaining; }
    QString countdown() const;
    QString readinessWarning() const;
    const std::optional<MacReadiness> &readiness() const { return m_readiness; }
    QString token() const { return m_token; }

    // A code from the cache or the relay, then the claim poll.
    QCoro::Task<> fetchQR();
    Q_INVOKABLE void fetch();
    // "New QR": forgets the cached code and asks for a fresh one.
    Q_INVOKABLE void newQR();
    // The page's second tick: the countdown, and expiry below one second.
    Q_INVOKABLE void tick();
    // The page went away: the poll stops (the cached code stays).
    Q_INVOKABLE void stop();

    static QDateTime parseRelayDate(const QString &text, const QDateTime &now);
    static QString readinessWarning(const std::optional<MacReadiness> &readiness);

Q_SIGNALS:
    void phaseChanged();
    void timeRemainingChanged();
    void readinessChanged();
    // A second after the phone paired this computer and its daemon saved it.
    void pairingFinished();

private:
    void setPhase(const PairQRPhase &phase);
    void setTimeRemaining(int seconds);
    void reuseCachedToken();
    void startQRPolling(const QString &token);
    QCoro::Task<> poll(QString token, quint64 generation);
    int secondsUntil(const QDateTime &moment) const;

    Dependencies m_deps;
    QNetworkAccessManager m_network;
    PairQRExchange m_exchange;
    PairQRPhase m_phase = PairQRPhase::loading();
    int m_timeRemaining = 0;
    std::optional<MacReadiness> m_readiness;
    QString m_token;
    quint64 m_pollGeneration = 0;
    quint64 m_fetchGeneration = 0;
};
