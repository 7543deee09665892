#pragma once

#include <Account/RelayLatencyMonitor.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class AccountSession;
class RelayClient;
class RelaySettings;

// The relay as the supervisor watches it: the current relay's health every
// 15 s for the latency monitor, this Mac's presence among the account's Macs
// (phone connected, last seen), the relay choice at start-up, and the relay
// client authenticated with the account token for the current relay.
class RelayHealth : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns its relay health.")
    Q_PROPERTY(RelayLatencyMonitor *latencyMonitor READ latencyMonitor CONSTANT)
    Q_PROPERTY(bool phoneConnected READ phoneConnected NOTIFY phoneConnectedChanged)
    // Invalid when the relay gave none.
    Q_PROPERTY(QDateTime phoneLastSeenAt READ phoneLastSeenAtValue NOTIFY phoneLastSeenAtChanged)
public:
    static constexpr std::chrono::milliseconds latencyInterval{15000};
    static constexpr std::chrono::milliseconds latencyProbeTimeout{8000};
    static constexpr std::chrono::seconds presenceRefreshSpacing{5};

    RelayHealth(RelaySettings &relaySettings, AccountSession &session, QObject *parent = nullptr);
    ~RelayHealth() override;

    RelayLatencyMonitor *latencyMonitor() const { return m_latencyMonitor; }
    bool isLatencyTimerActive() const { return m_latencyTimer.isActive(); }
    bool phoneConnected() const { return m_phoneConnected; }
    std::optional<QDateTime> phoneLastSeenAt() const { return m_phoneLastSeenAt; }
    QDateTime phoneLastSeenAtValue() const { return m_phoneLastSeenAt.value_or(QDateTime()); }

    // One GET of the current relay's health; exactly one sample for the monitor.
    QCoro::Task<> checkLatency();
    // The other built-in relay was promoted: the old relay's latency goes at once.
    void relayPromoted();
    // Forgets the shown latency (a relay change under way).
    void resetLatency() { m_latencyMonitor->reset(); }
    // This Mac's record among the account's Macs, at most once every 5 s.
    void refreshPhonePresenceIfNeeded();
    // The relay client with the stored account token, for the current relay;
    // rebuilt after every change of endpoint, so the token never goes to a
    // relay the user left.
    std::shared_ptr<const RelayClient> accountClient();
    // The health timer, the first relay selection and its probe, and the
    // periodic re-selection.
    void start();

    // Parses a relay time ("2026-01-02T03:04:05Z"); none with fractional seconds.
    static std::optional<QDateTime> parseRelayDate(const std::optional<QString> &text);

Q_SIGNALS:
    void phoneConnectedChanged();
    void phoneLastSeenAtChanged();

private:
    QCoro::Task<> refreshPhonePresence(QString daemonToken);
    QCoro::Task<> selectRelayAtStartup();

    RelaySettings &m_relaySettings;
    AccountSession &m_session;
    RelayLatencyMonitor *m_latencyMonitor = nullptr;
    QTimer m_latencyTimer;
    std::optional<std::chrono::steady_clock::time_point> m_lastPresenceRefresh;
    bool m_phoneConnected = false;
    std::optional<QDateTime> m_phoneLastSeenAt;
    std::shared_ptr<const RelayClient> m_accountClient;
};
