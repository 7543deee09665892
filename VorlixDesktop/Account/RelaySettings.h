#pragma once

#include "RelayEndpoint.h"
#include "RelayLatencyRacer.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <optional>

// The one relay endpoint of the app: seeded at creation from the stored choice,
// the daemon's ".env" file, the last race winner or the locale; raced and
// promoted between the built-in relays; pinned to a custom relay by the user.
// Main thread only.
class RelaySettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString selectionReason READ selectionReason NOTIFY selectionReasonChanged)
    Q_PROPERTY(QString endpointLabel READ endpointLabel NOTIFY endpointChanged)
    Q_PROPERTY(QString baseURLString READ baseURLString NOTIFY endpointChanged)
    Q_PROPERTY(QString host READ host NOTIFY endpointChanged)
    Q_PROPERTY(bool isCustom READ isCustom NOTIFY endpointChanged)
public:
    static constexpr char labelKey[] = "com.vorlix.relayEndpointLabel";
    static constexpr char customURLKey[] = "com.vorlix.relayEndpointCustomURL";
    static constexpr double promotionMargin = 0.15;
    static constexpr int promotionRequiredWins = 2;

    // Seeds a new instance from the stored choice.
    // No default constructor: QML takes the app's instance from create().
    // Over the app's preferences.
    explicit RelaySettings(QObject *parent);
    RelaySettings(UserDefaults &defaults, QObject *parent);
    ~RelaySettings() override;

    static RelaySettings *create(QQmlEngine *, QJSEngine *);

    const RelayEndpoint &endpoint() const { return m_endpoint; }
    // Stores the endpoint and persists it.
    void setEndpoint(const RelayEndpoint &endpoint);
    QString selectionReason() const { return m_selectionReason; }
    QString endpointLabel() const { return m_endpoint.label(); }
    QString baseURLString() const { return m_endpoint.baseURLString(); }
    QString host() const { return m_endpoint.host(); }
    bool isCustom() const { return m_endpoint.isCustom(); }
    const RelayLatencyRacer::PromotionTracker &promotionTracker() const { return m_tracker; }
    bool isReprobing() const { return m_reprobeTimer != nullptr; }

    // Pins a custom relay (the caller normalises the text). Refused, with the
    // reason in `error`, when the text is not a usable relay address.
    Q_INVOKABLE bool applyCustomEndpoint(const QString &url, QString *error = nullptr);
    // Drops the pin, chooses a built-in relay, races, and re-probes every 300 s.
    QCoro::Task<> clearCustomAndReselect();
    // Rewrites the relay lines of "daemon/.env" from the current endpoint,
    // keeping every other line. False when nothing was written.
    bool writeDotEnv() const { return writeDotEnv(m_endpoint); }
    // The same for a given endpoint; false, with the reason in `error`, when
    // nothing was written.
    static bool writeDotEnv(const RelayEndpoint &endpoint, QString *error = nullptr);
    // The endpoint named by the "RELAY_URL=" line of "daemon/.env", or none.
    static std::optional<RelayEndpoint> readDotEnv();
    static QString dotEnvPath();

    // Races the built-in relays before the first connection (unless pinned).
    QCoro::Task<RelayEndpoint> selectFastestBeforeConnect();
    // Re-probes every `intervalSeconds`; the first firing one interval from now.
    void startPeriodicReselect(double intervalSeconds);
    void stopPeriodicReselect();
    // One re-probe; switches relays after two clearly faster races in a row.
    QCoro::Task<RelayEndpoint> reprobeAndMaybePromote();

Q_SIGNALS:
    void endpointChanged();
    void selectionReasonChanged();
    // The other built-in relay was promoted after a faster race.
    void relayPromoted(const QString &baseURL);

private:
    void setSelectionReason(const QString &reason);
    void persistToUserDefaults();

    UserDefaults &m_defaults;
    QString m_selectionReason = QStringLiteral("seed");
    RelayEndpoint m_endpoint = RelayEndpoint::global();
    QTimer *m_reprobeTimer = nullptr;
    RelayLatencyRacer::PromotionTracker m_tracker;
};
