#pragma once

#include "EmulatorAttachMode.h"
#include "EmulatorAttachPlan.h"

#include <QCoro/QCoroTask>

#include <QFuture>

#include <QObject>
#include <QProcessEnvironment>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class ControlPlaneClient;
class EmulatorPanel;
class EmulatorPanelFactory;
class LanguageManager;
class ProcessRunner;
class PseudoTerminal;
class TmuxRunner;

// The one owner of the native emulator panels: floating tool windows that run
// a real `tmux attach` on one pane of the daemon's tmux server, through a
// private viewer session into which the pane's window is linked.
//
// Two ways in: a new terminal (the daemon spawns a shell pane that the panel
// owns and kills when it closes) and an existing pane (protected: its window
// keeps its size while the panel is open and gets back its size, its
// window-size option and its active pane afterwards). At most one panel per
// pane: a second request for a pane that has a panel, or whose panel is
// being set up, only brings that panel forward.
//
// Every tmux command runs off the GUI thread through a TmuxRunner. A 2 s pin
// guard moves the panel's tmux client back should it leave its viewer
// session. A panel closes when the user closes it or its tmux client ends; a
// stale-session sweep (once per run) removes unattached viewer sessions that
// earlier runs left behind.
class TerminalEmulatorPanelManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns the emulator panel manager")
    Q_PROPERTY(int panelCount READ panelCount NOTIFY panelsChanged)

public:
    struct Dependencies {
        ControlPlaneClient *control = nullptr;    // required; must outlive the manager
        EmulatorPanelFactory *panels = nullptr;   // required; must outlive the manager
        ProcessRunner *processes = nullptr;       // tmux commands; the system runner when null
        const LanguageManager *language = nullptr;  // panel texts; the app's when null
        qint64 processId = 0;                     // names viewer sessions; this process's when 0
        // The panels' pseudo-terminals; the Linux one when empty.
        std::function<std::unique_ptr<PseudoTerminal>()> makeTerminal;
        std::chrono::milliseconds pinGuardInterval{std::chrono::seconds(2)};
        // Told of what each panel's keys and pastes send to its pane.
        std::function<void(const QString &paneId, const QByteArray &bytes)> typed;
    };

    explicit TerminalEmulatorPanelManager(Dependencies dependencies, QObject *parent = nullptr);
    // Closes every panel, cancels attaches under way and waits for the
    // teardowns' tmux commands (each bounded by the runner's time limit).
    ~TerminalEmulatorPanelManager() override;

    // A fresh shell pane in a panel of its own; its pane id, or none on
    // failure (a shell spawned for a panel that could not be set up is killed).
    QCoro::Task<std::optional<QString>> newTerminal();
    // A panel on an existing pane, titled `title`; failures are logged.
    QCoro::Task<> attachToExistingPane(QString paneId, QString title);
    Q_INVOKABLE void openNewTerminal();
    Q_INVOKABLE void openExistingPane(const QString &paneId, const QString &title);

    // Closes every panel as the user would, and cancels attaches under way:
    // their panels never appear, and a shell spawned for one is killed.
    void closeAll();

    int panelCount() const { return int(m_entries.size()); }
    bool hasPanel(const QString &paneId) const { return m_entries.count(paneId) > 0; }
    EmulatorPanel *panel(const QString &paneId) const;
    int viewerCounter() const { return m_viewerCounter; }
    // The terminal device of a panel's tmux client, once the pin guard has learned it.
    std::optional<QString> clientDevice(const QString &paneId) const;
    qint64 processId() const { return m_processId; }

    // The names of stale viewer sessions in a list-sessions
    // "#{session_attached} #{session_name}" listing: unattached ("0") viewer
    // sessions not of this run.
    static QStringList staleViewerSweepVictims(const QString &listOutput, const QString &ownPrefix);
    // Centred in `available`, then one cascade step right and down per open panel.
    static QPoint cascadedTopLeft(const QRect &available, const QSize &panel, int openPanels);
    static constexpr int cascadeStep = 26;
    // The environment of a panel's tmux client: the emulator's standard one
    // for xterm-256color with true colour, sanitized, without TMUX or TMUX_PANE.
    static QStringList clientEnvironment(const QProcessEnvironment &app);

Q_SIGNALS:
    void panelsChanged();
    // An attach ended without a panel (also logged); `paneId` is empty when
    // no shell pane was spawned, and a spawned one has been killed.
    void attachFailed(const QString &paneId, const QString &error);

private:
    struct Entry;

    // True once the pane has a panel; false when the attach was cancelled.
    QCoro::Task<bool> attach(QString paneId, EmulatorAttachMode mode, QString title);
    void buildPanel(const QString &paneId, const QString &title, const TmuxRunner &runner, const EmulatorAttachPlan &plan);
    // Runs every teardown command off the GUI thread, whatever becomes of the others; not awaited.
    void tearDown(const TmuxRunner &runner, const EmulatorAttachPlan &plan);
    void sweepStaleViewerSessionsIfNeeded(const TmuxRunner &runner);
    void startPinGuard(Entry &entry);
    QCoro::Task<> pinGuardTick(QString paneId, quint64 serial);
    void panelClosing(EmulatorPanel *panel);
    QCoro::Task<> killOwnedPane(QString paneId);
    Entry *entryForView(const QObject *view) const;
    QString text(const char *key, const QString &value = {}) const;

    ControlPlaneClient *m_control;
    EmulatorPanelFactory *m_panels;
    ProcessRunner *m_processes;
    const LanguageManager *m_language;
    qint64 m_processId;
    std::function<std::unique_ptr<PseudoTerminal>()> m_makeTerminal;
    std::chrono::milliseconds m_pinGuardInterval;
    std::function<void(const QString &paneId, const QByteArray &bytes)> m_typed;

    std::map<QString, std::unique_ptr<Entry>> m_entries;
    QSet<QString> m_inFlight;
    int m_viewerCounter = 0;
    bool m_didSweepStaleSessions = false;
    // The sweep and the teardowns run the tmux runner, which must not
    // outlive its process runner: the manager waits for them when it goes.
    QFuture<void> m_staleSweep;
    QList<QFuture<void>> m_teardowns;
    quint64 m_generation = 0;  // moves on when attaches under way are cancelled
    quint64 m_nextSerial = 0;
};
