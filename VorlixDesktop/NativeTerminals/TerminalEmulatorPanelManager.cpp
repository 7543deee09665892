/*
 * Shows tmux panes in emulator panels, with one entry per pane id. An open request passes through
 * attach(), which asks the control plane where the pane lives, prepares a viewer session with tmux
 * commands on worker threads, and then hands over to buildPanel() to start the tmux client and
 * store the entry. Coroutines share a generation counter that closeAll() raises, so they recheck
 * it and the manager's existence after waiting. While a panel is open, a timer checks where its
 * tmux client is. Closing goes through panelClosing(), which removes the entry before stopping the
 * client and queueing the tmux cleanup.
 */
#include "TerminalEmulatorPanelManager.h"

#include "EmulatorError.h"
#include "EmulatorPanel.h"
#include "EmulatorWheelRouter.h"
#include "ScrollingEmulatorView.h"
#include "TmuxOutput.h"
#include "TmuxRunner.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <Foundation/LanguageManager.h>
#include <Platform/ProcessRunner.h>
#include <Platform/PseudoTerminal.h>

#include <QCoroFuture>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent>

#include <variant>

Q_LOGGING_CATEGORY(lcEmulator, "com.quindarvel.vorlix-status.emulator", QtInfoMsg)

struct TerminalEmulatorPanelManager::Entry {
    std::unique_ptr<EmulatorPanel> panel;
    // Turns null if the view is destroyed before the entry, so users of it must check.
    QPointer<ScrollingEmulatorView> terminalView;
    TmuxRunner runner;
    EmulatorAttachPlan plan;
    // Set for a shell spawned for this panel; its presence makes panelClosing() kill the pane. A
    // pane that was merely attached to leaves it unset and survives the close.
    std::optional<QString> ownedPaneId;
    std::unique_ptr<QTimer> guardTimer;
    // Unset until a pin guard tick learns which terminal device the panel's client has.
    std::optional<QString> clientTTY;
    bool tearingDown = false;
    // Tells two successive entries for the same pane id apart, so a late guard tick cannot act on
    // a reopened panel.
    quint64 serial = 0;
};

namespace {

// The window's state before a protected attach changes it.
struct WindowMeasurement {
    std::optional<QString> priorWindowSize;
    std::optional<QString> priorActivePaneId;
    int width = 0;
    int height = 0;
};

// Runs on a worker thread and returns its error as a value: an exception leaving a QtConcurrent
// task keeps its own type for the waiter only if it is a QException. The window size is required,
// while the two prior values may stay unset.
std::variant<WindowMeasurement, EmulatorError> measureWindow(const TmuxRunner &runner, const QString &window)
{
    WindowMeasurement measured;
    QString sizeOption;
    try {
        sizeOption = runner.run({QStringLiteral("show-options"), QStringLiteral("-w"), QStringLiteral("-t"), window,
                                 QStringLiteral("window-size")});
    } catch (const EmulatorError &) {
    }
    // tmux answers with the option's name and value, so "window-size latest" yields "latest". No
    // words means there is no earlier value to record.
    const QStringList words = sizeOption.split(u' ', Qt::SkipEmptyParts);
    if (!words.isEmpty())
        measured.priorWindowSize = words.last();
    // A failure here just leaves the prior pane unset; the attach goes on without it.
    try {
        const QString active = runner.run({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                                           window, QStringLiteral("#{pane_id}")});
        measured.priorActivePaneId = active;
    } catch (const EmulatorError &) {
    }
    try {
        const QString reply = runner.run({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                                          window, QStringLiteral("#{window_width} #{window_height}")});
        const QList<long long> size = TmuxOutput::integers(reply);
        // The range check comes before the casts to int below, which would otherwise silently
        // change an oversized number. A reply of "200 50" gives width 200 and height 50.
        if (size.size() != 2 || size[0] > INT_MAX || size[1] > INT_MAX || size[0] < INT_MIN || size[1] < INT_MIN) {
            return EmulatorError::tmuxFailed({QStringLiteral("display-message")}, 0,
                                             QStringLiteral("unparseable window geometry '") + reply + u'\'');
        }
        measured.width = int(size[0]);
        measured.height = int(size[1]);
    } catch (const EmulatorError &error) {
        return error;
    }
    return measured;
}

// The size guard, then the viewer session; the first failure ends it.
std::optional<EmulatorError> runSetup(const TmuxRunner &runner, const EmulatorAttachPlan &plan)
{
    // Stands in the plan's commands for a window id that is unknown until new-session has run.
    const QString placeholder = QLatin1String(EmulatorAttachPlan::initialWindowPlaceholder);
    std::optional<QString> initialWindow;
    try {
        // Order matters: the size guard runs before the viewer session exists, and commands that
        // need the initial window must follow new-session.
        for (const QStringList &command : plan.preAttachSizeGuard() + plan.viewerSessionSetup()) {
            QStringList args = command;
            if (args.contains(placeholder)) {
                // Without a window id the command is left out, so tmux never receives the literal
                // placeholder as a target.
                if (!initialWindow)
                    continue;
                args.replaceInStrings(placeholder, *initialWindow);
            }
            // What new-session prints is kept and put into later commands in place of the
            // placeholder.
            const QString output = runner.run(args);
            if (args.value(0) == QStringLiteral("new-session"))
                initialWindow = output;
        }
    } catch (const EmulatorError &error) {
        return error;
    }
    return std::nullopt;
}


QString errorText(const std::exception &error)
{
    if (const auto *emulator = dynamic_cast<const EmulatorError *>(&error))
        return emulator->description();
    return QString::fromUtf8(error.what());
}

} // namespace

// The control client and the panel factory are required, which the assertion checks in debug
// builds. The process runner, language manager and process id fall back to the shared instances
// and this application's own id.
TerminalEmulatorPanelManager::TerminalEmulatorPanelManager(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_control(dependencies.control)
    , m_panels(dependencies.panels)
    , m_processes(dependencies.processes ? dependencies.processes : &SystemProcessRunner::shared())
    , m_language(dependencies.language ? dependencies.language : &LanguageManager::shared())
    , m_processId(dependencies.processId > 0 ? dependencies.processId : QCoreApplication::applicationPid())
    , m_makeTerminal(std::move(dependencies.makeTerminal))
    , m_pinGuardInterval(dependencies.pinGuardInterval)
    , m_typed(std::move(dependencies.typed))
{
    Q_ASSERT(m_control && m_panels);
}

TerminalEmulatorPanelManager::~TerminalEmulatorPanelManager()
{
    // Closing comes first because it queues teardowns; the waits below then let those tmux
    // commands finish before the application can exit. A sweep that never started counts as
    // finished and does not block.
    closeAll();
    m_staleSweep.waitForFinished();
    for (QFuture<void> &teardown : m_teardowns)
        teardown.waitForFinished();
}

// Null also while the pane's panel is still being set up, since the entry is stored at the end of
// buildPanel(). The entry keeps ownership.
EmulatorPanel *TerminalEmulatorPanelManager::panel(const QString &paneId) const
{
    const auto it = m_entries.find(paneId);
    return it == m_entries.end() ? nullptr : it->second->panel.get();
}

// Empty both for an unknown pane and for an open panel whose device the pin guard has not learned
// yet.
std::optional<QString> TerminalEmulatorPanelManager::clientDevice(const QString &paneId) const
{
    const auto it = m_entries.find(paneId);
    return it == m_entries.end() ? std::nullopt : it->second->clientTTY;
}

QString TerminalEmulatorPanelManager::text(const char *key, const QString &value) const
{
    const QString k = QString::fromLatin1(key);
    // A null value selects the plain lookup; an empty but non-null string still goes through
    // format().
    return value.isNull() ? m_language->L(k) : m_language->format(k, {value});
}

void TerminalEmulatorPanelManager::openNewTerminal()
{
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    // Failures are reported through attachFailed.
    newTerminal();
}

void TerminalEmulatorPanelManager::openExistingPane(const QString &paneId, const QString &title)
{
    attachToExistingPane(paneId, title);
}

// Yields the pane id when attach() reports success, and nothing on cancellation or failure. The
// spawned shell belongs to this call until its panel exists, so the exits without a panel also ask
// for the shell to be killed.
QCoro::Task<std::optional<QString>> TerminalEmulatorPanelManager::newTerminal()
{
    QPointer<TerminalEmulatorPanelManager> self(this);
    // Held separately from the manager, so that a shell can still be killed after the manager is
    // gone.
    QPointer<ControlPlaneClient> control(m_control);
    const quint64 generation = m_generation;
    std::optional<QString> paneId;
    QString failure;
    try {
        paneId = co_await m_control->spawnShell();
        if (!self || self->m_generation != generation) {
            // Cancelled while the shell was spawning: it never gets a panel.
            if (control)
                co_await control->kill(*paneId);
            co_return std::nullopt;
        }
        const bool shown = co_await attach(*paneId, EmulatorAttachMode::ownedShell, text("native_terminals.panel.title"));
        if (self && shown)
            co_return paneId;
        // Cancelled while it was being set up: the shell goes with it.
        if (control)
            co_await control->kill(*paneId);
        co_return std::nullopt;
    } catch (const std::exception &error) {
        // C++ does not allow co_await inside a catch handler, so the reason is saved here and the
        // kill follows after the block.
        failure = errorText(error);
    }
    qCCritical(lcEmulator, "newTerminal failed: %s", qUtf8Printable(failure));
    // A shell spawned for a panel that never came has nobody to use it.
    if (paneId && control) {
        // Has its own try so that a failing kill is logged and attachFailed is still emitted with
        // the original reason.
        try {
            co_await control->kill(*paneId);
        } catch (const std::exception &error) {
            qCCritical(lcEmulator, "owned-pane kill failed: %s", qUtf8Printable(errorText(error)));
        }
    }
    // The pane id is empty when spawning itself failed.
    if (self)
        Q_EMIT self->attachFailed(paneId.value_or(QString()), failure);
    co_return std::nullopt;
}

// The strings are taken by value because the coroutine outlives the caller's arguments once it
// suspends.
QCoro::Task<> TerminalEmulatorPanelManager::attachToExistingPane(QString paneId, QString title)
{
    QPointer<TerminalEmulatorPanelManager> self(this);
    try {
        co_await attach(paneId, EmulatorAttachMode::protectedAgent, title);
    } catch (const std::exception &error) {
        const QString reason = errorText(error);
        qCCritical(lcEmulator, "attach %s failed: %s", qUtf8Printable(paneId), qUtf8Printable(reason));
        if (self)
            Q_EMIT self->attachFailed(paneId, reason);
    }
}

// Returns true when the panel is open or already on its way, false when cancelled, and throws on
// failure. Being cancelled means the manager is gone or closeAll() ran since the start.
QCoro::Task<bool> TerminalEmulatorPanelManager::attach(QString paneId, EmulatorAttachMode mode, QString title)
{
    if (const auto it = m_entries.find(paneId); it != m_entries.end()) {
        it->second->panel->present();
        co_return true;
    }
    // A panel for this pane is already being set up; it comes forward when it opens.
    if (m_inFlight.contains(paneId))
        co_return true;
    // Entered before the first co_await, so a second request for the same pane made during the
    // wait stops at the check above instead of building a second panel.
    m_inFlight.insert(paneId);
    QPointer<TerminalEmulatorPanelManager> self(this);
    // Runs on return and on throw alike; otherwise a failed attach would block later attempts on
    // this pane. The manager may be gone by then.
    const auto leaveFlight = qScopeGuard([self, paneId] {
        if (self)
            self->m_inFlight.remove(paneId);
    });
    const quint64 generation = m_generation;
    // Tests the pointer first, since the generation can be read only while the manager lives. Ask
    // again after each wait, before touching members.
    auto cancelled = [&self, generation] { return !self || self->m_generation != generation; };

    const AttachInfoResult info = co_await m_control->attachInfo(paneId);
    if (cancelled())
        co_return false;
    if (!info.windowId || !info.session)
        throw EmulatorError::paneHasNoWindow(paneId);
    const QString window = *info.windowId;
    const TmuxRunner runner(info.tmuxBin, info.socketArgs, *m_processes);
    sweepStaleViewerSessionsIfNeeded(runner);

    EmulatorAttachPlan plan;
    // The counter rises for each attempt, including ones that fail later, so viewer names made by
    // this manager do not repeat.
    plan.viewerSession = EmulatorAttachPlan::viewerSessionName(m_processId, ++m_viewerCounter);
    plan.targetWindowId = window;
    plan.targetPaneId = paneId;
    plan.mode = mode;
    // Measured before setup, whose size guard changes the window; afterwards the prior values
    // could no longer be read. An owned shell has no earlier state to restore and skips this.
    if (mode == EmulatorAttachMode::protectedAgent) {
        const auto measured = co_await QtConcurrent::run([runner, window] { return measureWindow(runner, window); });
        if (cancelled())
            co_return false;
        if (const auto *error = std::get_if<EmulatorError>(&measured))
            throw *error;
        const auto &m = std::get<WindowMeasurement>(measured);
        plan.priorWindowSize = m.priorWindowSize;
        plan.priorActivePaneId = m.priorActivePaneId;
        plan.windowWidth = m.width;
        plan.windowHeight = m.height;
    }

    const std::optional<EmulatorError> setupError =
        co_await QtConcurrent::run([runner, plan] { return runSetup(runner, plan); });
    // Checked before the setup error, so a cancelled attach cleans up quietly and reports nothing.
    if (cancelled()) {
        // With the manager gone, a later run's sweep removes the viewer session.
        if (self)
            self->tearDown(runner, plan);
        co_return false;
    }
    if (setupError)
        throw *setupError;
    // Nothing is awaited between the last cancellation check and here, so closeAll() cannot slip
    // in between.
    buildPanel(paneId, title, runner, plan);
    co_return true;
}

QStringList TerminalEmulatorPanelManager::clientEnvironment(const QProcessEnvironment &app)
{
    QStringList env = TerminalEnvironment::sanitizedArray(
        TerminalEmulatorView::standardEnvironment(QStringLiteral("xterm-256color"), true, app));
    // tmux refuses to attach from within another session when TMUX is set, as it is if the
    // application was started inside tmux. The "=" in the prefix means this filter leaves
    // TMUX_TMPDIR alone.
    env.removeIf([](const QString &entry) {
        return entry.startsWith(QStringLiteral("TMUX=")) || entry.startsWith(QStringLiteral("TMUX_PANE="));
    });
    return env;
}

// Expects the viewer session to be set up already. If the panel or the client cannot be created,
// it queues the session's teardown and throws before anything is stored in m_entries.
void TerminalEmulatorPanelManager::buildPanel(const QString &paneId, const QString &title, const TmuxRunner &runner,
                                              const EmulatorAttachPlan &plan)
{
    std::unique_ptr<EmulatorPanel> panel = m_panels->createPanel();
    ScrollingEmulatorView *view = panel ? panel->terminalView() : nullptr;
    if (!view) {
        tearDown(runner, plan);
        throw EmulatorError::launchFailed(QStringLiteral("the emulator panel could not be created"));
    }
    if (m_makeTerminal)
        view->setTerminal(m_makeTerminal());
    // The callback owns copies of the handler and the pane id, so it does not reach back into the
    // manager.
    if (m_typed)
        view->setTypedNote([typed = m_typed, paneId](const QByteArray &bytes) { typed(paneId, bytes); });
    QString startError;
    if (!view->startProcess(runner.binPath(), runner.socketArgs() + plan.attachArgs(),
                            clientEnvironment(QProcessEnvironment::systemEnvironment()), &startError)) {
        tearDown(runner, plan);
        throw EmulatorError::launchFailed(startError);
    }
    // Has to follow startProcess(), because the router needs the client's process id.
    view->setWheelRouter(std::make_shared<EmulatorWheelRouter>(runner, paneId, view->processId(), plan.viewerSession,
                                                               plan.targetWindowId));

    panel->setTitle(title);
    panel->setSubtitle(plan.mode == EmulatorAttachMode::protectedAgent
                           ? text("native_terminals.panel.attached_subtitle", paneId)
                           : text("native_terminals.panel.owned_subtitle", paneId));
    // Counted before this entry is stored: the first panel gets 0, a third one gets 2.
    panel->placeCascaded(int(m_entries.size()));

    // The values follow the order of Entry's fields, so a field added there must be added here in
    // the same position.
    auto entry = std::make_unique<Entry>(Entry{std::move(panel), view, runner, plan, std::nullopt, nullptr, std::nullopt,
                                               false, ++m_nextSerial});
    if (plan.mode == EmulatorAttachMode::ownedShell)
        entry->ownedPaneId = paneId;
    EmulatorPanel *panelPointer = entry->panel.get();
    connect(panelPointer, &EmulatorPanel::closing, this, [this, panelPointer] { panelClosing(panelPointer); });
    // Looks the entry up on each change instead of capturing it, since the entry can be removed
    // while the view still exists.
    connect(view, &TerminalEmulatorView::titleChanged, this, [this, view](const QString &newTitle) {
        if (Entry *e = entryForView(view))
            e->panel->setTitle(newTitle);
    });
    connect(view, &TerminalEmulatorView::processExited, this, [this, view] {
        // Closing runs from the event loop, never inside the terminal's own signal.
        QTimer::singleShot(0, this, [this, view = QPointer<ScrollingEmulatorView>(view)] {
            if (Entry *e = entryForView(view); e && !e->tearingDown)
                e->panel->close();
        });
    });
    // The reference stays valid after the move below: only the owning pointer moves into the map,
    // not the entry itself.
    Entry &stored = *entry;
    m_entries[paneId] = std::move(entry);
    startPinGuard(stored);
    stored.panel->present();
    Q_EMIT panelsChanged();
}

TerminalEmulatorPanelManager::Entry *TerminalEmulatorPanelManager::entryForView(const QObject *view) const
{
    // Needed because an entry whose view was destroyed holds a null pointer and would otherwise
    // match a null argument.
    if (!view)
        return nullptr;
    for (const auto &[paneId, entry] : m_entries) {
        if (entry->terminalView == view)
            return entry.get();
    }
    return nullptr;
}

void TerminalEmulatorPanelManager::tearDown(const TmuxRunner &runner, const EmulatorAttachPlan &plan)
{
    // Drops finished jobs so the list does not grow with each closed panel; the rest are what the
    // destructor waits for.
    m_teardowns.removeIf([](const QFuture<void> &teardown) { return teardown.isFinished(); });
    // Works on copies, as the entry may be destroyed while the commands run. Each command has its
    // own try, so one failure does not stop the later ones.
    m_teardowns.append(QtConcurrent::run([runner, plan] {
        for (const QStringList &command : plan.teardownCommands()) {
            try {
                runner.run(command);
            } catch (const EmulatorError &) {
            }
        }
    }));
}

void TerminalEmulatorPanelManager::sweepStaleViewerSessionsIfNeeded(const TmuxRunner &runner)
{
    if (m_didSweepStaleSessions)
        return;
    // Set before the work starts and not reset on failure, so one manager sweeps once, using the
    // first attach's tmux socket.
    m_didSweepStaleSessions = true;
    const QString ownPrefix = EmulatorAttachPlan::ownPrefix(m_processId);
    m_staleSweep = QtConcurrent::run([runner, ownPrefix] {
        QString listing;
        try {
            listing = runner.run({QStringLiteral("list-sessions"), QStringLiteral("-F"),
                                  QStringLiteral("#{session_attached} #{session_name}")});
        } catch (const EmulatorError &) {
        }
        for (const QString &victim : staleViewerSweepVictims(listing, ownPrefix)) {
            try {
                runner.run({QStringLiteral("kill-session"), QStringLiteral("-t"), EmulatorAttachPlan::exactSession(victim)});
            } catch (const EmulatorError &) {
            }
        }
    });
}

// Picks viewer sessions that have no client and do not belong to this process. With made-up
// prefixes "v-" and own "v-7-", "0 v-5-1" is picked, "1 v-5-2" is still attached, and "0 v-7-3" is
// ours, perhaps created a moment ago and not attached yet.
QStringList TerminalEmulatorPanelManager::staleViewerSweepVictims(const QString &listOutput, const QString &ownPrefix)
{
    QStringList victims;
    for (const auto &[attached, name] : TmuxOutput::firstWordPairs(listOutput)) {
        if (attached == QStringLiteral("0") && name.startsWith(QLatin1String(EmulatorAttachPlan::viewerSessionPrefix))
            && !name.startsWith(ownPrefix))
            victims << name;
    }
    return victims;
}

// Centres the panel, then shifts it right and down for each open one. An area of 1920 by 1080 at
// the origin and a panel of 800 by 600 give (560, 240); two open panels add twice cascadeStep to
// both.
QPoint TerminalEmulatorPanelManager::cascadedTopLeft(const QRect &available, const QSize &panel, int openPanels)
{
    const QPoint centred(available.x() + (available.width() - panel.width()) / 2,
                         available.y() + (available.height() - panel.height()) / 2);
    return centred + QPoint(cascadeStep * openPanels, cascadeStep * openPanels);
}

void TerminalEmulatorPanelManager::startPinGuard(Entry &entry)
{
    entry.guardTimer = std::make_unique<QTimer>();
    entry.guardTimer->setInterval(m_pinGuardInterval);
    const QString paneId = entry.plan.targetPaneId;
    const quint64 serial = entry.serial;
    // Captures the pane id and serial rather than the entry, which may be gone or replaced when a
    // tick resumes.
    connect(entry.guardTimer.get(), &QTimer::timeout, this, [this, paneId, serial] { pinGuardTick(paneId, serial); });
    entry.guardTimer->start();
}

// Lists the tmux clients on a worker and lets the plan decide. A snap back is carried out there at
// once, while a learned device is stored back on the manager's thread. If serial 3 was closed and
// the pane reopened as 4, a tick for 3 changes nothing.
QCoro::Task<> TerminalEmulatorPanelManager::pinGuardTick(QString paneId, quint64 serial)
{
    const auto it = m_entries.find(paneId);
    if (it == m_entries.end() || it->second->serial != serial)
        co_return;
    // Copied before the wait, because the entry can be destroyed while the worker runs.
    const TmuxRunner runner = it->second->runner;
    const EmulatorAttachPlan plan = it->second->plan;
    const std::optional<QString> knownTTY = it->second->clientTTY;
    QPointer<TerminalEmulatorPanelManager> self(this);
    const EmulatorAttachPlan::PinGuardAction action = co_await QtConcurrent::run([runner, plan, knownTTY] {
        QString clients;
        try {
            clients = runner.run({QStringLiteral("list-clients"), QStringLiteral("-F"),
                                  QStringLiteral("#{client_tty} #{client_session}")});
        } catch (const EmulatorError &) {
        }
        const EmulatorAttachPlan::PinGuardAction decided = plan.pinGuardAction(clients, knownTTY);
        if (decided.kind == EmulatorAttachPlan::PinGuardAction::Kind::snapBack) {
            qCCritical(lcEmulator, "pin guard: client left %s — snapping back", qUtf8Printable(plan.viewerSession));
            try {
                runner.run(decided.command);
            } catch (const EmulatorError &) {
            }
        }
        return decided;
    });
    if (!self || action.kind != EmulatorAttachPlan::PinGuardAction::Kind::learnTTY)
        co_return;
    // Looked up afresh, since the earlier iterator may have become invalid during the wait.
    const auto again = self->m_entries.find(paneId);
    if (again != self->m_entries.end() && again->second->serial == serial)
        again->second->clientTTY = action.device;
}

void TerminalEmulatorPanelManager::panelClosing(EmulatorPanel *panel)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [panel](const auto &item) { return item.second->panel.get() == panel; });
    // A repeated closing signal ends here, as the first one already removed the entry.
    if (it == m_entries.end())
        return;
    // Taken out of the map before anything is stopped, so lookups made during the steps below no
    // longer find this panel and its pane can be opened again.
    std::unique_ptr<Entry> entry = std::move(it->second);
    m_entries.erase(it);
    entry->tearingDown = true;
    entry->guardTimer.reset();
    if (ScrollingEmulatorView *view = entry->terminalView) {
        view->closeWheelRouting();
        // Disconnected before the process is terminated, so that its exit does not schedule
        // another close.
        view->disconnect(this);
        view->terminateProcess();
    }
    entry->panel->clearContent();
    tearDown(entry->runner, entry->plan);
    if (entry->ownedPaneId)
        killOwnedPane(*entry->ownedPaneId);
    // The panel is in the middle of announcing its close; let it go afterwards.
    entry->panel.release()->deleteLater();
    Q_EMIT panelsChanged();
}

// Takes the id by value because the entry it comes from dies when panelClosing() returns. Nobody
// awaits the result, so a failure is only logged.
QCoro::Task<> TerminalEmulatorPanelManager::killOwnedPane(QString paneId)
{
    try {
        co_await m_control->kill(paneId);
    } catch (const std::exception &error) {
        qCCritical(lcEmulator, "owned-pane kill failed: %s", qUtf8Printable(errorText(error)));
    }
}

void TerminalEmulatorPanelManager::closeAll()
{
    // Cancels attaches still in progress: they see a different generation after their next wait
    // and stop without opening a panel.
    ++m_generation;
    // Collected first because closing a panel erases its entry, which would invalidate a loop over
    // m_entries. The pointers stay usable since panelClosing() defers deletion.
    std::vector<EmulatorPanel *> panels;
    for (const auto &[paneId, entry] : m_entries)
        panels.push_back(entry->panel.get());
    for (EmulatorPanel *panel : panels)
        panel->close();
}
