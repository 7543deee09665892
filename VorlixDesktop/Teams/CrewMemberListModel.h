#pragma once

#include "CrewMember.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The member rows of one card, with what each row shows worked out: the
// state pill, the context bar, the task and tag, a group row's title. All
// outside text is handed over as plain text.
class CrewMemberListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the roster")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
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

    // Rows keep their delegates when the same panes come back in the same order.
    void setMembers(const QList<CrewMember> &members);
    const QList<CrewMember> &members() const { return m_members; }
    int count() const { return int(m_members.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<CrewMember> m_members;
};
