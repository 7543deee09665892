#pragma once

#include "ActivityRecorder.h"
#include "CrewWorkshop.h"
#include "PaneActivity.h"
#include "SendDeduplicator.h"
#include "TmuxClient.h"
#include "TmuxSource.h"
#include "WindowSizeKeeper.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

// What every part of a running daemon shares. Thread-safe: command handlers
// use it from worker threads.
class DaemonContext {
public:
    // `choiceFile` keeps which tmux server is mirrored (`tmuxSocket` is the daemon's own),
    // `windowSizeFile` the size options of the user's windows to give back.
    DaemonContext(QString tmuxBinary, QString tmuxSocket, QString choiceFile, QString windowSizeFile,
                  QString controlToken);

    // The tmux server mirrored now; a request takes it once and uses it throughout.
    TmuxClient tmux() { return m_source.client(); }
    TmuxSource &tmuxSource() { return m_source; }
    // Switches the mirrored server; what this daemon remembers of the panes
    // of the one before goes, and the windows it held there are given back.
    TmuxSource::Choice chooseTmuxSource(const QString &value);
    WindowSizeKeeper &windowSizes() { return *m_windowSizes; }
    SendDeduplicator &sends() { return m_sends; }
    PaneActivity &activity() { return m_activity; }
    CrewWorkshop &crew() { return m_crew; }
    // What the user did, for `vorlix activity summary`.
    ActivityRecorder &recorder() { return m_recorder; }
    const QString &daemonSessionId() const { return m_sessionId; }
    // Empty when requests need no token.
    const QString &controlToken() const { return m_token; }
    bool selfVouchApproves() const { return m_selfVouchApproves; }

    // When this daemon first saw a pane, in seconds since the epoch.
    double registeredAt(const QString &paneId);

private:
    TmuxSource m_source;
    // Shared with the attaches' uses, which may end after the context.
    std::shared_ptr<WindowSizeKeeper> m_windowSizes;
    SendDeduplicator m_sends;
    PaneActivity m_activity;
    CrewWorkshop m_crew;
    ActivityRecorder m_recorder;
    QString m_sessionId;
    QString m_token;
    bool m_selfVouchApproves = false;
    QMutex m_mutex;
    QHash<QString, double> m_registered;
};
