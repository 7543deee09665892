#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class QQuickItem;

// Base of the kit's attached objects whose values flow down the item tree: a
// value set on an item holds for everything below it until a nearer item sets
// another. Each object re-resolves when an explicit value of its kind changes
// on its owner or an ancestor it looked at, when something all of them read
// changes, and when its owner or one of the ancestors it looked at moves (an
// item out of every window, not drawn, resolves after a move only as it
// enters one).
class InheritedAttached : public QObject {
    Q_OBJECT
public:
    ~InheritedAttached() override;

    QObject *owner() const { return m_owner; }

    // The next object up the tree: parent item, then window, then QObject parent.
    static QObject *ancestorOf(QObject *object);

    // How many ancestors this one watches for moves.
    int watchedAncestors() const { return int(m_chain.size()); }

protected:
    explicit InheritedAttached(QObject *owner);

    // Call once from the subclass constructor, with its own meta-object.
    void registerKind(const QMetaObject *kind);

    // Visits the ancestors of the owner, nearest first, until `visit` returns
    // true, and watches each visited item for reparenting.
    void walkAncestors(const std::function<bool(InheritedAttached *sameKind, QObject *ancestor)> &visit);

    // The nearest ancestor's object of this kind, or none. It has resolved what
    // lies above it, so a walk can end there; the items up to it are watched.
    InheritedAttached *nearestOfKind();

    // Re-resolve those whose last walk up reached this one's owner (after this
    // one's resolved values changed: those that ended their walk here hold them).
    void invalidateDependents();

    // Re-resolve every attached object (after something all of them read
    // changed: the app's scheme, the shared wallpaper).
    static void invalidateAll();
    // Re-resolve this one and those of its kind below its owner (after one
    // of its explicit values changed).
    void invalidateFromHere();

    virtual void resolve() = 0;

private Q_SLOTS:
    void onInvalidated();
    void onMoved();

private:
    void invalidate(bool withSelf);
    void onWindowChanged(QQuickItem *item);
    void watch(QObject *object);
    void clearWatches();

    QObject *const m_owner;
    const QMetaObject *m_kind = nullptr;
    QList<QMetaObject::Connection> m_watches;
    // The ancestors the last walk visited, nearest first; they are watched.
    QList<QObject *> m_chain;
    bool m_resolving = false;
    // Moved while out of every window, not resolved since.
    bool m_movedUnresolved = false;
};
