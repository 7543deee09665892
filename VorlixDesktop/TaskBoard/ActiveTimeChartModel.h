#pragma once

#include "DailyRollup.h"

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QtQml/qqmlregistration.h>

// One day's bar of the chart, with its height against the busiest day.
struct ActiveTimeBar {
    QString date;
    int64_t activeMs = 0;
    double height = 0;
    bool operator==(const ActiveTimeBar &) const = default;
};

// The Activity report's fourteen-day chart: one bar per listed day, oldest
// on the left, as high as its share of the busiest day (44 points at most, 4
// at least), with its date and active time for the tooltip. Bars are known
// by their date, so a reload tells the view only which days came, went or
// changed.
class ActiveTimeChartModel : public KeyedListModel<ActiveTimeBar> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The activity store fills the chart")
public:
    enum Role { DateRole = Qt::UserRole + 1, BarHeightRole, HasActivityRole, DurationRole };

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

    void setDays(const QList<DailyRollup> &days);

protected:
    QString keyOf(const ActiveTimeBar &bar) const override { return bar.date; }
    QVariant rowData(const ActiveTimeBar &bar, int role) const override;
};
