/*
 * Drives the attach life cycle of one pane: it decides when to attach, finds the grid to ask for,
 * starts the attach ladder and turns the transport's frames into signals for the page. An attach
 * needs an active view and either a loaded page or a remembered grid, and every session passes
 * through openSession and connectStep. The attach generation is what cancels work: each new
 * session, pause or teardown raises it, and asynchronous steps compare the number they started
 * with. History paging and takeover live in helpers that share this generation or ask for a new
 * session.
 */
#include "MacRealTerminalWebViewCoordinator.h"

#include "MacRealTerminalActions.h"
#include "RealTerminalLog.h"
#include "TerminalGridMemory.h"
#include "TerminalPageProbe.h"

#include <Foundation/ZavDiagFile.h>
#include <LiveTerminalCore/NEW530FallbackMessaging.h>
#include <LiveTerminalCore/TerminalOpenSelection.h>
#include <TerminalInputCore/TerminalDiagnosticText.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <QCoroTimer>

#include <chrono>

namespace {

QString optionalNumber(std::optional<int64_t> value)
{
    return value ? QString::number(*value) : QStringLiteral("nil");
}

// A measurement answer: a JSON object of integers with "cols" and "rows" of at least 1.
std::optional<std::pair<int64_t, int64_t>> measuredSize(const QVariant &answer)
{
    // A page that is gone or failed to answer gives no string, which counts as unmeasured.
    if (answer.typeId() != QMetaType::QString)
        return std::nullopt;
    const auto object = JsonReader::parseObject(answer.toString().toUtf8());
    if (!object)
        return std::nullopt;
    // One member that is not an integer rejects the whole answer, even if it is neither cols nor
    // rows. For example {"cols":120,"rows":40} gives 120 by 40, while {"cols":120.5,"rows":40}
    // gives nothing.
    for (const auto &item : object->items()) {
        if (!item.value().is_number_integer())
            return std::nullopt;
    }
    if (!object->contains("cols") || !object->contains("rows"))
        return std::nullopt;
    const int64_t cols = (*object)["cols"].get<int64_t>();
    const int64_t rows = (*object)["rows"].get<int64_t>();
    if (cols < 1 || rows < 1)
        return std::nullopt;
    return std::make_pair(cols, rows);
}

} // namespace

// The parameters are moved into the members first, and the helpers are built from those members,
// so m_config and m_env must stay declared ahead of the ladder, the pager and the takeover.
MacRealTerminalWebViewCoordinator::MacRealTerminalWebViewCoordinator(Config config,
                                                                     TerminalAttachEnvironment environment,
                                                                     QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_env(std::move(environment)), m_ladder(m_env, *this),
      m_history(m_env), m_takeover(m_config.expandWidth, m_env.now)
{
    m_isActive = m_config.isActive;
    m_terminalModeEnterLatch.lastMode = m_config.terminalMode;
    connect(&m_ladder, &TerminalAttachLadder::connectSent, this, [this](qint64 generation) {
        Q_EMIT traceEvent(QStringLiteral("CONNECT_SENT"), generation, QString(), false);
    });
    connect(&m_ladder, &TerminalAttachLadder::refused, this, [this](const QString &message) { handleError(message); });
    connect(&m_history, &TerminalHistoryPager::historyChunk, this, &MacRealTerminalWebViewCoordinator::historyChunk);
    connect(&m_history, &TerminalHistoryPager::historyEnded, this, &MacRealTerminalWebViewCoordinator::historyEnded);
    connect(&m_history, &TerminalHistoryPager::olderHistoryChunk, this,
            &MacRealTerminalWebViewCoordinator::olderHistoryChunk);
    connect(&m_history, &TerminalHistoryPager::olderHistoryEnded, this,
            &MacRealTerminalWebViewCoordinator::olderHistoryEnded);
    connect(&m_takeover, &TerminalTakeover::changed, this, &MacRealTerminalWebViewCoordinator::takeoverStateChanged);
    connect(&m_takeover, &TerminalTakeover::requested, this, &MacRealTerminalWebViewCoordinator::requestTakeoverNow);
    if (TerminalOpenSelection *selection = m_env.openSelection) {
        // A surface made for another pane than the last selected one measures its own open.
        if (selection->selectedPane() != m_config.paneId)
            selection->begin(m_config.paneId, QStringLiteral("surface_created"), 10);
        // Read after the possible begin above, so that the sample belongs to this pane's open. The
        // reason is kept separately for decideExplicitOpen, which looks at it for the first attach
        // only.
        m_openLatency = selection->selectedSample();
        if (selection->selectedPane() == m_config.paneId)
            m_initialSelectionReason = selection->selectedReason();
    }
}

MacRealTerminalWebViewCoordinator::~MacRealTerminalWebViewCoordinator()
{
    // Ends the stream of a view that was destroyed without teardown; after teardown the client is
    // already null.
    if (m_client)
        m_client->detach();
}

QDateTime MacRealTerminalWebViewCoordinator::now() const
{
    return m_env.now ? m_env.now() : QDateTime::currentDateTimeUtc();
}

void MacRealTerminalWebViewCoordinator::setState(const MacRealTermState &state)
{
    // The state is frozen after teardown, and setting an equal state sends no signal, so listeners
    // see real changes only.
    if (m_torndown || state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(m_state);
}

void MacRealTerminalWebViewCoordinator::advanceGeneration()
{
    // Work still running for the previous attach is not stopped but outdated: a measurement begun
    // at generation 4 finds 5 here and connects nothing. The pager is moved to the new number
    // before the signal goes out, so listeners find both in step.
    ++m_attachGeneration;
    m_history.startGeneration(m_attachGeneration);
    Q_EMIT attachGenerationChanged();
}

void MacRealTerminalWebViewCoordinator::setAttached(bool attached)
{
    if (m_attached == attached)
        return;
    m_attached = attached;
    Q_EMIT attachedChanged();
}

void MacRealTerminalWebViewCoordinator::replaceClient(std::shared_ptr<TerminalTransportClient> client)
{
    // The previous transport is detached (its stream ended) before another takes its place.
    if (m_client && m_client != client)
        m_client->detach();
    // The pager holds a plain pointer to the transport, so it must be told at every swap,
    // including the swap to null, or it would keep a pointer to a client that may be gone.
    m_client = std::move(client);
    m_history.setTransport(m_client.get());
}

void MacRealTerminalWebViewCoordinator::installActions(MacRealTerminalActions *actions)
{
    if (!actions)
        return;
    QPointer<MacRealTerminalWebViewCoordinator> self(this);
    actions->setRetryAttach([self] {
        if (self)
            self->retryAttach();
    });
}

// ---- lifecycle ---------------------------------------------------------------

void MacRealTerminalWebViewCoordinator::pageDidLoad()
{
    // Later load reports change nothing. The first one applies the last wanted activity; if
    // attachAheadOfPage has already attached, reconcile finds that and opens no second session.
    if (m_pageLoaded)
        return;
    m_pageLoaded = true;
    reconcile(m_isActive);
}

void MacRealTerminalWebViewCoordinator::setViewportSize(const QSizeF &size)
{
    // Once the page has loaded, a new size is only stored for the next session. Resizes of a
    // running attach come from the page through requestGrid.
    m_viewportSize = size;
    if (!m_pageLoaded)
        attachAheadOfPage();
}

void MacRealTerminalWebViewCoordinator::requestGrid(int cols, int rows)
{
    if (m_torndown || !m_attached)
        return;
    // The ladder is told as well as the client, because a resize can arrive while no transport is
    // in place.
    m_ladder.resized(cols, rows);
    if (m_client)
        m_client->sendResize(cols, rows);
}

std::optional<std::pair<int64_t, int64_t>> MacRealTerminalWebViewCoordinator::rememberedGrid() const
{
    if (!m_env.gridMemory || m_viewportSize.isEmpty())
        return std::nullopt;
    // The key holds the size, the font size and whether there is any history, not how much: limits
    // of 500 and 5000 share an entry, 0 has its own. measureAndConnect must store under the same
    // key, or the grid is never found again.
    return m_env.gridMemory->grid(m_viewportSize, m_config.fontSize, m_config.historyLimit > 0);
}

void MacRealTerminalWebViewCoordinator::attachAheadOfPage()
{
    // Without a remembered grid the attach waits for pageDidLoad, since a page that is still
    // loading cannot measure one.
    if (m_pageLoaded || m_torndown || !m_isActive || m_attached || !rememberedGrid())
        return;
    // What arrives before the page has started waits in the page's queue.
    setAttached(true);
    // setAttached must come before this call, because openSession returns at once for a view that
    // is not attached.
    openSession();
}

void MacRealTerminalWebViewCoordinator::reconcile(bool isActive)
{
    // The change from inactive to active has to be seen before m_isActive is overwritten. It marks
    // the next session as an explicit open, even if that session starts only later, when the page
    // loads.
    if (isActive && !m_isActive) {
        m_surfaceReselectPending = true;
        adoptReopenSample();
    }
    m_isActive = isActive;
    if (m_torndown)
        return;
    if (isActive && !m_attached && !m_pageLoaded) {
        attachAheadOfPage();
    } else if (isActive && !m_attached) {
        setAttached(true);
        openSession();
    } else if (!isActive && m_attached) {
        // Marked as detached first, so that a retry or takeover triggered by the signals below
        // finds no attached view and opens nothing.
        setAttached(false);
        // As at teardown, whatever the attach still has in flight (a page
        // measurement, a retry, a self-heal) attaches nothing in the background.
        advanceGeneration();
        // Detaches the transport and leaves none in its place; the next activation opens a new
        // session.
        replaceClient(nullptr);
        Q_EMIT inputStateReset();
        setState(MacRealTermState::ended(QStringLiteral("paused")));
    }
}

void MacRealTerminalWebViewCoordinator::adoptReopenSample()
{
    TerminalOpenSelection *selection = m_env.openSelection;
    if (!selection || selection->selectedPane() != m_config.paneId)
        return;
    const std::optional<TerminalOpenSample> &sample = selection->selectedSample();
    // A missing sample counts as an empty id, so two missing samples are equal. The same id means
    // the same open, whose times must be kept.
    const auto openId = [](const std::optional<TerminalOpenSample> &s) { return s ? s->openId : QString(); };
    if (openId(sample) == openId(m_openLatency))
        return;
    m_openLatency = sample;
    // A count of zero makes the next attach the first of this open. The times are cleared with it,
    // since each is recorded only while unset and would otherwise still belong to the previous
    // open.
    m_latencyAttachCount = 0;
    m_attachRequestedAtMs.reset();
    m_attachToFirstFrameMs.reset();
    m_measureStartedAtMs.reset();
    m_firstBytesAtMs.reset();
}

void MacRealTerminalWebViewCoordinator::updateGeometryDrivers(bool expandWidth, bool terminalMode)
{
    m_config.terminalMode = terminalMode;
    m_terminalModeEnterLatch.observe(terminalMode);
    // The intent is passed on even while detached, so the next attach finds it.
    const bool widthChanged = m_takeover.setExpandIntent(expandWidth);
    // The session started here consumes the pending latch in decideExplicitOpen. While detached
    // the latch stays pending and counts at the next attach.
    if (m_attached && (widthChanged || m_terminalModeEnterLatch.pending))
        openSession();
}

void MacRealTerminalWebViewCoordinator::updateFontSignature(double fontSize, bool fixedFontSize)
{
    // Stored in every case, so a later attach measures and initialises with the new font.
    m_config.fontSize = fontSize;
    m_config.fixedFontSize = fixedFontSize;
    // The signature is unset until the first ready frame. A font changed before that needs no
    // reattach, because the page settings are read only when ready arrives.
    if (!m_attached || !m_lastAttachFontSignature || *m_lastAttachFontSignature == std::make_pair(fontSize, fixedFontSize))
        return;
    // The same attach re-initialises the page with the new font at its next ready frame.
    if (m_client)
        m_client->reattach();
}

void MacRealTerminalWebViewCoordinator::retryAttach()
{
    if (!m_torndown)
        openSession();
}

void MacRealTerminalWebViewCoordinator::teardown()
{
    if (m_torndown)
        return;
    // Set before anything is signalled, so a handler that calls back into this object can open no
    // session. It also silences setState, so teardown itself reports no state.
    m_torndown = true;
    // Work started for the last attach (a measurement, a retry, a self-heal)
    // finds a newer generation and attaches nothing.
    advanceGeneration();
    replaceClient(nullptr);
    Q_EMIT inputStateReset();
}

// ---- attach flow -------------------------------------------------------------

void MacRealTerminalWebViewCoordinator::openSession()
{
    // Only an active view on a loaded page attaches; becoming active again
    // attaches anew, so a retry asked for meanwhile has nothing to do.
    if (m_torndown || !m_attached)
        return;
    // The trace carries the old number, that of the attach being left.
    Q_EMIT traceEvent(QStringLiteral("SESSION_OPEN"), m_attachGeneration, QString(), false);
    // The generation moves on before the old client is detached, so anything that client still
    // delivers belongs to an outdated attach.
    advanceGeneration();
    const int64_t generation = m_attachGeneration;
    replaceClient(nullptr);
    Q_EMIT inputStateReset();
    const QSizeF viewport = m_viewportSize;
    setState(MacRealTermState::connecting());
    // Asked exactly once per session, because the answer uses up the marks it is based on; a
    // second call would usually say false.
    const bool isOpen = decideExplicitOpen();
    // Every attach of a view the user sees asks for the view's own grid: a
    // size left from an earlier attach (or 80 x 24) would resize the pane's
    // window for every other client and leave the view half empty. A page
    // fits the same grid into the same size at the same font, so the grid a
    // page measured for this size is used at once (a page that still loads
    // could not measure it yet); only a size no page measured is measured.
    if (m_openLatency && !m_measureStartedAtMs)
        m_measureStartedAtMs = TerminalOpenSample::monotonicNowMs();
    // The remembered grid leads straight to the ladder, with no wait for the page.
    if (const auto grid = rememberedGrid()) {
        connectStep(generation, grid->first, grid->second, isOpen);
        return;
    }
    if (m_pageProbe && viewport.width() > 0 && viewport.height() > 0) {
        // The task is not awaited. It runs on by itself and checks its generation after each
        // suspension, so a newer session needs no handle to stop it.
        measureAndConnect(generation, viewport, isOpen);
        return;
    }
    // Reached without a page probe or a usable size: the size of the last ready frame is used, or
    // 80 by 24 before there was one.
    const auto geometry = m_lastKnownGeometry.value_or(std::make_pair<int64_t, int64_t>(80, 24));
    connectStep(generation, geometry.first, geometry.second, isOpen);
}

bool MacRealTerminalWebViewCoordinator::decideExplicitOpen()
{
    // Taken in a statement of its own, because inside the condition below a true earlier operand
    // would skip the call and leave the reclaim to affect a later attach.
    const bool deliberateReclaim = m_takeover.takeDeliberateReclaim();
    // A first attach after a choice with reason user_open is explicit; a retry right after it is
    // not, because m_hasAttachedOnce is set by then and the other marks are cleared.
    const bool explicitOpen = m_surfaceReselectPending || m_terminalModeEnterLatch.pending
        || (m_initialSelectionReason && !m_hasAttachedOnce && *m_initialSelectionReason == QLatin1String("user_open"))
        || deliberateReclaim;
    if (explicitOpen)
        m_takeover.endMirrorHold();
    m_hasAttachedOnce = true;
    m_surfaceReselectPending = false;
    m_terminalModeEnterLatch.pending = false;
    return explicitOpen;
}

QCoro::Task<> MacRealTerminalWebViewCoordinator::measureAndConnect(int64_t generation, QSizeF viewport, bool isOpen)
{
    QPointer<MacRealTerminalWebViewCoordinator> self(this);
    // The coroutine shares ownership of the probe, so it stays valid across the waits even if the
    // coordinator is destroyed. For the same reason the arguments are taken by value.
    const std::shared_ptr<TerminalPageProbe> probe = m_pageProbe;
    const double started = TerminalOpenSample::monotonicNowMs();
    const double deadline = started + measurementDeadlineMs;
    const TerminalPageCall measure =
        TerminalPageCall::measureAttachGeometry(viewport.width(), viewport.height(), m_config.fontSize);
    std::optional<std::pair<int64_t, int64_t>> size;
    // Tests the weak pointer first, since the coordinator may have been destroyed during a wait
    // and its members can be read only if it still exists.
    const auto superseded = [&self, generation] {
        return !self || self->m_torndown || self->m_attachGeneration != generation;
    };
    for (;;) {
        if (superseded())
            break;
        auto settling = probe->evaluate(TerminalPageCall::metricsSettled());
        const QVariant settled = co_await settling;
        if (superseded())
            break;
        // The grid is measured only after the page reports that its metrics have settled; any
        // other answer, also an invalid one, means another poll.
        if (settled.typeId() == QMetaType::Bool && settled.toBool()) {
            auto measuring = probe->evaluate(measure);
            const QVariant answer = co_await measuring;
            // An answer that arrives for an outdated attach is thrown away, so it is neither used
            // nor remembered.
            if (!superseded())
                size = measuredSize(answer);
            break;
        }
        // Checked after the page was asked, so at least one question is put to it however short
        // the deadline is.
        if (TerminalOpenSample::monotonicNowMs() >= deadline)
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(measurementPollMs));
    }
    // Only a destroyed coordinator ends the run here. An outdated attach goes on without a size,
    // writes its trace and is then stopped by the generation check in connectStep.
    if (!self)
        co_return;
    // Only a real measurement is remembered, never a fallback, so the next attach at this size and
    // font can skip the polling.
    if (size && self->m_env.gridMemory)
        self->m_env.gridMemory->remember(viewport, self->m_config.fontSize, self->m_config.historyLimit > 0, *size);
    const double duration = TerminalOpenSample::monotonicNowMs() - started;
    Q_EMIT self->traceEvent(QStringLiteral("GEOMETRY_POLL"), generation,
                            QString::asprintf("durationMs=%.1f measured=", duration) + TerminalDiagnosticText::flag(size.has_value()),
                            false);
    // Unmeasured: an explicit open takes the fixed geometry, a re-attach the last size it had.
    const auto geometry = MacTerminalExpandGeometry::Geometry::standard();
    const auto fallback = isOpen ? std::make_pair<int64_t, int64_t>(geometry.cols, geometry.rows)
                                 : self->m_lastKnownGeometry.value_or(std::make_pair<int64_t, int64_t>(80, 24));
    // A measured size wins over both fallbacks, for explicit opens and re-attaches alike.
    const auto chosen = size.value_or(fallback);
    self->connectStep(generation, chosen.first, chosen.second, isOpen);
}

void MacRealTerminalWebViewCoordinator::connectStep(int64_t generation, std::optional<int64_t> cols,
                                                   std::optional<int64_t> rows, bool isOpen)
{
    // The last gate before the transport: a run that was overtaken while measuring must not tell
    // the page to prepare or start the ladder for an old attach.
    if (generation != m_attachGeneration || m_torndown)
        return;
    const auto geometry = MacTerminalExpandGeometry::Geometry::standard();
    ZavDiagFile::log(QString::asprintf("MODE_DECISION gen=%lld widthPt=%.1f computedCols=", (long long)generation,
                                       m_viewportSize.width())
                     + optionalNumber(cols) + QStringLiteral(" computedRows=") + optionalNumber(rows)
                     + QStringLiteral(" branch=") + geometry.mode + QStringLiteral(" isOpen=") + TerminalDiagnosticText::flag(isOpen));
    qCInfo(lcRealTerminal).noquote() << QStringLiteral("attach: mode=%1 isOpen=%2 terminalMode=%3 expandWidth=%4 cols=%5 rows=%6")
                                            .arg(geometry.mode, TerminalDiagnosticText::flag(isOpen), TerminalDiagnosticText::flag(m_config.terminalMode),
                                                 TerminalDiagnosticText::flag(m_takeover.expandWidth()), optionalNumber(cols), optionalNumber(rows));
    TerminalAttachLadder::Attach attach;
    attach.generation = generation;
    attach.paneId = m_config.paneId;
    attach.daemonId = m_config.daemonId;
    attach.cols = cols.value_or(geometry.cols);
    attach.rows = rows.value_or(geometry.rows);
    attach.historyLimit = m_config.historyLimit;
    attach.isOpen = isOpen;
    // Sent before the ladder starts, so the page learns the requested grid ahead of any frame of
    // this attach.
    Q_EMIT pagePrepareRequested(int(attach.cols), int(attach.rows));
    m_ladder.start(attach);
}

bool MacRealTerminalWebViewCoordinator::isCurrentAttach(int64_t generation) const
{
    return generation == m_attachGeneration && !m_torndown;
}

std::shared_ptr<TerminalMirrorListener> MacRealTerminalWebViewCoordinator::listenerFor(int64_t generation)
{
    // Each listener is bound to the generation it was made for. The member holds the newest one;
    // earlier ones live only as long as someone else shares them.
    m_listenerProxy = std::make_shared<GenerationGuardedListener>(this, generation);
    return m_listenerProxy;
}

// Gives the timing context sent with an attach, or none without a sample. The first call for a
// sample has no label and later ones say "reattach". The request time is taken only at the first
// call, so retries count towards the same open.
std::optional<QMap<QString, QString>> MacRealTerminalWebViewCoordinator::nextOpenTiming()
{
    std::optional<QMap<QString, QString>> context;
    if (m_openLatency && !m_attachRequestedAtMs)
        m_attachRequestedAtMs = TerminalOpenSample::monotonicNowMs();
    if (m_openLatency)
        context = m_openLatency->context(m_latencyAttachCount == 0 ? std::nullopt
                                                                  : std::optional<QString>(QStringLiteral("reattach")));
    ++m_latencyAttachCount;
    return context;
}

// ---- frames ------------------------------------------------------------------

void MacRealTerminalWebViewCoordinator::handleReady(const TerminalProtocol::ReadyPayload &payload, int64_t generation)
{
    m_takeover.confirmMode(payload.mode);
    // Kept as the fallback for a later attach that can neither remember nor measure a grid.
    m_lastKnownGeometry = std::make_pair(payload.cols, payload.rows);
    if (m_lastConfirmedMode != payload.mode) {
        m_lastConfirmedMode = payload.mode;
        Q_EMIT lastConfirmedModeChanged();
    }
    // Records the font this ready frame initialises the page with. updateFontSignature compares
    // against it to see whether a reattach is needed.
    m_lastAttachFontSignature = std::make_pair(m_config.fontSize, m_config.fixedFontSize);
    Q_EMIT traceEvent(QStringLiteral("NATIVE_TRACE_STATE"), generation, QStringLiteral("reason=mac-ready"), true);
    if (m_openLatency && !m_firstBytesAtMs)
        m_firstBytesAtMs = TerminalOpenSample::monotonicNowMs();
    // The page is initialised before the first readable frame is armed and before the ready state
    // is published, so listeners of that state find a page set up for this attach.
    Q_EMIT pageInitRequested(int(payload.cols), int(payload.rows), payload.mode, generation);
    if (m_openLatency)
        Q_EMIT firstReadableFrameArmRequested();
    setState(MacRealTermState::ready(int(payload.cols), int(payload.rows), payload.mode));
    // Focus is asked for in a later pass of the event loop, after the handlers of the ready state
    // have run. The timer is bound to this object, and a teardown in between cancels the request.
    QTimer::singleShot(0, this, [this] {
        if (!m_torndown)
            Q_EMIT focusRequested();
    });
}

void MacRealTerminalWebViewCoordinator::handleOutput(const QByteArray &bytes, int64_t generation)
{
    // Only the first output of an open sets the time, so a reattach for the same sample does not
    // move it.
    if (m_openLatency && !m_openLatency->firstReceiveAtUtc)
        m_openLatency->firstReceiveAtUtc = TerminalOpenSample::utcNow();
    Q_EMIT outputReceived(bytes, generation);
}

void MacRealTerminalWebViewCoordinator::handleGeometry(int64_t cols, int64_t rows)
{
    Q_EMIT resizeRequested(int(cols), int(rows));
    m_lastKnownCols = cols;
    m_history.setColumns(cols);
    // The geometry frame brings no mode, so the state is built with the one confirmed last by a
    // ready or pong frame.
    setState(MacRealTermState::ready(int(cols), int(rows), m_lastConfirmedMode));
}

void MacRealTerminalWebViewCoordinator::handleError(const QString &message, int status)
{
    // Also receives the ladder's refusals. When the ladder reports its own-machine relay fallback,
    // the message is combined with the reason the local way was unavailable, so the user sees
    // both.
    if (!m_ladder.ownMachineRelayFallback()) {
        setState(MacRealTermState::failed(message, status));
        return;
    }
    setState(MacRealTermState::failed(NEW530FallbackMessaging::ownMachineFallbackFailureMessage(
        message, m_ladder.ownMachineLocalUnavailableReason()), status));
}

void MacRealTerminalWebViewCoordinator::handleReconnecting(int64_t attempt)
{
    setState(MacRealTermState::reconnecting(int(attempt)));
}

void MacRealTerminalWebViewCoordinator::handlePongMode(const QString &mode)
{
    if (m_lastConfirmedMode != mode) {
        m_lastConfirmedMode = mode;
        Q_EMIT lastConfirmedModeChanged();
    }
    // Sent even when the mode has not changed, so the page can be brought back in line with it at
    // every pong.
    Q_EMIT modeReconciled(mode);
    m_takeover.confirmMode(mode);
}

void MacRealTerminalWebViewCoordinator::handleMouseMode(bool enabled, int64_t generation)
{
    Q_EMIT mouseModeChanged(enabled, generation);
}

void MacRealTerminalWebViewCoordinator::handleDesktopWheelMode(const TerminalProtocol::MouseModePayload &payload,
                                                              int64_t generation)
{
    // Payloads without the alternate flag are dropped here and never reach the page.
    if (!payload.alternate)
        return;
    Q_EMIT desktopWheelModeChanged(payload.toJson(), generation);
}

// ---- history -----------------------------------------------------------------

void MacRealTerminalWebViewCoordinator::requestOlderHistory()
{
    if (m_torndown)
        return;
    // The answer comes back through the pager's signals, which the constructor forwards to the
    // page.
    m_history.requestOlder({m_config.paneId, m_config.daemonId, TerminalAttachLadder::relayBase(m_env, nullptr)});
}

void MacRealTerminalWebViewCoordinator::reportFirstReadableFrame()
{
    if (m_torndown || !m_openLatency || m_openLatency->reported)
        return;
    // Set before anything is reported, so further frames of the same open return above and each
    // open is reported once.
    m_openLatency->reported = true;
    const double paintedAt = TerminalOpenSample::monotonicNowMs();
    if (m_attachRequestedAtMs)
        m_attachToFirstFrameMs = paintedAt - *m_attachRequestedAtMs;
    qCInfo(lcRealTerminal).noquote() << QStringLiteral("OPEN_LATENCY openId=%1 attachToFirstFrameMs=%2 tapToFirstFrameMs=%3")
                                            .arg(m_openLatency->openId,
                                                 m_attachToFirstFrameMs ? QString::number(*m_attachToFirstFrameMs, 'f', 1)
                                                                        : QStringLiteral("nil"),
                                                 QString::number(paintedAt - m_openLatency->tapAtMonotonicMs, 'f', 1));
    // Each step of the open, from the user's choice to the painted frame.
    const auto step = [](std::optional<double> from, std::optional<double> to) {
        // Gives the time between two points, or nil when either was not recorded: 100.0 to 112.5
        // becomes 12.5.
        return from && to ? QString::number(*to - *from, 'f', 1) : QStringLiteral("nil");
    };
    const std::optional<double> tap = m_openLatency->tapAtMonotonicMs;
    qCInfo(lcRealTerminal).noquote()
        << QStringLiteral("OPEN_STEPS openId=%1 tapToMeasureMs=%2 measureToAttachMs=%3 attachToReadyMs=%4 readyToFrameMs=%5")
               .arg(m_openLatency->openId, step(tap, m_measureStartedAtMs), step(m_measureStartedAtMs, m_attachRequestedAtMs),
                    step(m_attachRequestedAtMs, m_firstBytesAtMs), step(m_firstBytesAtMs, paintedAt));
    // The sample here is a copy, so the flag set above does not reach the selection, which has to
    // be told by id.
    if (m_env.openSelection)
        m_env.openSelection->markReported(m_openLatency->openId);
    if (m_client)
        m_client->sendOpenLatency(m_openLatency->completionFrame());
}

// ---- session end and takeover --------------------------------------------------

void MacRealTerminalWebViewCoordinator::handleExit(const TerminalProtocol::ExitPayload &payload)
{
    const QString reason = payload.reason.value_or(QStringLiteral("session ended"));
    // A true answer means the takeover wants a new attach, so no ended state is shown. While the
    // view is inactive nothing opens now; its next activation attaches anyway.
    if (m_takeover.attachEnded(reason)) {
        if (m_attached)
            openSession();
        return;
    }
    // A displacement ending the attachment a reclaim replaces ends nothing.
    if (!TerminalTakeover::isDisplacement(reason))
        setState(MacRealTermState::ended(reason));
}

void MacRealTerminalWebViewCoordinator::typedInputReclaim()
{
    if (m_torndown)
        return;
    // The reclaim is recorded before the session opens, because decideExplicitOpen asks the
    // takeover for it. While detached only the takeover is told.
    m_takeover.reclaim();
    if (m_attached)
        openSession();
}

void MacRealTerminalWebViewCoordinator::requestTakeoverNow()
{
    // Reached from the takeover's own signal as well as by direct calls. The takeover can turn the
    // request down, and then the running attach is left alone.
    if (m_torndown || !m_takeover.requestNow())
        return;
    if (m_attached)
        openSession();
}
