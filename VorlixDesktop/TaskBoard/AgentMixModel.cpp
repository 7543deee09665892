#include "AgentMixModel.h"

#include "ActivityStatistics.h"

int AgentMixModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AgentMixModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const auto &[kind, ms] = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return kind;
    case LabelRole:
        return ActivityStatistics::agentLabel(kind);
    case TintRole:
        return ActivityStatistics::agentTint(kind);
    case DurationRole:
        return ActivityStatistics::formatDuration(ms);
    case FractionRole:
        return ActivityStatistics::barFraction(ms, m_total);
    default:
        return {};
    }
}

QHash<int, QByteArray> AgentMixModel::roleNames() const
{
    return {{KindRole, "kind"}, {LabelRole, "label"}, {TintRole, "tint"}, {DurationRole, "duration"},
            {FractionRole, "fraction"}};
}

void AgentMixModel::setMix(const QList<QPair<QString, int64_t>> &mix)
{
    const int before = count();
    beginResetModel();
    m_rows = mix;
    m_total = 0;
    for (const auto &row : mix)
        m_total += row.second;
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}
