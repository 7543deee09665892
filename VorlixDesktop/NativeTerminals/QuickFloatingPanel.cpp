/*
 * Runs a floating window with its own terminal viewer and builds such panels. The constructor
 * makes the viewer model, puts the composer target and the canvas link on top of it and hands the
 * parts to the window; the destructor takes them down in the opposite direction. showPane starts
 * the model if needed and selects the pane, and changes of pane or machine are passed on to the
 * image controller. Later window calls check that the window still exists. Closing is announced
 * once and tears nothing down by itself.
 */
#include "QuickFloatingPanel.h"

#include "FloatingPanelWindow.h"
#include "ToolPanelPlacement.h"
#include "TranscriptCanvas.h"
#include "ViewerCanvasLink.h"
#include "ViewerComposerTarget.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Panes/CanvasCommandBus.h>
#include <Panes/PendingComposerStorage.h>
#include <Panes/TerminalViewerModel.h>
#include <TerminalViewer/ImageAttachmentController.h>

#include <QQmlComponent>
#include <QQmlEngine>

namespace {

// Each call makes a new client, so image requests and the viewer's own requests do not share one.
std::shared_ptr<ControlPlaneClient> panelClient(const FloatingPanelServices &services)
{
    return std::make_shared<ControlPlaneClient>(services.socketPath, services.token,
                                                ControlPlaneClient::kStandardRequestTimeout);
}

// A panel keeps its unsent message apart from the surface's and other panels'.
QString pendingKeyFor(const QString &paneId)
{
    // For pane "%3" this gives the default key followed by ".floating.%3".
    return QString::fromLatin1(PendingComposerStorage::defaultKey) + QStringLiteral(".floating.") + paneId;
}

} // namespace

// The window must not be null here, as it is used without a check; only its canvas is tested
// before use.
QuickFloatingPanel::QuickFloatingPanel(FloatingPanelWindow *window, const FloatingPanelServices &services,
                                       const QString &paneId)
    : m_imageClient(panelClient(services)),
      m_images(std::make_unique<ImageAttachmentController>(*m_imageClient)),
      m_window(window)
{
    TerminalViewerModel::Options options;
    options.host = TerminalViewerModel::Host::FloatingPanel;
    options.windowVisibleForRendering = true;
    m_model = std::make_unique<TerminalViewerModel>(
        std::make_unique<TerminalViewerParts>(
            TerminalViewerParts::Services{panelClient(services), services.machineStore, services.account,
                                          services.relaySettings, services.language, services.defaults,
                                          services.relaySession, {}, services.typedLines},
            pendingKeyFor(paneId)),
        options);
    m_target = std::make_unique<ViewerComposerTarget>(m_model.get());
    m_link = std::make_unique<ViewerCanvasLink>(m_model.get(), m_window->transcriptCanvas());
    if (TranscriptCanvas *canvas = m_window->transcriptCanvas())
        canvas->setLinkOpener(&services.urlOpener);
    m_window->setViewer(m_model.get(), m_target.get(), m_images.get());

    // Pending images belong to the pane (and machine) the viewer shows.
    connect(m_model.get(), &TerminalViewerModel::selectedPaneIdChanged, this, &QuickFloatingPanel::followSelectedPane);
    connect(m_model.get(), &TerminalViewerModel::remoteTargetChanged, this, &QuickFloatingPanel::followSelectedPane);
    connect(m_window, &FloatingPanelWindow::openShellRequested, this, &FloatingPanel::openShellRequested);
    connect(m_window, &FloatingPanelWindow::closeRequested, this, &QuickFloatingPanel::announceClosing);
}

QuickFloatingPanel::~QuickFloatingPanel()
{
    // The views go before the viewer they show.
    delete m_window.data();
    // The link and the target were given the model's raw pointer, so both go before it, and the
    // model is stopped before it is destroyed. The image controller and its client are left to the
    // members' own destruction, where the controller goes before the client it was built on.
    m_link.reset();
    m_target.reset();
    if (m_model)
        m_model->stop();
    m_model.reset();
}

QString QuickFloatingPanel::title() const
{
    return m_window ? m_window->title() : QString();
}

void QuickFloatingPanel::setTitle(const QString &title)
{
    if (m_window)
        m_window->setTitle(title);
}

QString QuickFloatingPanel::subtitle() const
{
    return m_window ? m_window->subtitle() : QString();
}

void QuickFloatingPanel::setSubtitle(const QString &subtitle)
{
    if (m_window)
        m_window->setSubtitle(subtitle);
}

void QuickFloatingPanel::placeCascaded(int openPanels)
{
    if (m_window)
        ToolPanelPlacement::placeCascaded(*m_window, openPanels);
}

void QuickFloatingPanel::present()
{
    if (m_window)
        ToolPanelPlacement::bringForward(*m_window);
}

void QuickFloatingPanel::showPane(const QString &paneId)
{
    // A running model is not started again; the call then only switches it to another pane.
    if (!m_model->isStarted())
        m_model->start();
    // Never remembered as the Live Terminal surface's selection.
    m_model->select(paneId, false);
    // Called directly as well, so the image target is right even if select brings no change
    // signal.
    followSelectedPane();
}

void QuickFloatingPanel::stopViewer()
{
    m_model->stop();
    if (m_window)
        m_window->hide();
}

void QuickFloatingPanel::close()
{
    announceClosing();
}

bool QuickFloatingPanel::isOpeningShell() const
{
    return m_window && m_window->openingShell();
}

void QuickFloatingPanel::setOpeningShell(bool opening)
{
    if (m_window)
        m_window->setOpeningShell(opening);
}

void QuickFloatingPanel::announceClosing()
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that calls close does not cause a second one.
    m_closed = true;
    Q_EMIT closing();
}

void QuickFloatingPanel::followSelectedPane()
{
    // Without a remote machine the controller gets a null string for it; with id 7 it gets "7".
    const std::optional<int64_t> machine = m_model->remoteDaemonId();
    m_images->setTarget(machine ? QString::number(*machine) : QString(), m_model->selectedPaneIdText());
}

QuickFloatingPanelFactory::QuickFloatingPanelFactory(FloatingPanelServices services)
    : m_services(std::move(services))
{
}

QuickFloatingPanelFactory::QuickFloatingPanelFactory(QQmlEngine &engine, FloatingPanelServices services)
    : m_engine(&engine), m_services(std::move(services))
{
}

std::unique_ptr<FloatingPanel> QuickFloatingPanelFactory::createPanel(const QString &paneId, const QString &taskTitle)
{
    if (!m_engine)
        return nullptr;
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/Vorlix/NativeTerminals/FloatingTerminalPanel.qml")));
    QObject *object = component.create();
    auto *window = qobject_cast<FloatingPanelWindow *>(object);
    // The panel's constructor needs a window of this type, and a frame without a canvas is refused
    // too. object is deleted rather than window, which is null when the cast failed.
    if (!window || !window->transcriptCanvas()) {
        qWarning("Floating panel: %s", qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    // The panel deletes the window itself, so the QML engine must not collect it.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window->setHeader(taskTitle, paneId);
    return std::make_unique<QuickFloatingPanel>(window, m_services, paneId);
}
