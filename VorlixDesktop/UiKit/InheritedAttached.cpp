#include "InheritedAttached.h"

#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

class InvalidationHub : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // A value of `kind` set on `source`; neither: everything may have changed.
    void invalidated(const QMetaObject *kind, QObject *source);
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

} // namespace

InheritedAttached::InheritedAttached(QObject *owner) : QObject(owner), m_owner(owner)
{
    connect(hub(), &InvalidationHub::invalidated, this, [this](const QMetaObject *kind, QObject *source) {
        // A value set on an item reaches only its own kind on it and below it,
        // and only those whose walk up got that far.
        if (kind && kind != m_kind)
            return;
        if (source && source != m_owner && !m_chain.contains(source))
            return;
        onInvalidated();
    });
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
        connect(item, &QQuickItem::parentChanged, this, &InheritedAttached::onInvalidated);
        connect(item, &QQuickItem::windowChanged, this, &InheritedAttached::onInvalidated);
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
    for (QObject *ancestor : std::as_const(m_chain))
        watch(ancestor);
}

void InheritedAttached::invalidateAll() { Q_EMIT hub()->invalidated(nullptr, nullptr); }

void InheritedAttached::invalidateFromHere() { Q_EMIT hub()->invalidated(m_kind, m_owner); }

void InheritedAttached::onInvalidated()
{
    if (m_resolving)
        return;
    m_resolving = true;
    resolve();
    m_resolving = false;
}

void InheritedAttached::watch(QObject *object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        m_watches << connect(item, &QQuickItem::parentChanged, this, &InheritedAttached::onInvalidated);
        m_watches << connect(item, &QQuickItem::windowChanged, this, &InheritedAttached::onInvalidated);
    }
}

void InheritedAttached::clearWatches()
{
    for (const auto &c : std::as_const(m_watches))
        disconnect(c);
    m_watches.clear();
    m_chain.clear();
}

#include "InheritedAttached.moc"
