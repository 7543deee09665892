#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPair>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

// The Activity report's agent mix: one row per agent kind of the week,
// largest first, with its label, colour token, duration and bar share.
class AgentMixModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The activity store fills the agent mix")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KindRole = Qt::UserRole + 1, LabelRole, TintRole, DurationRole, FractionRole };

    explicit AgentMixModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    void setMix(const QList<QPair<QString, int64_t>> &mix);

Q_SIGNALS:
    void countChanged();

private:
    QList<QPair<QString, int64_t>> m_rows;
    int64_t m_total = 0;
};
