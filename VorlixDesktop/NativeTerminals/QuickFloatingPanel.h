#pragma once

#include "FloatingPanel.h"
#include "FloatingPanelWindow.h"

#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <memory>
#include <optional>

class AccountSession;
class ActiveMachineStore;
class ControlPlaneClient;
class ImageAttachmentController;
class LanguageManager;
class PaneTypedLines;
class QNetworkAccessManager;
class RelaySettings;
class TerminalViewerModel;
class UrlOpener;
class UserDefaults;
class ViewerCanvasLink;
class ViewerComposerTarget;

// What every floating panel's own viewer is built from: the app's machine,
// account and relay stores, texts and preferences, the browser for links in
// the transcript, the daemon's socket (each panel opens its own clients), and
// the app's record of lines typed into panes.
// Everything referenced must outlive the panels.
struct FloatingPanelServices {
    ActiveMachineStore &machineStore;
    AccountSession &account;
    RelaySettings &relaySettings;
    LanguageManager &language;
    UserDefaults &defaults;
    UrlOpener &urlOpener;
    QString socketPath;
    std::optional<QString> token;
    // The relay's network session; null: the thread's shared one.
    QNetworkAccessManager *relaySession = nullptr;
    // What the app's terminals typed into each pane, which a panel's awaiting
    // card reads and its composer adds to; null: each panel keeps its own.
    std::shared_ptr<PaneTypedLines> typedLines;
};

// The Linux floating panel: a FloatingPanelWindow made from
// FloatingTerminalPanel.qml with a viewer model of its own (never the Live
// Terminal surface's, so watching a pane here changes nothing there), the
// composer wired to that model, its transcript canvas joined to it, and the
// images pending for its pane.
class QuickFloatingPanel final : public FloatingPanel {
    Q_OBJECT
public:
    // `window` is taken over.
    QuickFloatingPanel(FloatingPanelWindow *window, const FloatingPanelServices &services, const QString &paneId);
    ~QuickFloatingPanel() override;

    QString title() const override;
    void setTitle(const QString &title) override;
    QString subtitle() const override;
    void setSubtitle(const QString &subtitle) override;
    void placeCascaded(int openPanels) override;
    void present() override;
    void showPane(const QString &paneId) override;
    void stopViewer() override;
    void close() override;
    bool isOpeningShell() const override;
    void setOpeningShell(bool opening) override;

    FloatingPanelWindow *window() const { return m_window; }
    TerminalViewerModel *model() const { return m_model.get(); }
    ImageAttachmentController *images() const { return m_images.get(); }

private:
    void announceClosing();
    void followSelectedPane();

    std::shared_ptr<ControlPlaneClient> m_imageClient;
    std::unique_ptr<ImageAttachmentController> m_images;
    std::unique_ptr<TerminalViewerModel> m_model;
    std::unique_ptr<ViewerComposerTarget> m_target;
    std::unique_ptr<ViewerCanvasLink> m_link;
    QPointer<FloatingPanelWindow> m_window;
    bool m_closed = false;
};

// Makes QuickFloatingPanels with the app's QML engine, which must outlive
// them (the panel manager, and so its panels, goes first). Without an engine
// (not given yet, or gone) it makes none.
class QuickFloatingPanelFactory final : public FloatingPanelFactory {
public:
    explicit QuickFloatingPanelFactory(FloatingPanelServices services);
    QuickFloatingPanelFactory(QQmlEngine &engine, FloatingPanelServices services);
    void setEngine(QQmlEngine *engine) { m_engine = engine; }
    std::unique_ptr<FloatingPanel> createPanel(const QString &paneId, const QString &taskTitle) override;

private:
    QPointer<QQmlEngine> m_engine;
    FloatingPanelServices m_services;
};
