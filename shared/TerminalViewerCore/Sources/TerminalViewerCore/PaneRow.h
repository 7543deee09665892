#pragma once

#include "PaneAgentKind.h"

#include <QString>

#include <optional>

// One row of the roster sidebar, built from a pane record by the grouping rules.
struct PaneRow {
    QString id;                          // the pane id, unchanged
    QString label;                       // base name of a path, else the elided friendly label
    QString fullLabel;                   // the friendly label
    std::optional<QString> parentChip;   // parent folder of a path label
    bool isRunning = false;
    bool isStale = false;
    QString statusCaption;               // "running" or "idle"
    PaneAgentKind agentKind = PaneAgentKind::Unknown;
    std::optional<QString> modelLabel;   // the model chip
    std::optional<QString> modelReason;
    QString paneLocation;                // window (or session), window index and pane index
    bool isManager = false;
    std::optional<QString> role;         // "manager", "worker" or none
    std::optional<QString> crewId;
    std::optional<QString> windowId;
    std::optional<QString> windowKind;
    bool isTakeoverParked = false;       // a takeover moved it out of its own window

    bool operator==(const PaneRow &) const = default;
};
