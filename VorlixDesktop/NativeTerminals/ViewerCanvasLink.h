#pragma once

#include <QObject>
#include <QPointer>

class TerminalViewerModel;
class TranscriptCanvas;

// Joins a terminal viewer model and the transcript canvas that shows its
// pane: the model's transcript changes, pane switches and viewer actions
// reach the canvas through the model's canvas channel; the canvas's request
// for the whole transcript goes back through it; the canvas's pin and paused
// count become the model's. Lives no longer than either side needs: every
// connection ends with the link or with either side.
class ViewerCanvasLink : public QObject {
    Q_OBJECT
public:
    ViewerCanvasLink(TerminalViewerModel *model, TranscriptCanvas *canvas, QObject *parent = nullptr);

private:
    QPointer<TerminalViewerModel> m_model;
    QPointer<TranscriptCanvas> m_canvas;
};
