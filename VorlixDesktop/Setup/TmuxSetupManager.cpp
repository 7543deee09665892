#include "TmuxSetupManager.h"

#include <Foundation/QmlStores.h>

TmuxSetupManager::TmuxSetupManager(QObject *parent) : QObject(parent) {}

TmuxSetupManager *TmuxSetupManager::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<TmuxSetupManager>(engine);
}

void TmuxSetupManager::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void TmuxSetupManager::resetToIdle()
{
    setState({});
}

void TmuxSetupManager::refresh()
{
    // The installed tmux is found by the status poller's preflight for now.
}

void TmuxSetupManager::setup()
{
    // The tmux installer is not part of this build yet; the state stays idle.
}
