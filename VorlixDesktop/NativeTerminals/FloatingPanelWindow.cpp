/*
 * Holds the values the panel's QML binds to and recomputes the layers when the viewer changes.
 * Signals from the model, its transcript and its prompt answers all lead to updateLayers, which
 * notifies only if the outcome differs. The viewer objects and the canvas are held through
 * QPointer, so this window does not own them and reads null once they are gone.
 */
#include "FloatingPanelWindow.h"

#include "ComposerTarget.h"
#include "TranscriptCanvas.h"

#include <Panes/TerminalViewerModel.h>
#include <TerminalViewer/ImageAttachmentController.h>

#include <QClipboard>
#include <QGuiApplication>

FloatingPanelWindow::FloatingPanelWindow(QWindow *parent)
    : QQuickWindow(parent)
{
    setFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void FloatingPanelWindow::setHeader(const QString &taskTitle, const QString &paneId)
{
    if (taskTitle == m_taskTitle && paneId == m_paneId)
        return;
    m_taskTitle = taskTitle;
    m_paneId = paneId;
    Q_EMIT headerChanged();
}

void FloatingPanelWindow::setSubtitle(const QString &subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    Q_EMIT subtitleChanged();
}

void FloatingPanelWindow::setViewer(TerminalViewerModel *model, ComposerTarget *target, ImageAttachmentController *images)
{
    // Without this, the former model would go on triggering updates, and setting the same model
    // twice would connect it twice. A model already destroyed reads as null here and is skipped.
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(m_model->transcript(), nullptr, this, nullptr);
        disconnect(m_model->answers(), nullptr, this, nullptr);
    }
    m_model = model;
    m_target = target;
    m_images = images;
    if (model) {
        connect(model, &TerminalViewerModel::stateChanged, this, &FloatingPanelWindow::updateLayers);
        connect(model->transcript(), &PaneTranscript::terminalLoadStateChanged, this,
                &FloatingPanelWindow::updateLayers);
        connect(model->answers(), &AwaitingPromptAnswers::visibleAwaitingChanged, this,
                &FloatingPanelWindow::updateLayers);
        // Qt clears QPointers before it emits destroyed, so updateLayers then finds no model and
        // goes back to the default layers.
        connect(model, &QObject::destroyed, this, &FloatingPanelWindow::updateLayers);
    }
    Q_EMIT viewerChanged();
    updateLayers();
}

void FloatingPanelWindow::setTranscriptCanvas(TranscriptCanvas *canvas)
{
    if (canvas == m_canvas)
        return;
    m_canvas = canvas;
    Q_EMIT transcriptCanvasChanged();
}

void FloatingPanelWindow::setOpeningShell(bool opening)
{
    if (opening == m_openingShell)
        return;
    m_openingShell = opening;
    Q_EMIT openingShellChanged();
}

void FloatingPanelWindow::updateLayers()
{
    // With no model the defaults apply: the composer is shown and the other layers are off.
    const FloatingPanelLayers layers = m_model
        ? FloatingPanelLayers::decide(m_model->state(), m_model->transcript()->terminalLoadState(),
                                      m_model->answers()->visibleAwaiting())
        : FloatingPanelLayers{};
    if (layers == m_layers)
        return;
    m_layers = layers;
    Q_EMIT layersChanged();
}

void FloatingPanelWindow::copyPaneId() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard(); clipboard && !m_paneId.isEmpty())
        clipboard->setText(m_paneId);
}

bool FloatingPanelWindow::event(QEvent *event)
{
    // Emitted before the base class handles the event, so directly connected slots run ahead of
    // the window's own close handling.
    if (event->type() == QEvent::Close)
        Q_EMIT closeRequested();
    return QQuickWindow::event(event);
}
