#pragma once

#include "EmulatorAttachMode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Every tmux command of one emulator panel's life, worked out from the pane,
// its window and how the panel holds it. The panel's tmux client attaches to
// a private viewer session into which the pane's window is linked; it never
// joins the daemon's own sessions. None of the commands holds the socket
// arguments: the runner adds them (and the panel, for `attachArgs`).
struct EmulatorAttachPlan {
    QString viewerSession;
    QString targetWindowId;
    QString targetPaneId;
    EmulatorAttachMode mode = EmulatorAttachMode::ownedShell;
    // The window's own "window-size" value before the attach; none when it had none.
    std::optional<QString> priorWindowSize;
    int windowWidth = 0;
    int windowHeight = 0;
    std::optional<QString> priorActivePaneId;

    // What one pin-guard check decides about the panel's tmux client.
    struct PinGuardAction {
        enum class Kind { learnTTY, snapBack, clientGone, steady };
        Kind kind = Kind::steady;
        QString device;       // learnTTY
        QStringList command;  // snapBack

        static PinGuardAction learnTTY(QString device) { return {Kind::learnTTY, std::move(device), {}}; }
        static PinGuardAction snapBack(QStringList command) { return {Kind::snapBack, {}, std::move(command)}; }
        static PinGuardAction clientGone() { return {Kind::clientGone, {}, {}}; }
        static PinGuardAction steady() { return {}; }
        bool operator==(const PinGuardAction &) const = default;
    };

    // Stands, inside a setup command, for the window id "new-session" printed.
    static constexpr const char *initialWindowPlaceholder = "<initial-window>";
    static constexpr const char *viewerSessionPrefix = "vorlix-view-";
    // "vorlix-view-<pid>-", and the session of the counter-th panel of a run.
    static QString ownPrefix(qint64 processId);
    static QString viewerSessionName(qint64 processId, int counter);
    // Targets naming exactly one session: tmux resolves a bare name it does
    // not know by prefix, so "vorlix-view-7-1", once gone, would reach
    // "vorlix-view-7-12". `exactSession` for commands that take a session,
    // `exactSessionWindow` (the session's window `index`, its current one
    // when empty) for commands that take a window or a pane.
    static QString exactSession(const QString &name);
    static QString exactSessionWindow(const QString &name, const QString &index = {});

    QList<QStringList> preAttachSizeGuard() const;
    QList<QStringList> viewerSessionSetup() const;
    QStringList attachArgs() const;
    QList<QStringList> teardownCommands() const;

    // `clientList` is the output of list-clients -F "#{client_tty} #{client_session}".
    PinGuardAction pinGuardAction(const QString &clientList, const std::optional<QString> &knownTTY) const;

    bool operator==(const EmulatorAttachPlan &) const = default;
};
