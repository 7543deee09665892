#pragma once

#include "AccountDeviceStore.h"
#include "DeviceRelayAccess.h"
#include "PairCodeStore.h"
#include "PendingApprovalStore.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class NotificationCenter;
class QJSEngine;
class QNetworkAccessManager;
class QQmlEngine;
class RelaySettings;
class SessionLock;

// The Devices page's store: it makes this computer an approver of the user's
// account through its three stores — the devices waiting for approval, the
// account's devices, the pairing code — on the relay the settings name at
// each call. Main thread only.
class DeviceApprovalStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PendingApprovalStore *approvals READ approvals CONSTANT)
    Q_PROPERTY(AccountDeviceStore *devices READ devices CONSTANT)
    Q_PROPERTY(PairCodeStore *pairing READ pairing CONSTANT)
public:
    // What tests replace; the app takes the defaults.
    struct Options {
        // The daemon's and the account's tokens (the files when empty).
        DeviceRelayAccess::TokenSource daemonToken;
        DeviceRelayAccess::TokenSource accountToken;
        // The network of the relay clients (the thread's shared one when null).
        QNetworkAccessManager *session = nullptr;
        std::chrono::milliseconds pollInterval{5000};
        // The clock of the relative times (the system's when empty).
        std::function<int64_t()> now;
    };

    // `notifications`: where notifications go; none: nothing is
    // posted (an isolated instance). `sessionLock`: whether the session is
    // locked; none: never known, so a notification's Approve only opens the
    // page. Each must outlive the store.
    DeviceApprovalStore(RelaySettings &relaySettings, NotificationCenter *notifications, SessionLock *sessionLock,
                        QObject *parent = nullptr);
    DeviceApprovalStore(RelaySettings &relaySettings, NotificationCenter *notifications, SessionLock *sessionLock,
                        Options options, QObject *parent = nullptr);
    ~DeviceApprovalStore() override;
    static DeviceApprovalStore *create(QQmlEngine *engine, QJSEngine *);

    PendingApprovalStore *approvals() { return &m_approvals; }
    AccountDeviceStore *devices() { return &m_devices; }
    PairCodeStore *pairing() { return &m_pairing; }

    // A failed section's symbol, by the code of the rule that explained it.
    Q_INVOKABLE QString failureIcon(const QString &code) const;

private:
    DeviceRelayAccess m_relay;
    PendingApprovalStore m_approvals;
    AccountDeviceStore m_devices;
    PairCodeStore m_pairing;
};
