/*
 * Builds the list of models a picker offers for one agent kind. options() starts with the kind's
 * default choice, looks up the kind's entry in the served catalogue and appends either the fixed
 * Claude aliases or the entry's filtered models. Without a catalogue, Claude still gets its
 * aliases and the other kinds keep just the default.
 */
#include "AgentModelCatalog.h"

#include <TerminalViewerCore/PaneGrouping.h>

namespace {

AgentModelOption defaultChoice(PaneAgentKind kind)
{
    if (kind == PaneAgentKind::Cursor)
        return {QStringLiteral("auto"), QStringLiteral("Auto")};
    return {QStringLiteral("default"), QStringLiteral("Default")};
}

// The returned pointer refers into the caller's catalogue and is valid only as long as that is;
// null means no catalogue or no entry for the kind.
const ServedModelCatalog::Kind *entryFor(PaneAgentKind kind, const std::optional<ServedModelCatalog> &catalog)
{
    if (!catalog)
        return nullptr;
    const auto it = catalog->kinds.find(PaneAgentKinds::rawValue(kind));
    return it == catalog->kinds.end() ? nullptr : &it->second;
}

QString capitalised(const QString &word)
{
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

// An explicit alias mapping wins over the search for the family's latest usable model. If neither
// gives an id, or the id has no label, the alias itself is shown: "opus" becomes "Opus".
QString aliasLabel(const QString &alias, const ServedModelCatalog::Kind *entry)
{
    std::optional<QString> id;
    if (entry) {
        if (const auto mapped = entry->aliases.find(alias); mapped != entry->aliases.end()) {
            id = mapped->second;
        } else {
            for (const ServedModelCatalog::Model &model : entry->models) {
                if (model.family == alias && model.latestInFamily && !model.deprecated && !model.removed) {
                    id = model.id;
                    break;
                }
            }
        }
    }
    if (id) {
        if (const auto label = PaneGrouping::modelIdLabel(*id))
            return *label;
    }
    return capitalised(alias);
}

} // namespace

namespace AgentModelCatalog {

const QStringList &claudeAliases()
{
    static const QStringList aliases{QStringLiteral("opus"), QStringLiteral("sonnet"), QStringLiteral("haiku")};
    return aliases;
}

QList<AgentModelOption> options(PaneAgentKind kind, const std::optional<ServedModelCatalog> &catalog)
{
    const AgentModelOption first = defaultChoice(kind);
    QList<AgentModelOption> choices{first};
    const ServedModelCatalog::Kind *entry = entryFor(kind, catalog);
    switch (kind) {
    case PaneAgentKind::Claude:
        for (const QString &alias : claudeAliases())
            choices.append({alias, aliasLabel(alias, entry)});
        break;
    case PaneAgentKind::Codex:
    case PaneAgentKind::Cursor:
    case PaneAgentKind::Gemini:
        if (!entry)
            break;
        for (const ServedModelCatalog::Model &model : entry->models) {
            // The default choice is already in the list, so a catalogue model with the same id
            // would appear twice.
            if (model.hidden || model.deprecated || model.removed || model.id == first.value)
                continue;
            // A model counts as served when at least one source is something other than
            // "observed"; an empty source list therefore leaves it out.
            const bool served = std::any_of(model.sources.cbegin(), model.sources.cend(),
                                            [](const QString &source) { return source != QLatin1String("observed"); });
            if (!served)
                continue;
            QString label = model.displayName.value_or(QString());
            if (!model.displayName)
                label = PaneGrouping::modelIdLabel(model.id).value_or(model.id);
            choices.append({model.id, label});
        }
        break;
    default:
        break;
    }
    return choices;
}

// For Claude this is an alias, not the "default" entry that options() puts first.
QString defaultValue(PaneAgentKind kind)
{
    switch (kind) {
    case PaneAgentKind::Claude: return QStringLiteral("sonnet");
    case PaneAgentKind::Cursor: return QStringLiteral("auto");
    default: return QStringLiteral("default");
    }
}

} // namespace AgentModelCatalog
