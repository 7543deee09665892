#pragma once

#include "CrewMember.h"

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QtQml/qqmlregistration.h>

// The member rows of one card, with what each row shows worked out: the
// state pill, the context bar, the task and tag, a group row's title. All
// outside text is handed over as plain text, a row's texts bounded. Rows are
// keyed by pane.
class CrewMemberListModel : public KeyedListModel<CrewMember> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the roster")
public:
    enum Role {
        PaneIdRole = Qt::UserRole + 1,
        RoleRole,
        TitleRole,  // a group row's title
        ModelRole,
        HasModelRole,
        TaskRole,
        HasTaskRole,
        TagLabelRole,
        ShowsPillRole,
        PillLabelRole,
        PillToneRole,
        PillTooltipRole,
        ContextAvailableRole,
        ContextToneRole,
        ContextFigureRole,
        ContextFillRole,
        ContextTooltipRole,
    };

    explicit CrewMemberListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const CrewMember &row) const override { return row.paneId; }
    QVariant rowData(const CrewMember &m, int role) const override;
};
