#include "TmuxSetupManager.h"

#include <QJSEngine>
#include <QQmlEngine>

TmuxSetupManager::TmuxSetupManager(QObject *parent)
    : QObject(parent), m_state{{QStringLiteral("kind"), QStringLiteral("idle")}}
{
}

TmuxSetupManager &TmuxSetupManager::shared()
{
    static TmuxSetupManager *instance = new TmuxSetupManager(nullptr);
    return *instance;
}

TmuxSetupManager *TmuxSetupManager::create(QQmlEngine *, QJSEngine *)
{
    TmuxSetupManager *instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void TmuxSetupManager::setState(const QVariantMap &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void TmuxSetupManager::resetToIdle()
{
    setState({{QStringLiteral("kind"), QStringLiteral("idle")}});
}

void TmuxSetupManager::refresh()
{
    // The installed tmux is found by the status poller's preflight for now.
}

void TmuxSetupManager::setup()
{
    // The tmux installer is not part of this build yet; the state stays idle.
}
