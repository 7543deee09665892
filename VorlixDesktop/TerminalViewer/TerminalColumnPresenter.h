#pragma once

#include <Panes/TerminalViewerModel.h>
#include <TerminalViewer/ImageAttachmentController.h>

#include "ViewerEmptyStateContent.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>


// What the terminal column shows, derived from the viewer model, the image
// controller, the raw-mode setting and whether the daemon runs: the empty
// state or the canvas stack, the live terminal or the canvas, the awaiting
// card and the error pill. It keeps nothing of its
// own but the drop-hover flag, and carries out the column's few actions on
// the model. Main thread.
class TerminalColumnPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TerminalViewerModel *viewerModel READ viewerModel WRITE setViewerModel NOTIFY inputsChanged)
    Q_PROPERTY(ImageAttachmentController *imageController READ imageController WRITE setImageController NOTIFY inputsChanged)
    Q_PROPERTY(bool rawMode READ rawMode WRITE setRawMode NOTIFY inputsChanged)
    Q_PROPERTY(bool daemonRunning READ daemonRunning WRITE setDaemonRunning NOTIFY inputsChanged)
    Q_PROPERTY(Content content READ content NOTIFY changed)
    Q_PROPERTY(ViewerEmptyStateContent emptyState READ emptyState NOTIFY changed)
    Q_PROPERTY(bool useWebTerminal READ useWebTerminal NOTIFY changed)
    // Changes with the pane or machine shown: each has a live terminal of its own.
    Q_PROPERTY(QString terminalKey READ terminalKey NOTIFY changed)
    Q_PROPERTY(bool showsAwaitingCard READ showsAwaitingCard NOTIFY changed)
    Q_PROPERTY(QString errorPillText READ errorPillText NOTIFY changed)
    Q_PROPERTY(bool showsErrorPill READ showsErrorPill NOTIFY changed)
    Q_PROPERTY(bool showsTransferStatus READ showsTransferStatus NOTIFY changed)
    Q_PROPERTY(bool fileDropTargeted READ fileDropTargeted WRITE setFileDropTargeted NOTIFY fileDropTargetedChanged)

public:
    enum class Content { EmptyState, CanvasStack, PaneEndedStack };
    Q_ENUM(Content)

    explicit TerminalColumnPresenter(QObject *parent = nullptr);

    TerminalViewerModel *viewerModel() const { return m_model; }
    void setViewerModel(TerminalViewerModel *model);
    ImageAttachmentController *imageController() const { return m_images; }
    void setImageController(ImageAttachmentController *controller);
    bool rawMode() const { return m_rawMode; }
    void setRawMode(bool rawMode);
    bool daemonRunning() const { return m_daemonRunning; }
    void setDaemonRunning(bool running);

    Content content() const;
    ViewerEmptyStateContent emptyState() const;
    bool useWebTerminal() const;
    QString terminalKey() const;
    bool showsAwaitingCard() const;
    QString errorPillText() const;
    bool showsErrorPill() const;
    bool showsTransferStatus() const;
    bool fileDropTargeted() const { return m_fileDropTargeted; }
    // Every change is logged ("VorlixDrop[i]").
    void setFileDropTargeted(bool targeted);

    // The error pill was clicked: both error sources are cleared.
    Q_INVOKABLE void clearErrors();
    // The action of the empty state shown: the daemon start and the pages
    // are asked for; "Retry" restarts the roster feed of a started model.
    Q_INVOKABLE void runEmptyStateAction();

Q_SIGNALS:
    void inputsChanged();
    void changed();
    void fileDropTargetedChanged();
    void startDaemonRequested();
    // A surface id for the main window's router ("crew-control", "sign-in").
    void presentRequested(const QString &surfaceId);

private:
    void follow();

    QPointer<TerminalViewerModel> m_model;
    QPointer<ImageAttachmentController> m_images;
    bool m_rawMode = true;
    bool m_daemonRunning = false;
    bool m_fileDropTargeted = false;
    QList<QMetaObject::Connection> m_connections;
};
