/*
 * Makes the Inbox stores and tells the living ones when to catch up. createStore hands a store the
 * app's services and the shared m_flights, parents it to the page, and keeps a QPointer that turns
 * null once the page has deleted it. Activation and focus changes lead to reconcileAll, a new
 * account to accountChanged; both walk stores(), a snapshot without the dead entries.
 */
#include "InboxPages.h"

#include "InboxStore.h"

#include <Account/AccountSession.h>
#include <Account/RelaySettings.h>
#include <Foundation/QmlStores.h>

#include <QGuiApplication>
#include <QWindow>

InboxPages::InboxPages(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // Without a QGuiApplication the cast gives null, and the object works without these two
    // triggers.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &InboxPages::applicationStateChanged);
        connect(app, &QGuiApplication::focusWindowChanged, this, &InboxPages::focusWindowChanged);
    }
}

InboxPages::~InboxPages() = default;

InboxPages *InboxPages::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<InboxPages>(engine);
}

InboxStore *InboxPages::createStore(QObject *owner)
{
    if (!owner)
        return nullptr;
    InboxStore::Dependencies deps;
    deps.lists.baseURL = m_deps.relaySettings.endpoint().baseURL();
    deps.lists.credential = RelayClient::Credential::keychain();
    deps.lists.accountSession = &m_deps.accountSession;
    deps.lists.downloads = &m_deps.downloads;
    deps.lists.fileOpener = &m_deps.fileOpener;
    deps.lists.fileRevealer = &m_deps.fileRevealer;
    deps.live = m_deps.live;
    deps.flights = &m_flights;
    auto *store = new InboxStore(deps, owner);
    // The QML engine may otherwise claim an object returned from an invokable; this leaves the
    // deletion to the owner.
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    m_stores.append(store);
    return store;
}

QList<InboxStore *> InboxPages::stores() const
{
    QList<InboxStore *> live;
    for (const QPointer<InboxStore> &store : m_stores) {
        if (store)
            live.append(store);
    }
    return live;
}

void InboxPages::accountChanged()
{
    for (InboxStore *store : stores())
        store->accountChanged();
}

void InboxPages::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        reconcileAll();
}

void InboxPages::focusWindowChanged(QWindow *window)
{
    // Qt reports a null window when focus leaves the app, which is no moment to refresh.
    if (window)
        reconcileAll();
}

void InboxPages::reconcileAll()
{
    m_stores.removeAll(nullptr);
    for (InboxStore *store : stores())
        store->requestReconcile();
}
