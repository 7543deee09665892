#pragma once

#include <QString>

#include <optional>
#include <vector>

// One agent team as the daemon's registry keeps it: a manager pane and its
// workers, all in one tmux window of the daemon's server.
struct CrewTeam {
    struct Member {
        QString paneId;
        QString role;  // "manager" or "worker"
        QString model;
    };

    QString crewId;
    QString project;
    std::optional<QString> displayName;
    QString managerPaneId;
    QString managerModel;
    QString workerModel;
    QString agentKind;
    QString lifecycle = QStringLiteral("persistent");
    std::vector<Member> members;  // the manager first
};
