/*
 * Builds one terminal view from a page host, an attach coordinator and an input path, and joins
 * them with signal connections. Output goes from the coordinator's signals into the page's frame
 * delivery; page events come back over the page bridge to the coordinator or to its current
 * transport. The two sides share the attach generation, which is copied into the page's queue at
 * each change. Handlers ask the coordinator for its transport when an event arrives, because each
 * new attach replaces it.
 */
#include "MacRealTerminalWebView.h"

#include "MacRealTerminalActions.h"
#include "RealTerminalLog.h"
#include "TerminalMirrorClient.h"
#include "TerminalPageProbe.h"
#include "TerminalSparePage.h"

namespace {

// The attach flow's measurements, evaluated in the view's page.
class HostPageProbe : public TerminalPageProbe {
public:
    explicit HostPageProbe(TerminalPageHost *host) : m_host(host) {}

    QCoro::Task<QVariant> evaluate(const TerminalPageCall &call) override
    {
        // A page host that is gone answers with an invalid QVariant. The coordinator's measurement
        // takes that as not settled and polls on until its deadline.
        QPointer<TerminalPageHost> host = m_host;
        if (!host)
            co_return QVariant();
        auto evaluating = host->evaluate(call);
        co_return co_await evaluating;
    }

private:
    // Weak, because a running measurement shares ownership of the probe and can keep it alive
    // after the page host is destroyed.
    QPointer<TerminalPageHost> m_host;
};

TerminalInputPath::Options inputOptions(TerminalInputPath::Options options,
                                       const MacRealTerminalWebViewCoordinator::Config &config,
                                       const TerminalAttachEnvironment &environment)
{
    // The pane and daemon come from the config, whatever the caller's options held, so input goes
    // to the pane the view attaches to.
    options.paneId = config.paneId;
    options.daemonId = config.daemonId;
    // The standard repeat intervals are filled in only when the caller brought no defaults of its
    // own. With its own defaults set, the caller's intervals stay untouched.
    if (!options.defaults) {
        const TerminalInputPath::Options standard = TerminalInputPath::standardOptions(environment.defaults);
        options.systemRepeatIntervalMs = standard.systemRepeatIntervalMs;
        options.storedRepeatIntervalMs = standard.storedRepeatIntervalMs;
        options.defaults = standard.defaults;
    }
    return options;
}

// The page loaded ahead when there is one, else a page of the view's own.
TerminalSparePage::Page pageFor(const QString &paneId, UrlOpener &urlOpener, const MacRealTerminalWebView::Options &options)
{
    if (options.sparePage) {
        // The spare page can come back without a host; the view then falls through and builds its
        // own page, which has no ready web view to hand over.
        TerminalSparePage::Page page = options.sparePage->take(paneId);
        if (page.host)
            return page;
    }
    return {std::make_unique<TerminalPageHost>(paneId, urlOpener, options.pageUrl, options.transport), nullptr};
}

} // namespace

MacRealTerminalWebView::MacRealTerminalWebView(MacRealTerminalWebViewCoordinator::Config config,
                                               TerminalAttachEnvironment environment, UrlOpener &urlOpener,
                                               Options options, QObject *parent)
    : QObject(parent)
{
    TerminalSparePage::Page page = pageFor(config.paneId, urlOpener, options);
    m_host = std::move(page.host);
    m_loadedView = page.view;
    // The input options must be worked out before the next line, which moves config and
    // environment away and leaves nothing to read in them.
    TerminalInputPath::Options input = inputOptions(std::move(options.input), config, environment);
    m_coordinator = std::make_unique<MacRealTerminalWebViewCoordinator>(std::move(config), std::move(environment));
    m_input = std::make_unique<TerminalInputPath>(m_coordinator.get(), std::move(input));
    m_input->connectPage(m_host.get());
    m_host->setInput(m_input.get());
    connect(m_input.get(), &TerminalInputPath::pasteFailed, this, &MacRealTerminalWebView::pasteFailed);
    m_coordinator->setPageProbe(std::make_shared<HostPageProbe>(m_host.get()));
    // The generation signal is not connected until the wiring below, so the starting number is
    // copied by hand. Without it the queue and the coordinator could begin on different
    // generations.
    m_host->queue().setGeneration(m_coordinator->attachGeneration());
    wireCoordinatorToPage();
    wirePageToCoordinator();
    // A page loaded ahead may have announced itself before the connections above were made. The
    // flag lets setViewportSize report the load instead, once a real size is known.
    m_loadedBeforeSize = m_host->pageState() == TerminalPageHost::PageState::Loaded;
}

MacRealTerminalWebView::~MacRealTerminalWebView()
{
    // Teardown runs while all members still exist. They are then destroyed in reverse order of
    // declaration: input path, coordinator and last the page host, to which the other two are
    // connected.
    teardown();
    // A view loaded ahead that no surface placed goes before its page.
    delete m_loadedView.data();
}

TerminalFrameDelivery::PageSettings MacRealTerminalWebView::pageSettings() const
{
    // The values are read from the coordinator at each prepare and ready call, so a changed font
    // reaches the page with the next attach or reattach.
    TerminalFrameDelivery::PageSettings settings;
    settings.fontSize = m_coordinator->fontSize();
    settings.fixedFontSize = m_coordinator->fixedFontSize();
    settings.historyLimit = int(m_coordinator->historyLimit());
    settings.scrollSensitivity = m_coordinator->scrollSensitivity();
    return settings;
}

void MacRealTerminalWebView::wireCoordinatorToPage()
{
    using C = MacRealTerminalWebViewCoordinator;
    C *c = m_coordinator.get();
    TerminalPageHost *host = m_host.get();
    TerminalFrameDelivery *delivery = &host->delivery();
    connect(c, &C::attachGenerationChanged, this,
            [c, host] { host->queue().setGeneration(c->attachGeneration()); });
    connect(c, &C::attachedChanged, this, [c, host] { host->setAttached(c->attached()); });
    connect(c, &C::pagePrepareRequested, this,
            [this, delivery](int cols, int rows) { delivery->prepare(cols, rows, pageSettings()); });
    connect(c, &C::pageInitRequested, this, [this, host, delivery](int cols, int rows, const QString &mode, qint64 gen) {
        // The ready call goes first, so the refit works on a page that has already been given this
        // attach's size and settings.
        delivery->ready(cols, rows, mode, gen, pageSettings(), m_input->recorder().isArmed());
        host->refitAfterAttach();
    });
    connect(c, &C::firstReadableFrameArmRequested, delivery, &TerminalFrameDelivery::armFirstReadableFrame);
    connect(c, &C::outputReceived, delivery,
            [delivery](const QByteArray &bytes, qint64 gen) { delivery->output(bytes, gen, std::nullopt); });
    connect(c, &C::resizeRequested, delivery, &TerminalFrameDelivery::geometry);
    connect(c, &C::historyChunk, delivery, &TerminalFrameDelivery::history);
    connect(c, &C::historyEnded, delivery, &TerminalFrameDelivery::historyEnd);
    connect(c, &C::olderHistoryChunk, delivery, &TerminalFrameDelivery::olderHistory);
    connect(c, &C::olderHistoryEnded, delivery, &TerminalFrameDelivery::olderHistoryEnd);
    connect(c, &C::modeReconciled, delivery, &TerminalFrameDelivery::reconcileMode);
    connect(c, &C::mouseModeChanged, delivery, &TerminalFrameDelivery::mouseMode);
    // The slot is overloaded, so the variant taking the payload bytes and a generation is named
    // explicitly.
    connect(c, &C::desktopWheelModeChanged, delivery,
            qOverload<const QByteArray &, qint64>(&TerminalFrameDelivery::desktopWheelMode));
    connect(c, &C::focusRequested, host, &TerminalPageHost::focusRequested);
}

void MacRealTerminalWebView::wirePageToCoordinator()
{
    using C = MacRealTerminalWebViewCoordinator;
    C *c = m_coordinator.get();
    TerminalPageHost *host = m_host.get();
    TerminalPageBridge *bridge = host->bridge();
    connect(host, &TerminalPageHost::pageReady, c, &C::pageDidLoad);
    // The page fell too far behind or lost calls: a fresh attach redraws the whole screen.
    connect(host, &TerminalPageHost::reattachNeeded, c, [c] {
        qCWarning(lcRealTerminal) << "page missing calls; re-attaching";
        c->retryAttach();
    });
    connect(bridge, &TerminalPageBridge::input, this, &MacRealTerminalWebView::sendPageInput);
    connect(bridge, &TerminalPageBridge::firstReadableFrame, c, &C::reportFirstReadableFrame);
    connect(bridge, &TerminalPageBridge::olderHistoryRequested, c, &C::requestOlderHistory);
    connect(bridge, &TerminalPageBridge::copyModeChanged, this, &MacRealTerminalWebView::copyModeChanged);
    connect(bridge, &TerminalPageBridge::viewportResized, c, &C::requestGrid);
    connect(bridge, &TerminalPageBridge::contentParity, c, [c](const QString &payload) {
        if (TerminalTransportClient *transport = c->transport())
            transport->sendContentParity(payload);
    });
    // The page wants more width: the same attach is made again at once.
    connect(bridge, &TerminalPageBridge::widthGrowRequested, c, [c] {
        // This goes to the current transport and opens no new session here, so the attach
        // generation stays as it is, unlike retryAttach, which advances it.
        if (TerminalTransportClient *transport = c->transport(); transport && !c->isTornDown())
            transport->reattach();
    });
    // Render anomalies go to the relay only (the frame is cut to its bound there); the local daemon has no use for them.
    connect(bridge, &TerminalPageBridge::renderAnomaly, c, [c](const QString &json) {
        if (auto *relay = dynamic_cast<TerminalMirrorClient *>(c->transport()); relay && !c->isTornDown())
            relay->sendRenderAnomaly(json);
    });
}

void MacRealTerminalWebView::sendPageInput(const QByteArray &bytes)
{
    MacRealTerminalWebViewCoordinator *c = m_coordinator.get();
    // Bytes are dropped, not kept for later, when the view is torn down, the page is dead or no
    // attached transport exists.
    if (bytes.isEmpty() || c->isTornDown() || !m_host->isPageAlive())
        return;
    if (TerminalTransportClient *transport = c->transport(); transport && c->attached())
        transport->sendInput(bytes);
}

void MacRealTerminalWebView::installActions(MacRealTerminalActions *actions)
{
    if (!actions)
        return;
    m_coordinator->installActions(actions);
    QPointer<MacRealTerminalWebView> self(this);
    // The action may outlive the view, so it holds a weak pointer and answers false once the view
    // is gone or torn down.
    actions->setInsertAttachmentPath(
        [self](const QString &path) { return self && !self->m_coordinator->isTornDown() && self->m_input->insertAttachmentPath(path); });
    actions->setWebView(m_host.get());
}

void MacRealTerminalWebView::attachTakeoverBridge(MacTakeoverControlBridge *bridge)
{
    m_coordinator->attachTakeoverBridge(bridge);
}

QQuickItem *MacRealTerminalWebView::takeLoadedView(QQuickItem *slot)
{
    QQuickItem *view = m_loadedView;
    // Clearing the pointer makes a second call return null and takes the view out of the
    // destructor's care.
    m_loadedView = nullptr;
    if (!view || !slot)
        return view;
    // The QObject parent makes the slot own the view; the parent item makes it appear there. Both
    // are needed.
    view->setParent(slot);
    view->setParentItem(slot);
    return view;
}

void MacRealTerminalWebView::setViewportSize(const QSizeF &size)
{
    // The size is stored before the load is reported, because the report can open a session at
    // once, and that session needs the size. An empty size leaves the flag set, so the load is
    // reported with the first usable one.
    m_coordinator->setViewportSize(size);
    if (m_loadedBeforeSize && !size.isEmpty()) {
        m_loadedBeforeSize = false;
        m_coordinator->pageDidLoad();
    }
}

void MacRealTerminalWebView::setActive(bool active)
{
    m_coordinator->reconcile(active);
}

void MacRealTerminalWebView::setForeground(bool foreground)
{
    m_host->setForeground(foreground);
}

void MacRealTerminalWebView::exitCopyMode()
{
    // No signal is sent from here; copyModeChanged follows only when the page itself reports the
    // change over the bridge.
    if (m_host->isPageAlive())
        m_host->runImmediately(TerminalPageCall::setCopyMode(false));
}

void MacRealTerminalWebView::teardown()
{
    // The coordinator goes first: its last generation change still reaches the page's queue and
    // its transport is detached before the page host shuts down.
    m_coordinator->teardown();
    m_host->teardown();
}
