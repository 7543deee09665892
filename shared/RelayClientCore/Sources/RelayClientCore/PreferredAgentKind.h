#pragma once

#include <QList>
#include <QString>

// An agent kind a task tag prefers, in the tag's own order.
enum class PreferredAgentKind { Claude, Codex, Cursor, Agy, CodeBuddy, Fable };

namespace PreferredAgentKinds {

const QList<PreferredAgentKind> &all();
QString rawValue(PreferredAgentKind kind);
// "Claude", "Codex", "Cursor", "AGY", "CodeBuddy", "Fable".
QString label(PreferredAgentKind kind);

} // namespace PreferredAgentKinds
