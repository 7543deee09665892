/*
 * Supplies the list of agent kinds, their raw lower-case names and the labels to display. A new
 * kind has to be added to the enum, to the list and to both switches.
 */
#include "PreferredAgentKind.h"

namespace PreferredAgentKinds {

const QList<PreferredAgentKind> &all()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<PreferredAgentKind> kinds{PreferredAgentKind::Claude, PreferredAgentKind::Codex,
                                                 PreferredAgentKind::Cursor, PreferredAgentKind::Agy,
                                                 PreferredAgentKind::CodeBuddy, PreferredAgentKind::Fable};
    return kinds;
}

QString rawValue(PreferredAgentKind kind)
{
    switch (kind) {
    case PreferredAgentKind::Claude: return QStringLiteral("claude");
    case PreferredAgentKind::Codex: return QStringLiteral("codex");
    case PreferredAgentKind::Cursor: return QStringLiteral("cursor");
    case PreferredAgentKind::Agy: return QStringLiteral("agy");
    case PreferredAgentKind::CodeBuddy: return QStringLiteral("codebuddy");
    case PreferredAgentKind::Fable: return QStringLiteral("fable");
    }
    // Reached only by a value outside the enum, which gives an empty string.
    return {};
}

// Not derivable from rawValue by capitalising: "agy" becomes "AGY" and "codebuddy" becomes
// "CodeBuddy".
QString label(PreferredAgentKind kind)
{
    switch (kind) {
    case PreferredAgentKind::Claude: return QStringLiteral("Claude");
    case PreferredAgentKind::Codex: return QStringLiteral("Codex");
    case PreferredAgentKind::Cursor: return QStringLiteral("Cursor");
    case PreferredAgentKind::Agy: return QStringLiteral("AGY");
    case PreferredAgentKind::CodeBuddy: return QStringLiteral("CodeBuddy");
    case PreferredAgentKind::Fable: return QStringLiteral("Fable");
    }
    return {};
}

} // namespace PreferredAgentKinds
