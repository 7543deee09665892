/*
 * Builds the stores for the board and activity pages and passes pane requests on as signals. Each
 * store is a child of the page that asked for it and is deleted with it. The three services are
 * held by reference, so they must outlive this object.
 */
#include "TaskBoardPages.h"

#include "ActivityStore.h"
#include "MacTaskBoardStore.h"

#include <Account/AccountSession.h>
#include <Account/RelaySettings.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/QmlStores.h>

TaskBoardPages::TaskBoardPages(RelaySettings &relaySettings, ProcessRunner &processRunner,
                               AccountSession &accountSession, QObject *parent)
    : QObject(parent), m_relaySettings(relaySettings), m_processRunner(processRunner), m_accountSession(accountSession)
{
}

TaskBoardPages *TaskBoardPages::create(QQmlEngine *engine, QJSEngine *)
{
    // The constructor needs references that the QML engine cannot supply, so the singleton is
    // taken from QmlStores.
    return QmlStores::take<TaskBoardPages>(engine);
}

MacTaskBoardStore *TaskBoardPages::createBoardStore(QObject *owner) const
{
    // Without an owner the new store would have no parent to delete it.
    if (!owner)
        return nullptr;
    auto localDaemon = std::make_unique<ControlPlaneClient>(ControlPlaneClient::kStandardRequestTimeout);
    auto *store = new MacTaskBoardStore(
        RelayClient(m_relaySettings.endpoint().baseURL(), RelayClient::Credential::keychain()), std::move(localDaemon),
        owner);
    // Ownership is stated outright so that the JavaScript garbage collector never deletes a store
    // its parent still holds.
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    connect(&m_accountSession, &AccountSession::accountChanged, store, &MacTaskBoardStore::accountChanged);
    return store;
}

ActivityStore *TaskBoardPages::createActivityStore(QObject *owner) const
{
    if (!owner)
        return nullptr;
    auto *store = new ActivityStore(m_processRunner, {}, owner);
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
}

void TaskBoardPages::focusPane(const QString &paneId)
{
    // An empty id names no pane, so no signal goes out; the two methods below keep the same rule.
    if (!paneId.isEmpty())
        Q_EMIT paneFocusRequested(paneId);
}

void TaskBoardPages::attachTerminal(const QString &paneId, const QString &title)
{
    if (!paneId.isEmpty())
        Q_EMIT terminalAttachRequested(paneId, title);
}

void TaskBoardPages::mirrorTerminal(const QString &paneId, const QString &title)
{
    if (!paneId.isEmpty())
        Q_EMIT terminalMirrorRequested(paneId, title);
}
