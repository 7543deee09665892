#pragma once

#include "ApprovedDeviceListModel.h"
#include "DeviceFailurePresentation.h"
#include "PendingRequestListModel.h"

#include <DeviceApprovalCore/DeviceApprovalActionResult.h>
#include <DeviceApprovalCore/DeviceApprovalPendingRequest.h>
#include <DeviceApprovalCore/UserDevice.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class ActionableFailureResolver;
class NotificationCenter;
class QJSEngine;
class QNetworkAccessManager;
class QQmlEngine;
class RelayClient;
class RelaySettings;
class SessionLock;

// Makes this computer an approver of the user's account. Every 5 s it asks the
// relay, with this computer's daemon token, for the devices waiting to sign in
// to the account, announces each new one with a notification offering
// Approve and Deny, and approves or denies on the user's command; with the
// signed-in account's token it lists the account's approved devices, revokes
// one, and asks for a pairing code another computer joins with. Every outcome
// ends in published state; nothing throws.
//
// A poll runs at a time: a tick finds one still running and skips; a refresh
// asked for explicitly supersedes a running one, whose reply is then dropped,
// so a stale list never takes down the notification of a request still
// waiting. Approve from a notification runs only after the user confirms it
// in the app on an unlocked session; otherwise it opens the Devices page on
// that request. Deny works from the notification. Main thread only.
class DeviceApprovalStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(PendingRequestListModel *pending READ pending CONSTANT)
    Q_PROPERTY(ApprovedDeviceListModel *approvedDevices READ approvedDevices CONSTANT)
    Q_PROPERTY(LoadKind pendingState READ pendingStateKind NOTIFY pendingStateChanged)
    Q_PROPERTY(QString pendingFailure READ pendingFailure NOTIFY pendingStateChanged)
    Q_PROPERTY(LoadKind devicesState READ devicesStateKind NOTIFY devicesStateChanged)
    Q_PROPERTY(QString devicesFailure READ devicesFailure NOTIFY devicesStateChanged)
    Q_PROPERTY(PairCodeKind pairCodeState READ pairCodeKind NOTIFY pairCodeStateChanged)
    Q_PROPERTY(QString pairCode READ pairCode NOTIFY pairCodeStateChanged)
    Q_PROPERTY(QString pairCodeFailure READ pairCodeFailure NOTIFY pairCodeStateChanged)
    // The request a notification opened the page on ("" when none).
    Q_PROPERTY(QString focusedRequestId READ focusedRequestId NOTIFY focusedRequestChanged)
    // The request whose Approve, pressed on its notification, waits for the
    // user's confirmation in the app ("" when none), with what the dialog shows.
    Q_PROPERTY(QString confirmingRequestId READ confirmingRequestId NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmingDeviceName READ confirmingDeviceName NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmingFingerprint READ confirmingFingerprint NOTIFY confirmationChanged)
public:
    // Unchecked: not asked yet. Unavailable: no credential (the pending list
    // without a daemon token: this computer is not paired; the device list
    // without an account token: signed out).
    enum class LoadKind { Unchecked, Unavailable, Loading, Loaded, Failed };
    Q_ENUM(LoadKind)
    enum class PairCodeKind { Idle, Loading, Ready, Failed };
    Q_ENUM(PairCodeKind)

    struct LoadState {
        LoadKind kind = LoadKind::Unchecked;
        QString message;  // Failed
        static LoadState of(LoadKind kind) { return {kind, {}}; }
        static LoadState failed(const QString &message) { return {LoadKind::Failed, message}; }
        bool operator==(const LoadState &) const = default;
    };
    struct PairCodeState {
        PairCodeKind kind = PairCodeKind::Idle;
        QString code;       // Ready: the code as the user types it
        QString expiresAt;  // Ready: the relay's expiry, as sent
        QString message;    // Failed
        static PairCodeState of(PairCodeKind kind) { return {kind, {}, {}, {}}; }
        static PairCodeState ready(const QString &code, const QString &expiresAt) { return {PairCodeKind::Ready, code, expiresAt, {}}; }
        static PairCodeState failed(const QString &message) { return {PairCodeKind::Failed, {}, {}, message}; }
        bool operator==(const PairCodeState &) const = default;
    };

    using TokenSource = std::function<std::optional<QString>()>;
    // What tests replace; the app takes the defaults.
    struct Options {
        // The daemon's and the account's tokens (the files when empty).
        TokenSource daemonToken;
        TokenSource accountToken;
        // The network of the relay clients (the thread's shared one when null).
        QNetworkAccessManager *session = nullptr;
        std::chrono::milliseconds pollInterval{5000};
        // The clock of the relative times (the system's when empty).
        std::function<int64_t()> now;
    };

    // Relay clients are made for every operation on the relay `relaySettings`
    // names then. `failures`: the relay error rules and their remedies, for
    // failed sections. `notifications`: where notifications go; none: nothing
    // is posted (an isolated instance). `sessionLock`: whether the session is
    // locked; none: never known, so a notification's Approve only opens the
    // page. Each must outlive the store.
    DeviceApprovalStore(RelaySettings &relaySettings, ActionableFailureResolver &failures,
                        NotificationCenter *notifications, SessionLock *sessionLock, QObject *parent = nullptr);
    DeviceApprovalStore(RelaySettings &relaySettings, ActionableFailureResolver &failures,
                        NotificationCenter *notifications, SessionLock *sessionLock, Options options,
                        QObject *parent = nullptr);
    ~DeviceApprovalStore() override;
    static DeviceApprovalStore *create(QQmlEngine *engine, QJSEngine *);

    // Starts polling: a refresh now and one every poll interval. Again: the
    // timer starts over.
    void start();
    void stop();
    bool isPolling() const { return m_timer.isActive(); }

    PendingRequestListModel *pending() { return &m_pendingModel; }
    ApprovedDeviceListModel *approvedDevices() { return &m_devicesModel; }
    // Newest first.
    const QList<DeviceApprovalPendingRequest> &pendingRequests() const { return m_pending; }
    // Every device of the account, in the relay's order.
    const QList<UserDevice> &devices() const { return m_devices; }
    const LoadState &pendingState() const { return m_pendingState; }
    LoadKind pendingStateKind() const { return m_pendingState.kind; }
    QString pendingFailure() const { return m_pendingState.message; }
    const LoadState &devicesState() const { return m_devicesState; }
    LoadKind devicesStateKind() const { return m_devicesState.kind; }
    QString devicesFailure() const { return m_devicesState.message; }
    const PairCodeState &pairCodeState() const { return m_pairCode; }
    PairCodeKind pairCodeKind() const { return m_pairCode.kind; }
    QString pairCode() const { return m_pairCode.code; }
    QString pairCodeFailure() const { return m_pairCode.message; }
    const QHash<QString, DeviceApprovalActionResult> &lastActionResult() const { return m_results; }
    // Requests whose approve or deny runs.
    const QSet<QString> &acting() const { return m_acting; }
    // Why the last revocation of a device failed, per device.
    const QHash<QString, QString> &revokeFailures() const { return m_revokeFailures; }
    QString focusedRequestId() const { return m_focused; }
    QString confirmingRequestId() const { return m_confirming; }
    QString confirmingDeviceName() const { return m_confirmingName; }
    QString confirmingFingerprint() const { return m_confirmingFingerprint; }

    // The operations, each awaitable; every one ends in published state.
    QCoro::Task<> refreshPendingAsync();
    // Ignored while an approve or deny of the same request runs.
    QCoro::Task<> approveAsync(QString requestId);
    QCoro::Task<> denyAsync(QString requestId);
    QCoro::Task<> refreshDevicesAsync();
    // Ignored while a revocation of the same device runs.
    QCoro::Task<> revokeAsync(QString deviceId);
    QCoro::Task<> requestPairCodeAsync();
    // The user pressed `action` on the notification of `requestId`.
    QCoro::Task<> notificationActionAsync(QString requestId, QString action);

    // The same, for the page: each returns at once.
    Q_INVOKABLE void refreshPending();
    Q_INVOKABLE void approve(const QString &requestId);
    Q_INVOKABLE void deny(const QString &requestId);
    Q_INVOKABLE void refreshDevices();
    Q_INVOKABLE void revoke(const QString &deviceId);
    Q_INVOKABLE void requestPairCode();
    // Done on the code panel: back to the idle panel (a reply still on its way is dropped).
    Q_INVOKABLE void dismissPairCode();
    // The dialog of a notification's Approve: approve that request, or leave it.
    Q_INVOKABLE void confirmNotificationApproval();
    Q_INVOKABLE void cancelNotificationApproval();
    Q_INVOKABLE void clearFocusedRequest();
    // A failed section's explanation, icon and button for the relay's text.
    Q_INVOKABLE DeviceFailurePresentation presentFailure(const QString &raw) const;
    Q_INVOKABLE void performRemedy(const QString &code) const;

Q_SIGNALS:
    void pendingStateChanged();
    void devicesStateChanged();
    void pairCodeStateChanged();
    void focusedRequestChanged();
    void confirmationChanged();
    // A notification's button asks for the Devices page.
    void devicesPageRequested();

private:
    enum class Decision { Approve, Deny };

    QUrl relayBase() const;
    RelayClient tokenClient(const QString &token) const;
    std::optional<QString> daemonToken() const;
    std::optional<QString> accountToken() const;
    QCoro::Task<> act(QString requestId, Decision decision);
    void poll();
    void applyPending(const QList<DeviceApprovalPendingRequest> &fresh);
    void setPendingState(const LoadState &state);
    void setDevicesState(const LoadState &state);
    void setPairCode(const PairCodeState &state);
    void setFocused(const QString &requestId);
    void setConfirming(const QString &requestId);
    void publishPending();
    void publishDevices();
    void takeDownNotification(const QString &requestId);

    RelaySettings &m_relaySettings;
    ActionableFailureResolver &m_failures;
    NotificationCenter *m_notifications;
    SessionLock *m_sessionLock;
    Options m_options;
    QTimer m_timer;
    PendingRequestListModel m_pendingModel;
    ApprovedDeviceListModel m_devicesModel;

    QList<DeviceApprovalPendingRequest> m_pending;
    LoadState m_pendingState;
    quint64 m_pendingGeneration = 0;
    int m_pendingInFlight = 0;
    QSet<QString> m_notified;   // never shrinks: one notification per request
    QSet<QString> m_shown;      // notified and not taken down
    QHash<QString, DeviceApprovalActionResult> m_results;
    QSet<QString> m_acting;
    QString m_focused;
    QString m_confirming;
    QString m_confirmingName;
    QString m_confirmingFingerprint;

    QList<UserDevice> m_devices;
    std::optional<QString> m_devicesToken;
    LoadState m_devicesState;
    QSet<QString> m_revoking;
    QHash<QString, QString> m_revokeFailures;

    PairCodeState m_pairCode;
    quint64 m_pairGeneration = 0;
};
