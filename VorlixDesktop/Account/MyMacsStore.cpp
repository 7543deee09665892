/*
 * Fetches the account's machines from the relay and publishes them as a sorted list with a load
 * state. loadAsync drops revoked machines, gathers the names this computer may go by, and lets
 * resolvedMachines mark and order the rest. The list signal goes out only when the list differs,
 * and a failed fetch leaves the earlier list in place.
 */
#include "MyMacsStore.h"

#include "LocalMachineIdentity.h"

#include <Foundation/LanguageManager.h>

#include <QPointer>
#include <QVariantMap>

#include <algorithm>

MyMacsStore::MyMacsStore(RelayClient client, QString localHostName, std::shared_ptr<MachineName> machineNames,
                         QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_localHostName(std::move(localHostName)),
      m_machineNames(std::move(machineNames))
{
    // A failure already shown is worded again in the new language.
    LanguageManager::follow(this, [this] {
        // Emitted directly, since setLoadState would drop a state that has not changed.
        if (m_loadState.isFailed())
            Q_EMIT loadStateChanged();
    });
}


void MyMacsStore::setLoadState(const LoadState &state)
{
    if (state == m_loadState)
        return;
    m_loadState = state;
    Q_EMIT loadStateChanged();
}

QList<MyMacsStore::Machine> MyMacsStore::resolvedMachines(const QList<RelayDaemon> &daemons,
                                                          const QStringList &localIdentities)
{
    const LocalMachineIdentity::Resolution resolution = LocalMachineIdentity::resolveLocal(daemons, localIdentities);
    QList<Machine> machines;
    for (const RelayDaemon &daemon : resolution.daemons)
        machines << Machine{daemon, resolution.localId && daemon.id == *resolution.localId};
    // The sort is stable, so Macs equal on all three rules stay in the order the resolution gave.
    // Last-seen times are compared as text, and a missing one sorts last.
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
    // A list already shown stays up, without a loading state, while it is refreshed.
    if (m_machines.isEmpty())
        setLoadState(LoadState::loading());
    QPointer<MyMacsStore> self(this);
    // Copied into the coroutine, so the request does not lean on a store that may be deleted
    // meanwhile.
    const RelayClient client = m_client;
    QList<RelayDaemon> daemons;
    std::optional<RelayFailure> failure;
    try {
        daemons = co_await client.fetchDaemons();
    } catch (...) {
        failure = RelayFailure::from(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        setLoadState(LoadState::failed(*failure));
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
    // Set even when the list is unchanged, to leave loading or an earlier failure.
    setLoadState(LoadState::forCount(m_machines.size()));
}
