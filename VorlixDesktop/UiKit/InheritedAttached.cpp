#include "InheritedAttached.h"

#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace {

class InvalidationHub : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Something every attached object reads changed.
    void invalidatedAll();
};

InvalidationHub *hub()
{
    static InvalidationHub *h = new InvalidationHub;
    return h;
}

using RegistryKey = QPair<const QMetaObject *, const QObject *>;
QHash<RegistryKey, InheritedAttached *> &registry()
{
    static QHash<RegistryKey, InheritedAttached *> r;
    return r;
}

// For each ancestor, the objects of a kind whose last walk up reached it: a
// value of that kind set there reaches exactly these. A set: the window's
// root items are in every walk, and each object leaves when it re-walks or goes.
QHash<RegistryKey, QSet<InheritedAttached *>> &walkersThrough()
{
    static QHash<RegistryKey, QSet<InheritedAttached *>> w;
    return w;
}

} // namespace

InheritedAttached::InheritedAttached(QObject *owner) : QObject(owner), m_owner(owner)
{
    connect(hub(), &InvalidationHub::invalidatedAll, this, &InheritedAttached::onInvalidated);
}

InheritedAttached::~InheritedAttached()
{
    clearWatches();
    if (m_kind)
        registry().remove({m_kind, owner()});
}

void InheritedAttached::registerKind(const QMetaObject *kind)
{
    m_kind = kind;
    registry().insert({kind, owner()}, this);
    if (auto *item = qobject_cast<QQuickItem *>(owner())) {
        connect(item, &QQuickItem::parentChanged, this, &InheritedAttached::onMoved);
        connect(item, &QQuickItem::windowChanged, this, [this, item] { onWindowChanged(item); });
    }
}

QObject *InheritedAttached::ancestorOf(QObject *object)
{
    if (!object)
        return nullptr;
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        if (item->parentItem())
            return item->parentItem();
        if (item->window() && item->window()->contentItem() == item)
            return item->window();
        return item->parent();
    }
    return object->parent();
}

void InheritedAttached::walkAncestors(const std::function<bool(InheritedAttached *, QObject *)> &visit)
{
    QList<QObject *> chain;
    QObject *current = ancestorOf(owner());
    for (int depth = 0; current && depth < 256; ++depth) {
        chain << current;
        InheritedAttached *same = registry().value({m_kind, current}, nullptr);
        if (visit(same, current))
            break;
        current = ancestorOf(current);
    }
    // The same ancestors as last time keep their watches.
    if (chain == m_chain)
        return;
    clearWatches();
    m_chain = chain;
    for (QObject *ancestor : std::as_const(m_chain)) {
        watch(ancestor);
        walkersThrough()[{m_kind, ancestor}].insert(this);
    }
}

InheritedAttached *InheritedAttached::nearestOfKind()
{
    InheritedAttached *nearest = nullptr;
    walkAncestors([&](InheritedAttached *same, QObject *) {
        nearest = same;
        return same != nullptr;
    });
    return nearest;
}

void InheritedAttached::invalidateAll() { Q_EMIT hub()->invalidatedAll(); }

void InheritedAttached::invalidateFromHere() { invalidate(true); }

void InheritedAttached::invalidateDependents() { invalidate(false); }

void InheritedAttached::invalidate(bool withSelf)
{
    // Those below that a resolve here re-walks or drops are still reached:
    // the list is taken before any of them resolves.
    QList<QPointer<InheritedAttached>> reached;
    if (withSelf)
        reached << this;
    for (InheritedAttached *walker : walkersThrough().value({m_kind, m_owner}))
        reached << walker;
    for (const QPointer<InheritedAttached> &each : std::as_const(reached)) {
        if (each)
            each->onInvalidated();
    }
}

void InheritedAttached::onWindowChanged(QQuickItem *item)
{
    // An item's window decides the next step up only where it has no parent
    // item; below that, the parent item's own signal already tells. One that
    // moved while out of every window resolves as it enters one.
    if (!item->parentItem() || (m_movedUnresolved && item->window()))
        onMoved();
}

void InheritedAttached::onMoved()
{
    // An item out of every window is not drawn: after a move it resolves
    // when it enters one again. A page taken down leaves its window item by
    // item, and each would otherwise re-walk what is left of it.
    if (auto *item = qobject_cast<QQuickItem *>(m_owner); item && !item->window()) {
        m_movedUnresolved = true;
        return;
    }
    onInvalidated();
}

void InheritedAttached::onInvalidated()
{
    if (m_resolving)
        return;
    m_movedUnresolved = false;
    m_resolving = true;
    resolve();
    m_resolving = false;
}

void InheritedAttached::watch(QObject *object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        m_watches << connect(item, &QQuickItem::parentChanged, this, &InheritedAttached::onMoved);
        m_watches << connect(item, &QQuickItem::windowChanged, this, [this, item] { onWindowChanged(item); });
    }
}

void InheritedAttached::clearWatches()
{
    for (const auto &c : std::as_const(m_watches))
        disconnect(c);
    m_watches.clear();
    for (QObject *ancestor : std::as_const(m_chain)) {
        auto walkers = walkersThrough().find({m_kind, ancestor});
        if (walkers == walkersThrough().end())
            continue;
        walkers->remove(this);
        if (walkers->isEmpty())
            walkersThrough().erase(walkers);
    }
    m_chain.clear();
}

#include "InheritedAttached.moc"
