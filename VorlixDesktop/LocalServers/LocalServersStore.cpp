/*
 * Loads the account's computers and their ports, shows this computer's allowlist when the relay
 * gives nothing, and carries out the port actions. refresh() leads either to
 * loadPortsConcurrently(), which starts one loadPorts() per computer, or to applyLocalFallback().
 * After a wait these steps check that the store still exists and that their generation is current
 * before they write to it. Adding, removing and pinning end in a new refresh() when they succeed,
 * so the list shown comes from a fresh read and not from a local edit.
 */
#include "LocalServersStore.h"

#include "LocalServersRules.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <Platform/OutsideFileReader.h>
#include <Platform/ProcessRunner.h>
#include <Platform/UrlOpener.h>

#include <QCoro/QCoroFuture>

#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace {

// Spaces and tabs off both ends; line breaks stay.
QString trimmedLabel(const QString &label)
{
    qsizetype start = 0;
    qsizetype end = label.size();
    // Narrower than LocalServersRules::trimmedField(): a no-break space at either end stays part
    // of the label. A label of blanks alone comes out empty.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(label.at(start)))
        ++start;
    while (end > start && blank(label.at(end - 1)))
        --end;
    return label.mid(start, end - start);
}

} // namespace

LocalServersStore::LocalServersStore(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // A failure already shown is worded again in the new language.
    LanguageManager::follow(this, [this] {
        // Emitted directly, because the values are unchanged and setLoadState() or setMachines()
        // would drop an equal value without a signal.
        Q_EMIT loadStateChanged();
        Q_EMIT machinesChanged();
        if (!m_actionOutcome.isNone())
            Q_EMIT actionOutcomeChanged();
        if (m_allowlistProblem)
            Q_EMIT allowlistWarningChanged();
    });
}

LocalServersStore::~LocalServersStore() = default;

const MachinePortsGroup *LocalServersStore::selectedMachine() const
{
    // The pointer leads into m_machines and lasts only until that list is replaced, so it must not
    // be held across a co_await.
    return m_selectedDaemonId ? group(*m_selectedDaemonId) : nullptr;
}

MachinePortsGroup *LocalServersStore::group(int64_t daemonId)
{
    // Callers edit the group in place through this pointer, past setMachines(), so they have to
    // emit machinesChanged() themselves.
    for (MachinePortsGroup &g : m_machines) {
        if (g.daemonId == daemonId)
            return &g;
    }
    return nullptr;
}

const MachinePortsGroup *LocalServersStore::group(int64_t daemonId) const
{
    for (const MachinePortsGroup &g : m_machines) {
        if (g.daemonId == daemonId)
            return &g;
    }
    return nullptr;
}

void LocalServersStore::load()
{
    // The returned task is dropped on purpose: QCoro starts a coroutine at once and lets it run on
    // without its handle.
    refresh();
}

// ---- refresh -----------------------------------------------------------------

QCoro::Task<> LocalServersStore::refresh()
{
    // Raised before the first wait, so an earlier refresh is stale from this moment: with 4 still
    // waiting, this one becomes 5 and current(4) turns false.
    const quint64 generation = ++m_generation;
    // Lives in the coroutine's own frame and can be read after the store is gone. It has to be
    // tested before current(), which reads a member.
    QPointer<LocalServersStore> self(this);
    // Every refresh clears the last action's message, so an action with something to say after its
    // refresh must set it afterwards.
    setActionOutcome({});
    // Computers already listed stay on screen during a reload; the loading state is only for an
    // empty page.
    if (m_machines.isEmpty())
        setLoadState(LoadState::loading());

    // Copied into the frame, since m_deps goes with the store while the request may still be under
    // way.
    const RelayClient client = m_deps.client;
    QList<RelayDaemon> daemons;
    std::optional<Fallback> fallback;
    try {
        auto fetching = client.fetchDaemons();
        daemons = co_await std::move(fetching);
    } catch (...) {
        const RelayFailure failure = RelayFailure::from(std::current_exception());
        // An expired sign-in gets a kind of its own, because applyLocalFallback() shows it as
        // unavailable and not as a failure.
        fallback = failure.isExpiredSignIn() ? Fallback{Fallback::Kind::SignedOut, {}}
                                             : Fallback{Fallback::Kind::Failed, failure};
    }
    if (!self || !current(generation))
        co_return;
    if (fallback) {
        co_await applyLocalFallback(*fallback, generation);
        co_return;
    }
    QList<RelayDaemon> active;
    for (const RelayDaemon &daemon : daemons) {
        if (!daemon.revoked)
            active << daemon;
    }
    // An account whose computers are all revoked is treated like one with none: the default
    // Fallback is NoMachines.
    if (active.isEmpty()) {
        co_await applyLocalFallback(Fallback{}, generation);
        co_return;
    }
    co_await loadPortsConcurrently(active, generation);
}

QCoro::Task<> LocalServersStore::loadPortsConcurrently(QList<RelayDaemon> daemons, quint64 generation)
{
    QPointer<LocalServersStore> self(this);
    auto naming = localIdentityCandidates(m_deps.localHostName, m_deps.machineNames);
    const QStringList candidates = co_await std::move(naming);
    if (!self || !current(generation))
        co_return;
    const LocalMachineIdentity::Resolution resolution = resolveLocal(daemons, candidates);
    QList<MachinePortsGroup> groups;
    for (const RelayDaemon &daemon : resolution.daemons) {
        MachinePortsGroup g;
        g.daemonId = daemon.id;
        g.machineName = daemon.displayName();
        g.isOnline = daemon.connected;
        // When no listed computer matches this one, localId is empty, the comparison is skipped
        // and no group is local.
        g.isLocal = resolution.localId && daemon.id == *resolution.localId;
        groups << g;
    }
    // The groups are published before their ports arrive: loadPorts() finds its group by id in
    // m_machines, and reconcileSelection() chooses from the same list.
    setMachines(groups);
    reconcileSelection();
    setLoadState(LoadState::loaded());

    // One request per computer, all at once; each result lands as it comes.
    std::vector<QCoro::Task<>> loading;
    // Calling loadPorts() already starts the request, so the second loop only waits. Replies after
    // 1, 3 and 2 seconds take about 3 seconds in all, not 6. A failed request is caught inside
    // loadPorts() and does not stop the others.
    loading.reserve(size_t(groups.size()));
    for (const MachinePortsGroup &g : groups)
        loading.push_back(loadPorts(g.daemonId, g.isLocal, generation));
    for (QCoro::Task<> &task : loading)
        co_await std::move(task);
    if (!self || !current(generation))
        co_return;
    // The page's overall state is judged only now, when each computer has its answer or its
    // failure.
    reconcileOverallLoadState();
}

QCoro::Task<> LocalServersStore::loadPorts(int64_t daemonId, bool isLocal, quint64 generation)
{
    QPointer<LocalServersStore> self(this);
    const RelayClient client = m_deps.client;
    std::optional<DaemonPortsResponse> reply;
    std::exception_ptr error;
    try {
        auto fetching = client.fetchDaemonPorts(daemonId);
        reply = co_await std::move(fetching);
    } catch (...) {
        // Kept for later, because C++ allows no co_await inside a catch handler and the local
        // branch below has to wait again.
        error = std::current_exception();
    }
    if (!self || !current(generation))
        co_return;
    if (reply) {
        // Looked up only after the wait, as the list may have been replaced meanwhile. A reply for
        // an id no longer listed is dropped.
        MachinePortsGroup *g = group(daemonId);
        if (!g)
            co_return;
        g->lanIp = reply->lanIp;
        g->ports = reply->ports;
        g->state = LoadState::forCount(g->ports.size());
        Q_EMIT machinesChanged();
        co_return;
    }
    const RelayFailure failure = RelayFailure::from(error);
    // Another computer has no second source for its ports, so the failure is recorded on its group
    // and the remaining groups keep their own results.
    if (!isLocal) {
        MachinePortsGroup *g = group(daemonId);
        if (!g)
            co_return;
        g->ports.clear();
        g->state = LoadState::failed(failure);
        Q_EMIT machinesChanged();
        co_return;
    }
    // This computer can still show its allowlist against its own sockets.
    auto computing = localFallbackPorts();
    const LocalPorts local = co_await std::move(computing);
    if (!self || !current(generation))
        co_return;
    applyAllowlistContents(local.allowlist);
    MachinePortsGroup *g = group(daemonId);
    if (!g)
        co_return;
    // The LAN address comes from the relay's reply, and this time there was none.
    g->lanIp.reset();
    g->ports = local.ports;
    // The relay's failure shows only when the allowlist gives no rows either; with at least one
    // row the group counts as loaded.
    g->state = local.ports.isEmpty() ? LoadState::failed(failure) : LoadState::loaded();
    Q_EMIT machinesChanged();
}

QCoro::Task<> LocalServersStore::applyLocalFallback(Fallback reason, quint64 generation)
{
    QPointer<LocalServersStore> self(this);
    auto computing = localFallbackPorts();
    const LocalPorts local = co_await std::move(computing);
    if (!self || !current(generation))
        co_return;
    applyAllowlistContents(local.allowlist);
    MachinePortsGroup g;
    // No relay entry stands behind this group, so it carries the id 0. Actions find it by that id,
    // and isLocal sends them down the local path.
    g.daemonId = 0;
    g.isOnline = true;
    g.isLocal = true;
    g.ports = local.ports;
    g.state = LoadState::forCount(local.ports.size());
    setMachines({g});
    reconcileSelection();
    // Rows to show outweigh the reason for the fallback: after an expired sign-in, two allowlisted
    // ports still read as loaded. The reason decides the state only when there are no rows.
    if (!local.ports.isEmpty()) {
        setLoadState(LoadState::loaded());
        co_return;
    }
    switch (reason.kind) {
    // Signed out: nothing the relay can say until the user signs in.
    case Fallback::Kind::SignedOut: setLoadState(LoadState::unavailable()); break;
    case Fallback::Kind::NoMachines: setLoadState(LoadState::empty()); break;
    case Fallback::Kind::Failed: setLoadState(LoadState::failed(reason.failure)); break;
    }
}

QCoro::Task<LocalServersStore::LocalPorts> LocalServersStore::localFallbackPorts()
{
    // What the later steps need is taken from m_deps before the first wait, so nothing here reads
    // a member afterwards. The runner is only borrowed and must outlive the listing.
    const PortAllowlistStore allowlist = m_deps.allowlist;
    ProcessRunner *runner = &m_deps.processRunner;
    LocalPorts local;
    // The file is the user's: read on the outside-file reader's own pool.
    local.allowlist = co_await allowlist.readAsync();
    // Nothing allowlisted, nothing to match: the listing is not run.
    if (local.allowlist.entries.isEmpty())
        co_return local;
    const QList<PortAllowlistStore::Entry> entries = local.allowlist.entries;
    // The listing runs on a worker thread. The lambda holds its own entries and calls a static
    // function, so it touches no member of the store.
    local.ports = co_await QtConcurrent::run(
        [entries, runner] { return fallbackPorts(entries, ListeningSocketScan::scan(*runner)); });
    co_return local;
}

QList<LocalServerPort> LocalServersStore::fallbackPorts(const QList<PortAllowlistStore::Entry> &entries,
                                                        const ListeningSocketScan::Table &live)
{
    QList<LocalServerPort> ports;
    // One row per entry, in the allowlist's order, whether or not something listens on it.
    for (const PortAllowlistStore::Entry &entry : entries) {
        const auto socket = live.constFind(entry.port);
        const bool listening = socket != live.constEnd();
        LocalServerPort port;
        port.port = entry.port;
        port.pid = listening ? socket->pid : std::nullopt;
        // The user's label wins over the process name: an entry labelled "api" on a socket held by
        // "node" shows "api". With neither, the name is empty and portTitle() shows the port
        // alone.
        port.process = !entry.label.isEmpty() ? entry.label : listening ? socket->process : QString();
        // A port nobody listens on gets loopback as a filler. openPort() returns before using it,
        // and scopeText() looks at listening first.
        port.bindAddr = listening ? socket->bindAddr : QStringLiteral("127.0.0.1");
        port.reachable = listening && socket->reachable;
        port.listening = listening;
        port.origin = PortOrigin::Pinned;
        ports << port;
    }
    return ports;
}

void LocalServersStore::applyAllowlistContents(const PortAllowlistStore::Contents &contents)
{
    // Any state other than Unreadable gives no problem, which also withdraws a warning from an
    // earlier read.
    const std::optional<QString> problem = contents.state == PortAllowlistStore::FileState::Unreadable
                                               ? std::optional<QString>(contents.problem)
                                               : std::nullopt;
    if (problem == m_allowlistProblem)
        return;
    m_allowlistProblem = problem;
    Q_EMIT allowlistWarningChanged();
}

QString LocalServersStore::allowlistWarning() const
{
    if (!m_allowlistProblem)
        return {};
    return LanguageManager::text(QStringLiteral("local_servers.allowlist.unreadable"),
                                 {QFileInfo(m_deps.allowlist.filePath()).fileName(), *m_allowlistProblem});
}

// Sums up the groups in order of weight: any port at all means loaded, then a mix without ports,
// then failure everywhere. One failed and one empty computer give loaded, since neither allFailed
// nor allEmpty holds, and each group then speaks for itself.
void LocalServersStore::reconcileOverallLoadState()
{
    if (m_machines.isEmpty()) {
        setLoadState(LoadState::empty());
        return;
    }
    bool anyPorts = false;
    bool allFailed = true;
    bool allEmpty = true;
    for (const MachinePortsGroup &g : std::as_const(m_machines)) {
        anyPorts = anyPorts || !g.ports.isEmpty();
        allFailed = allFailed && g.state.isFailed();
        allEmpty = allEmpty && g.state.isEmpty();
    }
    // The early return above guarantees that a first group exists. Its failure speaks for all when
    // every computer failed, with a general text if it carries none.
    const RelayFailure &first = m_machines.constFirst().state.failure();
    if (anyPorts)
        setLoadState(LoadState::loaded());
    else if (!allFailed)
        setLoadState(allEmpty ? LoadState::empty() : LoadState::loaded());
    else
        setLoadState(first.isNone() ? LoadState::failed(QStringLiteral("local_servers.ports_failed"))
                                    : LoadState::failed(first));
}

std::optional<int64_t> LocalServersStore::resolveSelection(const QList<MachinePortsGroup> &machines,
                                                           std::optional<int64_t> remembered)
{
    // With groups 7 and 9, where 9 is this computer, a remembered 7 stays 7, while a remembered 4
    // matches nothing and gives 9. If neither were local, the result would be 7.
    if (remembered) {
        for (const MachinePortsGroup &g : machines) {
            if (g.daemonId == *remembered)
                return remembered;
        }
    }
    for (const MachinePortsGroup &g : machines) {
        if (g.isLocal)
            return g.daemonId;
    }
    if (!machines.isEmpty())
        return machines.constFirst().daemonId;
    return std::nullopt;
}

void LocalServersStore::reconcileSelection()
{
    std::optional<int64_t> remembered;
    const QVariant stored = m_deps.defaults.value(QString::fromLatin1(selectedDaemonKey));
    // A missing value or one that is not a number counts as nothing remembered.
    bool ok = false;
    const qlonglong id = stored.toLongLong(&ok);
    if (stored.isValid() && ok)
        remembered = id;
    const std::optional<int64_t> selected = resolveSelection(m_machines, remembered);
    setSelected(selected);
    // The result is saved even when it was not the user's own pick. With no group at all nothing
    // is written and the stored id stays.
    if (selected)
        m_deps.defaults.setValue(QString::fromLatin1(selectedDaemonKey), qlonglong(*selected));
}

void LocalServersStore::selectMachine(int64_t daemonId)
{
    if (!group(daemonId))
        return;
    setSelected(daemonId);
    m_deps.defaults.setValue(QString::fromLatin1(selectedDaemonKey), qlonglong(daemonId));
}

// ---- state ---------------------------------------------------------------------

void LocalServersStore::setMachines(const QList<MachinePortsGroup> &machines)
{
    // Compares whole groups, ports and states included, so a reload that brings the same list
    // causes no signal.
    if (machines == m_machines)
        return;
    m_machines = machines;
    Q_EMIT machinesChanged();
}

void LocalServersStore::setLoadState(const LoadState &state)
{
    if (state == m_loadState)
        return;
    m_loadState = state;
    Q_EMIT loadStateChanged();
}

void LocalServersStore::setActionOutcome(const ActionOutcome &outcome)
{
    if (outcome == m_actionOutcome)
        return;
    m_actionOutcome = outcome;
    Q_EMIT actionOutcomeChanged();
}

void LocalServersStore::setSelected(std::optional<int64_t> id)
{
    // No selection differs from the id 0, so choosing the fallback group for the first time still
    // signals.
    if (id == m_selectedDaemonId)
        return;
    m_selectedDaemonId = id;
    Q_EMIT selectionChanged();
}

// ---- port actions ---------------------------------------------------------------

QCoro::Task<> LocalServersStore::addPort(int64_t port, QString label)
{
    QPointer<LocalServersStore> self(this);
    setActionOutcome({});
    // The allowlist written below belongs to this computer, so a selected remote computer blocks
    // the add. No selection at all does not.
    if (const MachinePortsGroup *selected = selectedMachine(); selected && !selected->isLocal) {
        setActionOutcome(ActionOutcome::failed(QStringLiteral("macos.local_servers.add_remote_blocked")));
        co_return;
    }
    const PortAllowlistStore allowlist = m_deps.allowlist;
    const QString trimmed = trimmedLabel(label);
    // The file is changed on the outside-file reader's pool, away from the main thread. The lambda
    // holds copies, so the change completes even if the store is deleted meanwhile; only its
    // outcome is then dropped.
    const PortAllowlistStore::Change change =
        co_await QtConcurrent::run(OutsideFileReader::pool(), [allowlist, port, trimmed] { return allowlist.add(port, trimmed); });
    if (!self)
        co_return;
    if (!change.ok()) {
        setActionOutcome(ActionOutcome::failed(*change.error));
        co_return;
    }
    co_await refresh();
    // Set after refresh(), which would have cleared it. The port was added, and the message names
    // only the file, without its folder.
    if (self && change.keptAsidePath)
        setActionOutcome(ActionOutcome::failed(QStringLiteral("local_servers.allowlist.kept_aside"), {QFileInfo(*change.keptAsidePath).fileName()}));
}

QCoro::Task<> LocalServersStore::removePort(int64_t port, int64_t daemonId)
{
    QPointer<LocalServersStore> self(this);
    setActionOutcome({});
    // Used only before the first wait, because a refresh may replace the list it points into.
    const MachinePortsGroup *machine = group(daemonId);
    if (!machine) {
        setActionOutcome(ActionOutcome::failed(QStringLiteral("local_servers.unknown_machine")));
        co_return;
    }
    if (!machine->isLocal) {
        setActionOutcome(ActionOutcome::failed(QStringLiteral("local_servers.remove_remote")));
        co_return;
    }
    const PortAllowlistStore allowlist = m_deps.allowlist;
    const PortAllowlistStore::Change change =
        co_await QtConcurrent::run(OutsideFileReader::pool(), [allowlist, port] { return allowlist.remove(port); });
    if (!self)
        co_return;
    if (!change.ok()) {
        setActionOutcome(ActionOutcome::failed(*change.error));
        co_return;
    }
    co_await refresh();
    // A port that was not in the allowlist is no error of the change itself: the list is refreshed
    // first, so it shows the file as it is now, and then the message is set.
    if (self && !change.removed)
        setActionOutcome(ActionOutcome::failed(QStringLiteral("local_servers.not_in_allowlist"), {QString::number(port)}));
}

QCoro::Task<> LocalServersStore::pinDiscovered(LocalServerPort port, int64_t daemonId)
{
    QPointer<LocalServersStore> self(this);
    setActionOutcome({});
    const MachinePortsGroup *machine = group(daemonId);
    if (!machine) {
        setActionOutcome(ActionOutcome::failed(QStringLiteral("local_servers.unknown_machine")));
        co_return;
    }
    // Pinning on this computer means adding to its allowlist, with the process name as the label.
    // addPort() does its own refresh and reports its own failures, so nothing is left to do here.
    if (machine->isLocal) {
        co_await addPort(port.port, port.process);
        co_return;
    }
    const RelayClient client = m_deps.client;
    std::exception_ptr error;
    try {
        // For another computer the relay does the pinning. A failure leaves the list as it was,
        // without a refresh.
        auto pinning = client.pinLocalServerPort(daemonId, port.port, port.process);
        co_await std::move(pinning);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        setActionOutcome(ActionOutcome::failed(RelayFailure::from(error)));
        co_return;
    }
    co_await refresh();
}

QCoro::Task<> LocalServersStore::openPort(LocalServerPort port, int64_t daemonId)
{
    QPointer<LocalServersStore> self(this);
    setActionOutcome({});
    const MachinePortsGroup *machine = group(daemonId);
    if (!machine) {
        setActionOutcome(ActionOutcome::failed(QStringLiteral("macos.local_servers.tunnel_unknown_machine")));
        co_return;
    }
    // Matches LocalServersRules::actions(), which offers opening only for a listening port; the
    // call ends without a message.
    if (!port.listening)
        co_return;
    if (machine->isLocal) {
        // A port of this computer needs no tunnel and is opened at the address it is bound to.
        const QUrl address = LocalServersRules::localOpenURL(port.port, port.bindAddr);
        if (!m_deps.urlOpener.open(address))
            setActionOutcome(ActionOutcome::failed(QStringLiteral("local_servers.open_failed"), {address.toString()}));
        co_return;
    }
    const RelayClient client = m_deps.client;
    std::optional<TunnelEntry> tunnel;
    std::exception_ptr error;
    try {
        auto opening = client.openTunnel(daemonId, port.port);
        tunnel = co_await std::move(opening);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Without an error the assignment in the try block was completed, so tunnel holds a value from
    // here on.
    if (error) {
        setActionOutcome(ActionOutcome::failed(tunnelFailure(error)));
        co_return;
    }
    // Only an http(s) address of somewhere else is opened: the text is the relay's.
    const std::optional<QUrl> target = tunnel->openURL();
    // A loopback host would lead the browser to this computer and not to the chosen one:
    // localhost:3000 would open whatever runs here on 3000. QUrl gives an IPv6 host without
    // brackets, hence the plain "::1".
    const QString host = target ? target->host().toLower() : QString();
    if (!target || host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
        || host == QLatin1String("::1")) {
        setActionOutcome(ActionOutcome::failed(QStringLiteral("macos.local_servers.tunnel_no_url")));
        co_return;
    }
    if (!m_deps.urlOpener.open(*target))
        setActionOutcome(ActionOutcome::failed(QStringLiteral("local_servers.open_failed"), {target->toString()}));
}

// ---- failures ----------------------------------------------------------------------

RelayFailure LocalServersStore::tunnelFailure(const std::exception_ptr &error)
{
    const RelayFailure failure = RelayFailure::from(error);
    return failure.isRefused() ? failure : RelayFailure::notice(QStringLiteral("macos.local_servers.tunnel_failed"));
}
