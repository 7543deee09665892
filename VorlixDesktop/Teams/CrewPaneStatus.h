#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One pane status file of the "crew" folder ("status-*.json"), read strictly
// as a whole: {"paneId", "role"?, "model"?, "state"?, "contextPct"?, "task"?}.
struct CrewPaneStatus {
    QString paneId;
    std::optional<QString> role;
    std::optional<QString> model;
    std::optional<QString> state;
    std::optional<double> contextPct;
    std::optional<QString> task;

    static std::optional<CrewPaneStatus> fromJson(const QByteArray &text);
};
