/*
 * Keeps the switcher's menu in step with the store of machines, the active machine and the
 * language. Store and language changes go through rebuild(), which remakes the rows; the selection
 * is not stored but looked up from the active target each time. choose() and refresh() only pass
 * requests on, and their effects come back through the connected signals.
 */
#include "MachineSwitcherModel.h"

#include "ActiveMachineStore.h"
#include "MachinePickerSelection.h"

#include <Foundation/LanguageManager.h>

MachineSwitcherModel::MachineSwitcherModel(MyMacsStore &store, ActiveMachineStore &active, QObject *parent)
    : QObject(parent), m_store(store), m_active(active), m_list(new MachinePickerListModel(this))
{
    connectSources();
}

void MachineSwitcherModel::connectSources()
{
    connect(&m_store, &MyMacsStore::machinesChanged, this, &MachineSwitcherModel::rebuild);
    connect(&m_store, &MyMacsStore::loadStateChanged, this, &MachineSwitcherModel::loadingChanged);
    // A new target alters no row, so announcing the selection is enough and the list is not
    // rebuilt.
    connect(&active(), &ActiveMachineStore::targetChanged, this, &MachineSwitcherModel::itemsChanged);
    LanguageManager::follow(this, &MachineSwitcherModel::rebuild);
    rebuild();
}

QList<MachinePickerItem> MachineSwitcherModel::buildItems(const QList<MyMacsStore::Machine> &machines,
                                                          const QString &thisMacTitle)
{
    QList<MachinePickerItem> local;
    QList<MachinePickerItem> others;
    for (const MyMacsStore::Machine &machine : machines) {
        MachinePickerItem item;
        item.id = machine.daemon.id;
        item.isLocal = machine.isThisMac;
        item.hostName = machine.daemon.machineName;
        if (machine.isThisMac) {
            item.title = thisMacTitle;
            // This computer counts as online whatever the relay's connected value says.
            item.isOnline = true;
            local << item;
        } else {
            item.title = machine.daemon.displayName();
            item.isOnline = machine.daemon.connected;
            others << item;
        }
    }
    // Guarantees a local row, so the list is never empty and this Mac can be chosen even when the
    // account does not list it.
    if (local.isEmpty()) {
        MachinePickerItem fallback;
        fallback.id = MachinePickerItem::fallbackId;
        fallback.title = thisMacTitle;
        fallback.isLocal = true;
        fallback.isOnline = true;
        local << fallback;
    }
    return local + others;
}

void MachineSwitcherModel::rebuild()
{
    const QString thisMac = LanguageManager::text(QStringLiteral("macos.machine_switcher_menu.this_mac"));
    m_items = buildItems(m_store.machines(), thisMac);
    // The rows are replaced before the signal, so listeners that read the selection find its row
    // in the list.
    m_list->setRows(m_items);
    Q_EMIT itemsChanged();
}


std::optional<int64_t> MachineSwitcherModel::selectedId() const
{
    return MachinePickerSelection::idFor(active().target(), m_items);
}


QString MachineSwitcherModel::refreshTitle() const
{
    return LanguageManager::text(QStringLiteral("macos.inbox_view.refresh"));
}

bool MachineSwitcherModel::isLoading() const
{
    return m_store.loadState().isLoading();
}

void MachineSwitcherModel::refresh()
{
    m_store.load();
}

void MachineSwitcherModel::choose(qint64 id)
{
    // An unknown id changes nothing. The fallback row is local, so its id of -1 is never used as a
    // remote id.
    for (const MachinePickerItem &item : m_items) {
        if (item.id != id)
            continue;
        active().select(item.isLocal ? MachineTarget::thisMac() : MachineTarget::remote(item.id, item.title));
        return;
    }
}
