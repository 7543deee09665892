#pragma once

#include <TerminalViewerCore/PaneGroup.h>

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The roster's rows for the sidebar, flattened in display order; each row
// carries its group's id, title and running count so a list view can draw the
// groups as sections. Labels, titles and locations come from the panes: show
// them as plain text.
class PaneRosterModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the pane list store")
public:
    enum Role {
        PaneIdRole = Qt::UserRole + 1,
        LabelRole,
        FullLabelRole,
        ParentChipRole,
        IsRunningRole,
        IsStaleRole,
        StatusCaptionRole,
        AgentKindRole,
        AgentKindLabelRole,
        ModelLabelRole,
        ModelReasonRole,
        PaneLocationRole,
        IsManagerRole,
        RoleRole,
        CrewIdRole,
        WindowIdRole,
        WindowKindRole,
        IsTakeoverParkedRole,
        GroupIdRole,
        GroupTitleRole,
        GroupRunningCountRole,
        GroupIndexRole,
    };
    Q_ENUM(Role)

    explicit PaneRosterModel(QObject *parent = nullptr);

    // Replaces every row.
    void setGroups(const QList<PaneGroup> &groups);

    // One roster row's value for a role from PaneIdRole to IsTakeoverParkedRole
    // (Qt::DisplayRole: the label); invalid for other roles. Other lists of
    // rows use these roles and names too.
    static QVariant rowData(const PaneRow &row, int role);
    static QHash<int, QByteArray> rowRoleNames();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Entry {
        int group = 0;
        int row = 0;
    };
    QList<PaneGroup> m_groups;
    QList<Entry> m_entries;
};
