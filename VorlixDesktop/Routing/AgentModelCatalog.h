#pragma once

#include "AgentModelOption.h"

#include <ControlPlaneCore/ServedModelCatalog.h>
#include <TerminalViewerCore/PaneAgentKind.h>

#include <QList>
#include <QStringList>

#include <optional>

// The model choices of an agent kind, from the daemon's served catalogue when
// there is one: the default choice first, then Claude's aliases or the
// catalogue's usable models.
namespace AgentModelCatalog {

// "opus", "sonnet", "haiku".
const QStringList &claudeAliases();
// Never empty; the default choice ("auto" for cursor, "default" otherwise) first.
QList<AgentModelOption> options(PaneAgentKind kind, const std::optional<ServedModelCatalog> &catalog);
// "sonnet" for claude, "auto" for cursor, "default" for every other kind.
QString defaultValue(PaneAgentKind kind);

} // namespace AgentModelCatalog
