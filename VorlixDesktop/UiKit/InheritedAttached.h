#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

// Base of the kit's attached objects whose values flow down the item tree: a
// value set on an item holds for everything below it until a nearer item sets
// another. Each object re-resolves when any explicit value in the process
// changes and when its owner or one of the ancestors it looked at moves.
class InheritedAttached : public QObject {
    Q_OBJECT
public:
    ~InheritedAttached() override;

    QObject *owner() const { return m_owner; }

    // The next object up the tree: parent item, then window, then QObject parent.
    static QObject *ancestorOf(QObject *object);

protected:
    explicit InheritedAttached(QObject *owner);

    // Call once from the subclass constructor, with its own meta-object.
    void registerKind(const QMetaObject *kind);

    // Visits the ancestors of the owner, nearest first, until `visit` returns
    // true, and watches each visited item for reparenting.
    void walkAncestors(const std::function<bool(InheritedAttached *sameKind, QObject *ancestor)> &visit);

    // Re-resolve every attached object (after an explicit value changed).
    static void invalidateAll();

    virtual void resolve() = 0;

private Q_SLOTS:
    void onInvalidated();

private:
    void watch(QObject *object);
    void clearWatches();

    QObject *const m_owner;
    const QMetaObject *m_kind = nullptr;
    QList<QMetaObject::Connection> m_watches;
    bool m_resolving = false;
};
