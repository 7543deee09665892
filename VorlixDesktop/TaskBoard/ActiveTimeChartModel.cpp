#include "ActiveTimeChartModel.h"

#include "ActivityStatistics.h"

int ActiveTimeChartModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_days.size());
}

QVariant ActiveTimeChartModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_days.size())
        return {};
    const DailyRollup &day = m_days.at(index.row());
    switch (role) {
    case DateRole:
        return day.date;
    case BarHeightRole:
        return ActivityStatistics::barHeight(day.totalActiveMs, m_peak);
    case HasActivityRole:
        return day.totalActiveMs > 0;
    case DurationRole:
        return ActivityStatistics::formatDuration(day.totalActiveMs);
    default:
        return {};
    }
}

QHash<int, QByteArray> ActiveTimeChartModel::roleNames() const
{
    return {{DateRole, "date"}, {BarHeightRole, "barHeight"}, {HasActivityRole, "hasActivity"}, {DurationRole, "duration"}};
}

void ActiveTimeChartModel::setDays(const QList<DailyRollup> &days)
{
    const int before = count();
    beginResetModel();
    m_days = days;
    m_peak = ActivityStatistics::peakActiveMs(days);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}
