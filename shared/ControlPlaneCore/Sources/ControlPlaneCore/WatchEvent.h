#pragma once

#include "PaneEntry.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>
#include <vector>

// One element of the pane watch: a snapshot of every pane, or an event of
// another type that this client does not interpret.
class WatchEvent {
public:
    enum class Kind { Snapshot, Unknown };

    static WatchEvent snapshot(std::vector<PaneEntry> panes) { return WatchEvent(Kind::Snapshot, {}, std::move(panes)); }
    static WatchEvent unknown(QString type) { return WatchEvent(Kind::Unknown, std::move(type), {}); }

    Kind kind() const { return m_kind; }
    const std::vector<PaneEntry> &panes() const { return m_panes; }  // snapshot
    const QString &type() const { return m_type; }                   // unknown

    // Reads a watch reply line: its "event" object with "type" (required)
    // and "panes" (optional list of pane records).
    static std::optional<WatchEvent> fromEventLine(const nlohmann::json &line, QString *error);

    bool operator==(const WatchEvent &other) const
    {
        return m_kind == other.m_kind && (m_kind == Kind::Snapshot ? m_panes == other.m_panes : m_type == other.m_type);
    }

private:
    WatchEvent(Kind kind, QString type, std::vector<PaneEntry> panes)
        : m_kind(kind), m_type(std::move(type)), m_panes(std::move(panes))
    {
    }
    Kind m_kind;
    QString m_type;
    std::vector<PaneEntry> m_panes;
};
