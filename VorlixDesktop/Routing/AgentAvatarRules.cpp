/*
 * Derives an avatar's letter from its label and its symbol name from the agent's kind, without
 * keeping state between calls.
 */
#include "AgentAvatarRules.h"

#include "AgentKind.h"

#include <QQmlEngine>

AgentAvatarRules *AgentAvatarRules::create(QQmlEngine *, QJSEngine *)
{
    return new AgentAvatarRules();
}

QString AgentAvatarRules::monogram(const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Split into whole code points, so that a character stored as a surrogate pair is tested and
    // returned in one piece.
    const QList<uint> characters = trimmed.toUcs4();
    for (const uint c : characters) {
        if (QChar::isLetterOrNumber(char32_t(c))) {
            const char32_t letter = c;
            return QString::fromUcs4(&letter, 1).toUpper();
        }
    }
    // No letter or digit was found: "--" gives "-". The list has an entry because the blank label
    // returned earlier.
    const char32_t first = characters.first();
    return QString::fromUcs4(&first, 1).toUpper();
}

QString AgentAvatarRules::symbol(const QString &kind, bool isManager)
{
    if (isManager)
        return QStringLiteral("crown.fill");
    // An unrecognised raw value is treated like Unknown and ends in the empty string.
    switch (AgentKinds::fromRaw(kind).value_or(AgentKind::Unknown)) {
    case AgentKind::Claude: return QStringLiteral("sparkle");
    case AgentKind::Codex: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case AgentKind::Gemini: return QStringLiteral("diamond.fill");
    case AgentKind::Shell: return QStringLiteral("terminal.fill");
    case AgentKind::Unknown: break;
    }
    return {};
}
