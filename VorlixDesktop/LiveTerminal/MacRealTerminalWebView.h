#pragma once

#include "MacRealTerminalWebViewCoordinator.h"
#include "TerminalInputPath.h"
#include "TerminalPageHost.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSizeF>

#include <memory>

class MacRealTerminalActions;
class MacTakeoverControlBridge;
class TerminalSparePage;
class UrlOpener;

// One live terminal view put together: the page side (TerminalPageHost with
// its queue and frame delivery) and the attach coordinator, wired once here.
// The coordinator's page calls become frame delivery calls; the page's events
// go to the coordinator and its transport; a queue that fell too far behind
// forces a fresh attach. The QML view (TerminalWebView) binds to `host`;
// a view made with a page loaded ahead takes that page and its web view,
// which its surface places with `takeLoadedView`. Main thread only.
class MacRealTerminalWebView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the terminal surface")
    Q_PROPERTY(TerminalPageHost *host READ host CONSTANT)
    Q_PROPERTY(MacRealTerminalWebViewCoordinator *coordinator READ coordinator CONSTANT)
    Q_PROPERTY(TerminalInputPath *input READ input CONSTANT)

public:
    struct Options {
        QUrl pageUrl = TerminalPageHost::defaultPageUrl();
        TerminalPageHost::Transport transport = TerminalPageHost::Transport::Stream;
        // Keys, commits, pastes and copies; the pane, page and repeat intervals are filled in by the view.
        TerminalInputPath::Options input;
        // The page loaded ahead, taken when there is one; none: every view loads its own.
        QPointer<TerminalSparePage> sparePage;
    };

    // `urlOpener` opens web links; it must outlive the view.
    MacRealTerminalWebView(MacRealTerminalWebViewCoordinator::Config config, TerminalAttachEnvironment environment,
                           UrlOpener &urlOpener, Options options, QObject *parent = nullptr);
    ~MacRealTerminalWebView() override;

    TerminalPageHost *host() { return m_host.get(); }
    MacRealTerminalWebViewCoordinator *coordinator() { return m_coordinator.get(); }
    TerminalInputPath *input() { return m_input.get(); }

    // The surface's handles: retry, attachment paths, and the page for copy mode.
    void installActions(MacRealTerminalActions *actions);
    void attachTakeoverBridge(MacTakeoverControlBridge *bridge);

    // The web view of the page loaded ahead, moved into `slot` (once); none
    // when this view loads its own page.
    Q_INVOKABLE QQuickItem *takeLoadedView(QQuickItem *slot);
    Q_INVOKABLE void setViewportSize(const QSizeF &size);
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void setForeground(bool foreground);
    // Leaves copy mode in the page (the resume pill); nothing once the page is gone.
    Q_INVOKABLE void exitCopyMode();
    // Final: the coordinator detaches and the page gets nothing more.
    Q_INVOKABLE void teardown();

Q_SIGNALS:
    void copyModeChanged(bool active);
    // A paste the pane could not take (an image that failed to send).
    void pasteFailed();

private:
    void wireCoordinatorToPage();
    void wirePageToCoordinator();
    // Bytes the page produced itself (mouse and focus reports, keys it handled) go to the pane.
    void sendPageInput(const QByteArray &bytes);
    TerminalFrameDelivery::PageSettings pageSettings() const;

    std::unique_ptr<TerminalPageHost> m_host;
    QPointer<QQuickItem> m_loadedView;
    // The page was loaded ahead: the first attach waits for the view's size.
    bool m_loadedBeforeSize = false;
    std::unique_ptr<MacRealTerminalWebViewCoordinator> m_coordinator;
    std::unique_ptr<TerminalInputPath> m_input;
};
