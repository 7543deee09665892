/*
 * Rebuilds the composer target when the model changes, and the canvas link when either the model
 * or the canvas changes, so the two properties can be set in any order.
 */
#include "ViewerChatLink.h"

#include "TranscriptCanvas.h"
#include "ViewerCanvasLink.h"
#include "ViewerComposerTarget.h"
#include <Panes/CanvasCommandBus.h>
#include <Panes/TerminalViewerModel.h>

ViewerChatLink::ViewerChatLink(QObject *parent) : QObject(parent) {}

ViewerChatLink::~ViewerChatLink() = default;

void ViewerChatLink::setViewerModel(TerminalViewerModel *model)
{
    if (m_model == model)
        return;
    m_model = model;
    // Replaced before viewerModelChanged is emitted, because composerTarget shares that signal and
    // its readers must find the new target.
    m_target = model ? std::make_unique<ViewerComposerTarget>(model) : nullptr;
    relink();
    Q_EMIT viewerModelChanged();
}

void ViewerChatLink::setCanvas(TranscriptCanvas *canvas)
{
    if (m_canvas == canvas)
        return;
    m_canvas = canvas;
    relink();
    Q_EMIT canvasChanged();
}

ComposerTarget *ViewerChatLink::composerTarget() const
{
    return m_target.get();
}

void ViewerChatLink::relink()
{
    // The old link goes before a new one is made, so two links do not feed the same canvas.
    m_link.reset();
    if (!m_model || !m_canvas)
        return;
    m_link = std::make_unique<ViewerCanvasLink>(m_model, m_canvas);
    // A canvas that attached its text view before the link asked for nobody's transcript.
    if (m_model->canvas())
        m_model->canvas()->requestResync();
}
