/*
 * Runs one terminal page from loading to teardown and carries calls to it. The bridge's pageLoaded
 * moves the state from Loading to Loaded; then a channel for the queue is chosen, stream or
 * script, and the settings held here are sent. Ordinary calls are filed in m_queue, while
 * immediate and evaluated ones go straight to m_runner and can overtake them. A dead render
 * process and teardown() both end in shutDownPage(), which stops the queue, the bridge and the
 * runner. Links requested by the page or by a navigation open in the browser only after a recent
 * user gesture.
 */
#include "TerminalPageHost.h"

#include "TerminalInputPath.h"

#include "PageScriptLiteral.h"
#include "RealTerminalLog.h"
#include "ScreenReaderObserver.h"

#include <Foundation/AppVersionInfo.h>
#include <Foundation/LanguageManager.h>
#include <Platform/UrlOpener.h>

#include <QFile>
#include <QUuid>

namespace {

// Enough to recognise a link in a log line without keeping its path or query,
// which may hold a token.
QString linkForLog(const QUrl &url)
{
    return url.scheme() + QLatin1String("://") + url.host();
}

// A missing resource is logged and read as empty text, so the start script is still built, without
// that part.
QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcRealTerminal) << "resource missing:" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

// Members are initialised in declaration order, and buildDocumentStartScript() reads m_stream.
// m_stream must therefore be declared before m_documentStartScript, and m_queue and both ids
// before m_delivery.
TerminalPageHost::TerminalPageHost(QString paneId, UrlOpener &urlOpener, QUrl pageUrl, Transport transport,
                                   QObject *parent)
    : QObject(parent), m_paneId(std::move(paneId)), m_urlOpener(urlOpener), m_pageUrl(std::move(pageUrl)),
      m_pageInstanceId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()), m_scriptChannel(m_runner),
      m_stream(transport == Transport::Stream ? new TerminalPageStream(this) : nullptr),
      m_documentStartScript(buildDocumentStartScript()), m_delivery(m_queue, m_pageInstanceId, m_paneId)
{
    connect(&m_bridge, &TerminalPageBridge::pageLoaded, this, [this](const QString &context) {
        // Only a report that arrives while Loading counts. A repeated one, or one after the page
        // went missing or stopped, is logged and dropped, so the settings below are not sent
        // twice.
        const bool accepted = m_state == PageState::Loading;
        qCDebug(lcRealTerminal).noquote() << "DOCUMENT_CONTEXT context=" + context
                                                 + " accepted=" + PageScriptLiteral::boolean(accepted);
        if (!accepted)
            return;
        setState(PageState::Loaded);
        qCDebug(lcRealTerminal).noquote() << "PAGE_LOADED context=" + context;
        // Must start before chooseChannel(), which reads this timer: if it were not running, a
        // stream that is listening but not yet connected would lose to the script channel at once.
        m_streamWait.start(streamWait);
        chooseChannel();
        followScreenReader();
        sendAccessibleName();
        sendInputLabel();
        sendKeyboardFocus();
        // Comes last, so calls filed by its receivers are filed after the settings above.
        Q_EMIT pageReady(context);
    });
    LanguageManager::follow(this, [this]() {
        if (m_state == PageState::Loaded)
            sendInputLabel();
    });
    // Each start() begins the interval anew, so a burst of size changes ends in one refit after
    // the last of them. The timeout checks again because the page may have been detached or ended
    // meanwhile.
    m_refit.setSingleShot(true);
    m_refit.setInterval(refitDebounce);
    connect(&m_refit, &QTimer::timeout, this, [this]() {
        if (m_attached && isPageAlive())
            m_delivery.refit();
    });
    m_streamWait.setSingleShot(true);
    connect(&m_streamWait, &QTimer::timeout, this, &TerminalPageHost::chooseChannel);
    if (m_stream) {
        connect(m_stream, &TerminalPageStream::connected, this, &TerminalPageHost::chooseChannel);
        connect(m_stream, &TerminalPageStream::disconnected, this, [this]() {
            // A close matters here only if the queue already uses the stream; before that,
            // chooseChannel() deals with a stream that is not connected.
            if (m_queue.channel() != m_stream || !isPageAlive())
                return;
            qCWarning(lcRealTerminal) << "page stream closed; page calls go on as script";
            m_queue.setChannel(&m_scriptChannel);
        });
    }
    connect(&m_bridge, &TerminalPageBridge::openUrlRequested, this, &TerminalPageHost::openRequested);
    connect(&m_bridge, &TerminalPageBridge::scriptAnswered, &m_runner, &WebViewScriptRunner::complete);
    connect(&m_queue, &PageScriptQueue::overflowed, this, &TerminalPageHost::reattachNeeded);
    connect(&m_queue, &PageScriptQueue::undelivered, this, &TerminalPageHost::reattachNeeded);

    // QFile names resources with a leading colon, so qrc:/terminalweb/xterm/terminal.html is
    // looked up as :/terminalweb/xterm/terminal.html. Any other address must be a local file:
    // toLocalFile() is empty for the rest, which then count as missing.
    const QString resourcePath = m_pageUrl.scheme() == QLatin1String("qrc")
        ? QLatin1Char(':') + m_pageUrl.path()
        : m_pageUrl.toLocalFile();
    if (!m_pageUrl.isValid() || !QFile::exists(resourcePath)) {
        qCCritical(lcRealTerminal) << "terminal.html missing from bundle";
        // The signal goes out before the creator can connect to it, so the creator has to read the
        // state after construction.
        setState(PageState::Missing);
    }
}

// Silences the queue and the bridge while the members they work with still exist. Unlike
// teardown(), it emits nothing.
TerminalPageHost::~TerminalPageHost()
{
    m_queue.stop();
    m_bridge.close();
}

void TerminalPageHost::setPaneId(const QString &paneId)
{
    m_paneId = paneId;
    m_delivery.setPaneId(paneId);
}

QUrl TerminalPageHost::defaultPageUrl()
{
    return QUrl(QStringLiteral("qrc:/terminalweb/xterm/terminal.html"));
}

QString TerminalPageHost::buildStamp(const QString &version, const QString &build)
{
    const QString joined = version + QLatin1Char('(') + build + QLatin1Char(')');
    QString stamp;
    for (const QChar c : joined) {
        if (c.isLetterOrNumber() || QStringLiteral("._()+-").contains(c))
            stamp += c;
    }
    // The cut comes last, on the filtered text: version 1.2 and build 34 give 1.2(34), while a
    // very long version can push the build out of the 24 characters.
    return stamp.left(24);
}

QWebEngineScript TerminalPageHost::buildDocumentStartScript() const
{
    // Decided once, at construction: a stream that is not listening by then leaves null, and the
    // page is given no port to connect to.
    QString stream = QStringLiteral("null");
    if (m_stream && m_stream->isListening()) {
        stream = QLatin1String("{\"port\": ") + PageScriptLiteral::integer(m_stream->port()) + QLatin1String(", \"token\": ")
            + PageScriptLiteral::string(m_stream->token()) + QLatin1Char('}');
    }
    QWebEngineScript script;
    script.setName(QStringLiteral("termHost"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The main world is the one the page's own scripts run in, so they can see these globals;
    // document creation puts them there before those scripts run. Subframes are left out and do
    // not receive the stream's token.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    // The order counts: the web channel library and both globals must exist before the bridge
    // script at the end runs.
    script.setSourceCode(readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js"))
                         + QLatin1String("\nwindow.__termBuild = ")
                         + PageScriptLiteral::string(buildStamp(AppVersionInfo::version(), AppVersionInfo::build()))
                         + QLatin1String(";\nwindow.__vorlixPageStream = ") + stream + QLatin1String(";\n")
                         + readResource(QStringLiteral(":/Vorlix/LiveTerminal/TermHostBridge.js")));
    return script;
}

// Called on load, when the stream connects and when the wait ends; whichever call finds an answer
// first settles it. Later calls return at the top, so a stream that connects late does not
// displace the script channel.
void TerminalPageHost::chooseChannel()
{
    if (m_queue.channel() || m_state != PageState::Loaded)
        return;
    if (m_stream && m_stream->isConnected()) {
        // The stream needs no answer to keep order, so more batches may be on their way.
        PageScriptQueue::Limits limits = m_queue.limits();
        limits.batchesInFlight = 8;
        m_queue.setLimits(limits);
        m_queue.setChannel(m_stream);
    } else if (!m_stream || !m_stream->isListening() || !m_streamWait.isActive()) {
        // Reached with no stream, with one that is not listening, or once the wait is over. A
        // single-shot timer is already inactive when its timeout fires, so the call made by
        // m_streamWait itself ends up here.
        if (m_stream)
            qCWarning(lcRealTerminal) << "page stream did not connect; page calls go as script";
        m_queue.setChannel(&m_scriptChannel);
    } else {
        return;
    }
    m_streamWait.stop();
}

// An empty result means there is no problem to show. TornDown belongs to that group, since it is a
// deliberate end.
QString TerminalPageHost::problemKey() const
{
    switch (m_state) {
    case PageState::Missing: return QStringLiteral("macos.mac_real_terminal_surface.terminal_assets_missing");
    case PageState::Stopped: return QStringLiteral("macos.mac_real_terminal_surface.terminal_page_stopped");
    case PageState::Loading:
    case PageState::Loaded:
    case PageState::TornDown: break;
    }
    return {};
}

void TerminalPageHost::setState(PageState state)
{
    if (m_state == state)
        return;
    // Stored before the signal, so receivers that read the state get the new one.
    m_state = state;
    Q_EMIT pageStateChanged();
}

void TerminalPageHost::followScreenReader()
{
    // While a screen reader listens, the page keeps readable rows for it.
    ScreenReaderObserver &observer = ScreenReaderObserver::instance();
    // The flag keeps a second call from connecting again, which would send each change twice. The
    // signal reports changes only, so the present state is asked for separately below.
    if (!m_followsScreenReader) {
        m_followsScreenReader = true;
        connect(&observer, &ScreenReaderObserver::activeChanged, this, &TerminalPageHost::setScreenReaderMode);
    }
    if (observer.isActive())
        setScreenReaderMode(true);
}

void TerminalPageHost::setScreenReaderMode(bool active)
{
    if (isPageAlive())
        m_queue.file(TerminalPageCall::function(QStringLiteral("__termSetScreenReaderMode"),
                                                {PageScriptLiteral::boolean(active)}));
}

// A name set before the page has loaded is only stored; the pageLoaded handler sends it.
// setKeyboardFocus() works the same way.
void TerminalPageHost::setAccessibleName(const QString &name)
{
    if (name == m_accessibleName)
        return;
    m_accessibleName = name;
    if (m_state == PageState::Loaded)
        sendAccessibleName();
}

void TerminalPageHost::sendAccessibleName()
{
    if (!m_accessibleName.isEmpty())
        m_queue.file(TerminalPageCall::function(QStringLiteral("__termSetTitle"),
                                                {PageScriptLiteral::string(m_accessibleName)}));
}

void TerminalPageHost::sendInputLabel()
{
    m_queue.file(TerminalPageCall::function(QStringLiteral("__termSetInputLabel"),
                                            {PageScriptLiteral::string(LanguageManager::text(QStringLiteral("live_terminal.terminal_input")))}));
}

void TerminalPageHost::setKeyboardFocus(bool focused)
{
    if (focused == m_keyboardFocus)
        return;
    m_keyboardFocus = focused;
    if (m_state == PageState::Loaded)
        sendKeyboardFocus();
}

void TerminalPageHost::sendKeyboardFocus()
{
    m_queue.file(TerminalPageCall::function(QStringLiteral("__termSetFocused"),
                                            {m_keyboardFocus ? QStringLiteral("true") : QStringLiteral("false")}));
}

void TerminalPageHost::setScrollSensitivity(double sensitivity)
{
    m_queue.file(TerminalPageCall::function(QStringLiteral("__termSetScrollSensitivity"),
                                            {PageScriptLiteral::decimal(sensitivity)}));
}

// Skips the queue but still waits for the next turn of the event loop. The call is copied into the
// lambda, and the page is checked when it runs, because it may have ended in between.
void TerminalPageHost::runImmediately(const TerminalPageCall &call)
{
    QMetaObject::invokeMethod(
        this,
        [this, call]() {
            if (isPageAlive())
                m_runner.run(call.expression());
        },
        Qt::QueuedConnection);
}

// The call is taken by value because a coroutine can outlive its caller's arguments. A page that
// is not alive gives an invalid QVariant without waiting.
QCoro::Task<QVariant> TerminalPageHost::evaluate(TerminalPageCall call, std::chrono::milliseconds timeout)
{
    if (!isPageAlive())
        co_return QVariant();
    // Nothing of this object is touched once the answer is in.
    co_return co_await m_runner.evaluate(call.expression(), timeout);
}

bool TerminalPageHost::acceptNavigation(const QUrl &url, bool mainFrame)
{
    // Tested before the state, so a blank page is accepted even after teardown.
    if (url == QUrl(QStringLiteral("about:blank")))
        return true;
    if (m_state == PageState::TornDown || m_state == PageState::Missing)
        return false;
    // Dropping the fragment lets terminal.html#x count as the page itself, while an added query
    // does not. A subframe may not load it.
    if (mainFrame && url.adjusted(QUrl::RemoveFragment) == m_pageUrl)
        return true;
    if (isWebLink(url)) {
        openRequested(url);
        return false;
    }
    qCInfo(lcRealTerminal).noquote() << "navigation cancelled:" << url.scheme();
    return false;
}

void TerminalPageHost::openRequested(const QUrl &url)
{
    // Tested before takeGesture(), which uses the gesture up, so a link refused here does not cost
    // the user's click.
    if (!isWebLink(url) || m_state == PageState::TornDown)
        return;
    if (!takeGesture()) {
        qCInfo(lcRealTerminal).noquote() << "web link not opened without a click:" << linkForLog(url);
        return;
    }
    openExternally(url);
}

void TerminalPageHost::openExternally(const QUrl &url)
{
    if (!m_urlOpener.open(url))
        qCWarning(lcRealTerminal).noquote() << "no browser opened" << linkForLog(url);
}

void TerminalPageHost::noteUserGesture()
{
    m_lastGesture.start();
}

// One gesture opens at most one link: success invalidates the timer, so a second request from the
// same click fails until noteUserGesture() starts it again.
bool TerminalPageHost::takeGesture()
{
    if (!m_lastGesture.isValid() || m_lastGesture.elapsed() > m_gestureWindow.count())
        return false;
    m_lastGesture.invalidate();
    return true;
}

// Detaching also drops a refit that is still waiting.
void TerminalPageHost::setAttached(bool attached)
{
    m_attached = attached;
    if (!attached)
        m_refit.stop();
}

void TerminalPageHost::refitAfterAttach()
{
    if (m_attached && isPageAlive())
        m_refit.start();
}

void TerminalPageHost::viewportChanged()
{
    qCDebug(lcRealTerminal) << "WEBVIEW_FRAME_CHANGE";
    if (m_attached && isPageAlive())
        m_refit.start();
}

void TerminalPageHost::loadingChanged(bool started, const QUrl &url)
{
    qCDebug(lcRealTerminal).noquote() << (started ? "DOCUMENT_NAV_START" : "DOCUMENT_NAV_FINISH") << url.scheme();
}

void TerminalPageHost::renderProcessTerminated(int status, int exitCode)
{
    // After teardown the state must stay TornDown; Stopped would make problemKey() report an error
    // for a page closed on purpose.
    if (m_state == PageState::TornDown)
        return;
    qCWarning(lcRealTerminal).noquote() << "WEB_CONTENT_TERMINATED status=" + QString::number(status)
                                               + " exitCode=" + QString::number(exitCode);
    shutDownPage();
    setState(PageState::Stopped);
}

// The queue stops before the stream closes, so it does not send into a closing channel. The closed
// bridge drops further scriptAnswer messages, so scripts still awaiting one are abandoned. A
// stopped page that is later torn down comes through here twice, so each step must bear repeating.
void TerminalPageHost::shutDownPage()
{
    m_refit.stop();
    m_streamWait.stop();
    m_queue.stop();
    m_bridge.close();
    m_runner.abandonAll();
    if (m_stream)
        m_stream->close();
}

// Repeated calls return at the top, so tornDown is emitted once, after the state has changed.
void TerminalPageHost::teardown()
{
    if (m_state == PageState::TornDown)
        return;
    qCDebug(lcRealTerminal) << "WEBVIEW_DISMANTLE";
    shutDownPage();
    setState(PageState::TornDown);
    Q_EMIT tornDown();
}

TerminalInputPath *TerminalPageHost::input() const
{
    return m_input.data();
}

// Setting the same object again is silent. The pointer is replaced before the signal, so receivers
// calling input() get the new one.
void TerminalPageHost::setInput(TerminalInputPath *input)
{
    if (m_input == input)
        return;
    m_input = input;
    Q_EMIT inputChanged();
}
