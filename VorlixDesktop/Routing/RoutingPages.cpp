/*
 * Makes the stores behind the routing and skills pages and keeps track of those still alive. Each
 * store is a child of the owner passed in and is destroyed with it; the lists here hold guarded
 * pointers and own nothing. The catalogue lists are built from the same fixed enumerations the row
 * model uses.
 */
#include "RoutingPages.h"

#include <Account/RelaySettings.h>
#include <Foundation/QmlStores.h>
#include <RelayClientCore/RoutingAgentKind.h>
#include <RelayClientCore/RoutingDifficulty.h>

// The dependencies are mostly references, so the objects behind them must outlive this one.
RoutingPages::RoutingPages(Dependencies dependencies, QObject *parent) : QObject(parent), m_deps(std::move(dependencies)) {}

RoutingPages *RoutingPages::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<RoutingPages>(engine);
}

RoutingConfigStore *RoutingPages::createStore(QObject *owner, const QString &project)
{
    // Without an owner nothing would delete the store, so none is made.
    if (!owner)
        return nullptr;
    // The relay of this moment; the store keeps it for its life.
    auto *store = new RoutingConfigStore(RelayClient(m_deps.relaySettings.endpoint().baseURL(),
                                                     RelayClient::Credential::keychain()),
                                         project, owner);
    // Keeps the QML engine's garbage collector from deleting an object whose life belongs to its
    // owner. The store is returned with nothing loaded; the caller starts that with load().
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    // Pointers to destroyed stores have turned null; dropping them here stops the list growing
    // with each page opened.
    m_stores.removeAll(nullptr);
    m_stores.append(store);
    return store;
}

SkillsStore *RoutingPages::createSkillsStore(QObject *owner)
{
    if (!owner)
        return nullptr;
    auto *store = new SkillsStore({m_deps.processRunner, m_deps.fileOpener, m_deps.fileRevealer, m_deps.agentFilesBase,
                                   m_deps.skillsTiming, {}, std::nullopt},
                                  owner);
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    m_skillsStores.removeAll(nullptr);
    m_skillsStores.append(store);
    return store;
}

QList<RoutingConfigStore *> RoutingPages::stores() const
{
    QList<RoutingConfigStore *> live;
    // A store may have been destroyed since the last one was added, so null entries are skipped
    // here too.
    for (const QPointer<RoutingConfigStore> &store : m_stores)
        if (store)
            live.append(store);
    return live;
}

QList<SkillsStore *> RoutingPages::skillsStores() const
{
    QList<SkillsStore *> live;
    for (const QPointer<SkillsStore> &store : m_skillsStores)
        if (store)
            live.append(store);
    return live;
}

QStringList RoutingPages::agentKinds()
{
    QStringList kinds;
    for (const RoutingAgentKind kind : allRoutingAgentKinds())
        kinds << wireValue(kind);
    return kinds;
}

QStringList RoutingPages::agentKindLabels()
{
    QStringList labels;
    // Same order as agentKinds(), so an index into one list fits the other.
    for (const RoutingAgentKind kind : allRoutingAgentKinds())
        labels << label(kind);
    return labels;
}

QStringList RoutingPages::difficulties()
{
    QStringList values;
    for (const RoutingDifficulty difficulty : allRoutingDifficultys())
        values << wireValue(difficulty);
    return values;
}
