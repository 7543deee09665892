/*
 * Loads and revokes an account's devices in coroutines that report through a state value and a row
 * model. The rows are rebuilt from three members: the last list received, the ids being revoked
 * and the failures kept per id. The account can change during a relay call, so the token is read
 * again afterwards, before a fetched list is applied or a revocation leads into a reload.
 */
#include "AccountDeviceStore.h"

#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayTransportError.h>

#include <QPointer>

AccountDeviceStore::AccountDeviceStore(const DeviceRelayAccess &relay, Options options, QObject *parent)
    : QObject(parent), m_relay(relay), m_options(std::move(options)), m_devicesModel(m_options.now)
{
    // The signal is emitted directly because setDevicesState drops a state equal to the current
    // one.
    LanguageManager::follow(this, [this] {
        m_devicesModel.refreshAll();
        // A failure already shown is worded again.
        if (m_devicesState.isFailed())
            Q_EMIT devicesStateChanged();
    });
}

std::optional<QString> AccountDeviceStore::accountToken() const
{
    return DeviceRelayAccess::read(m_options.accountToken);
}

QCoro::Task<> AccountDeviceStore::refreshDevicesAsync()
{
    // The store may be destroyed while the coroutine is suspended, so after the wait members are
    // reached only through this pointer, once it is known not to be null.
    QPointer<AccountDeviceStore> self(this);
    const std::optional<QString> token = accountToken();
    if (!token) {
        m_devices.clear();
        m_devicesToken.reset();
        publishDevices();
        setDevicesState(LoadState::unavailable());
        co_return;
    }
    if (m_devicesToken != token) {
        // Another account (or the first load): nothing of the old list stays.
        m_devices.clear();
        m_devicesToken = token;
        publishDevices();
    }
    // Only an empty list shows as loading; on a reload the old rows and state stay until the reply
    // is in.
    if (m_devices.isEmpty())
        setDevicesState(LoadState::loading());
    const RelayClient client = m_relay.tokenClient(*token);
    QList<UserDevice> fresh;
    std::optional<RelayFailure> failure;
    try {
        auto fetching = client.fetchUserDevices();
        fresh = co_await std::move(fetching);
    } catch (...) {
        failure = RelayFailure::from(std::current_exception());
    }
    if (!self)
        co_return;
    // A reply for an account that is no longer signed in changes nothing.
    if (self->accountToken() != token)
        co_return;
    // The devices loaded earlier stay listed; only the state turns to failed.
    if (failure) {
        self->setDevicesState(LoadState::failed(*failure));
        co_return;
    }
    self->m_devices = fresh;
    self->publishDevices();
    self->setDevicesState(LoadState::loaded());
}

// The id is taken by value because the coroutine outlives the call, and a reference could dangle
// after the first suspension.
QCoro::Task<> AccountDeviceStore::revokeAsync(QString deviceId)
{
    QPointer<AccountDeviceStore> self(this);
    const std::optional<QString> token = accountToken();
    if (!token || m_revoking.contains(deviceId))
        co_return;
    // Nothing is revoked on this path; the call ends with the reload.
    if (m_devicesToken != token) {
        // The list shown belongs to no account or another one: load it first.
        auto loading = refreshDevicesAsync();
        co_await std::move(loading);
        co_return;
    }
    // Published before the request, so the row shows the running revocation and loses its earlier
    // failure at once.
    m_revoking.insert(deviceId);
    m_revokeFailures.remove(deviceId);
    publishDevices();
    const RelayClient client = m_relay.tokenClient(*token);
    std::exception_ptr error;
    try {
        auto revoking = client.revokeDevice(deviceId);
        co_await std::move(revoking);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the token is compared; otherwise a change of account would leave the id
    // marked, and later revocations of it would be ignored.
    self->m_revoking.remove(deviceId);
    // A failure stays on the device's row, also once the list is loaded again.
    if (error)
        self->m_revokeFailures.insert(
            deviceId, ActionOutcome::failed(RelayFailure::from(error).during(
                          QStringLiteral("macos.device_approval_view.revoke_failed"))));
    self->publishDevices();
    if (self->accountToken() != token)
        co_return;
    auto reloading = self->refreshDevicesAsync();
    co_await std::move(reloading);
}

void AccountDeviceStore::setDevicesState(const LoadState &state)
{
    if (m_devicesState == state)
        return;
    m_devicesState = state;
    Q_EMIT devicesStateChanged();
}

void AccountDeviceStore::publishDevices()
{
    QList<ApprovedDeviceListModel::Row> rows;
    for (const UserDevice &device : std::as_const(m_devices)) {
        // Devices of another status stay in m_devices but get no row.
        if (device.status != QLatin1String("approved"))
            continue;
        ApprovedDeviceListModel::Row row;
        row.device = device;
        row.revoking = m_revoking.contains(device.deviceId);
        row.revokeOutcome = m_revokeFailures.value(device.deviceId);
        rows.append(row);
    }
    m_devicesModel.setRows(rows);
    m_devicesModel.refreshAll();  // their times read the clock again
}

// The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on without
// it.
void AccountDeviceStore::refreshDevices() { refreshDevicesAsync(); }

void AccountDeviceStore::revoke(const QString &deviceId) { revokeAsync(deviceId); }

