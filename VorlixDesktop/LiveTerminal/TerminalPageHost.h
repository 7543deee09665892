#pragma once

#include "PageScriptQueue.h"
#include "ScriptPageChannel.h"
#include "TerminalFrameDelivery.h"
#include "TerminalPageBridge.h"
#include "TerminalPageCall.h"
#include "TerminalPageStream.h"
#include "WebViewScriptRunner.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineScript>

#include <QCoroTask>

#include <chrono>

class TerminalInputPath;
class UrlOpener;

// The page side of one terminal view (its QML view is TerminalWebView): the
// terminal page from the app's resources, the "termHost" bridge installed at
// document creation, the page-script queue and the frame delivery. Queued
// calls wait until the page has started; they then travel over the page's
// own stream, or as script when the stream does not connect in time.
//
// It keeps the view on its page: every other navigation is cancelled, and a
// web link (a navigation, a new window or the page's "openUrl") opens in the
// browser only within a moment of a click of the user's own in the view. A
// page that is missing, or whose web process ends, is reported in
// `pageState` and gets nothing more; input from it is no longer accepted.
// Main thread only.
class TerminalPageHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the live terminal for one pane")
    Q_PROPERTY(QUrl pageUrl READ pageUrl CONSTANT)
    Q_PROPERTY(QWebEngineScript documentStartScript READ documentStartScript CONSTANT)
    Q_PROPERTY(TerminalPageBridge *bridge READ bridge CONSTANT)
    Q_PROPERTY(WebViewScriptRunner *runner READ runner CONSTANT)
    Q_PROPERTY(PageState pageState READ pageState NOTIFY pageStateChanged)
    // Localisation key of the text shown over a missing or stopped page; empty otherwise.
    Q_PROPERTY(QString problemKey READ problemKey NOTIFY pageStateChanged)
    Q_PROPERTY(bool pageAlive READ isPageAlive NOTIFY pageStateChanged)
    // Where the view's keys go (the view's key capture binds to it); none: keys reach nothing.
    Q_PROPERTY(TerminalInputPath *input READ input NOTIFY inputChanged)
public:
    enum class PageState { Loading, Loaded, Missing, Stopped, TornDown };
    Q_ENUM(PageState)

    // How queued calls reach the page: its stream when it connects, else script; or script only.
    enum class Transport { Stream, Script };

    static constexpr std::chrono::milliseconds defaultGestureWindow{2000};
    // A burst of size changes of the view gives one refit, this long after the last.
    static constexpr std::chrono::milliseconds refitDebounce{300};
    // How long a started page's stream may take to connect.
    static constexpr std::chrono::milliseconds streamWait{3000};

    // `urlOpener` opens web links; it must outlive the host.
    TerminalPageHost(QString paneId, UrlOpener &urlOpener, QUrl pageUrl = defaultPageUrl(),
                     Transport transport = Transport::Stream, QObject *parent = nullptr);
    ~TerminalPageHost() override;

    // qrc:/terminalweb/xterm/terminal.html
    static QUrl defaultPageUrl();
    // "<version>(<build>)" reduced to letters, digits and . _ ( ) + -, at most 24 characters.
    static QString buildStamp(const QString &version, const QString &build);

    QUrl pageUrl() const { return m_pageUrl; }
    QWebEngineScript documentStartScript() const { return m_documentStartScript; }
    TerminalPageBridge *bridge() { return &m_bridge; }
    WebViewScriptRunner *runner() { return &m_runner; }
    PageScriptQueue &queue() { return m_queue; }
    TerminalFrameDelivery &delivery() { return m_delivery; }
    const QString &pageInstanceId() const { return m_pageInstanceId; }
    const QString &paneId() const { return m_paneId; }
    // The pane a page loaded ahead (for no pane) now shows.
    void setPaneId(const QString &paneId);

    PageState pageState() const { return m_state; }
    QString problemKey() const;
    bool isPageAlive() const { return m_state == PageState::Loading || m_state == PageState::Loaded; }
    // Whether queued calls travel over the page's stream.
    bool usesStream() const { return m_queue.channel() == m_stream; }

    void setGestureWindow(std::chrono::milliseconds window) { m_gestureWindow = window; }
    void setForeground(bool foreground) { m_queue.setForeground(foreground); }
    // Whether an attach runs: only then do size changes of the view refit the page.
    void setAttached(bool attached);
    // An attach brought the pane's grid, which need not be the one the view
    // fits (it was asked for at another size, or the pane took another): the
    // page fits its grid to the view again a moment later.
    void refitAfterAttach();
    TerminalInputPath *input() const;
    void setInput(TerminalInputPath *input);

    // The page's wheel-scroll sensitivity from now on (queued).
    void setScrollSensitivity(double sensitivity);
    // What assistive technologies call the terminal: the page's title (its
    // document's name), the pane's name; sent once the page has started.
    Q_INVOKABLE void setAccessibleName(const QString &name);
    // Whether the view has the keyboard: the page draws its cursor focused
    // (solid) or not, and programs that asked for focus reports get them.
    Q_INVOKABLE void setKeyboardFocus(bool focused);
    // Evaluates one call at once, outside the queue (the input-method notice).
    void runImmediately(const TerminalPageCall &call);
    // Evaluates one call and waits for its value (invalid when there is none).
    QCoro::Task<QVariant> evaluate(TerminalPageCall call,
                                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    // From the view.
    Q_INVOKABLE bool acceptNavigation(const QUrl &url, bool mainFrame);
    Q_INVOKABLE void openRequested(const QUrl &url);
    Q_INVOKABLE void noteUserGesture();
    Q_INVOKABLE void viewportChanged();
    Q_INVOKABLE void loadingChanged(bool started, const QUrl &url);
    Q_INVOKABLE void renderProcessTerminated(int status, int exitCode);

    // Final: the queue stops, the bridge closes and the view leaves the page.
    void teardown();

Q_SIGNALS:
    void pageStateChanged();
    void inputChanged();
    // The page reported it has started; only the first report counts.
    void pageReady(const QString &context);
    void focusRequested();
    // The page fell too far behind, or calls were lost on their way to it; a fresh attach redraws it.
    void reattachNeeded();
    void tornDown();

private:
    void setState(PageState state);
    void openExternally(const QUrl &url);
    bool takeGesture();
    void chooseChannel();
    // The page keeps readable rows while a screen reader listens.
    void followScreenReader();
    void setScreenReaderMode(bool active);
    void sendAccessibleName();
    // The name of the terminal's input, in the app's language, again after a switch.
    void sendInputLabel();
    void sendKeyboardFocus();
    // Nothing more goes to or comes from the page.
    void shutDownPage();
    QWebEngineScript buildDocumentStartScript() const;

    QString m_paneId;
    QString m_accessibleName;
    bool m_keyboardFocus = false;
    QPointer<TerminalInputPath> m_input;
    UrlOpener &m_urlOpener;
    QUrl m_pageUrl;
    QString m_pageInstanceId;
    WebViewScriptRunner m_runner;
    ScriptPageChannel m_scriptChannel;
    TerminalPageStream *m_stream = nullptr;  // child; none with Transport::Script
    QWebEngineScript m_documentStartScript;
    TerminalPageBridge m_bridge;
    PageScriptQueue m_queue;
    TerminalFrameDelivery m_delivery;
    QTimer m_streamWait;
    QTimer m_refit;
    bool m_attached = false;
    bool m_followsScreenReader = false;
    PageState m_state = PageState::Loading;
    QElapsedTimer m_lastGesture;
    std::chrono::milliseconds m_gestureWindow = defaultGestureWindow;
};
