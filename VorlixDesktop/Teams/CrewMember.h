#pragma once

#include <RelayClientCore/TagKey.h>

#include <QString>

#include <optional>

// One pane of a roster entry: a team's manager or worker, or a pane of an
// agent group or loose terminal window.
struct CrewMember {
    QString paneId;
    // In a team the pane's role ("worker" unless the source names another);
    // in a group or window the pane's agent kind, "shell" for a plain shell.
    QString role;
    // The window the pane belongs to while another window shows it.
    std::optional<QString> takeoverHomeWindowId;
    std::optional<QString> model;
    // The work state as the source reports it ("blocked", "idle", "working", "unknown", ...).
    std::optional<QString> state;
    // The share of the agent's context window in use, as the source sends it.
    std::optional<double> contextPct;
    std::optional<QString> statusReason;
    std::optional<QString> task;
    std::optional<TagKey> tag;

    bool operator==(const CrewMember &) const = default;
};
