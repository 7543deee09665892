#include "DeviceApprovalStore.h"

#include "LocalDaemonToken.h"

#include <Foundation/QmlStores.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <UiKit/ActionableFailureResolver.h>

namespace {

DeviceApprovalStore::Options withDefaults(DeviceApprovalStore::Options options)
{
    if (!options.daemonToken)
        options.daemonToken = [] { return LocalDaemonToken::read(); };
    if (!options.accountToken)
        options.accountToken = [] { return RelayAuthTokenStore::read(); };
    return options;
}

} // namespace

DeviceApprovalStore::DeviceApprovalStore(RelaySettings &relaySettings, ActionableFailureResolver &failures,
                                         NotificationCenter *notifications, SessionLock *sessionLock, QObject *parent)
    : DeviceApprovalStore(relaySettings, failures, notifications, sessionLock, Options{}, parent)
{
}

DeviceApprovalStore::DeviceApprovalStore(RelaySettings &relaySettings, ActionableFailureResolver &failures,
                                         NotificationCenter *notifications, SessionLock *sessionLock, Options given,
                                         QObject *parent)
    : QObject(parent),
      m_failures(failures),
      m_relay(relaySettings, given.session),
      m_approvals(m_relay, notifications, sessionLock,
                  {withDefaults(given).daemonToken, given.pollInterval, given.now}, this),
      m_devices(m_relay, {withDefaults(given).accountToken, given.now}, this),
      m_pairing(m_relay, this)
{
}

DeviceApprovalStore::~DeviceApprovalStore() = default;

DeviceApprovalStore *DeviceApprovalStore::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<DeviceApprovalStore>(engine);
}

DeviceFailurePresentation DeviceApprovalStore::presentFailure(const RelayFailure &failure) const
{
    return DeviceFailurePresentation::from(m_failures.resolve(failure, true), failure);
}

void DeviceApprovalStore::performRemedy(const QString &code) const
{
    m_failures.performRemedy(code);
}
