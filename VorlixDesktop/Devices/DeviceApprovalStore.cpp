#include "DeviceApprovalStore.h"

#include "DeviceApprovalNotification.h"
#include "LocalDaemonToken.h"

#include <Account/RelaySettings.h>
#include <DeviceApprovalCore/DeviceApprovalActionClassifier.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <Platform/NotificationCenter.h>
#include <Platform/SessionLock.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayPairCode.h>
#include <RelayClientCore/RelayTransportError.h>
#include <UiKit/ActionableFailureResolver.h>

#include <QPointer>

#include <algorithm>

namespace {

// The text of a failure that is not the relay's refusal.
QString describe(const std::exception &error)
{
    if (const auto *transport = dynamic_cast<const RelayTransportError *>(&error))
        return transport->text();
    if (const auto *decoding = dynamic_cast<const RelayDecodingError *>(&error))
        return decoding->description();
    return QString::fromUtf8(error.what());
}

// An empty token is no token.
std::optional<QString> nonEmpty(std::optional<QString> token)
{
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

} // namespace

DeviceApprovalStore::DeviceApprovalStore(RelaySettings &relaySettings, ActionableFailureResolver &failures,
                                         NotificationCenter *notifications, SessionLock *sessionLock, QObject *parent)
    : DeviceApprovalStore(relaySettings, failures, notifications, sessionLock, Options{}, parent)
{
}

DeviceApprovalStore::DeviceApprovalStore(RelaySettings &relaySettings, ActionableFailureResolver &failures,
                                         NotificationCenter *notifications, SessionLock *sessionLock, Options options,
                                         QObject *parent)
    : QObject(parent),
      m_relaySettings(relaySettings),
      m_failures(failures),
      m_notifications(notifications),
      m_sessionLock(sessionLock),
      m_options(std::move(options)),
      m_pendingModel(m_options.now),
      m_devicesModel(m_options.now)
{
    if (!m_options.daemonToken)
        m_options.daemonToken = [] { return LocalDaemonToken::read(); };
    if (!m_options.accountToken)
        m_options.accountToken = [] { return RelayAuthTokenStore::read(); };
    m_timer.setInterval(m_options.pollInterval);
    connect(&m_timer, &QTimer::timeout, this, &DeviceApprovalStore::poll);
    if (m_notifications) {
        connect(m_notifications, &NotificationCenter::actionInvoked, this,
                [this](const QString &requestId, const QString &action) { notificationActionAsync(requestId, action); });
    }
    connect(&LanguageManager::shared(), &LanguageManager::languageChanged, this, [this] {
        m_pendingModel.refreshAll();
        m_devicesModel.refreshAll();
    });
}

DeviceApprovalStore::~DeviceApprovalStore() = default;

DeviceApprovalStore *DeviceApprovalStore::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<DeviceApprovalStore>(engine);
}

void DeviceApprovalStore::start()
{
    m_timer.start();
    refreshPending();
}

void DeviceApprovalStore::stop()
{
    m_timer.stop();
}

void DeviceApprovalStore::poll()
{
    // One poll at a time: a slow relay is not asked again while it answers.
    if (m_pendingInFlight > 0)
        return;
    refreshPending();
}

QUrl DeviceApprovalStore::relayBase() const
{
    return m_relaySettings.endpoint().baseURL();
}

RelayClient DeviceApprovalStore::tokenClient(const QString &token) const
{
    return RelayClient(relayBase(), RelayClient::Credential::withToken(token), m_options.session);
}

std::optional<QString> DeviceApprovalStore::daemonToken() const
{
    return nonEmpty(m_options.daemonToken());
}

std::optional<QString> DeviceApprovalStore::accountToken() const
{
    return nonEmpty(m_options.accountToken());
}

// ---- pending requests --------------------------------------------------------

QCoro::Task<> DeviceApprovalStore::refreshPendingAsync()
{
    QPointer<DeviceApprovalStore> self(this);
    const quint64 generation = ++m_pendingGeneration;
    const std::optional<QString> token = daemonToken();
    if (!token) {
        // Not paired: nothing to ask, nothing shown.
        m_pending.clear();
        publishPending();
        setPendingState(LoadState::of(LoadKind::Unavailable));
        co_return;
    }
    ++m_pendingInFlight;
    const RelayClient client = tokenClient(*token);
    QList<DeviceApprovalPendingRequest> fresh;
    std::optional<QString> failure;
    try {
        auto fetching = client.fetchPendingDeviceApprovals();
        fresh = co_await std::move(fetching);
    } catch (const RelayError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    --self->m_pendingInFlight;
    if (generation != self->m_pendingGeneration)
        co_return;  // a later refresh decides
    if (failure) {
        self->setPendingState(LoadState::failed(*failure));
        co_return;
    }
    self->applyPending(fresh);
}

void DeviceApprovalStore::applyPending(const QList<DeviceApprovalPendingRequest> &fresh)
{
    QSet<QString> freshIds;
    for (const DeviceApprovalPendingRequest &request : fresh)
        freshIds.insert(request.requestId);
    // Requests that left the list lose their notification.
    const QSet<QString> shown = m_shown;
    for (const QString &id : shown) {
        if (!freshIds.contains(id))
            takeDownNotification(id);
    }
    QList<DeviceApprovalPendingRequest> sorted = fresh;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.requestedAtMs > b.requestedAtMs; });
    m_pending = sorted;
    if (!freshIds.contains(m_focused))
        setFocused({});
    if (!freshIds.contains(m_confirming))
        setConfirming({});
    publishPending();
    setPendingState(LoadState::of(LoadKind::Loaded));
    // New requests are announced in the relay's order, each once.
    for (const DeviceApprovalPendingRequest &request : fresh) {
        if (m_notified.contains(request.requestId))
            continue;
        m_notified.insert(request.requestId);
        if (!m_notifications)
            continue;
        m_notifications->post(DeviceApprovalNotification::forRequest(request));
        m_shown.insert(request.requestId);
    }
}

void DeviceApprovalStore::takeDownNotification(const QString &requestId)
{
    if (!m_shown.remove(requestId) || !m_notifications)
        return;
    m_notifications->remove(requestId);
}

QCoro::Task<> DeviceApprovalStore::approveAsync(QString requestId)
{
    return act(std::move(requestId), Decision::Approve);
}

QCoro::Task<> DeviceApprovalStore::denyAsync(QString requestId)
{
    return act(std::move(requestId), Decision::Deny);
}

QCoro::Task<> DeviceApprovalStore::act(QString requestId, Decision decision)
{
    if (m_acting.contains(requestId))
        co_return;  // its buttons are disabled while it runs
    QPointer<DeviceApprovalStore> self(this);
    const std::optional<QString> token = daemonToken();
    if (!token) {
        m_results.insert(requestId, DeviceApprovalActionResult::failed(
                                        0, LanguageManager::text(QStringLiteral("macos.device_approval_view.no_daemon_token"))));
        publishPending();
        co_return;
    }
    m_acting.insert(requestId);
    publishPending();
    const RelayClient client = tokenClient(*token);
    DeviceApprovalActionResult result = DeviceApprovalActionResult::succeeded();
    try {
        auto sending = decision == Decision::Approve ? client.approveDeviceRequest(requestId)
                                                     : client.denyDeviceRequest(requestId);
        co_await std::move(sending);
    } catch (const RelayError &error) {
        result = DeviceApprovalActionClassifier::classify(error.status(), error.message());
    } catch (const std::exception &error) {
        result = DeviceApprovalActionResult::failed(-1, describe(error));
    }
    if (!self)
        co_return;
    self->m_acting.remove(requestId);
    self->m_results.insert(requestId, result);
    self->takeDownNotification(requestId);
    if (self->m_focused == requestId)
        self->setFocused({});
    self->publishPending();
    auto refreshing = self->refreshPendingAsync();
    co_await std::move(refreshing);
}

QCoro::Task<> DeviceApprovalStore::notificationActionAsync(QString requestId, QString action)
{
    if (action == QLatin1String(DeviceApprovalNotification::denyAction)) {
        auto denying = denyAsync(requestId);
        co_await std::move(denying);
        co_return;
    }
    if (action != QLatin1String(DeviceApprovalNotification::approveAction))
        co_return;  // the notification itself, or a dismissal
    QPointer<DeviceApprovalStore> self(this);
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
    const bool listed = std::any_of(self->m_pending.cbegin(), self->m_pending.cend(),
                                    [&](const auto &request) { return request.requestId == requestId; });
    if (locked == false && listed)
        self->setConfirming(requestId);
    Q_EMIT self->devicesPageRequested();
}

void DeviceApprovalStore::confirmNotificationApproval()
{
    const QString requestId = m_confirming;
    setConfirming({});
    if (!requestId.isEmpty())
        approve(requestId);
}

void DeviceApprovalStore::cancelNotificationApproval()
{
    setConfirming({});
}

void DeviceApprovalStore::clearFocusedRequest()
{
    setFocused({});
}

void DeviceApprovalStore::setFocused(const QString &requestId)
{
    if (m_focused == requestId)
        return;
    m_focused = requestId;
    publishPending();
    Q_EMIT focusedRequestChanged();
}

void DeviceApprovalStore::setConfirming(const QString &requestId)
{
    QString name;
    QString fingerprint;
    for (const DeviceApprovalPendingRequest &request : std::as_const(m_pending)) {
        if (request.requestId == requestId) {
            name = request.deviceName;
            fingerprint = request.fingerprint;
        }
    }
    if (m_confirming == requestId && m_confirmingName == name && m_confirmingFingerprint == fingerprint)
        return;
    m_confirming = requestId;
    m_confirmingName = name;
    m_confirmingFingerprint = fingerprint;
    Q_EMIT confirmationChanged();
}

void DeviceApprovalStore::setPendingState(const LoadState &state)
{
    if (m_pendingState == state)
        return;
    m_pendingState = state;
    Q_EMIT pendingStateChanged();
}

void DeviceApprovalStore::publishPending()
{
    QList<PendingRequestListModel::Row> rows;
    rows.reserve(m_pending.size());
    for (const DeviceApprovalPendingRequest &request : std::as_const(m_pending)) {
        PendingRequestListModel::Row row;
        row.request = request;
        const auto result = m_results.constFind(request.requestId);
        if (result != m_results.constEnd())
            row.result = *result;
        row.busy = m_acting.contains(request.requestId);
        row.focused = request.requestId == m_focused;
        rows.append(row);
    }
    m_pendingModel.setRows(rows);
    m_pendingModel.refreshAll();  // their times read the clock again
}

// ---- approved devices ----------------------------------------------------------

QCoro::Task<> DeviceApprovalStore::refreshDevicesAsync()
{
    QPointer<DeviceApprovalStore> self(this);
    const std::optional<QString> token = accountToken();
    if (!token) {
        m_devices.clear();
        m_devicesToken.reset();
        publishDevices();
        setDevicesState(LoadState::of(LoadKind::Unavailable));
        co_return;
    }
    if (m_devicesToken != token) {
        // Another account (or the first load): nothing of the old list stays.
        m_devices.clear();
        m_devicesToken = token;
        publishDevices();
    }
    if (m_devices.isEmpty())
        setDevicesState(LoadState::of(LoadKind::Loading));
    const RelayClient client = tokenClient(*token);
    QList<UserDevice> fresh;
    std::optional<QString> failure;
    try {
        auto fetching = client.fetchUserDevices();
        fresh = co_await std::move(fetching);
    } catch (const RelayError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    // A reply for an account that is no longer signed in changes nothing.
    if (self->accountToken() != token)
        co_return;
    if (failure) {
        self->setDevicesState(LoadState::failed(*failure));
        co_return;
    }
    self->m_devices = fresh;
    self->publishDevices();
    self->setDevicesState(LoadState::of(LoadKind::Loaded));
}

QCoro::Task<> DeviceApprovalStore::revokeAsync(QString deviceId)
{
    QPointer<DeviceApprovalStore> self(this);
    const std::optional<QString> token = accountToken();
    if (!token || m_revoking.contains(deviceId))
        co_return;
    if (m_devicesToken != token) {
        // The list shown belongs to no account or another one: load it first.
        auto loading = refreshDevicesAsync();
        co_await std::move(loading);
        co_return;
    }
    m_revoking.insert(deviceId);
    m_revokeFailures.remove(deviceId);
    publishDevices();
    const RelayClient client = tokenClient(*token);
    std::optional<QString> failure;
    try {
        auto revoking = client.revokeDevice(deviceId);
        co_await std::move(revoking);
    } catch (const RelayError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    self->m_revoking.remove(deviceId);
    // A failure stays on the device's row, also once the list is loaded again.
    if (failure)
        self->m_revokeFailures.insert(deviceId, *failure);
    self->publishDevices();
    if (self->accountToken() != token)
        co_return;
    auto reloading = self->refreshDevicesAsync();
    co_await std::move(reloading);
}

void DeviceApprovalStore::setDevicesState(const LoadState &state)
{
    if (m_devicesState == state)
        return;
    m_devicesState = state;
    Q_EMIT devicesStateChanged();
}

void DeviceApprovalStore::publishDevices()
{
    QList<ApprovedDeviceListModel::Row> rows;
    for (const UserDevice &device : std::as_const(m_devices)) {
        if (device.status != QLatin1String("approved"))
            continue;
        ApprovedDeviceListModel::Row row;
        row.device = device;
        row.revoking = m_revoking.contains(device.deviceId);
        row.revokeFailure = m_revokeFailures.value(device.deviceId);
        rows.append(row);
    }
    m_devicesModel.setRows(rows);
    m_devicesModel.refreshAll();  // their times read the clock again
}

// ---- pairing code --------------------------------------------------------------

QCoro::Task<> DeviceApprovalStore::requestPairCodeAsync()
{
    QPointer<DeviceApprovalStore> self(this);
    const quint64 generation = ++m_pairGeneration;
    setPairCode(PairCodeState::of(PairCodeKind::Loading));
    // The signed-in account's stored token, on the shared network.
    const RelayClient client(relayBase(), RelayClient::Credential::keychain());
    PairCodeState result;
    try {
        auto asking = client.pairCodeInit();
        const RelayPairCode code = co_await std::move(asking);
        result = PairCodeState::ready(code.displayCode(), code.expiresAt);
    } catch (const RelayError &error) {
        result = PairCodeState::failed(error.message());
    } catch (const std::exception &error) {
        result = PairCodeState::failed(describe(error));
    }
    if (!self || generation != self->m_pairGeneration)
        co_return;  // a newer request, or Done, came meanwhile
    self->setPairCode(result);
}

void DeviceApprovalStore::dismissPairCode()
{
    ++m_pairGeneration;
    setPairCode(PairCodeState::of(PairCodeKind::Idle));
}

void DeviceApprovalStore::setPairCode(const PairCodeState &state)
{
    if (m_pairCode == state)
        return;
    m_pairCode = state;
    Q_EMIT pairCodeStateChanged();
}

// ---- for the page --------------------------------------------------------------

void DeviceApprovalStore::refreshPending() { refreshPendingAsync(); }
void DeviceApprovalStore::approve(const QString &requestId) { approveAsync(requestId); }
void DeviceApprovalStore::deny(const QString &requestId) { denyAsync(requestId); }
void DeviceApprovalStore::refreshDevices() { refreshDevicesAsync(); }
void DeviceApprovalStore::revoke(const QString &deviceId) { revokeAsync(deviceId); }
void DeviceApprovalStore::requestPairCode() { requestPairCodeAsync(); }

DeviceFailurePresentation DeviceApprovalStore::presentFailure(const QString &raw) const
{
    return DeviceFailurePresentation::from(m_failures.resolveText(raw, true), raw);
}

void DeviceApprovalStore::performRemedy(const QString &code) const
{
    m_failures.performRemedy(code);
}
