/*
 * Turns the week's time per agent kind into rows with a bar share, and derives label, tint and
 * duration text from the row at each read, which lets a refresh pick up a new language.
 */
#include "AgentMixModel.h"

#include "ActivityStatistics.h"

QVariant AgentMixModel::rowData(const AgentMixRow &row, int role) const
{
    switch (role) {
    case KindRole:
        return row.kind;
    case LabelRole:
        return ActivityStatistics::agentLabel(row.kind);
    case TintRole:
        return int(ActivityStatistics::agentTint(row.kind));
    case DurationRole:
        return ActivityStatistics::formatDuration(row.ms);
    case FractionRole:
        return row.fraction;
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
    // The total has to be complete before the first row is made: for 3000 and 1000 ms, both shares
    // are worked out against 4000.
    int64_t total = 0;
    for (const auto &entry : mix)
        total += entry.second;
    QList<AgentMixRow> rows;
    rows.reserve(mix.size());
    for (const auto &[kind, ms] : mix)
        rows.append({kind, ms, ActivityStatistics::barFraction(ms, total)});
    setRows(rows);
}
