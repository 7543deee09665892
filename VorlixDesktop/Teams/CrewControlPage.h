#pragma once

#include "CrewConfirmations.h"
#include "CrewInfo.h"
#include "CrewRouteEditor.h"

#include <ControlPlaneCore/ServedModelCatalog.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CrewCardListModel;
class CrewControlManager;

// The Agent Team page's own state and decisions, one per page: the search,
// which cards are expanded, the width the parts choose their density from,
// and the create forms' fields; the route editor and the confirmations are
// objects of their own beside it. It reads the roster from the manager and calls
// the manager's commands; the view binds to it and decides nothing itself.
class CrewControlPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CrewControlManager *manager READ manager WRITE setManager NOTIFY managerChanged REQUIRED)
    Q_PROPERTY(CrewCardListModel *teams READ teams CONSTANT)
    Q_PROPERTY(CrewCardListModel *groups READ groups CONSTANT)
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

    // The create-team form.
    Q_PROPERTY(bool showSpawnForm READ showSpawnForm NOTIFY showSpawnFormChanged)
    Q_PROPERTY(QString project READ project WRITE setProject NOTIFY formChanged)
    Q_PROPERTY(int workerCount READ workerCount WRITE setWorkerCount NOTIFY formChanged)
    Q_PROPERTY(QString workerCaption READ workerCaption NOTIFY formChanged)
    Q_PROPERTY(QString firstTask READ firstTask WRITE setFirstTask NOTIFY formChanged)
    Q_PROPERTY(QString agentKind READ agentKind WRITE setAgentKind NOTIFY formChanged)
    Q_PROPERTY(QStringList agentKindOptions READ agentKindOptions NOTIFY formChanged)
    Q_PROPERTY(QStringList agentKindLabels READ agentKindLabels NOTIFY formChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY formChanged)
    Q_PROPERTY(QStringList modelValues READ modelValues NOTIFY formChanged)
    Q_PROPERTY(QStringList modelLabels READ modelLabels NOTIFY formChanged)
    Q_PROPERTY(bool canCreateTeam READ canCreateTeam NOTIFY formChanged)
    // The create-group form.
    Q_PROPERTY(bool groupFormOpen READ groupFormOpen NOTIFY groupFormOpenChanged)
    Q_PROPERTY(int groupCount READ groupCount WRITE setGroupCount NOTIFY formChanged)
    Q_PROPERTY(QString groupKind READ groupKind WRITE setGroupKind NOTIFY formChanged)
    Q_PROPERTY(QStringList groupKindOptions READ groupKindOptions CONSTANT)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY formChanged)

    // The route editor (at most one open).
    Q_PROPERTY(CrewRouteEditor *routeEditor READ routeEditor CONSTANT)

    // The confirmations.
    Q_PROPERTY(CrewConfirmations *confirmations READ confirmations CONSTANT)
public:
    explicit CrewControlPage(QObject *parent = nullptr);

    CrewControlManager *manager() const { return m_manager; }
    void setManager(CrewControlManager *manager);
    CrewCardListModel *teams() const { return m_teams; }
    CrewCardListModel *groups() const { return m_groups; }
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

    bool showSpawnForm() const;
    QString project() const { return m_project; }
    void setProject(const QString &project);
    int workerCount() const { return m_workerCount; }
    void setWorkerCount(int count);
    QString workerCaption() const;
    QString firstTask() const { return m_firstTask; }
    void setFirstTask(const QString &task);
    QString agentKind() const { return m_agentKind; }
    void setAgentKind(const QString &kind);
    QStringList agentKindOptions() const { return m_agentKindOptions; }
    QStringList agentKindLabels() const;
    QString model() const { return m_model; }
    void setModel(const QString &model);
    QStringList modelValues() const;
    QStringList modelLabels() const;
    bool canCreateTeam() const;
    bool groupFormOpen() const { return m_groupFormOpen; }
    int groupCount() const { return m_groupCount; }
    void setGroupCount(int count);
    QString groupKind() const { return m_groupKind; }
    void setGroupKind(const QString &kind);
    static QStringList groupKindOptions();
    QString groupName() const { return m_groupName; }
    void setGroupName(const QString &name);

    CrewRouteEditor *routeEditor() { return &m_routeEditor; }

    CrewConfirmations *confirmations() { return &m_confirmations; }

    // The page appeared: the roster reloads, the agent kinds and models load.
    Q_INVOKABLE void appeared();
    // The reading column's width; the roster column is 48 points narrower.
    Q_INVOKABLE void reportColumnWidth(double width);
    Q_INVOKABLE void toggleExpanded(const QString &crewId);

    Q_INVOKABLE void openSpawnForm();
    Q_INVOKABLE void closeSpawnForm();
    Q_INVOKABLE void createTeam();
    Q_INVOKABLE void openGroupForm();
    Q_INVOKABLE void closeGroupForm();
    Q_INVOKABLE void createGroup();
    // A card's chip: two agents for a group, two workers for a team.
    Q_INVOKABLE void addAgents(const QString &crewId);

    Q_INVOKABLE void stop(const QString &crewId, const QString &paneId);


    // The pure loads of the page, for tests.
    QCoro::Task<void> loadAgentKindOptions();
    QCoro::Task<void> loadModelCatalog();

Q_SIGNALS:
    void managerChanged();
    void searchTextChanged();
    void rosterChanged();
    void rosterContentWidthChanged();
    void showSpawnFormChanged();
    void formChanged();
    void groupFormOpenChanged();

private:
    void rebuild();
    QCoro::Task<void> loadOptions();

    QPointer<CrewControlManager> m_manager;
    CrewCardListModel *m_teams;
    CrewCardListModel *m_groups;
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

    std::optional<bool> m_spawnFormManualOverride;
    QString m_project;
    int m_workerCount = 3;
    QString m_model = QStringLiteral("sonnet");
    QString m_firstTask;
    QStringList m_agentKindOptions;
    QString m_agentKind = QStringLiteral("claude");
    std::optional<ServedModelCatalog> m_modelCatalog;
    bool m_groupFormOpen = false;
    int m_groupCount = 2;
    QString m_groupKind = QStringLiteral("claude");
    QString m_groupName;

    CrewRouteEditor m_routeEditor;

    CrewConfirmations m_confirmations;
};
