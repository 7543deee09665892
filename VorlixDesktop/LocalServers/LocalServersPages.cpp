/*
 * Builds a page model on request, each with a store of its own made from the app's shared
 * services, and keeps weak pointers so that pages() can list the living ones. The owner passed in
 * deletes the model, its entry then turns null, and the next createPage() sweeps such entries out.
 */
#include "LocalServersPages.h"

#include <Account/RelaySettings.h>
#include <Foundation/QmlStores.h>

#include <QSysInfo>

LocalServersPages::LocalServersPages(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

LocalServersPages *LocalServersPages::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<LocalServersPages>(engine);
}

LocalServersPage *LocalServersPages::createPage(QObject *owner)
{
    if (!owner)
        return nullptr;
    LocalServersStore::Dependencies store{
        RelayClient(m_deps.relaySettings.endpoint().baseURL(), RelayClient::Credential::keychain()),
        PortAllowlistStore(),
        QSysInfo::machineHostName(),
        m_deps.machineNames,
        m_deps.urlOpener,
        m_deps.processRunner,
        m_deps.defaults,
    };
    auto *page = new LocalServersPage(std::move(store), m_deps.activeMachine, owner);
    // The parent deletes the page, so the QML engine's garbage collector must not claim it too.
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    m_pages.removeAll(nullptr);
    m_pages.append(page);
    return page;
}

QList<LocalServersPage *> LocalServersPages::pages() const
{
    QList<LocalServersPage *> live;
    for (const QPointer<LocalServersPage> &page : m_pages) {
        if (page)
            live.append(page);
    }
    return live;
}
