#pragma once

#include "ComposerTarget.h"
#include "FloatingPanelLayers.h"
#include "TranscriptCanvas.h"

#include <Panes/TerminalViewerModel.h>
#include <TerminalViewer/ImageAttachmentController.h>

#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// The window of a floating panel, the root of FloatingTerminalPanel.qml: a
// tool window kept on top where the window system allows it, with a header
// (the task's title as first opened, the pane id, the subtitle), the pane's
// transcript with the layers its viewer state asks for, and the composer.
// Its panel hands it the viewer, composer target and image controller; the
// QML hands back the transcript canvas it made.
class FloatingPanelWindow : public QQuickWindow {
    Q_OBJECT
    QML_ELEMENT
    // Outside text (task title, pane id): show as plain text.
    Q_PROPERTY(QString taskTitle READ taskTitle NOTIFY headerChanged)
    Q_PROPERTY(QString paneId READ paneId NOTIFY headerChanged)
    Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle NOTIFY subtitleChanged)
    Q_PROPERTY(TerminalViewerModel *viewerModel READ viewerModel NOTIFY viewerChanged)
    Q_PROPERTY(ComposerTarget *composerTarget READ composerTarget NOTIFY viewerChanged)
    Q_PROPERTY(ImageAttachmentController *imageController READ imageController NOTIFY viewerChanged)
    Q_PROPERTY(TranscriptCanvas *transcriptCanvas READ transcriptCanvas WRITE setTranscriptCanvas NOTIFY transcriptCanvasChanged)
    Q_PROPERTY(bool openingShell READ openingShell NOTIFY openingShellChanged)
    Q_PROPERTY(bool paneEnded READ paneEnded NOTIFY layersChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY layersChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY layersChanged)
    Q_PROPERTY(bool awaitingCardShown READ awaitingCardShown NOTIFY layersChanged)
    Q_PROPERTY(bool composerShown READ composerShown NOTIFY layersChanged)

public:

    explicit FloatingPanelWindow(QWindow *parent = nullptr);

    QString taskTitle() const { return m_taskTitle; }
    QString paneId() const { return m_paneId; }
    // The header's title and pane chip: what the panel was opened for.
    void setHeader(const QString &taskTitle, const QString &paneId);
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString &subtitle);
    TerminalViewerModel *viewerModel() const { return m_model; }
    ComposerTarget *composerTarget() const { return m_target; }
    ImageAttachmentController *imageController() const { return m_images; }
    void setViewer(TerminalViewerModel *model, ComposerTarget *target, ImageAttachmentController *images);
    TranscriptCanvas *transcriptCanvas() const { return m_canvas; }
    void setTranscriptCanvas(TranscriptCanvas *canvas);
    bool openingShell() const { return m_openingShell; }
    void setOpeningShell(bool opening);

    const FloatingPanelLayers &layers() const { return m_layers; }
    bool paneEnded() const { return m_layers.paneEnded; }
    bool loading() const { return m_layers.loading; }
    bool empty() const { return m_layers.empty; }
    bool awaitingCardShown() const { return m_layers.awaitingCard; }
    bool composerShown() const { return m_layers.composer; }

    // The header chip's menu.
    Q_INVOKABLE void copyPaneId() const;

Q_SIGNALS:
    void headerChanged();
    void subtitleChanged();
    void viewerChanged();
    void transcriptCanvasChanged();
    void openingShellChanged();
    void layersChanged();
    // "Open a shell here" was pressed.
    void openShellRequested();
    // The window is being closed (by the user, or the window system).
    void closeRequested();

protected:
    bool event(QEvent *event) override;

private:
    void updateLayers();

    QString m_taskTitle;
    QString m_paneId;
    QString m_subtitle;
    QPointer<TerminalViewerModel> m_model;
    QPointer<ComposerTarget> m_target;
    QPointer<ImageAttachmentController> m_images;
    QPointer<TranscriptCanvas> m_canvas;
    bool m_openingShell = false;
    FloatingPanelLayers m_layers;
};
