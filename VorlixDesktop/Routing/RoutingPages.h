#pragma once

#include "RoutingConfigStore.h"
#include "SkillsStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class FileOpener;
class FileRevealer;
class ProcessRunner;
class RelaySettings;

// What the routing pages need from the app: a routing store of their own for
// a project, on the relay chosen when the page (or team section) is made,
// with the stored account token; and the skills page's store over the
// daemon's tool and the desktop's file handling. A store goes with its page.
class RoutingPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The project the settings' routing page edits ("*" is the account-wide rules).
    Q_PROPERTY(QString settingsProject READ settingsProject CONSTANT)
    // The routing catalogue, in its order: the agent kinds (raw values and
    // their names) and the task difficulties (raw values).
    Q_PROPERTY(QStringList agentKinds READ agentKinds CONSTANT)
    Q_PROPERTY(QStringList agentKindLabels READ agentKindLabels CONSTANT)
    Q_PROPERTY(QStringList difficulties READ difficulties CONSTANT)
public:
    struct Dependencies {
        RelaySettings &relaySettings;
        ProcessRunner &processRunner;
        FileOpener &fileOpener;
        FileRevealer &fileRevealer;
        // Where the agents' skills folder is (the user's home directory when none).
        std::optional<QString> agentFilesBase;
        SkillsStore::Timing skillsTiming = SkillsStore::Timing();
    };

    explicit RoutingPages(Dependencies dependencies, QObject *parent = nullptr);
    static RoutingPages *create(QQmlEngine *engine, QJSEngine *);

    static QString settingsProject() { return QStringLiteral("vorlix"); }
    static QStringList agentKinds();
    static QStringList agentKindLabels();
    static QStringList difficulties();

    // A store of `project`'s rules for `owner`, on the current relay endpoint.
    Q_INVOKABLE RoutingConfigStore *createStore(QObject *owner, const QString &project);
    Q_INVOKABLE SkillsStore *createSkillsStore(QObject *owner);

    // The stores of the pages shown now (tests, and the app's reactions).
    QList<RoutingConfigStore *> stores() const;
    QList<SkillsStore *> skillsStores() const;

private:
    Dependencies m_deps;
    QList<QPointer<RoutingConfigStore>> m_stores;
    QList<QPointer<SkillsStore>> m_skillsStores;
};
