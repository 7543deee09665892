#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CrewControlManager;

// The Agent Team page's route editor: which team's editor is open (at most
// one), the task id and brief typed in it, whether Route may be pressed, and
// handing the task to the manager.
class CrewRouteEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a CrewControlPage")
    Q_PROPERTY(QString routingCrewId READ routingCrewId NOTIFY routeChanged)
    Q_PROPERTY(QString routeTaskId READ routeTaskId WRITE setRouteTaskId NOTIFY routeChanged)
    Q_PROPERTY(QString routeBrief READ routeBrief WRITE setRouteBrief NOTIFY routeChanged)
    Q_PROPERTY(bool canRoute READ canRoute NOTIFY routeChanged)
public:
    explicit CrewRouteEditor(QObject *parent = nullptr);

    void setManager(CrewControlManager *manager);
    QString routingCrewId() const { return m_routingCrewId; }
    QString routeTaskId() const { return m_routeTaskId; }
    void setRouteTaskId(const QString &text);
    QString routeBrief() const { return m_routeBrief; }
    void setRouteBrief(const QString &text);
    bool canRoute() const;

    Q_INVOKABLE void openRoute(const QString &crewId);
    Q_INVOKABLE void cancelRoute();
    Q_INVOKABLE void submitRoute();

Q_SIGNALS:
    void routeChanged();

private:
    QPointer<CrewControlManager> m_manager;
    QString m_routingCrewId;
    QString m_routeTaskId;
    QString m_routeBrief;
};
