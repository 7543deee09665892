#pragma once

#include "DailyRollup.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The Activity report's fourteen-day chart: one bar per listed day, oldest
// on the left, as high as its share of the busiest day (44 points at most, 4
// at least), with its date and active time for the tooltip.
class ActiveTimeChartModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The activity store fills the chart")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { DateRole = Qt::UserRole + 1, BarHeightRole, HasActivityRole, DurationRole };

    explicit ActiveTimeChartModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_days.size()); }

    void setDays(const QList<DailyRollup> &days);

Q_SIGNALS:
    void countChanged();

private:
    QList<DailyRollup> m_days;
    int64_t m_peak = 1;
};
