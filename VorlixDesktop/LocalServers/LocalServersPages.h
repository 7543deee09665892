#pragma once

#include "LocalServersPage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

class ActiveMachineStore;
class MachineName;
class ProcessRunner;
class RelaySettings;
class UrlOpener;
class UserDefaults;

// What the Local Servers page needs from the app: a page model with a store
// of its own on the relay chosen when the page is made (the stored account
// token), this computer's allowlist and names, the app's active machine, the
// browser and the process runner for the socket listing. The page's model
// goes with the page.
class LocalServersPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    struct Dependencies {
        RelaySettings &relaySettings;
        ActiveMachineStore &activeMachine;
        UrlOpener &urlOpener;
        ProcessRunner &processRunner;
        UserDefaults &defaults;
        // This computer's names from the system (null: the host-name service).
        std::shared_ptr<MachineName> machineNames;
    };

    explicit LocalServersPages(Dependencies dependencies, QObject *parent = nullptr);
    static LocalServersPages *create(QQmlEngine *engine, QJSEngine *);

    // A page model for `owner` (the page); it goes with the owner.
    Q_INVOKABLE LocalServersPage *createPage(QObject *owner);
    // The page models of the pages shown now.
    QList<LocalServersPage *> pages() const;

private:
    Dependencies m_deps;
    QList<QPointer<LocalServersPage>> m_pages;
};
