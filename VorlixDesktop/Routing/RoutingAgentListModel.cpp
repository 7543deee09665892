/*
 * Shows the rules in hand as one row per agent kind. setConfig() swaps the whole rule set and
 * data() looks up the row's kind on each read, so there is no per-row copy to keep in step. The
 * rows come from the fixed list of kinds, so their number is the same with or without rules.
 */
#include "RoutingAgentListModel.h"

RoutingAgentListModel::RoutingAgentListModel(QObject *parent) : QAbstractListModel(parent) {}

int RoutingAgentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(allRoutingAgentKinds().size());
}

RoutingAgentConfig RoutingAgentListModel::agentConfig(const std::optional<RoutingConfig> &config, RoutingAgentKind kind)
{
    if (!config)
        return {};
    return config->agents.value(wireValue(kind), RoutingAgentConfig{});
}

QVariant RoutingAgentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RoutingAgentKind kind = allRoutingAgentKinds().at(index.row());
    const RoutingAgentConfig rules = agentConfig(m_config, kind);
    switch (role) {
    case KindRole: return wireValue(kind);
    case LabelRole: return label(kind);
    case EnabledRole: return rules.enabled;
    // The cast picks QVariant's long long constructor; int64_t is plain long on some platforms,
    // which would be ambiguous.
    case WeightRole: return qint64(rules.weight);
    case MaxDifficultyRole: return wireValue(rules.maxDifficulty);
    case DifficultyLabelKeyRole: return QStringLiteral("routing.difficulty.") + wireValue(rules.maxDifficulty);
    case IsMainRole: {
        const QString main = m_config ? m_config->main : QString();
        // Missing rules or an unrecognised main fall back to Claude, as in
        // RoutingConfigStore::mainKind(), so the list and the store agree on the main agent.
        const auto mainKind = routingAgentKindFromWire(main).value_or(RoutingAgentKind::Claude);
        return mainKind == kind;
    }
    default: return {};
    }
}

QHash<int, QByteArray> RoutingAgentListModel::roleNames() const
{
    return {{KindRole, "kind"},
            {LabelRole, "label"},
            {EnabledRole, "isEnabled"},
            {WeightRole, "weight"},
            {MaxDifficultyRole, "maxDifficulty"},
            {DifficultyLabelKeyRole, "difficultyLabelKey"},
            {IsMainRole, "isMain"}};
}

void RoutingAgentListModel::setConfig(const std::optional<RoutingConfig> &config)
{
    if (config == m_config)
        return;
    m_config = config;
    // Rows are never added or removed here, so a change of values over the full span is enough:
    // with six kinds, rows 0 to 5. No roles are named, which tells views that any of them may
    // differ.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}
