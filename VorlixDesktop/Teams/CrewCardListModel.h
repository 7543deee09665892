#pragma once

#include "CrewInfo.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class CrewMemberListModel;

// The cards of one block of the roster (teams, or groups), in the page's
// order, each with its header facts and its members' rows. A card keeps its
// delegate (and what the user typed in it) while the same entries come back.
class CrewCardListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        CrewIdRole = Qt::UserRole + 1,
        ShownNameRole,
        ProjectRole,
        IsAgentGroupRole,
        ManagerPaneIdRole,
        ManagerModelRole,
        MembersRole,
        MemberCountRole,
        WorkerCountRole,  // a team's members but its manager
        WorkingCountRole,
        IdleCountRole,
        AtWorkRole,
        CreatedTextRole,
        ExpandedRole,
    };

    explicit CrewCardListModel(QObject *parent = nullptr);

    // `expanded`: the crew ids shown expanded.
    void setEntries(const QList<CrewInfo> &entries, const QSet<QString> &expanded);
    const QList<CrewInfo> &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<CrewInfo> m_entries;
    QSet<QString> m_expanded;
    QList<CrewMemberListModel *> m_members;
};
