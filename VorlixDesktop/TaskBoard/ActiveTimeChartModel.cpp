/*
 * Turns daily rollups into chart bars: setDays() scales each day against the busiest one and hands
 * the rows to the keyed base model, which serves them to QML through rowData().
 */
#include "ActiveTimeChartModel.h"

#include "ActivityStatistics.h"

QVariant ActiveTimeChartModel::rowData(const ActiveTimeBar &bar, int role) const
{
    switch (role) {
    case DateRole:
        return bar.date;
    case BarHeightRole:
        return bar.height;
    // A day without activity still has a bar of minimum height, so the view needs this role to
    // tell it from a short day.
    case HasActivityRole:
        return bar.activeMs > 0;
    case DurationRole:
        return ActivityStatistics::formatDuration(bar.activeMs);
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
    const int64_t peak = ActivityStatistics::peakActiveMs(days);
    QList<ActiveTimeBar> bars;
    bars.reserve(days.size());
    for (const DailyRollup &day : days)
        bars.append({day.date, day.totalActiveMs, ActivityStatistics::barHeight(day.totalActiveMs, peak)});
    setRows(bars);
}
