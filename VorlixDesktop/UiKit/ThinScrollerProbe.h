#pragma once

#include <QList>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// An invisible item that makes every scroll bar of its window thin and shown
// only while scrolling. Each pass runs after the event that scheduled it:
// when the probe is completed, enters a window, or `refresh()` is called.
class ThinScrollerProbe : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ThinScrollerProbe(QQuickItem *parent = nullptr);

    // Every scroll bar in the tree under `root`, depth first, parents first.
    static QList<QQuickItem *> scrollers(QQuickItem *root);
    static void thin(QQuickItem *scrollBar);

    Q_INVOKABLE void refresh() { schedulePass(); }

Q_SIGNALS:
    void passFinished(int thinned);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void schedulePass();
    void runPass();
};
