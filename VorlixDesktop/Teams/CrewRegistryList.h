#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The agent-team registry as "crew-registry.sh list" prints it: {"crews":
// [{"crewId", "project", "displayName"?, "managerPaneId", "managerModel"?,
// "workerModel"?, "lifecycle"?, "members": [{"paneId", "role"?, "model"?}]}]}.
// Read strictly: a missing required key or any key of the wrong type makes
// the whole listing unreadable; unknown keys are ignored.
struct CrewRegistryList {
    struct Member {
        QString paneId;
        std::optional<QString> role;
        std::optional<QString> model;
    };
    struct Crew {
        QString crewId;
        QString project;
        std::optional<QString> displayName;
        QString managerPaneId;
        std::optional<QString> managerModel;
        std::optional<QString> workerModel;
        std::optional<QString> lifecycle;
        std::vector<Member> members;
    };

    std::vector<Crew> crews;

    static std::optional<CrewRegistryList> fromJson(const QByteArray &text);
};
