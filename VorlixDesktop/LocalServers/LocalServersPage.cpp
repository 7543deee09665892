/*
 * Keeps the Local Servers page in step with its store and with the active machine. Store, language
 * and target changes go through rebuild, which recomputes the picker and port rows and emits
 * stateChanged; after a change of machines or target, align then moves the store onto the active
 * machine. Port actions run as coroutines that mark a port busy, await the store and rebuild
 * again.
 */
#include "LocalServersPage.h"

#include "LocalServersRules.h"

#include <Account/ActiveMachineStore.h>
#include <Account/MachinePickerSelection.h>
#include <Foundation/LanguageManager.h>

#include <QPointer>

using LocalServersRules::RowKind;

LocalServersPage::LocalServersPage(LocalServersStore::Dependencies store, ActiveMachineStore &active, QObject *parent)
    : QObject(parent), m_store(new LocalServersStore(std::move(store), this)), m_active(active),
      m_picker(new MachinePickerListModel(this)), m_ports(new LocalServerPortListModel(this))
{
    // Any change of the list (a computer's ports, address or state
    // included) and of the active machine moves the store onto it.
    connect(m_store, &LocalServersStore::machinesChanged, this, [this] {
        // rebuild comes first because align looks the target up in the picker rows, which rebuild
        // has just refreshed.
        rebuild();
        align();
    });
    connect(m_store, &LocalServersStore::selectionChanged, this, &LocalServersPage::rebuild);
    connect(m_store, &LocalServersStore::loadStateChanged, this, &LocalServersPage::rebuild);
    connect(&m_active, &ActiveMachineStore::targetChanged, this, [this] {
        rebuild();
        align();
    });
    // The rows hold section titles as finished text, so a language change has to build them again.
    LanguageManager::follow(this, &LocalServersPage::rebuild);
    rebuild();
}

bool LocalServersPage::pickerLoading() const
{
    // A reload with machines already listed does not count, so the picker reads as loading only
    // while it has nothing to offer.
    return m_store->machines().isEmpty() && m_store->loadState().isBusy();
}

LocalServersPage::Content LocalServersPage::content() const
{
    using Load = LoadState::Kind;
    // Signed out with nothing allowlisted: say where to sign in, rather than
    // showing this computer as merely empty.
    if (m_store->loadState().isUnavailable())
        return Content::NeedsSignIn;
    // A selected machine wins even while the store is loading or has failed, and a non-empty list
    // without a selection asks for a switch. Only an empty list reaches the load states below.
    if (m_store->selectedMachine())
        return Content::Selected;
    if (!m_store->machines().isEmpty())
        return Content::SwitchMachine;
    switch (m_store->loadState().kind()) {
    case Load::Idle:
    case Load::Loading: return Content::Loading;
    case Load::Loaded: return Content::Nothing;
    case Load::Empty: return Content::Empty;
    case Load::Failed: return Content::Failed;
    case Load::Unavailable: break;
    }
    return Content::NeedsSignIn;
}

bool LocalServersPage::thisComputerSelected() const
{
    const MachinePortsGroup *selected = m_store->selectedMachine();
    return selected && selected->isLocal;
}

LoadState LocalServersPage::selectedState() const
{
    const MachinePortsGroup *selected = m_store->selectedMachine();
    // No selection and a loaded machine with no ports both read as empty.
    if (!selected || (selected->state.isLoaded() && selected->ports.isEmpty()))
        return LoadState::empty();
    // A failure without a stated reason gets a general message, so that the page has something to
    // show.
    if (selected->state.isFailed() && selected->state.failure().isNone())
        return LoadState::failed(QStringLiteral("macos.local_servers.machine_unavailable"));
    return selected->state;
}

void LocalServersPage::appear()
{
    m_store->load();
    align();
}

void LocalServersPage::align()
{
    // No match leaves the store's selection as it was, for instance when the target's machine is
    // not in the list yet.
    const std::optional<int64_t> id = MachinePickerSelection::idFor(m_active.target(), m_picker->rows());
    if (id)
        m_store->selectMachine(*id);
}

void LocalServersPage::pick(qint64 id)
{
    const QList<MachinePickerItem> &items = m_picker->rows();
    const auto item = std::find_if(items.cbegin(), items.cend(), [id](const MachinePickerItem &i) { return i.id == id; });
    if (item == items.cend())
        return;
    // Copied because both calls below can raise signals that lead to rebuild, which replaces the
    // picker rows that item points into.
    const MachinePickerItem chosen = *item;
    m_store->selectMachine(chosen.id);
    m_active.select(chosen.isLocal ? MachineTarget::thisMac() : MachineTarget::remote(chosen.id, chosen.title));
}

bool LocalServersPage::canAdd(const QString &portText) const
{
    return thisComputerSelected() && LocalServersRules::parsePort(portText).has_value();
}

// True means the add was started, not that it succeeded; addFinished follows once the store's task
// ends and does not tell the outcome.
bool LocalServersPage::submitAdd(const QString &portText, const QString &labelText)
{
    if (!thisComputerSelected())
        return false;
    const std::optional<int64_t> port = LocalServersRules::parsePort(portText);
    if (!port)
        return false;
    addAsync(*port, LocalServersRules::trimmedField(labelText));
    return true;
}

QCoro::Task<> LocalServersPage::addAsync(int64_t port, QString label)
{
    // The page may be destroyed during the wait, and then none of its members may be touched.
    QPointer<LocalServersPage> self(this);
    co_await m_store->addPort(port, label);
    if (self)
        Q_EMIT addFinished();
}

void LocalServersPage::openPort(Section section, qint64 port)
{
    run(Action::Open, section, port);
}

void LocalServersPage::sharePort(Section section, qint64 port)
{
    run(Action::Share, section, port);
}

void LocalServersPage::removePort(Section section, qint64 port)
{
    run(Action::Remove, section, port);
}

void LocalServersPage::run(Action action, Section section, qint64 port)
{
    // Looks the row up afresh, since the view may ask for a port that has gone, is busy or no
    // longer offers the action.
    const LocalServerPortListModel::Row *row = m_ports->find(int(section), port);
    const auto daemonId = m_store->selectedDaemonId();
    if (!row || !daemonId || row->busy)
        return;
    const bool offered = action == Action::Open ? row->showsOpen : action == Action::Share ? row->showsShare : row->showsRemove;
    if (!offered)
        return;
    runAction(action, *daemonId, row->port);
}

// The port is passed by value, because rebuild replaces the row it came from before the first
// wait. A QCoro task starts at once, so the port is in m_busy by the time run returns and a second
// click is refused.
QCoro::Task<> LocalServersPage::runAction(Action action, int64_t daemonId, LocalServerPort port)
{
    QPointer<LocalServersPage> self(this);
    // The key names the machine and port but not the section, so it marks that port in either
    // section, and the mark outlasts a switch to another machine.
    const QString key = LocalServersRules::rowKey(daemonId, port.port);
    m_busy.insert(key);
    rebuild();
    switch (action) {
    case Action::Open: co_await m_store->openPort(port, daemonId); break;
    case Action::Share: co_await m_store->pinDiscovered(port, daemonId); break;
    case Action::Remove: co_await m_store->removePort(port.port, daemonId); break;
    }
    if (!self)
        co_return;
    m_busy.remove(key);
    rebuild();
}

void LocalServersPage::rebuild()
{
    m_picker->setRows(LocalServersRules::pickerItems(m_store->machines()));
    m_pickerSelection = MachinePickerSelection::idFor(m_active.target(), m_picker->rows());

    QList<LocalServerPortListModel::Row> shown;
    if (const MachinePortsGroup *selected = m_store->selectedMachine()) {
        const auto rows = [&](const QList<LocalServerPort> &ports, RowKind kind, const QString &title) {
            QList<LocalServerPortListModel::Row> out;
            out.reserve(ports.size());
            for (const LocalServerPort &port : ports) {
                LocalServerPortListModel::Row row;
                row.section = int(kind == RowKind::Pinned ? Section::Pinned : Section::Discovered);
                row.sectionTitle = title;
                row.port = port;
                row.title = LocalServersRules::portTitle(port.port, port.process);
                row.scope = LocalServersRules::scopeText(port.listening, port.bindAddr);
                row.key = LocalServersRules::rowKey(selected->daemonId, port.port);
                // Busy is looked up in m_busy because the rows are made anew on each rebuild and
                // carry nothing over.
                row.busy = m_busy.contains(row.key);
                const LocalServersRules::RowActions offered =
                    LocalServersRules::actions(kind, selected->isLocal, port.listening);
                row.showsOpen = offered.open;
                row.showsShare = offered.share;
                row.showsRemove = offered.remove;
                out << row;
            }
            return out;
        };
        // Ports of a machine that is not loaded are withheld, so the list is empty while
        // selectedState tells why.
        if (selected->state.isLoaded()) {
            shown = rows(selected->pinned(), RowKind::Pinned,
                         LanguageManager::text(QStringLiteral("macos.local_servers.section_shared")));
            shown += rows(selected->discovered(), RowKind::Discovered,
                          LanguageManager::text(selected->isLocal ? QStringLiteral("macos.local_servers.section_discovered")
                                                                  : QStringLiteral("macos.local_servers.section_discovered_remote")));
        }
    }
    m_ports->setRows(shown);
    Q_EMIT stateChanged();
}
