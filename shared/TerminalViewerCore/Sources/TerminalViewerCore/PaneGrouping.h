#pragma once

#include "PaneAgentKind.h"
#include "PaneGroup.h"
#include "PaneRow.h"

#include <ControlPlaneCore/PaneEntry.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The roster rules: the daemon's pane records become titled groups of sidebar
// rows (one group per tmux window, agent teams titled by project and told
// apart by id, agent groups by name), with per row a friendly label, a parent
// chip for path labels, the agent kind, the model chip, running and stale
// flags, the team role and a short location. Pure and deterministic; safe on
// any thread. Characters are user-perceived characters throughout.
namespace PaneGrouping {

inline constexpr int labelBudget = 42;

QList<PaneGroup> group(const std::vector<PaneEntry> &panes);
PaneRow row(const PaneEntry &entry);

PaneAgentKind classifyKind(const PaneEntry &entry);
QString friendlyLabel(const PaneEntry &entry);
// "manager", "worker" (from "worker" or "coworker"), else none.
std::optional<QString> resolveRole(const PaneEntry &entry);
// The pane's load is exactly "light" or "heavy".
bool isRunning(const PaneEntry &entry);
// Test, scratch and worktree sessions.
bool isStaleSession(const QString &sessionName);

// Without the status marks and spinner frames agents put in front of titles.
QString stripLeadingStatusGlyph(const QString &text);
bool looksLikePath(const QString &text);
// The last path piece and its parent folder when that is usable.
std::pair<QString, std::optional<QString>> splitPath(const QString &text);
// At most max characters, cut at a word when it can be, then "…".
QString elide(const QString &text, int max);
// A path label's base name and parent chip, else the elided label.
std::pair<QString, std::optional<QString>> displayComponents(const QString &text);
// The location without the group title it starts with.
QString displayLocation(const QString &location, const QString &groupTitle);
// The number after "%", or the largest 64-bit integer so the id sorts last.
int64_t paneIdNumeric(const QString &paneId);

// The model chip: the daemon's label unless it says unknown, else a label
// derived from the raw model id.
std::optional<QString> modelChipLabel(const PaneEntry &entry);
// "claude-sonnet-4-5-<date>" → "Sonnet 4.5", "gpt-5-codex" → "GPT-5 Codex";
// none for ids that name no model ("default", "auto", ...).
std::optional<QString> modelIdLabel(const QString &rawModelId);

} // namespace PaneGrouping
