/*
 * Keeps the open panels in m_entries, keyed by pane id, from opening to closing. A panel's request
 * for a shell runs through openShellHere to replaceWithFreshShell, which moves its entry to the
 * new pane's key; its closing signal takes the entry out and kills the pane if it is owned. The
 * coroutines hold QPointers across their waits, since the manager or a panel can be gone when they
 * resume.
 */
#include "FloatingTerminalPanelManager.h"

#include "FloatingPanel.h"

#include <ControlPlaneCore/ControlPlaneClient.h>

#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(floatingLog, "vorlix.floating-terminal")

QString paneSubtitle(const QString &paneId)
{
    return QStringLiteral("tmux pane ") + paneId;
}
} // namespace

FloatingTerminalPanelManager::FloatingTerminalPanelManager(ControlPlaneClient &control, FloatingPanelFactory &panels,
                                                           QObject *parent)
    : QObject(parent)
    , m_control(control)
    , m_panels(panels)
{
}

FloatingTerminalPanelManager::~FloatingTerminalPanelManager()
{
    for (auto &[paneId, entry] : m_entries) {
        // Disconnected first, so that nothing stopViewer sets off can reach panelClosing and erase
        // from the map during this loop.
        disconnect(entry.panel.get(), nullptr, this, nullptr);
        entry.panel->stopViewer();
    }
}

void FloatingTerminalPanelManager::open(const QString &paneId, const QString &taskTitle, bool owned)
{
    // A pane already open keeps its recorded ownership; the owned argument counts only for a new
    // panel.
    if (auto it = m_entries.find(paneId); it != m_entries.end()) {
        it->second.panel->setTitle(taskTitle);
        it->second.panel->present();
        return;
    }
    std::unique_ptr<FloatingPanel> panel = m_panels.createPanel(paneId, taskTitle);
    if (!panel)
        return;
    FloatingPanel *raw = panel.get();
    raw->showPane(paneId);
    raw->setTitle(taskTitle);
    raw->setSubtitle(paneSubtitle(paneId));
    // The new panel is not in the map yet, so the first one gets 0.
    raw->placeCascaded(int(m_entries.size()));
    connect(raw, &FloatingPanel::closing, this, [this, raw] { panelClosing(raw); });
    connect(raw, &FloatingPanel::openShellRequested, this, [this, raw] { openShellHere(raw); });
    // The entry must exist before the panel is presented, because the signal handlers look the
    // panel up in the map and ignore one they cannot find.
    m_entries.emplace(paneId, Entry{std::move(panel), owned});
    raw->present();
}

FloatingPanel *FloatingTerminalPanelManager::panel(const QString &paneId) const
{
    const auto it = m_entries.find(paneId);
    return it == m_entries.end() ? nullptr : it->second.panel.get();
}

bool FloatingTerminalPanelManager::isOwned(const QString &paneId) const
{
    const auto it = m_entries.find(paneId);
    return it != m_entries.end() && it->second.owned;
}

QString FloatingTerminalPanelManager::paneOf(const FloatingPanel *panel) const
{
    // Searched by panel, not by key, because the pane behind a panel changes when it gets a fresh
    // shell.
    for (const auto &[paneId, entry] : m_entries) {
        if (entry.panel.get() == panel)
            return paneId;
    }
    return {};
}

QCoro::Task<bool> FloatingTerminalPanelManager::replaceWithFreshShell(FloatingPanel *panel)
{
    QPointer<FloatingTerminalPanelManager> self(this);
    QPointer<FloatingPanel> target(panel);
    const QString oldPane = panel ? paneOf(panel) : QString();
    if (oldPane.isEmpty())
        co_return false;
    QString newPane;
    try {
        newPane = co_await m_control.spawnShell();
    } catch (const std::exception &error) {
        qCWarning(floatingLog).noquote() << "[FloatingTerminal] open-shell-here spawn failed:" << error.what();
        co_return false;
    }
    // Once the manager is gone, its members must not be touched, so this check comes before any
    // use of the map.
    if (!self)
        co_return false;
    // The panel closed while the shell was spawning: it does not come back,
    // and the shell made for it goes.
    if (!target || paneOf(target) != oldPane) {
        killPane(newPane);
        co_return false;
    }
    // Moving the entry out keeps the panel alive while its old key is erased. The new pane is
    // owned because it was spawned here.
    Entry entry = std::move(m_entries[oldPane]);
    m_entries.erase(oldPane);
    entry.owned = true;
    m_entries.insert_or_assign(newPane, std::move(entry));
    target->showPane(newPane);
    target->setSubtitle(paneSubtitle(newPane));
    co_return true;
}

QCoro::Task<> FloatingTerminalPanelManager::openShellHere(QPointer<FloatingPanel> panel)
{
    // The flag set below also serves as the lock: a second press returns here until the first
    // spawn has ended.
    if (!panel || panel->isOpeningShell())
        co_return;
    panel->setOpeningShell(true);
    co_await replaceWithFreshShell(panel);
    if (panel)
        panel->setOpeningShell(false);
}

void FloatingTerminalPanelManager::panelClosing(FloatingPanel *panel)
{
    // A panel no longer in the map gives an empty id, so a repeated closing signal does nothing.
    const QString paneId = paneOf(panel);
    if (paneId.isEmpty())
        return;
    Entry entry = std::move(m_entries[paneId]);
    m_entries.erase(paneId);
    disconnect(entry.panel.get(), nullptr, this, nullptr);
    entry.panel->stopViewer();
    if (entry.owned)
        killPane(paneId);
    // The panel is still inside its own signal: let it go afterwards.
    entry.panel.release()->deleteLater();
}

// The id is taken by value so that it lives in the coroutine frame; the caller's string may be
// gone after the wait.
QCoro::Task<> FloatingTerminalPanelManager::killPane(QString paneId)
{
    QPointer<FloatingTerminalPanelManager> self(this);
    try {
        co_await m_control.kill(paneId);
    } catch (const std::exception &) {
        // The pane may keep running; nothing more to do.
    }
    // This is also reached when the kill threw, so the signal marks the end of the attempt.
    if (self)
        Q_EMIT self->ownedPaneKilled(paneId);
}
