#include "TerminalViewerModel.h"

#include "AttachmentDeliveryQueue.h"
#include "CanvasCommandBus.h"
#include "PaneAutoFit.h"
#include "PaneAwaitingStore.h"
#include "PaneListStore.h"
#include "PaneRosterFeed.h"
#include "TerminalFocusBus.h"

#include <Account/AccountSession.h>
#include <Account/ActiveMachineStore.h>
#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/ControlPlaneError.h>
#include <ControlPlaneCore/DaemonUnavailable.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <TerminalViewerCore/ClaudeHistoryPaneContentSource.h>
#include <TerminalViewerCore/ControlPlanePaneContentSource.h>
#include <TerminalViewerCore/DroppedFileRouting.h>
#include <TerminalViewerCore/PaneSelectionReconciler.h>
#include <TerminalViewerCore/RelayPaneSource.h>
#include <TerminalViewerCore/RoutedPaneContentSource.h>
#include <TerminalViewerCore/TextRules.h>
#include <TerminalViewerCore/ViewerStateMachine.h>

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QVariantList>

namespace {

const QString terminalViewerSurface = QStringLiteral("terminal-viewer");

// The text an error shows after "Send failed: " and the like.
QString viewerErrorDescription(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DaemonUnavailable &e) {
        return e.description();
    } catch (const ControlPlaneError &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

QString trimmedText(const QString &text)
{
    return TextRules::trimmedWhiteSpaceAndNewlines(text).toString();
}

// The account token may travel over https, or over http to this computer only.
bool bearerMayGoTo(const QUrl &base)
{
    const QString scheme = base.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && RelayEndpoint::isLoopbackHost(base.host());
}

} // namespace

TerminalViewerModel::TerminalViewerModel(Collaborators collaborators, Options options, QObject *parent)
    : QObject(parent),
      m_client(std::move(collaborators.client)),
      m_machineStore(collaborators.machineStore),
      m_account(collaborators.account),
      m_relaySettings(collaborators.relaySettings),
      m_language(collaborators.language),
      m_defaults(collaborators.defaults),
      m_relaySession(collaborators.relaySession),
      m_accountToken(collaborators.accountToken ? std::move(collaborators.accountToken)
                                                : std::function<std::optional<QString>()>(&RelayAuthTokenStore::read)),
      m_options(std::move(options)),
      m_pendingStorage(m_defaults, m_options.pendingMessageKey)
{
    m_paneList = new PaneListStore(this);
    m_canvas = new CanvasCommandBus(this);
    m_isWindowForeground = m_options.windowForeground;
    m_isWindowVisibleForRendering = m_options.windowVisibleForRendering;
    m_pending = m_pendingStorage.loadMessage();
    if (m_pending)
        m_pendingOrigin = m_pendingStorage.loadOrigin();

    QPointer<TerminalViewerModel> self(this);
    UserDefaults *defaults = &m_defaults;
    m_autoFit = new PaneAutoFit(
        PaneAutoFit::Inputs{
            m_client,
            [defaults] { return defaults->value(QString::fromLatin1(autoFitEnabledKey), true).toBool(); },
            [self] { return self ? self->m_selectedPaneId : std::nullopt; },
            [self] { return self && self->isRemote(); },
        },
        this);
    m_autoFit->setWindowForeground(m_isWindowForeground);

    // The sources read the boxes at every capture, so a machine switch or a
    // new width never rebuilds them.
    const std::shared_ptr<int64_t> columns = m_autoFit->historyColumns();
    auto history = std::make_shared<ClaudeHistoryPaneContentSource>(
        m_client, std::make_shared<ControlPlanePaneContentSource>(m_client), [columns] { return *columns; },
        [defaults] { return ClaudeHistoryPaneContentSource::pilotEnabled(*defaults); });
    const std::shared_ptr<RemoteBox> box = m_remoteBox;
    auto routed = std::make_shared<RoutedPaneContentSource>(
        history, [box]() -> std::shared_ptr<PaneContentSource> { return box->source; });
    m_content = new PaneContentStore(routed, maxTranscriptLines, this);
    m_paneAwaiting = new PaneAwaitingStore(routed, this);
    m_deliveries = new AttachmentDeliveryQueue(this);
    m_feed = new PaneRosterFeed(
        m_client,
        PaneRosterFeed::Account{
            [self] { return self && self->m_account.isSignedIn(); },
            [self] { return self ? self->m_account.accountID() : std::nullopt; },
            [self] { return self && self->storedAccountToken().has_value(); },
        },
        [box] { return box->source; }, this);

    // The stores' callbacks.
    connect(m_paneAwaiting, &PaneAwaitingStore::awaitingSetChanged, this, [this](const QSet<QString> &ids) {
        m_awaitingPaneIds = ids;
        Q_EMIT awaitingPaneIdsChanged();
    });
    connect(m_content, &PaneContentStore::transcriptChanged, this, [this](const LineDiffer::Change &change) {
        m_lastUpdate = QDateTime::currentDateTimeUtc();
        Q_EMIT lastUpdateChanged();
        m_canvas->apply(change);
    });
    connect(m_content, &PaneContentStore::captureHealthChanged, this, [this](PaneContentStore::CaptureHealth health) {
        m_terminalFeedHealth = health;
        Q_EMIT terminalFeedHealthChanged();
    });
    connect(m_canvas, &CanvasCommandBus::resyncRequested, m_content, &PaneContentStore::resync);
    connect(m_content, &PaneContentStore::awaitingPromptChanged, this,
            [this] { setAwaitingPrompt(m_content->awaitingPrompt()); });
    connect(m_content, &PaneContentStore::loadPhaseChanged, this, [this](PaneContentStore::LoadPhase phase) {
        m_terminalLoadPhase = phase;
        Q_EMIT terminalLoadPhaseChanged();
    });
    connect(m_autoFit, &PaneAutoFit::engagedChanged, this, &TerminalViewerModel::autoFitEngagedChanged);
    connect(m_autoFit, &PaneAutoFit::chatModeActiveChanged, this, &TerminalViewerModel::chatModeActiveChanged);

    // The roster feed.
    connect(m_feed, &PaneRosterFeed::rosterReceived, this, [this](const std::vector<PaneEntry> &panes) {
        m_lastFeedRoster = panes;
        m_paneList->apply(panes);
        rosterApplied();
    });
    connect(m_feed, &PaneRosterFeed::eventWithoutRoster, this, &TerminalViewerModel::rosterApplied);
    connect(m_feed, &PaneRosterFeed::daemonRestarted, this, &TerminalViewerModel::daemonRestarted);
    connect(m_feed, &PaneRosterFeed::localAccountChanged, this, [this](const LocalAccountFlags &flags) {
        setLocalAccount(flags);
        // No roster is shown while the daemon belongs to another account.
        if (flags.mismatch)
            m_paneList->apply({});
        recomputeState();
    });
    connect(m_feed, &PaneRosterFeed::remoteConnectionChanged, this, [this](const ConnectionState &state) {
        m_remoteConnection = state;
        recomputeState();
    });
    connect(m_feed, &PaneRosterFeed::remoteSignedOut, this, &TerminalViewerModel::remoteSignedOut);

    // Subscriptions, current values included, each delivered on a later turn.
    connect(m_client.get(), &ControlPlaneClient::connectionStateChanged, this, [this](const ConnectionState &state) {
        QMetaObject::invokeMethod(this, [this, state] { setConnection(state); }, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(this, [this, state = m_client->connectionState()] { setConnection(state); },
                              Qt::QueuedConnection);
    connect(&m_machineStore, &ActiveMachineStore::targetChanged, this, [this] {
        QMetaObject::invokeMethod(this, [this, target = m_machineStore.target()] { applyMachineTarget(target); },
                                  Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(this, [this, target = m_machineStore.target()] { applyMachineTarget(target); },
                              Qt::QueuedConnection);
}

TerminalViewerModel::~TerminalViewerModel()
{
    stop();
}

// --- State ---------------------------------------------------------------

void TerminalViewerModel::start()
{
    if (m_started)
        return;
    m_started = true;
    m_autoFit->startTicking();
    if (m_options.host == Host::LiveTerminal)
        m_paneAwaiting->start();
    restartRosterFeed();
    resumeContentPolling();
}

void TerminalViewerModel::stop()
{
    m_feed->cancel();
    m_autoFit->stopTicking();
    m_content->stop();
    m_paneAwaiting->stop();
    m_started = false;
}

void TerminalViewerModel::resumeContentPolling()
{
    // A model started again goes on polling the pane it showed.
    if (m_selectedPaneId)
        m_content->resume();
}

void TerminalViewerModel::recomputeState()
{
    const bool remote = isRemote();
    ViewerStateMachine::Inputs inputs;
    inputs.connection = remote ? m_remoteConnection : m_connection;
    inputs.panes = &m_paneList->panes();
    inputs.selectedPaneId = m_selectedPaneId;
    inputs.selectedIsRunning = m_paneList->isRunning(m_selectedPaneId);
    inputs.remoteSignedOut = remote && m_remoteSignedOut;
    inputs.localAccountMismatch = !remote && m_localAccount.mismatch;
    inputs.localAccountCorrupt = !remote && m_localAccount.corrupt;
    inputs.localDaemonRefused = !remote && m_localAccount.refused;
    inputs.localAccountUnreachable = !remote && m_localAccount.unreachable;
    inputs.localAccountUnreachableAttempt = m_localAccount.unreachableAttempt;
    setState(ViewerStateMachine::derive(inputs));
}

void TerminalViewerModel::setState(const ViewerState &state)
{
    const bool couldSend = canSend();
    m_state = state;
    QPointer<TerminalViewerModel> self(this);
    Q_EMIT stateChanged();
    if (self && couldSend != canSend())
        Q_EMIT canSendChanged();
}

void TerminalViewerModel::setConnection(const ConnectionState &state)
{
    m_connection = state;
    recomputeState();
    if (state == ConnectionState::connected())
        retryPendingComposerIfNeeded();
}

void TerminalViewerModel::setLocalAccount(const LocalAccountFlags &flags)
{
    if (flags == m_localAccount)
        return;
    m_localAccount = flags;
    Q_EMIT localAccountChanged();
}

bool TerminalViewerModel::autoFitEngaged() const
{
    return m_autoFit->engaged();
}

bool TerminalViewerModel::chatModeActive() const
{
    return m_autoFit->chatModeActive();
}

// --- Window facts ----------------------------------------------------------

void TerminalViewerModel::setWindowForeground(bool foreground)
{
    if (foreground != m_isWindowForeground) {
        m_isWindowForeground = foreground;
        Q_EMIT isWindowForegroundChanged();
    }
    m_autoFit->setWindowForeground(foreground);
}

void TerminalViewerModel::setWindowVisibleForRendering(bool visible)
{
    if (visible != m_isWindowVisibleForRendering) {
        m_isWindowVisibleForRendering = visible;
        Q_EMIT isWindowVisibleForRenderingChanged();
    }
    // A floating panel runs while its own panel is shown, whatever the main window does.
    if (m_options.host != Host::LiveTerminal)
        return;
    if (visible && !m_started)
        start();
    else if (!visible)
        stop();
}

void TerminalViewerModel::setSelectedSurface(const QString &surfaceId)
{
    m_autoFit->setSurfaceActive(surfaceId == terminalViewerSurface);
}

void TerminalViewerModel::tmuxSourceChanged()
{
    m_content->forceRefresh();
}

void TerminalViewerModel::accountDidSignIn()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A feed that ended on the account is tried again, the inconsistent
            // local account included: signing in is what mends it.
            if (m_started && (m_remoteSignedOut || m_localAccount.mismatch || m_localAccount.corrupt))
                restartRosterFeed();
        },
        Qt::QueuedConnection);
}

// --- Machine and roster feed -------------------------------------------------

void TerminalViewerModel::restartRosterFeed()
{
    m_feed->cancel();
    m_remoteSignedOut = false;
    if (isRemote()) {
        m_remoteConnection = ConnectionState::connecting();
        m_feed->restart(true);
    } else {
        setLocalAccount(LocalAccountFlags{});
        m_feed->restart(false);
    }
}

std::shared_ptr<RelayPaneSource> TerminalViewerModel::makeRemoteSource(int64_t daemonId, const QString &name) const
{
    // A custom relay that does not parse, or plain http to another host,
    // falls back to the built-in relay.
    const QUrl base = m_relaySettings.endpoint().baseURL();
    const std::function<std::optional<QString>()> token = m_accountToken;
    RelayPaneSource::Bearer bearer = [token, base]() -> std::optional<QString> {
        if (!bearerMayGoTo(base))
            return std::nullopt;
        return token();
    };
    return std::make_shared<RelayPaneSource>(base, ActiveRemoteTarget{daemonId, name}, std::move(bearer),
                                             m_relaySession);
}

void TerminalViewerModel::applyMachineTarget(const MachineTarget &target)
{
    if (target.isLocal() ? !m_remoteDaemonId : m_remoteDaemonId == target.remoteId())
        return;
    m_remoteMachineName = target.isLocal() ? std::nullopt : std::optional<QString>(target.name());
    if (target.isLocal()) {
        m_content->setRunningInterval(0.35);
        m_content->setIdleInterval(2.0);
        m_remoteSource.reset();
    } else {
        m_content->setRunningInterval(1.0);
        m_content->setIdleInterval(3.0);
        m_remoteSource = makeRemoteSource(*target.remoteId(), target.name());
    }
    m_remoteBox->source = m_remoteSource;
    m_remoteDaemonId = target.remoteId();
    m_lastFeedRoster.clear();
    QPointer<TerminalViewerModel> self(this);
    Q_EMIT remoteTargetChanged();
    if (!self || !m_started)
        return;
    select(std::nullopt, false);
    restartRosterFeed();
    m_content->forceRefresh();
}

void TerminalViewerModel::rosterApplied()
{
    reconcileSelection();
    refreshActivity();
    recomputeState();
    const QStringList ids = m_paneList->orderedPaneIds();
    m_paneAwaiting->setPaneIds(ids);
    m_sentHistory.prune(ids);
    QPointer<TerminalViewerModel> self(this);
    Q_EMIT selectedPaneChanged();
    if (!self)
        return;
    // A resend waiting for the connection's first roster decides now.
    if (m_pendingRetryArmed && m_pending && !m_retryingPendingComposer) {
        m_pendingRetryArmed = false;
        if (m_pendingOrigin && m_pendingOrigin->allowsAutomaticResend(m_remoteDaemonId, rosterEntry(m_pending->paneId)))
            automaticRetry();
        else
            setComposerError(localized("viewer.composer.pending_not_resent"));
    }
}

void TerminalViewerModel::daemonRestarted(bool duringAccountCheck)
{
    // The old daemon's roster is stale; the next snapshot refills it.
    m_paneList->apply({});
    m_content->resync();
    if (duringAccountCheck) {
        LocalAccountFlags flags = m_localAccount;
        flags.unreachable = true;
        flags.unreachableAttempt = 0;
        setLocalAccount(flags);
    }
    m_client->setConnectionState(ConnectionState::reconnecting(1));
    recomputeState();
}

void TerminalViewerModel::remoteSignedOut()
{
    m_remoteSignedOut = true;
    m_paneAwaiting->setPaneIds({});
    select(std::nullopt, false);
    recomputeState();
}

std::optional<QString> TerminalViewerModel::storedAccountToken() const
{
    return m_accountToken();
}

// --- Selection ---------------------------------------------------------------

const PaneEntry *TerminalViewerModel::rosterEntry(const QString &paneId) const
{
    for (const PaneEntry &pane : m_paneList->panes()) {
        if (pane.paneId == paneId)
            return &pane;
    }
    return nullptr;
}

std::optional<QString> TerminalViewerModel::lastKnownAgentKind(const QString &paneId) const
{
    for (const PaneEntry &pane : m_lastFeedRoster) {
        if (pane.paneId == paneId)
            return pane.agentKind;
    }
    return std::nullopt;
}

std::optional<QString> TerminalViewerModel::selectedPaneLabel() const
{
    if (!m_selectedPaneId)
        return std::nullopt;
    for (const PaneGroup &group : m_paneList->groups()) {
        for (const PaneRow &row : group.rows) {
            if (row.id == *m_selectedPaneId)
                return row.label;
        }
    }
    return std::nullopt;
}

PaneAgentKind TerminalViewerModel::selectedPaneAgentKind() const
{
    if (!m_selectedPaneId)
        return PaneAgentKind::Unknown;
    for (const PaneGroup &group : m_paneList->groups()) {
        for (const PaneRow &row : group.rows) {
            if (row.id == *m_selectedPaneId)
                return row.agentKind;
        }
    }
    return PaneAgentKind::Unknown;
}

std::optional<QString> TerminalViewerModel::persistedSelectedPaneId() const
{
    const QString id = m_defaults.value(QString::fromLatin1(persistedSelectionKey)).toString();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

void TerminalViewerModel::persistSelection(const QString &paneId)
{
    m_defaults.setValue(QString::fromLatin1(persistedSelectionKey), paneId);
}

void TerminalViewerModel::setSelectedPaneId(const std::optional<QString> &paneId)
{
    if (paneId == m_selectedPaneId)
        return;
    const bool couldSend = canSend();
    m_selectedPaneId = paneId;
    QPointer<TerminalViewerModel> self(this);
    Q_EMIT selectedPaneIdChanged();
    if (self)
        Q_EMIT selectedPaneChanged();
    if (self && couldSend != canSend())
        Q_EMIT canSendChanged();
}

void TerminalViewerModel::switchShownPane(const std::optional<QString> &paneId)
{
    m_canvas->perform(CanvasCommandBus::Action::PaneSwitched);
    m_content->select(paneId);
    m_lastUpdate.reset();
    Q_EMIT lastUpdateChanged();
}

void TerminalViewerModel::refreshActivity()
{
    m_content->setActivity(m_paneList->isRunning(m_selectedPaneId) ? PaneContentStore::Activity::Running
                                                                    : PaneContentStore::Activity::Idle);
}

void TerminalViewerModel::select(const std::optional<QString> &paneId, bool persist)
{
    QPointer<TerminalViewerModel> self(this);
    if (paneId) {
        Q_EMIT paneOpened(*paneId, persist ? QStringLiteral("user_open") : QStringLiteral("surface_created"),
                          openSampleEvery);
        if (!self)
            return;
    }
    const bool same = paneId == m_content->selectedPaneId();
    setSelectedPaneId(paneId);
    m_autoFit->recompute();
    if (paneId && persist)
        persistSelection(*paneId);
    if (same)
        m_content->select(paneId);
    else
        switchShownPane(paneId);
    refreshActivity();
    recomputeState();
    m_autoFit->fitSelectionIfEngaged();
}

void TerminalViewerModel::selectPane(const QString &paneId, bool persist)
{
    select(paneId.isEmpty() ? std::nullopt : std::optional<QString>(paneId), persist);
}

void TerminalViewerModel::reconcileSelection()
{
    // An existing selection stays, even when its pane has left the roster.
    if (m_selectedPaneId)
        return;
    const auto resolved = PaneSelectionReconciler::resolve(m_paneList->orderedPaneIds(), persistedSelectedPaneId());
    if (!resolved.paneId)
        return;
    if (resolved.isRestoredMemory) {
        select(resolved.paneId, false);
        return;
    }
    setSelectedPaneId(resolved.paneId);
    m_autoFit->recompute();
    switchShownPane(resolved.paneId);
    refreshActivity();
    recomputeState();
}

void TerminalViewerModel::restoreRememberedSelectionOnReturn()
{
    const std::optional<QString> remembered = persistedSelectedPaneId();
    if (!remembered || remembered == m_selectedPaneId || !m_paneList->orderedPaneIds().contains(*remembered))
        return;
    setSelectedPaneId(remembered);
    m_autoFit->recompute();
    switchShownPane(remembered);
    refreshActivity();
    recomputeState();
    m_autoFit->fitSelectionIfEngaged();
}

void TerminalViewerModel::selectByIndex(int index)
{
    const QStringList ids = m_paneList->orderedPaneIds();
    if (index >= 1 && index <= ids.size())
        select(ids.at(index - 1), true);
}

void TerminalViewerModel::selectRelative(int delta)
{
    const QStringList ids = m_paneList->orderedPaneIds();
    if (ids.isEmpty())
        return;
    const qsizetype at = m_selectedPaneId ? ids.indexOf(*m_selectedPaneId) : -1;
    if (at < 0) {
        select(ids.first(), true);
        return;
    }
    const qsizetype count = ids.size();
    select(ids.at(((at + delta) % count + count) % count), true);
}

bool TerminalViewerModel::takeFocusRequest(TerminalFocusBus *bus)
{
    if (!bus || !bus->hasRequest())
        return false;
    select(bus->takeRequest(), false);
    return true;
}

// --- Transcript ----------------------------------------------------------------

void TerminalViewerModel::setPinnedToBottom(bool pinned)
{
    if (pinned == m_isPinnedToBottom)
        return;
    m_isPinnedToBottom = pinned;
    Q_EMIT isPinnedToBottomChanged();
}

void TerminalViewerModel::setPausedNewLineCount(int count)
{
    if (count == m_pausedNewLineCount)
        return;
    m_pausedNewLineCount = count;
    Q_EMIT pausedNewLineCountChanged();
}

QStringList TerminalViewerModel::awaitingPaneIdList() const
{
    QStringList ids;
    for (const QString &id : m_paneList->orderedPaneIds()) {
        if (m_awaitingPaneIds.contains(id))
            ids.append(id);
    }
    return ids;
}

void TerminalViewerModel::setAwaitingPrompt(const std::optional<AwaitingPrompt> &prompt)
{
    if (prompt == m_awaitingPrompt)
        return;
    m_awaitingPrompt = prompt;
    QPointer<TerminalViewerModel> self(this);
    Q_EMIT awaitingPromptChanged();
    if (self)
        Q_EMIT visibleAwaitingChanged();
}

// --- Texts ---------------------------------------------------------------------

QString TerminalViewerModel::localized(const char *key) const
{
    return m_language.L(QString::fromLatin1(key));
}

QString TerminalViewerModel::localizedFormat(const char *key, const QStringList &values) const
{
    QVariantList list;
    for (const QString &value : values)
        list.append(value);
    return m_language.format(QString::fromLatin1(key), list);
}

// --- Composer ------------------------------------------------------------------

bool TerminalViewerModel::canSend() const
{
    return m_selectedPaneId
           && (m_state.kind() == ViewerState::Kind::StreamingRunning
               || m_state.kind() == ViewerState::Kind::StreamingIdle);
}

void TerminalViewerModel::setComposerError(const std::optional<QString> &error)
{
    if (error == m_composerError)
        return;
    m_composerError = error;
    Q_EMIT composerErrorChanged();
}

void TerminalViewerModel::setSending(bool sending)
{
    if (sending == m_isSending)
        return;
    m_isSending = sending;
    Q_EMIT isSendingChanged();
}

void TerminalViewerModel::setPending(const std::optional<PendingComposerMessage> &message)
{
    if (message == m_pending)
        return;
    m_pending = message;
    Q_EMIT pendingComposerMessageChanged();
}

QCoro::Task<bool> TerminalViewerModel::sendComposed(QString text)
{
    QPointer<TerminalViewerModel> self(this);
    const QString trimmed = trimmedText(text);
    if (!m_selectedPaneId || trimmed.isEmpty())
        co_return false;
    const QString paneId = *m_selectedPaneId;
    // The pending id goes with the same message only: a receiver that drops
    // repeated ids must never drop a different text.
    const QUuid id = m_pending && m_pending->paneId == paneId && m_pending->text == trimmed ? m_pending->id
                                                                                              : QUuid::createUuid();
    const PaneEntry *entry = rosterEntry(paneId);
    const PendingComposerOrigin origin{m_remoteDaemonId, entry ? entry->agentKind : lastKnownAgentKind(paneId)};
    setPending(PendingComposerMessage{id, paneId, trimmed});
    if (!self)
        co_return false;
    m_pendingOrigin = origin;
    m_pendingStorage.save(*m_pending, origin);
    setSending(true);
    setComposerError(std::nullopt);

    std::optional<QString> failure;
    std::optional<SendResult> result;
    if (const std::shared_ptr<RelayPaneSource> source = m_remoteSource) {
        try {
            co_await source->sendText(paneId, trimmed, id);
            result = SendResult{true, std::nullopt, std::nullopt};
        } catch (...) {
            failure = viewerErrorDescription(std::current_exception());
        }
    } else {
        if (m_localAccount.mismatch) {
            setComposerError(localized("viewer.composer.account_mismatch"));
            setSending(false);
            co_return false;
        }
        const std::shared_ptr<ControlPlaneClient> client = m_client;
        try {
            result = co_await client->send(paneId, trimmed, std::nullopt, id);
        } catch (...) {
            failure = viewerErrorDescription(std::current_exception());
        }
    }
    if (!self)
        co_return false;
    if (failure) {
        setComposerError(localizedFormat("viewer.composer.send_failed", {*failure}));
        setSending(false);
        co_return false;
    }
    if (!result->ok) {
        setComposerError(result->error ? *result->error : localized("viewer.composer.pane_busy"));
        setSending(false);
        co_return false;
    }
    persistSelection(paneId);
    // Only this message is done: a newer one composed meanwhile stays pending.
    if (m_pending && m_pending->id == id) {
        m_pendingStorage.remove();
        m_pendingOrigin.reset();
        setPending(std::nullopt);
    }
    m_content->setActivity(PaneContentStore::Activity::Running);
    m_content->kickImmediateCapture();
    setSending(false);
    co_return true;
}

QCoro::Task<bool> TerminalViewerModel::retryPendingComposed()
{
    if (!m_pending)
        co_return false;
    const PendingComposerMessage message = *m_pending;
    // Never typed into another pane: the pane must still be listed on the
    // same machine and run the same kind of agent.
    if (!m_pendingOrigin || !m_pendingOrigin->allowsResend(m_remoteDaemonId, rosterEntry(message.paneId))) {
        setComposerError(localized("viewer.composer.pending_not_resent"));
        co_return false;
    }
    if (m_selectedPaneId != message.paneId) {
        setSelectedPaneId(message.paneId);
        m_autoFit->recompute();
        switchShownPane(message.paneId);
        refreshActivity();
        recomputeState();
    }
    co_return co_await sendComposed(message.text);
}

void TerminalViewerModel::retryPendingComposerIfNeeded()
{
    if (!m_pending || m_retryingPendingComposer)
        return;
    // Sent at once while the roster lists the pane as it was; otherwise the
    // connection's next roster decides. A roster already shown (the
    // connection's first one may come before its state) says why at once.
    if (m_pendingOrigin && m_pendingOrigin->allowsAutomaticResend(m_remoteDaemonId, rosterEntry(m_pending->paneId))) {
        m_pendingRetryArmed = false;
        automaticRetry();
        return;
    }
    m_pendingRetryArmed = true;
    if (!m_paneList->panes().empty())
        setComposerError(localized("viewer.composer.pending_not_resent"));
}

QCoro::Task<> TerminalViewerModel::automaticRetry()
{
    QPointer<TerminalViewerModel> self(this);
    m_retryingPendingComposer = true;
    co_await retryPendingComposed();
    if (self)
        m_retryingPendingComposer = false;
}

void TerminalViewerModel::discardPendingComposed()
{
    m_pendingRetryArmed = false;
    m_pendingStorage.remove();
    m_pendingOrigin.reset();
    setPending(std::nullopt);
    setComposerError(std::nullopt);
}

QCoro::Task<> TerminalViewerModel::sendNavKey(QString key)
{
    QPointer<TerminalViewerModel> self(this);
    if (!m_selectedPaneId)
        co_return;
    const QString paneId = *m_selectedPaneId;
    setComposerError(std::nullopt);
    std::optional<QString> failure;
    try {
        if (const std::shared_ptr<RelayPaneSource> source = m_remoteSource) {
            co_await source->sendKey(paneId, key);
        } else {
            const std::shared_ptr<ControlPlaneClient> client = m_client;
            co_await client->sendKey(paneId, key);
        }
    } catch (...) {
        failure = viewerErrorDescription(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        setComposerError(localizedFormat("viewer.composer.key_failed", {key, *failure}));
        co_return;
    }
    m_content->setActivity(PaneContentStore::Activity::Running);
    m_content->kickImmediateCapture();
}

void TerminalViewerModel::recordSentMessage(const QString &paneId, const QString &text)
{
    m_sentHistory.record(paneId, text);
}

void TerminalViewerModel::submitComposed(const QString &text)
{
    [](QPointer<TerminalViewerModel> self, QString text) -> QCoro::Task<> {
        const QString paneId = self->selectedPaneIdText();
        const bool accepted = co_await self->sendComposed(text);
        if (self)
            Q_EMIT self->composedSendFinished(accepted, paneId, trimmedText(text));
    }(this, text);
}

void TerminalViewerModel::retryPending()
{
    retryPendingComposed();
}

void TerminalViewerModel::pressNavKey(const QString &key)
{
    sendNavKey(key);
}

// --- Prompt answers ------------------------------------------------------------

std::optional<AwaitingPrompt> TerminalViewerModel::visibleAwaiting() const
{
    if (m_awaitingPrompt && m_dismissedAwaitingId == m_awaitingPrompt->id)
        return std::nullopt;
    return m_awaitingPrompt;
}

void TerminalViewerModel::setAnswerError(const std::optional<QString> &error)
{
    if (error == m_answerError)
        return;
    m_answerError = error;
    Q_EMIT answerErrorChanged();
}

void TerminalViewerModel::setAnswering(bool answering)
{
    if (answering == m_isAnswering)
        return;
    m_isAnswering = answering;
    Q_EMIT isAnsweringChanged();
}

QCoro::Task<> TerminalViewerModel::answer(ApprovalOption option)
{
    QPointer<TerminalViewerModel> self(this);
    if (!m_selectedPaneId || m_isAnswering)
        co_return;
    const QString paneId = *m_selectedPaneId;
    setAnswering(true);
    setAnswerError(std::nullopt);
    if (isRemote()) {
        // Options are chosen for panes of this machine only.
        setAnswering(false);
        setAnswerError(localized("viewer.answer.remote"));
        co_return;
    }
    const std::shared_ptr<ControlPlaneClient> client = m_client;
    bool answered = false;
    try {
        co_await client->answer(paneId, option.index - 1, std::nullopt);
        answered = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (answered)
        m_content->clearAwaiting();
    else
        setAnswerError(localized("viewer.answer.failed"));
    setAnswering(false);
}

QCoro::Task<> TerminalViewerModel::answerFreeText(QString text)
{
    QPointer<TerminalViewerModel> self(this);
    const QString trimmed = trimmedText(text);
    if (!m_selectedPaneId || trimmed.isEmpty() || m_isAnswering)
        co_return;
    const QString paneId = *m_selectedPaneId;
    setAnswering(true);
    setAnswerError(std::nullopt);
    std::optional<SendResult> result;
    try {
        if (const std::shared_ptr<RelayPaneSource> source = m_remoteSource) {
            co_await source->sendText(paneId, trimmed, std::nullopt);
            result = SendResult{true, std::nullopt, std::nullopt};
        } else {
            const std::shared_ptr<ControlPlaneClient> client = m_client;
            result = co_await client->send(paneId, trimmed, std::nullopt, QUuid::createUuid());
        }
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!result || !result->ok) {
        setAnswerError(result && result->error ? *result->error : localized("viewer.answer.send_failed"));
        setAnswering(false);
        co_return;
    }
    persistSelection(paneId);
    m_content->setActivity(PaneContentStore::Activity::Running);
    m_content->kickImmediateCapture();
    m_content->clearAwaiting();
    setAnswering(false);
}

void TerminalViewerModel::dismissAwaiting()
{
    m_dismissedAwaitingId = m_awaitingPrompt ? std::optional<QString>(m_awaitingPrompt->id) : std::nullopt;
    Q_EMIT visibleAwaitingChanged();
}

void TerminalViewerModel::answerOption(const ApprovalOptionItem &option)
{
    answer(option.option());
}

void TerminalViewerModel::answerWithText(const QString &text)
{
    answerFreeText(text);
}

// --- Attachments ---------------------------------------------------------------

void TerminalViewerModel::setAttachmentTransfer(const std::optional<AttachmentTransfer> &transfer)
{
    if (transfer == m_attachmentTransfer)
        return;
    m_attachmentTransfer = transfer;
    Q_EMIT attachmentTransferChanged();
}

void TerminalViewerModel::setLocalUploadProgress(const std::optional<double> &progress)
{
    if (progress == m_localUploadProgress)
        return;
    m_localUploadProgress = progress;
    Q_EMIT localUploadProgressChanged();
}

QUuid TerminalViewerModel::beginAttachmentTransfer(const QString &name)
{
    const QUuid id = QUuid::createUuid();
    m_localUploadGeneration = id;
    setLocalUploadProgress(0.0);
    setAttachmentTransfer(AttachmentTransfer{name, m_remoteDaemonId.has_value(), std::nullopt,
                                             AttachmentTransfer::Phase::Copying});
    // A later delivery of the same burst starts with the burst's failure shown.
    setComposerError(m_attachmentBurstFailure);
    return id;
}

void TerminalViewerModel::updateLocalUploadProgress(double fraction, const QUuid &generation)
{
    if (m_localUploadGeneration != generation)
        return;
    setLocalUploadProgress(fraction);
    if (m_attachmentTransfer) {
        AttachmentTransfer transfer = *m_attachmentTransfer;
        transfer.fraction = fraction;
        setAttachmentTransfer(transfer);
    }
}

void TerminalViewerModel::endLocalUpload(const QUuid &id)
{
    if (m_localUploadGeneration != id)
        return;
    if (m_attachmentTransfer) {
        AttachmentTransfer transfer = *m_attachmentTransfer;
        transfer.phase = AttachmentTransfer::Phase::Attached;
        transfer.fraction = 1.0;
        setAttachmentTransfer(transfer);
    }
    setLocalUploadProgress(std::nullopt);
    clearAttachedLater(id);
}

QCoro::Task<> TerminalViewerModel::clearAttachedLater(QUuid id)
{
    QPointer<TerminalViewerModel> self(this);
    co_await ControlPlaneClient::sleep(attachedClearMs / 1000.0, CancellationToken());
    if (!self || m_localUploadGeneration != id)
        co_return;
    setAttachmentTransfer(std::nullopt);
    m_localUploadGeneration.reset();
}

void TerminalViewerModel::failAttachmentTransfer(const QUuid &id, const QString &message)
{
    m_attachmentBurstFailure = message;
    if (m_localUploadGeneration == id) {
        setLocalUploadProgress(std::nullopt);
        if (m_attachmentTransfer) {
            AttachmentTransfer transfer = *m_attachmentTransfer;
            transfer.phase = AttachmentTransfer::Phase::Failed;
            setAttachmentTransfer(transfer);
        }
    }
    setComposerError(message);
}

void TerminalViewerModel::cancelAttachmentTransfer(const QUuid &id)
{
    if (m_localUploadGeneration != id)
        return;
    setLocalUploadProgress(std::nullopt);
    setAttachmentTransfer(std::nullopt);
    m_localUploadGeneration.reset();
}

QCoro::Task<> TerminalViewerModel::deliverAttachmentInOrder(Delivery delivery)
{
    if (m_deliveries->pending() == 0)
        m_attachmentBurstFailure.reset();
    co_await m_deliveries->run(std::move(delivery));
}

QCoro::Task<bool> TerminalViewerModel::sendDroppedFile(QUrl fileURL, std::optional<QUuid> progressGeneration)
{
    QPointer<TerminalViewerModel> self(this);
    using Kind = DroppedFileRejection::Kind;
    auto refuse = [this](const DroppedFileRejection &rejection) { setComposerError(rejectionText(rejection)); };
    if (!m_selectedPaneId) {
        refuse(DroppedFileRejection::of(Kind::NoPaneSelected));
        co_return false;
    }
    const QString paneId = *m_selectedPaneId;
    if (!fileURL.isLocalFile() || !QFileInfo(fileURL.toLocalFile()).isReadable()) {
        refuse(DroppedFileRejection::of(Kind::Unreadable));
        co_return false;
    }
    const std::shared_ptr<RelayPaneSource> source = m_remoteSource;
    if (!m_remoteDaemonId || !source) {
        // A pane of this machine takes files by their staged path instead.
        refuse(DroppedFileRejection::of(m_remoteDaemonId || source ? Kind::TransportUnavailable : Kind::DeliveryFailed));
        co_return false;
    }
    if (const auto tooLarge = DroppedFileRouting::uploadSizeRejection(fileURL)) {
        refuse(*tooLarge);
        co_return false;
    }
    setSending(true);
    setComposerError(std::nullopt);
    RelayPaneSource::Progress onProgress;
    if (progressGeneration) {
        onProgress = [self, generation = *progressGeneration](double fraction) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, fraction] {
                    if (self)
                        self->updateLocalUploadProgress(fraction, generation);
                },
                Qt::QueuedConnection);
        };
    }
    std::optional<FileSendResult> result;
    std::optional<DroppedFileRejection> rejection;
    try {
        result = co_await source->sendFile(paneId, fileURL, QString(), std::move(onProgress));
    } catch (const RelayPaneRemoteError &error) {
        rejection = DroppedFileRouting::fileDeliveryRejection(error);
    } catch (...) {
        rejection = DroppedFileRejection::of(Kind::SendFailed);
    }
    if (!self)
        co_return false;
    if (!rejection && result && !result->ok)
        rejection = DroppedFileRejection::of(Kind::DeliveryFailed);
    if (rejection) {
        refuse(*rejection);
        setSending(false);
        co_return false;
    }
    persistSelection(paneId);
    m_content->setActivity(PaneContentStore::Activity::Running);
    m_content->kickImmediateCapture();
    setSending(false);
    co_return true;
}

std::optional<TerminalViewerModel::InsertFailure> TerminalViewerModel::insertAttachmentPaths(const QString &text,
                                                                                            const QString &paneId)
{
    if (!m_selectedPaneId || *m_selectedPaneId != paneId)
        return InsertFailure::PaneChanged;
    const AttachmentInput::Kind wanted = chatModeActive() ? AttachmentInput::Kind::Composer
                                                          : AttachmentInput::Kind::Terminal;
    // A copy: an input may unregister itself while it takes the text.
    const QHash<QUuid, AttachmentInput> inputs = m_attachmentInputs;
    for (const AttachmentInput &input : inputs) {
        if (input.kind != wanted || (input.paneId && *input.paneId != paneId) || !input.insert)
            continue;
        if (input.insert(text))
            return std::nullopt;
    }
    return InsertFailure::InputUnavailable;
}

QString TerminalViewerModel::rejectionText(const DroppedFileRejection &rejection) const
{
    return localizedFormat(rejection.key().toLatin1().constData(), rejection.arguments(m_language.locale()));
}

void TerminalViewerModel::registerAttachmentInput(const QUuid &id, AttachmentInput input)
{
    m_attachmentInputs.insert(id, std::move(input));
}

void TerminalViewerModel::unregisterAttachmentInput(const QUuid &id)
{
    m_attachmentInputs.remove(id);
}

// --- Width ---------------------------------------------------------------------

void TerminalViewerModel::setChatModeActive(bool active)
{
    m_autoFit->setChatModeActive(active);
}

void TerminalViewerModel::canvasWidthChanged(double width)
{
    m_autoFit->canvasWidthChanged(width);
}

void TerminalViewerModel::handBackWidthOnDisappear()
{
    m_autoFit->handBackWidthOnDisappear();
}
