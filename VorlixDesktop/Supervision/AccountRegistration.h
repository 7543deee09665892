#pragma once

#include "AccountRegistrationState.h"

#include <PairFlowCore/AccountRegistrationProbe.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

class AccountSession;
class DaemonPairing;
class RelayError;
class RelayHealth;
class RelaySettings;

// Registration of this Mac with the signed-in account: the automatic
// registration after sign-in, the check of an existing registration against
// the relay, the retry, and the replacement of a registered Mac when the
// account has no free place.
class AccountRegistration : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns its account registration.")
    Q_PROPERTY(AccountRegistrationState state READ state NOTIFY stateChanged)
    // The error of the last replacement ("" when none).
    Q_PROPERTY(QString macReplacementError READ macReplacementErrorText NOTIFY macReplacementErrorChanged)
    Q_PROPERTY(bool macReplacementInFlight READ macReplacementInFlight NOTIFY macReplacementInFlightChanged)
public:
    AccountRegistration(DaemonPairing &pairing, RelayHealth &relayHealth, RelaySettings &relaySettings,
                        AccountSession &session, QObject *parent = nullptr);
    ~AccountRegistration() override;

    const AccountRegistrationState &state() const { return m_state; }
    std::optional<QString> macReplacementError() const { return m_macReplacementError; }
    QString macReplacementErrorText() const { return m_macReplacementError.value_or(QString()); }
    bool macReplacementInFlight() const { return m_macReplacementInFlight; }
    bool registrationAttempted() const { return m_registrationAttempted; }
    bool probeAttempted() const { return m_probeAttempted; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void replaceMac(qint64 oldDaemonID, const QString &password);
    // After a status of a paired daemon: checks the registration once per session.
    void probeExistingIfNeeded();
    // After a status of an unpaired daemon: registers once per session.
    void autoRegisterIfNeeded();
    void applyProbe(AccountRegistrationProbe probe);
    // Each sign-in re-arms the steps that follow the next status.
    void rearm();

    // The user's text for a refused registration or replacement.
    static QString failureMessage(const RelayError &error);

Q_SIGNALS:
    void stateChanged();
    void macReplacementErrorChanged();
    void macReplacementInFlightChanged();
    // This Mac is registered: readiness is checked again.
    void registered();

private:
    void setState(const AccountRegistrationState &state);
    void setReplacementError(const std::optional<QString> &error);
    void setReplacementInFlight(bool inFlight);
    void start();
    QCoro::Task<> registerMac();
    QCoro::Task<> probe(QString daemonToken);
    QCoro::Task<> replaceMacTask(int64_t oldDaemonID, QString password);

    DaemonPairing &m_pairing;
    RelayHealth &m_relayHealth;
    RelaySettings &m_relaySettings;
    AccountSession &m_session;
    AccountRegistrationState m_state;
    std::optional<QString> m_macReplacementError;
    bool m_macReplacementInFlight = false;
    bool m_registrationAttempted = false;
    bool m_probeAttempted = false;
};
