/*
 * Holds three tool flags, false until a probe sets them, and derives from them the overall
 * readiness and the text key of a checklist row.
 */
#pragma once

#include <QString>

// Whether the tools the agent-team scripts need are present.
struct CrewDeps {
    bool jqAvailable = false;
    bool python3Available = false;
    bool gitAvailable = false;

    bool developerToolsAvailable() const { return python3Available && gitAvailable; }
    bool ready() const { return jqAvailable && developerToolsAvailable(); }
    // python3 and git count as one item: with jq present and only git missing the key is
    // developer_tools_missing, and both_missing means jq plus at least one of those two.
    QString detailKey() const
    {
        if (jqAvailable)
            return developerToolsAvailable() ? QStringLiteral("checklist.row.crew_deps.detail.ready")
                                             : QStringLiteral("checklist.row.crew_deps.detail.developer_tools_missing");
        return developerToolsAvailable() ? QStringLiteral("checklist.row.crew_deps.detail.jq_missing")
                                         : QStringLiteral("checklist.row.crew_deps.detail.both_missing");
    }
    bool operator==(const CrewDeps &) const = default;
};
