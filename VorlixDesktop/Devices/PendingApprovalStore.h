#pragma once

#include "DeviceRelayAccess.h"
#include "PendingRequestListModel.h"

#include <Foundation/ActionOutcome.h>
#include <DeviceApprovalCore/DeviceApprovalPendingRequest.h>
#include <Foundation/LoadState.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class NotificationCenter;
class SessionLock;

// The devices waiting to sign in to the user's account, with this computer as
// their approver. Every poll interval it asks the relay, with this computer's
// daemon token, for the waiting devices, announces each new one with a
// notification offering Approve and Deny, and approves or denies on the
// user's command. Every outcome ends in published state; nothing throws.
//
// A poll runs at a time: a tick finds one still running and skips; a refresh
// asked for explicitly supersedes a running one, whose reply is then dropped,
// so a stale list never takes down the notification of a request still
// waiting. Approve from a notification runs only after the user confirms it
// in the app on an unlocked session; otherwise it opens the Devices page on
// that request. Deny works from the notification. Main thread only.
class PendingApprovalStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the DeviceApprovalStore")
    Q_PROPERTY(PendingRequestListModel *pending READ pending CONSTANT)
    // Failed: its text is the relay's (or the transport's) own.
    Q_PROPERTY(LoadState pendingState READ pendingState NOTIFY pendingStateChanged)
    // The listed requests that still wait for a decision: those this computer
    // approved or denied while the relay still lists them are not counted.
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY waitingCountChanged)
    // The request a notification opened the page on ("" when none).
    Q_PROPERTY(QString focusedRequestId READ focusedRequestId NOTIFY focusedRequestChanged)
    // The request whose Approve, pressed on its notification, waits for the
    // user's confirmation in the app ("" when none), with what the dialog shows.
    Q_PROPERTY(QString confirmingRequestId READ confirmingRequestId NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmingDeviceName READ confirmingDeviceName NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmingFingerprint READ confirmingFingerprint NOTIFY confirmationChanged)
public:

    struct Options {
        DeviceRelayAccess::TokenSource daemonToken;
        std::chrono::milliseconds pollInterval{5000};
        // The clock of the relative times (the system's when empty).
        std::function<int64_t()> now;
    };

    // `notifications`: where notifications go; none: nothing is posted.
    // `sessionLock`: whether the session is locked; none: never known, so a
    // notification's Approve only opens the page. Each must outlive the store.
    PendingApprovalStore(const DeviceRelayAccess &relay, NotificationCenter *notifications, SessionLock *sessionLock,
                         Options options, QObject *parent = nullptr);

    // Starts polling: a refresh now and one every poll interval. Again: the
    // timer starts over.
    void start();
    void stop();
    bool isPolling() const { return m_timer.isActive(); }

    PendingRequestListModel *pending() { return &m_pendingModel; }
    // Newest first.
    const QList<DeviceApprovalPendingRequest> &pendingRequests() const { return m_pending; }
    const LoadState &pendingState() const { return m_pendingState; }
    int waitingCount() const { return m_waitingCount; }
    // The outcome of each request's last approve or deny, worded when shown.
    const QHash<QString, ActionOutcome> &actionOutcomes() const { return m_outcomes; }
    // Requests whose approve or deny runs.
    const QSet<QString> &acting() const { return m_acting; }
    QString focusedRequestId() const { return m_focused; }
    QString confirmingRequestId() const { return m_confirming; }
    QString confirmingDeviceName() const { return m_confirmingName; }
    QString confirmingFingerprint() const { return m_confirmingFingerprint; }

    // The operations, each awaitable; every one ends in published state.
    QCoro::Task<> refreshPendingAsync();
    // Ignored while an approve or deny of the same request runs, and after
    // one went through while the relay still lists the request.
    QCoro::Task<> approveAsync(QString requestId);
    QCoro::Task<> denyAsync(QString requestId);
    // The user pressed `action` on the notification of `requestId`.
    QCoro::Task<> notificationActionAsync(QString requestId, QString action);

    // The same, for the page: each returns at once.
    Q_INVOKABLE void refreshPending();
    Q_INVOKABLE void approve(const QString &requestId);
    Q_INVOKABLE void deny(const QString &requestId);
    // The dialog of a notification's Approve: approve that request, or leave it.
    Q_INVOKABLE void confirmNotificationApproval();
    Q_INVOKABLE void cancelNotificationApproval();
    Q_INVOKABLE void clearFocusedRequest();

Q_SIGNALS:
    void pendingStateChanged();
    void waitingCountChanged();
    void focusedRequestChanged();
    void confirmationChanged();
    // A notification's button asks for the Devices page.
    void devicesPageRequested();

private:
    enum class Decision { Approve, Deny };

    std::optional<QString> daemonToken() const;
    QCoro::Task<> act(QString requestId, Decision decision);
    void poll();
    void applyPending(const QList<DeviceApprovalPendingRequest> &fresh);
    void setPendingState(const LoadState &state);
    void setFocused(const QString &requestId);
    void setConfirming(const QString &requestId);
    void publishPending();
    void takeDownNotification(const QString &requestId);

    const DeviceRelayAccess &m_relay;
    NotificationCenter *m_notifications;
    SessionLock *m_sessionLock;
    Options m_options;
    QTimer m_timer;
    PendingRequestListModel m_pendingModel;

    QList<DeviceApprovalPendingRequest> m_pending;
    LoadState m_pendingState;
    quint64 m_pendingGeneration = 0;
    int m_pendingInFlight = 0;
    QSet<QString> m_notified;   // never shrinks: one notification per request
    QSet<QString> m_shown;      // notified and not taken down
    QHash<QString, ActionOutcome> m_outcomes;
    QSet<QString> m_acting;
    // Approved or denied, and still listed until the relay's list drops them:
    // a request is decided once. True: approved.
    QHash<QString, bool> m_decided;
    int m_waitingCount = 0;
    QString m_focused;
    QString m_confirming;
    QString m_confirmingName;
    QString m_confirmingFingerprint;
};
