#pragma once

#include <ControlPlaneCore/ServedModelCatalog.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CrewControlManager;

// The Agent Team page's create-team form: whether it shows (while a team is
// being made, or as the user opened or closed it), the project, the number
// of workers (1 to 9), the first task, the agent kind and its model (each
// kind starts from its own default), whether Create may be pressed, and
// handing the team to the manager. The kinds and models offered are the
// daemon's, loaded when the page appears.
class CrewTeamDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a CrewControlPage")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString project READ project WRITE setProject NOTIFY formChanged)
    Q_PROPERTY(int workerCount READ workerCount WRITE setWorkerCount NOTIFY formChanged)
    // The team's size beside the count, a key worded with `workerCount`.
    Q_PROPERTY(QString workerCaptionKey READ workerCaptionKey NOTIFY formChanged)
    Q_PROPERTY(QString firstTask READ firstTask WRITE setFirstTask NOTIFY formChanged)
    Q_PROPERTY(QString agentKind READ agentKind WRITE setAgentKind NOTIFY formChanged)
    Q_PROPERTY(QStringList agentKindOptions READ agentKindOptions NOTIFY formChanged)
    Q_PROPERTY(QStringList agentKindLabels READ agentKindLabels NOTIFY formChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY formChanged)
    Q_PROPERTY(QStringList modelValues READ modelValues NOTIFY formChanged)
    Q_PROPERTY(QStringList modelLabels READ modelLabels NOTIFY formChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY formChanged)
public:
    explicit CrewTeamDraft(QObject *parent = nullptr);

    void setManager(CrewControlManager *manager);

    bool shown() const;
    QString project() const { return m_project; }
    void setProject(const QString &project);
    int workerCount() const { return m_workerCount; }
    void setWorkerCount(int count);
    QString workerCaptionKey() const;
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
    bool canCreate() const;

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    Q_INVOKABLE void create();

    // The kinds the daemon offers, then the models it serves.
    QCoro::Task<void> loadOptions();
    QCoro::Task<void> loadAgentKindOptions();
    QCoro::Task<void> loadModelCatalog();

Q_SIGNALS:
    void shownChanged();
    void formChanged();

private:
    QPointer<CrewControlManager> m_manager;
    std::optional<bool> m_manualOverride;
    QString m_project;
    int m_workerCount = 3;
    QString m_model = QStringLiteral("sonnet");
    QString m_firstTask;
    QStringList m_agentKindOptions;
    QString m_agentKind = QStringLiteral("claude");
    std::optional<ServedModelCatalog> m_modelCatalog;
};
