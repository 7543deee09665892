/*
 * Maps a pane's program kind to its raw name and label and back, through one constant table that
 * each lookup walks from the top.
 */
#include "PaneAgentKind.h"

#include <array>

namespace {

struct KindNames {
    PaneAgentKind kind;
    const char16_t *raw;
    const char16_t *label;  // null: no display label
};

// The count has to match the rows: too small does not compile, too large adds an entry with a null
// raw name.
constexpr std::array<KindNames, 9> kKindNames{{
    {PaneAgentKind::Claude, u"claude", u"Claude"},
    {PaneAgentKind::Codex, u"codex", u"Codex"},
    {PaneAgentKind::Cursor, u"cursor", u"Cursor"},
    {PaneAgentKind::Gemini, u"gemini", u"Gemini"},
    {PaneAgentKind::Agy, u"agy", u"AGY"},
    {PaneAgentKind::CodeBuddy, u"codebuddy", u"CodeBuddy"},
    {PaneAgentKind::OpenCode, u"opencode", u"OpenCode"},
    {PaneAgentKind::Shell, u"shell", nullptr},
    {PaneAgentKind::Unknown, u"unknown", nullptr},
}};

} // namespace

namespace PaneAgentKinds {

std::optional<PaneAgentKind> fromRaw(QStringView raw)
{
    for (const KindNames &names : kKindNames) {
        if (raw == QStringView(names.raw))
            return names.kind;
    }
    return std::nullopt;
}

QString rawValue(PaneAgentKind kind)
{
    for (const KindNames &names : kKindNames) {
        if (names.kind == kind)
            return QString::fromUtf16(names.raw);
    }
    // Reached only by a kind that has no row in the table.
    return QStringLiteral("unknown");
}

std::optional<QString> displayLabel(PaneAgentKind kind)
{
    for (const KindNames &names : kKindNames) {
        // A kind without a label does not return here; the loop runs out and the result is none.
        if (names.kind == kind && names.label)
            return QString::fromUtf16(names.label);
    }
    return std::nullopt;
}

} // namespace PaneAgentKinds
