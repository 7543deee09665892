/*
 * Connects the model's command bus to the canvas and the canvas's state signals back to the model.
 * Changes and actions flow from the bus into canvas calls, while resync requests, the pinned flag
 * and the paused count flow the other way. Signals report later changes only, so the constructor
 * ends by copying the current pinned flag and count into the transcript.
 */
#include "ViewerCanvasLink.h"

#include "TranscriptCanvas.h"

#include <Panes/CanvasCommandBus.h>
#include <Panes/TerminalViewerModel.h>

ViewerCanvasLink::ViewerCanvasLink(TerminalViewerModel *model, TranscriptCanvas *canvas, QObject *parent)
    : QObject(parent), m_model(model), m_canvas(canvas)
{
    // If the model, the canvas or the bus is absent, the link stays unconnected for its whole
    // life; a new link is needed once they exist.
    if (!model || !canvas || !model->canvas())
        return;
    CanvasCommandBus *bus = model->canvas();

    // Passing the link as context ends the connection when the link is destroyed, so the captured
    // pointer cannot outlive it.
    connect(bus, &CanvasCommandBus::changeApplied, this, [this](const LineDiffer::Change &change) {
        if (m_canvas)
            m_canvas->apply(change);
    });
    connect(bus, &CanvasCommandBus::actionPerformed, this, [this](CanvasCommandBus::Action action) {
        if (!m_canvas)
            return;
        switch (action) {
        case CanvasCommandBus::Action::Find:
            m_canvas->find();
            break;
        case CanvasCommandBus::Action::Copy:
            m_canvas->copySelection();
            break;
        case CanvasCommandBus::Action::SelectAll:
            m_canvas->selectAll();
            break;
        case CanvasCommandBus::Action::JumpToLive:
            m_canvas->jumpToLive();
            break;
        case CanvasCommandBus::Action::PaneSwitched:
            m_canvas->paneSwitched();
            break;
        }
    });

    connect(canvas, &TranscriptCanvas::resyncRequested, this, [this] {
        if (m_model && m_model->canvas())
            m_model->canvas()->requestResync();
    });
    connect(canvas, &TranscriptCanvas::pinnedToBottomChanged, this, [this](bool pinned) {
        if (m_model)
            m_model->transcript()->setPinnedToBottom(pinned);
    });
    connect(canvas, &TranscriptCanvas::pausedNewLineCountChanged, this, [this](int count) {
        if (m_model)
            m_model->transcript()->setPausedNewLineCount(count);
    });

    // The model starts from what the canvas shows now.
    model->transcript()->setPinnedToBottom(canvas->pinnedToBottom());
    model->transcript()->setPausedNewLineCount(canvas->pausedNewLineCount());
}
