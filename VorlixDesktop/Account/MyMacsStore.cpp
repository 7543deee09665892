#include "MyMacsStore.h"

#include "LocalMachineIdentity.h"

#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayError.h>

#include <QPointer>
#include <QVariantMap>

#include <algorithm>

MyMacsStore::MyMacsStore(RelayClient client, QString localHostName, std::shared_ptr<MachineName> machineNames,
                         QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_localHostName(std::move(localHostName)),
      m_machineNames(std::move(machineNames))
{
}


void MyMacsStore::setLoadState(LoadState state, const QString &message)
{
    if (state == m_loadState && message == m_failureMessage)
        return;
    m_loadState = state;
    m_failureMessage = message;
    Q_EMIT loadStateChanged();
}

QList<MyMacsStore::Machine> MyMacsStore::resolvedMachines(const QList<RelayDaemon> &daemons,
                                                          const QStringList &localIdentities)
{
    const LocalMachineIdentity::Resolution resolution = LocalMachineIdentity::resolveLocal(daemons, localIdentities);
    QList<Machine> machines;
    for (const RelayDaemon &daemon : resolution.daemons)
        machines << Machine{daemon, resolution.localId && daemon.id == *resolution.localId};
    std::stable_sort(machines.begin(), machines.end(), [](const Machine &a, const Machine &b) {
        if (a.isThisMac != b.isThisMac)
            return a.isThisMac;
        if (a.daemon.connected != b.daemon.connected)
            return a.daemon.connected;
        return a.daemon.lastSeenAt.value_or(QString()) > b.daemon.lastSeenAt.value_or(QString());
    });
    return machines;
}

void MyMacsStore::load()
{
    loadAsync();
}

QCoro::Task<> MyMacsStore::loadAsync()
{
    if (m_machines.isEmpty())
        setLoadState(LoadState::Loading);
    QPointer<MyMacsStore> self(this);
    const RelayClient client = m_client;
    QList<RelayDaemon> daemons;
    QString failure;
    bool failed = false;
    try {
        daemons = co_await client.fetchDaemons();
    } catch (const RelayError &error) {
        failed = true;
        failure = error.status() == 401 ? LanguageManager::text(QStringLiteral("machines.error.sign_in")) : error.message();
    } catch (const std::exception &error) {
        failed = true;
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (failed) {
        setLoadState(LoadState::Failed, failure);
        co_return;
    }
    QList<RelayDaemon> kept;
    for (const RelayDaemon &daemon : daemons) {
        if (!daemon.revoked)
            kept << daemon;
    }
    auto naming = LocalMachineIdentity::localIdentityCandidates(m_localHostName, m_machineNames);
    const QStringList candidates = co_await std::move(naming);
    if (!self)
        co_return;
    const QList<Machine> machines = resolvedMachines(kept, candidates);
    if (!(machines == m_machines)) {
        m_machines = machines;
        Q_EMIT machinesChanged();
    }
    setLoadState(m_machines.isEmpty() ? LoadState::Empty : LoadState::Loaded);
}
