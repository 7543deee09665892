#pragma once

#include "CrewConfirmations.h"
#include "CrewGroupDraft.h"
#include "CrewInfo.h"
#include "CrewRouteEditor.h"
#include "CrewTeamDraft.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CrewCardListModel;
class CrewControlManager;

// The Agent Team page's own state and decisions, one per page: the search,
// which cards are expanded and the width the parts choose their density
// from; the two create forms, the route editor and the confirmations are
// objects of their own beside it. It reads the roster from the manager and calls
// the manager's commands; the view binds to it and decides nothing itself.
class CrewControlPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CrewControlManager *manager READ manager WRITE setManager NOTIFY managerChanged REQUIRED)
    // The listed teams, then the listed groups.
    Q_PROPERTY(CrewCardListModel *cards READ cards CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int listedCount READ listedCount NOTIFY rosterChanged)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY rosterChanged)
    Q_PROPERTY(int agentCount READ agentCount NOTIFY rosterChanged)
    Q_PROPERTY(int workingCount READ workingCount NOTIFY rosterChanged)
    // Width of the roster column; +infinity until measured.
    Q_PROPERTY(double rosterContentWidth READ rosterContentWidth NOTIFY rosterContentWidthChanged)
    // "full", "compact", "bare" or "stacked".
    Q_PROPERTY(QString controlsLayout READ controlsLayout NOTIFY rosterContentWidthChanged)
    // "wide", "medium", "narrow" or "minimal".
    Q_PROPERTY(QString headerDensity READ headerDensity NOTIFY rosterContentWidthChanged)
    Q_PROPERTY(QString rowDensity READ rowDensity NOTIFY rosterContentWidthChanged)

    // The create forms.
    Q_PROPERTY(CrewTeamDraft *teamForm READ teamForm CONSTANT)
    Q_PROPERTY(CrewGroupDraft *groupForm READ groupForm CONSTANT)

    // The route editor (at most one open).
    Q_PROPERTY(CrewRouteEditor *routeEditor READ routeEditor CONSTANT)

    // The confirmations.
    Q_PROPERTY(CrewConfirmations *confirmations READ confirmations CONSTANT)
public:
    explicit CrewControlPage(QObject *parent = nullptr);

    CrewControlManager *manager() const { return m_manager; }
    void setManager(CrewControlManager *manager);
    CrewCardListModel *cards() const { return m_cards; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int listedCount() const { return m_listedCount; }
    int entryCount() const { return m_summary.entries; }
    int agentCount() const { return m_summary.agents; }
    int workingCount() const { return m_summary.working; }
    double rosterContentWidth() const { return m_rosterContentWidth; }
    QString controlsLayout() const;
    QString headerDensity() const;
    QString rowDensity() const;

    CrewTeamDraft *teamForm() { return &m_teamForm; }
    CrewGroupDraft *groupForm() { return &m_groupForm; }
    CrewRouteEditor *routeEditor() { return &m_routeEditor; }

    CrewConfirmations *confirmations() { return &m_confirmations; }

    // The page appeared: the roster reloads, the agent kinds and models load.
    Q_INVOKABLE void appeared();
    // The reading column's width; the roster column is 48 points narrower.
    Q_INVOKABLE void reportColumnWidth(double width);
    Q_INVOKABLE void toggleExpanded(const QString &crewId);

    // A card's chip: two agents for a group, two workers for a team.
    Q_INVOKABLE void addAgents(const QString &crewId);

    Q_INVOKABLE void stop(const QString &crewId, const QString &paneId);

Q_SIGNALS:
    void managerChanged();
    void searchTextChanged();
    void rosterChanged();
    void rosterContentWidthChanged();

private:
    void rebuild();

    QPointer<CrewControlManager> m_manager;
    CrewCardListModel *m_cards;
    QString m_searchText;
    int m_listedCount = 0;
    struct Summary {
        int entries = 0;
        int agents = 0;
        int working = 0;
    } m_summary;
    QSet<QString> m_manuallyExpanded;
    QSet<QString> m_manuallyCollapsed;
    double m_rosterContentWidth;

    CrewTeamDraft m_teamForm;
    CrewGroupDraft m_groupForm;
    CrewRouteEditor m_routeEditor;

    CrewConfirmations m_confirmations;
};
