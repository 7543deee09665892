#pragma once

#include <QString>

// One pane of the daemon's tmux server, as tmux reports it.
struct TmuxPane {
    QString paneId;        // "%3"
    QString sessionId;     // "$0"
    QString sessionName;
    qint64 windowIndex = 0;
    QString windowId;      // "@1"
    QString windowName;
    qint64 paneIndex = 0;
    QString paneTitle;
    QString currentPath;
    QString currentCommand;
    qint64 paneWidth = 0;
    qint64 paneHeight = 0;
    // When the pane's window last had output, in seconds since the epoch,
    // and how many panes the window holds.
    qint64 windowActivity = 0;
    qint64 windowPanes = 1;
    // What the daemon recorded on the pane and its window when it made them
    // (tmux user options; empty when unset): the agent team and role, the
    // agent kind and model it runs, and for an agent group's window its kind
    // ("group") and creation time in milliseconds since the epoch.
    QString crewId;
    QString crewRole;
    QString agentKind;
    QString model;
    QString windowKind;
    qint64 groupCreatedAt = 0;
};
