#pragma once

#include <TerminalViewerCore/LineDiffer.h>

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The channel between one viewer model and the transcript canvas that shows
// its pane: the model hands every transcript change and the pane switches to
// the canvas; the canvas asks the model to deliver the whole transcript again
// when it attaches to a new text view. A bus without a canvas drops what it
// is given.
class CanvasCommandBus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a terminal viewer model")
public:
    enum class Action { Find, Copy, SelectAll, JumpToLive, PaneSwitched };
    Q_ENUM(Action)

    explicit CanvasCommandBus(QObject *parent = nullptr) : QObject(parent) {}

    void apply(const LineDiffer::Change &change) { Q_EMIT changeApplied(change); }
    Q_INVOKABLE void perform(CanvasCommandBus::Action action) { Q_EMIT actionPerformed(action); }
    Q_INVOKABLE void requestResync() { Q_EMIT resyncRequested(); }

Q_SIGNALS:
    // For the canvas.
    void changeApplied(const LineDiffer::Change &change);
    void actionPerformed(CanvasCommandBus::Action action);
    // For the model.
    void resyncRequested();
};
