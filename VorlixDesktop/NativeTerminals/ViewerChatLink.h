#pragma once

#include "ComposerTarget.h"
#include "TranscriptCanvas.h"
#include <Panes/TerminalViewerModel.h>

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ViewerCanvasLink;
class ViewerComposerTarget;

// Chat mode's wiring of the terminal column: the composer's target over the
// viewer model, and the link between the model and the transcript canvas
// that shows its pane (made once both are known).
class ViewerChatLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TerminalViewerModel *viewerModel READ viewerModel WRITE setViewerModel NOTIFY viewerModelChanged)
    Q_PROPERTY(TranscriptCanvas *canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)
    Q_PROPERTY(ComposerTarget *composerTarget READ composerTarget NOTIFY viewerModelChanged)

public:
    explicit ViewerChatLink(QObject *parent = nullptr);
    ~ViewerChatLink() override;

    TerminalViewerModel *viewerModel() const { return m_model; }
    void setViewerModel(TerminalViewerModel *model);
    TranscriptCanvas *canvas() const { return m_canvas; }
    void setCanvas(TranscriptCanvas *canvas);
    ComposerTarget *composerTarget() const;

Q_SIGNALS:
    void viewerModelChanged();
    void canvasChanged();

private:
    void relink();

    QPointer<TerminalViewerModel> m_model;
    QPointer<TranscriptCanvas> m_canvas;
    std::unique_ptr<ViewerComposerTarget> m_target;
    std::unique_ptr<ViewerCanvasLink> m_link;
};
