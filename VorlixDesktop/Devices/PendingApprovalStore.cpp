/*
 * Keeps the list of waiting device requests in step with the relay and carries out the user's
 * decisions on them. A refresh, by timer or on demand, passes its reply to applyPending, which
 * replaces m_pending, prunes state of requests no longer listed and posts notifications. A
 * decision runs through act, which records its outcome and then refreshes. publishPending builds
 * the model's rows from m_pending, m_decided, m_acting, m_outcomes and m_focused, so it must run
 * after a change to one of them for the page to see it.
 */
#include "PendingApprovalStore.h"

#include "DeviceApprovalNotification.h"
#include "DeviceRowText.h"

#include <DeviceApprovalCore/DeviceApprovalActionClassifier.h>
#include <Foundation/LanguageManager.h>
#include <Platform/NotificationCenter.h>
#include <Platform/SessionLock.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayTransportError.h>
#include <UiKit/BoundedText.h>

#include <QPointer>

#include <algorithm>

// m_pendingModel takes its clock from m_options, not from the moved-from parameter, so m_options
// must stay declared before it in the class.
PendingApprovalStore::PendingApprovalStore(const DeviceRelayAccess &relay, NotificationCenter *notifications,
                                           SessionLock *sessionLock, Options options, QObject *parent)
    : QObject(parent),
      m_relay(relay),
      m_notifications(notifications),
      m_sessionLock(sessionLock),
      m_options(std::move(options)),
      m_pendingModel(m_options.now)
{
    m_timer.setInterval(m_options.pollInterval);
    connect(&m_timer, &QTimer::timeout, this, &PendingApprovalStore::poll);
    if (m_notifications) {
        connect(m_notifications, &NotificationCenter::actionInvoked, this,
                [this](const QString &requestId, const QString &action) { notificationActionAsync(requestId, action); });
    }
    LanguageManager::follow(this, [this] {
        m_pendingModel.refreshAll();
        // A failure already shown is worded again.
        if (m_pendingState.isFailed())
            Q_EMIT pendingStateChanged();
    });
}

void PendingApprovalStore::start()
{
    // The timer first fires after a full interval, hence the immediate refresh that follows.
    m_timer.start();
    refreshPending();
}

void PendingApprovalStore::stop()
{
    // Only the ticks end here. A request already running goes on, and its reply is still applied.
    m_timer.stop();
}

void PendingApprovalStore::poll()
{
    // One poll at a time: a slow relay is not asked again while it answers.
    if (m_pendingInFlight > 0)
        return;
    refreshPending();
}

std::optional<QString> PendingApprovalStore::daemonToken() const
{
    return DeviceRelayAccess::read(m_options.daemonToken);
}

QCoro::Task<> PendingApprovalStore::refreshPendingAsync()
{
    QPointer<PendingApprovalStore> self(this);
    // Raised before the token is read, so a reply still on its way is dropped even when this
    // refresh finds no token.
    const quint64 generation = ++m_pendingGeneration;
    const std::optional<QString> token = daemonToken();
    if (!token) {
        // Not paired: nothing to ask, nothing shown.
        m_pending.clear();
        publishPending();
        setPendingState(LoadState::unavailable());
        co_return;
    }
    // A count rather than a flag, because explicit refreshes may overlap: with two running, the
    // first to end leaves 1 and poll still waits for the other.
    ++m_pendingInFlight;
    const RelayClient client = m_relay.tokenClient(*token);
    QList<DeviceApprovalPendingRequest> fresh;
    std::optional<RelayFailure> failure;
    try {
        auto fetching = client.fetchPendingDeviceApprovals();
        fresh = co_await std::move(fetching);
    } catch (...) {
        failure = RelayFailure::from(std::current_exception());
    }
    if (!self)
        co_return;
    // Lowered before the generation check, so superseded refreshes are counted off too. Otherwise
    // the count would never return to 0 and poll would skip every later tick.
    --self->m_pendingInFlight;
    if (generation != self->m_pendingGeneration)
        co_return;  // a later refresh decides
    // A failure changes only the state; the last list, its rows and its notifications stay.
    if (failure) {
        self->setPendingState(LoadState::failed(*failure));
        co_return;
    }
    self->applyPending(fresh);
}

void PendingApprovalStore::applyPending(const QList<DeviceApprovalPendingRequest> &fresh)
{
    QSet<QString> freshIds;
    for (const DeviceApprovalPendingRequest &request : fresh)
        freshIds.insert(request.requestId);
    // Requests that left the list lose their notification.
    const QSet<QString> shown = m_shown;
    // The loop walks a copy because takeDownNotification removes entries from m_shown.
    for (const QString &id : shown) {
        if (!freshIds.contains(id))
            takeDownNotification(id);
    }
    QList<DeviceApprovalPendingRequest> sorted = fresh;
    // Newest first; the stable sort keeps the relay's order among equal times. Requests A, B and C
    // at 10, 30 and 30 become B, C, A.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.requestedAtMs > b.requestedAtMs; });
    m_pending = sorted;
    // A decision is remembered only while the relay lists its request. Once dropped, the same id
    // could be decided again if it came back.
    m_decided.removeIf([&](QHash<QString, bool>::iterator decided) { return !freshIds.contains(decided.key()); });
    // With nothing focused the empty id is normally not in the list either, and setFocused returns
    // at once because nothing changes.
    if (!freshIds.contains(m_focused))
        setFocused({});
    if (!freshIds.contains(m_confirming))
        setConfirming({});
    publishPending();
    setPendingState(LoadState::loaded());
    // New requests are announced in the relay's order, each once.
    for (const DeviceApprovalPendingRequest &request : fresh) {
        if (m_notified.contains(request.requestId))
            continue;
        // Recorded even when there is no notification centre. The id stays after the request
        // leaves the list, so one that comes back is not announced again.
        m_notified.insert(request.requestId);
        if (!m_notifications)
            continue;
        m_notifications->post(DeviceApprovalNotification::forRequest(request));
        m_shown.insert(request.requestId);
    }
}

void PendingApprovalStore::takeDownNotification(const QString &requestId)
{
    // remove() is false for an id not shown, so the centre is asked to take down a notification at
    // most once per posting.
    if (!m_shown.remove(requestId) || !m_notifications)
        return;
    m_notifications->remove(requestId);
}

QCoro::Task<> PendingApprovalStore::approveAsync(QString requestId)
{
    return act(std::move(requestId), Decision::Approve);
}

QCoro::Task<> PendingApprovalStore::denyAsync(QString requestId)
{
    return act(std::move(requestId), Decision::Deny);
}

// Runs one decision from guard to refresh. The id is taken by value because the coroutine needs it
// after the caller's string may be gone.
QCoro::Task<> PendingApprovalStore::act(QString requestId, Decision decision)
{
    if (m_acting.contains(requestId) || m_decided.contains(requestId))
        co_return;  // its buttons rest while it runs, and once it went through
    QPointer<PendingApprovalStore> self(this);
    const std::optional<QString> token = daemonToken();
    // Without a token nothing is sent. The request gets a failed outcome and stays undecided, so
    // the user can try again.
    if (!token) {
        m_outcomes.insert(requestId, DeviceRowText::decisionOutcome(
                                         DeviceApprovalActionResult::Kind::Failed,
                                         RelayFailure::notice(QStringLiteral("macos.device_approval_view.no_daemon_token"))));
        publishPending();
        co_return;
    }
    // Set before the first suspension, so a second press during the wait stops at the guard above.
    m_acting.insert(requestId);
    publishPending();
    const RelayClient client = m_relay.tokenClient(*token);
    ActionOutcome outcome;
    bool decided = false;
    try {
        auto sending = decision == Decision::Approve ? client.approveDeviceRequest(requestId)
                                                     : client.denyDeviceRequest(requestId);
        co_await std::move(sending);
        decided = true;
    } catch (const RelayError &error) {
        outcome = DeviceRowText::decisionOutcome(DeviceApprovalActionClassifier::classify(error.status(), error.message()).kind,
                                                 RelayFailure::from(std::current_exception()));
    } catch (...) {
        outcome = DeviceRowText::decisionOutcome(DeviceApprovalActionResult::Kind::Failed,
                                                 RelayFailure::from(std::current_exception()));
    }
    if (!self)
        co_return;
    self->m_acting.remove(requestId);
    // Only a reply without an exception marks the request as decided; after a failure its buttons
    // work again.
    if (decided)
        self->m_decided.insert(requestId, decision == Decision::Approve);
    // After a success this stores an empty outcome, which clears the text of an earlier failure.
    // The notification goes in either case, so a retry has to start from the page.
    self->m_outcomes.insert(requestId, outcome);
    self->takeDownNotification(requestId);
    if (self->m_focused == requestId)
        self->setFocused({});
    self->publishPending();
    // This raises the generation, so a list requested before the decision cannot overwrite the
    // newer one. Nothing touches the store after the wait, so no further check of self is needed.
    auto refreshing = self->refreshPendingAsync();
    co_await std::move(refreshing);
}

QCoro::Task<> PendingApprovalStore::notificationActionAsync(QString requestId, QString action)
{
    // Deny goes straight to the relay and does not ask about the session lock.
    if (action == QLatin1String(DeviceApprovalNotification::denyAction)) {
        auto denying = denyAsync(requestId);
        co_await std::move(denying);
        co_return;
    }
    if (action != QLatin1String(DeviceApprovalNotification::approveAction))
        co_return;  // the notification itself, or a dismissal
    QPointer<PendingApprovalStore> self(this);
    // Stays empty without a session lock object, which counts as unknown.
    std::optional<bool> locked;
    if (m_sessionLock) {
        auto asking = m_sessionLock->isLocked();
        locked = co_await std::move(asking);
    }
    if (!self)
        co_return;
    // A device joins only with the user at an unlocked screen, once confirmed
    // in the app; a locked or unknown session gets the page on that request.
    self->setFocused(requestId);
    // Looked up after the wait, since a refresh may have dropped the request meanwhile.
    const bool listed = std::any_of(self->m_pending.cbegin(), self->m_pending.cend(),
                                    [&](const auto &request) { return request.requestId == requestId; });
    // An empty optional does not equal false, so an unknown lock state fails this test just as a
    // locked one does. The page is still asked for below, but without a confirmation.
    if (locked == false && listed)
        self->setConfirming(requestId);
    Q_EMIT self->devicesPageRequested();
}

void PendingApprovalStore::confirmNotificationApproval()
{
    // Copied first, because the next call clears m_confirming and the id would be lost.
    const QString requestId = m_confirming;
    setConfirming({});
    if (!requestId.isEmpty())
        approve(requestId);
}

void PendingApprovalStore::cancelNotificationApproval()
{
    setConfirming({});
}

void PendingApprovalStore::clearFocusedRequest()
{
    setFocused({});
}

void PendingApprovalStore::setFocused(const QString &requestId)
{
    if (m_focused == requestId)
        return;
    m_focused = requestId;
    // The rows carry the focus flag, so they are rebuilt before the signal and its handlers find
    // them up to date.
    publishPending();
    Q_EMIT focusedRequestChanged();
}

void PendingApprovalStore::setConfirming(const QString &requestId)
{
    QString name;
    QString fingerprint;
    // Name and fingerprint come from the current list. An id that is not in it, such as the empty
    // one, leaves both empty, which also clears the dialog's texts.
    for (const DeviceApprovalPendingRequest &request : std::as_const(m_pending)) {
        if (request.requestId == requestId) {
            name = BoundedText::row(request.deviceName);
            fingerprint = BoundedText::row(request.fingerprint);
        }
    }
    // All three values are compared, so confirming the same id again still signals if its name or
    // fingerprint has changed.
    if (m_confirming == requestId && m_confirmingName == name && m_confirmingFingerprint == fingerprint)
        return;
    m_confirming = requestId;
    m_confirmingName = name;
    m_confirmingFingerprint = fingerprint;
    Q_EMIT confirmationChanged();
}

void PendingApprovalStore::setPendingState(const LoadState &state)
{
    if (m_pendingState == state)
        return;
    m_pendingState = state;
    Q_EMIT pendingStateChanged();
}

void PendingApprovalStore::publishPending()
{
    QList<PendingRequestListModel::Row> rows;
    rows.reserve(m_pending.size());
    int waiting = 0;
    for (const DeviceApprovalPendingRequest &request : std::as_const(m_pending)) {
        PendingRequestListModel::Row row;
        row.request = request;
        const auto decided = m_decided.constFind(request.requestId);
        row.decided = decided != m_decided.cend();
        // A decided row shows the decision and hides any stored outcome. Otherwise a request
        // without an outcome gets the default, empty one.
        row.outcome = row.decided ? DeviceRowText::decidedOutcome(*decided) : m_outcomes.value(request.requestId);
        // A decided request stays busy until it leaves the list, matching the guard in act.
        row.busy = m_acting.contains(request.requestId) || row.decided;
        row.focused = request.requestId == m_focused;
        // Three listed requests with one decided give a waiting count of 2.
        waiting += row.decided ? 0 : 1;
        rows.append(row);
    }
    m_pendingModel.setRows(rows);
    m_pendingModel.refreshAll();  // their times read the clock again
    // Compared after the model is filled, so handlers of the signal already see the new rows.
    if (waiting != m_waitingCount) {
        m_waitingCount = waiting;
        Q_EMIT waitingCountChanged();
    }
}

// These three wrappers drop the task, which does not stop the coroutine; results arrive through
// the published state.
void PendingApprovalStore::refreshPending() { refreshPendingAsync(); }

void PendingApprovalStore::approve(const QString &requestId) { approveAsync(requestId); }

void PendingApprovalStore::deny(const QString &requestId) { denyAsync(requestId); }

