/*
 * Joins the three device stores on one relay access and fills in the token sources the caller left
 * empty. The relay access is the first member, so it exists before the stores that receive it and
 * is destroyed after them.
 */
#include "DeviceApprovalStore.h"

#include "DeviceRowText.h"
#include "LocalDaemonToken.h"

#include <Foundation/QmlStores.h>
#include <RelayClientCore/RelayAuthTokenStore.h>

namespace {

DeviceApprovalStore::Options withDefaults(DeviceApprovalStore::Options options)
{
    // The function reads the token anew at each call, so a changed token is seen without
    // rebuilding the store.
    if (!options.daemonToken)
        options.daemonToken = [] { return LocalDaemonToken::read(); };
    if (!options.accountToken)
        options.accountToken = [] { return RelayAuthTokenStore::read(); };
    return options;
}

} // namespace

DeviceApprovalStore::DeviceApprovalStore(RelaySettings &relaySettings, NotificationCenter *notifications,
                                         SessionLock *sessionLock, QObject *parent)
    : DeviceApprovalStore(relaySettings, notifications, sessionLock, Options{}, parent)
{
}

// withDefaults works on a copy, so given stays intact for each use. The stores are members and are
// destroyed before the QObject base, which therefore does not delete them as children.
DeviceApprovalStore::DeviceApprovalStore(RelaySettings &relaySettings, NotificationCenter *notifications,
                                         SessionLock *sessionLock, Options given, QObject *parent)
    : QObject(parent),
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

QString DeviceApprovalStore::failureIcon(const QString &code) const
{
    return DeviceRowText::failureIcon(code);
}
