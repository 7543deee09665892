/*
 * Walks the window's item tree and restyles each scroll bar it finds. Completion, a scene change
 * and refresh() each queue a pass, and the pass reports how many bars it handled. Bars created
 * later are reached only by a further pass.
 */
#include "ThinScrollerProbe.h"

#include <QPointer>
#include <QQuickWindow>

ThinScrollerProbe::ThinScrollerProbe(QQuickItem *parent) : QQuickItem(parent)
{
    setSize({0, 0});
    setFlag(ItemHasContents, false);
}

QList<QQuickItem *> ThinScrollerProbe::scrollers(QQuickItem *root)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    // Matched by class name, so subclasses count too and no private header is needed.
    if (root->inherits("QQuickScrollBar"))
        found << root;
    for (QQuickItem *child : root->childItems())
        found << scrollers(child);
    return found;
}

void ThinScrollerProbe::thin(QQuickItem *scrollBar)
{
    // Shown while scrolling (as needed), two points of padding, a 4-point thumb.
    scrollBar->setProperty("policy", int(Qt::ScrollBarAsNeeded));
    // One point on each side makes the two.
    scrollBar->setProperty("padding", 1);
    if (auto *thumb = scrollBar->property("contentItem").value<QQuickItem *>()) {
        const bool vertical = scrollBar->property("orientation").toInt() == Qt::Vertical;
        // Thickness runs across the scroll direction, so a vertical bar sets its width.
        thumb->setProperty(vertical ? "implicitWidth" : "implicitHeight", 4);
    }
}

void ThinScrollerProbe::componentComplete()
{
    QQuickItem::componentComplete();
    schedulePass();
}

void ThinScrollerProbe::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    // This also comes when the item leaves its window; runPass() then finds none and returns
    // without a signal.
    if (change == ItemSceneChange)
        schedulePass();
}

void ThinScrollerProbe::schedulePass()
{
    QMetaObject::invokeMethod(this, &ThinScrollerProbe::runPass, Qt::QueuedConnection);
}

void ThinScrollerProbe::runPass()
{
    QQuickWindow *w = window();
    if (!w || !w->contentItem())
        return;
    const QList<QQuickItem *> bars = scrollers(w->contentItem());
    for (QQuickItem *bar : bars)
        thin(bar);
    Q_EMIT passFinished(int(bars.size()));
}
