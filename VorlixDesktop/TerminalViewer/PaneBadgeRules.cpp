/*
 * Turns a pane row's raw texts into what its badges show. The role and agent-kind answers depend
 * on one string each, while the location chip builds on the identity text from MacPaneIdentity and
 * adds the crew to it. Nothing is stored, so equal arguments give equal answers.
 */
#include "PaneBadgeRules.h"

#include "MacPaneIdentity.h"

#include <TerminalViewerCore/PaneAgentKind.h>

PaneBadgeRules::RolePill PaneBadgeRules::rolePill(const QString &role)
{
    // An exact, case-sensitive match: "Manager" or "worker " falls through to None.
    if (role == QLatin1String("manager"))
        return RolePill::Manager;
    if (role == QLatin1String("worker"))
        return RolePill::Worker;
    return RolePill::None;
}

// With pane "p1", location "main:0" and crew "c7" this gives "p1 · main:0 · c7"; without a crew it
// gives "p1 · main:0", and with only a crew "c7".
std::optional<QString> PaneBadgeRules::locationText(const std::optional<QString> &crewId, const QString &paneId,
                                                    const QString &paneLocation, bool identityOnly)
{
    // Comes before any joining, so the id is returned untrimmed and, even when empty, as a present
    // value rather than none.
    if (identityOnly)
        return paneId;
    const std::optional<QString> identity = MacPaneIdentity::display(paneId, paneLocation);
    // An empty crew counts as missing, otherwise the text would end in a dangling dot.
    const bool hasCrew = crewId && !crewId->isEmpty();
    if (!hasCrew)
        return identity;
    if (!identity || identity->isEmpty())
        return crewId;
    return *identity + QStringLiteral(" \u00B7 ") + *crewId;
}

QString PaneBadgeRules::locationChipText(const QString &crewId, const QString &paneId, const QString &paneLocation,
                                         bool identityOnly)
{
    return locationText(crewId, paneId, paneLocation, identityOnly).value_or(QString());
}

QString PaneBadgeRules::agentKindLabel(const QString &kind)
{
    const std::optional<PaneAgentKind> parsed = PaneAgentKinds::fromRaw(kind);
    return parsed ? PaneAgentKinds::displayLabel(*parsed).value_or(QString()) : QString();
}

QString PaneBadgeRules::agentKindTint(const QString &kind)
{
    const std::optional<PaneAgentKind> parsed = PaneAgentKinds::fromRaw(kind);
    switch (parsed.value_or(PaneAgentKind::Unknown)) {
    case PaneAgentKind::Claude: return QStringLiteral("accent");
    case PaneAgentKind::Codex: return QStringLiteral("agentCodex");
    case PaneAgentKind::Cursor: return QStringLiteral("agentCursor");
    case PaneAgentKind::Gemini: return QStringLiteral("agentGemini");
    case PaneAgentKind::Agy: return QStringLiteral("agentAgy");
    case PaneAgentKind::CodeBuddy: return QStringLiteral("agentCodebuddy");
    case PaneAgentKind::OpenCode: return QStringLiteral("agentOpencode");
    // Shell shares the empty tint with Unknown, which also stands in for a raw value that does not
    // parse.
    case PaneAgentKind::Shell:
    case PaneAgentKind::Unknown: return QString();
    }
    return QString();
}
