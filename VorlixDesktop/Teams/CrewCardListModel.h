#pragma once

#include "CrewInfo.h"

#include <Foundation/KeyedListModel.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class CrewMemberListModel;

// One card of the roster: the crew and whether it is shown expanded.
struct CrewCardRow {
    CrewInfo crew;
    bool expanded = false;
    bool operator==(const CrewCardRow &) const = default;
};

// The cards of the roster (its teams, then its groups), in the page's order,
// keyed by crew, each with its header facts and its members' rows (made
// for the cards a view shows). A card
// keeps its delegate (and what the user typed in it) while its crew stays.
class CrewCardListModel : public KeyedListModel<CrewCardRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page")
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

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const CrewCardRow &row) const override { return row.crew.crewId; }
    QVariant rowData(const CrewCardRow &row, int role) const override;

private:
    // A card's members' rows, made when a view first asks for them.
    CrewMemberListModel *membersOf(const CrewInfo &entry) const;

    mutable QHash<QString, CrewMemberListModel *> m_members;  // by crew id
};
