#pragma once

#include "CrewInfo.h"

#include <QString>
#include <QStringList>

#include <optional>

// The agent-team rules without state: which texts name an agent, a member's
// task label, the name rule of teams, groups and terminals, the tool's
// argument lists, the pane a group is addressed by, and the two orders of
// roster entries.
namespace CrewRules {

// The first word's last path component is an agent kind other than "shell"
// and "unknown" ("/usr/bin/codex --x" is an agent).
bool isAgentKind(const std::optional<QString> &text);
// Trimmed and lower-cased, neither empty nor "shell" nor "unknown".
bool hasDaemonAgentKind(const std::optional<QString> &text);
// The task trimmed and cut to its first 120 characters; none when blank or
// when it reports a finished task ("✓ done:", "✓ Pane ").
std::optional<QString> displayableTaskLabel(const std::optional<QString> &task);

// None when the name is acceptable, else "window.name.length_error" (blank,
// or more than 40 characters once trimmed) or "window.name.characters_error"
// (a shell or tmux metacharacter, or a control character anywhere).
std::optional<QString> windowNameError(const QString &name);

// The key of the team's size shown beside the worker count ("1 mgr + 3
// workers"), worded with the count: one form for a single worker, one for more.
QString crewSizeCaptionKey(int workerCount);
QStringList agentGroupCreateArgs(int count, const QString &kind, const std::optional<QString> &name);
QStringList addWorkersArgs(const QString &crewId, int count);

// The pane a group is renamed and closed through: the first member at home
// that is not a shell, else the first member at home; none when every member
// sits in another window.
std::optional<QString> groupTargetPane(const CrewInfo &group);

// The order of file names in a file manager: letters without regard to
// case, runs of digits as numbers.
int finderCompare(const QString &a, const QString &b);
// Unicode scalars after canonical normalisation.
int scalarCompare(const QString &a, const QString &b);

} // namespace CrewRules
