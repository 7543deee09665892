#pragma once

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

// One agent kind of the week's mix, with its share of the week's total.
struct AgentMixRow {
    QString kind;
    int64_t ms = 0;
    double fraction = 0;
    bool operator==(const AgentMixRow &) const = default;
};

// The Activity report's agent mix: one row per agent kind of the week,
// largest first, with its label, colour token, duration and bar share. A
// reload tells the view only which kinds came, went or changed.
class AgentMixModel : public KeyedListModel<AgentMixRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The activity store fills the agent mix")
public:
    enum Role { KindRole = Qt::UserRole + 1, LabelRole, TintRole, DurationRole, FractionRole };

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

    void setMix(const QList<QPair<QString, int64_t>> &mix);

protected:
    QString keyOf(const AgentMixRow &row) const override { return row.kind; }
    QVariant rowData(const AgentMixRow &row, int role) const override;
};
