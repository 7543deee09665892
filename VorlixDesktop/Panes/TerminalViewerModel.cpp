/*
 * Turns roster events, connection changes, machine switches and window facts into one selection
 * and one viewer state. Roster events go through rosterApplied(), which settles the selection
 * before activity, state, the awaiting poller and the composer are brought up to date.
 * recomputeState() derives the state afresh from the collaborators instead of patching the old
 * one. Selecting goes through select() or the quieter showPane(), both built on
 * setSelectedPaneId(). start() and stop() bracket the feed and polling work and may alternate,
 * while the subscriptions made in the constructor last as long as the model.
 */
#include "TerminalViewerModel.h"

#include "TerminalFocusBus.h"

#include <Account/ActiveMachineStore.h>
#include <Account/MachineTarget.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <TerminalViewerCore/PaneSelectionReconciler.h>
#include <TerminalViewerCore/ViewerStateMachine.h>

#include <QMetaObject>
#include <QPointer>

namespace {

const QString terminalViewerSurface = QStringLiteral("terminal-viewer");

} // namespace

TerminalViewerModel::TerminalViewerModel(std::unique_ptr<TerminalViewerParts> parts, Options options,
                                         QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_options(std::move(options)),
      m_isWindowForeground(m_options.windowForeground),
      m_isWindowVisibleForRendering(m_options.windowVisibleForRendering)
{
    m_parts->autoFit.setWindowForeground(m_isWindowForeground);

    // The collaborators' news.
    connect(&m_parts->paneAwaiting, &PaneAwaitingStore::awaitingSetChanged, this,
            &TerminalViewerModel::awaitingPaneIdsChanged);
    connect(&m_parts->autoFit, &PaneAutoFit::engagedChanged, this, &TerminalViewerModel::autoFitEngagedChanged);
    connect(&m_parts->autoFit, &PaneAutoFit::chatModeActiveChanged, this, &TerminalViewerModel::chatModeActiveChanged);

    // The roster feed.
    connect(&m_parts->feed, &PaneRosterFeed::rosterReceived, this, [this](const std::vector<PaneEntry> &panes) {
        // The list must hold the new panes first: rosterApplied() takes no argument and reads them
        // from there.
        m_parts->paneList.apply(panes);
        rosterApplied();
    });
    // Without a new roster the same steps run over the list as it stands.
    connect(&m_parts->feed, &PaneRosterFeed::eventWithoutRoster, this, &TerminalViewerModel::rosterApplied);
    connect(&m_parts->feed, &PaneRosterFeed::daemonRestarted, this, &TerminalViewerModel::daemonRestarted);
    connect(&m_parts->feed, &PaneRosterFeed::accountChecked, this, [this] {
        // No roster is shown while the daemon belongs to another account.
        if (m_parts->feed.localAccountMismatch())
            m_parts->paneList.apply({});
        recomputeState();
    });
    connect(&m_parts->feed, &PaneRosterFeed::remoteConnectionChanged, this, &TerminalViewerModel::recomputeState);
    connect(&m_parts->feed, &PaneRosterFeed::remoteSignedOut, this, &TerminalViewerModel::remoteSignedOut);
    connect(&m_parts->composer, &ComposerSender::showPaneRequested, this,
            [this](const QString &paneId) { showPane(paneId); });

    // Subscriptions, current values included, each delivered on a later turn.
    connect(m_parts->client.get(), &ControlPlaneClient::connectionStateChanged, this,
            [this](const ConnectionState &state) {
                // Queued, so the handler runs after the code that changed the state has returned.
                // With the model as context object, Qt drops the call if the model is gone by
                // then.
                QMetaObject::invokeMethod(this, [this, state] { setConnection(state); }, Qt::QueuedConnection);
            });
    QMetaObject::invokeMethod(this, [this, state = m_parts->client->connectionState()] { setConnection(state); },
                              Qt::QueuedConnection);
    connect(&m_parts->machineStore, &ActiveMachineStore::targetChanged, this, [this] {
        // The target is read when the signal arrives and travels with the queued call, so two
        // quick changes are applied in turn, each with its own value.
        QMetaObject::invokeMethod(this, [this, target = m_parts->machineStore.target()] { applyMachineTarget(target); },
                                  Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(this, [this, target = m_parts->machineStore.target()] { applyMachineTarget(target); },
                              Qt::QueuedConnection);
}

TerminalViewerModel::~TerminalViewerModel()
{
    // The members still exist while this body runs, so the parts can be stopped before they are
    // destroyed.
    stop();
}

// --- State ---------------------------------------------------------------

void TerminalViewerModel::start()
{
    // A second start() without a stop() between them changes nothing, so a repeated call does not
    // restart the feed.
    if (m_started)
        return;
    m_started = true;
    m_parts->autoFit.startTicking();
    if (m_options.host == Host::LiveTerminal)
        m_parts->paneAwaiting.start();
    restartRosterFeed();
    // A model started again goes on polling the pane it showed.
    if (m_parts->selection.paneId())
        m_parts->content.resume();
}

void TerminalViewerModel::stop()
{
    // There is no check of m_started, so this also runs on a model that was never started. The
    // selection is left alone, which lets start() resume the shown pane.
    m_parts->feed.cancel();
    m_parts->autoFit.stopTicking();
    m_parts->content.stop();
    m_parts->paneAwaiting.stop();
    m_started = false;
}

void TerminalViewerModel::recomputeState()
{
    const bool remote = isRemote();
    ViewerStateMachine::Inputs inputs;
    const PaneRosterFeed &feed = m_parts->feed;
    // Another machine is reached through the feed, so its connection comes from there.
    // m_connection goes on following the client meanwhile and counts again once this machine is
    // shown.
    inputs.connection = remote ? feed.remoteConnection() : m_connection;
    inputs.panes = &m_parts->paneList.panes();
    inputs.selectedPaneId = m_parts->selection.paneId();
    inputs.selectedIsRunning = m_parts->paneList.isRunning(m_parts->selection.paneId());
    // The sign-out flag counts only for another machine and the four account flags only for this
    // one, so a leftover value of one side cannot colour the other: while remote, mismatch enters
    // as false whatever the feed holds.
    inputs.remoteSignedOut = remote && feed.isRemoteSignedOut();
    inputs.localAccountMismatch = !remote && feed.localAccount().mismatch;
    inputs.localAccountCorrupt = !remote && feed.localAccount().corrupt;
    inputs.localDaemonRefused = !remote && feed.localAccount().refused;
    inputs.localAccountUnreachable = !remote && feed.localAccount().unreachable;
    inputs.localAccountUnreachableAttempt = feed.localAccount().unreachableAttempt;
    setState(ViewerStateMachine::derive(inputs));
}

void TerminalViewerModel::setState(const ViewerState &state)
{
    // canSend() reads m_state, so the old answer has to be taken before the assignment. With a
    // pane selected, going from StreamingIdle to StreamingRunning leaves it true, and only
    // stateChanged goes out.
    const bool couldSend = canSend();
    m_state = state;
    // A slot of stateChanged may delete the model; the pointer is null then and the rest of this
    // function is skipped.
    QPointer<TerminalViewerModel> self(this);
    Q_EMIT stateChanged();
    if (self && couldSend != canSend())
        Q_EMIT canSendChanged();
}

void TerminalViewerModel::setConnection(const ConnectionState &state)
{
    m_connection = state;
    recomputeState();
    // The retry comes after the state has been recomputed from the new connection.
    if (state == ConnectionState::connected())
        m_parts->composer.retryPendingComposerIfNeeded();
}

bool TerminalViewerModel::canSend() const
{
    // The answer hangs on both the selection and m_state, so setSelectedPaneId() and setState()
    // each compare it before and after their change to decide on canSendChanged.
    return m_parts->selection.paneId()
           && (m_state.kind() == ViewerState::Kind::StreamingRunning
               || m_state.kind() == ViewerState::Kind::StreamingIdle);
}

// --- Window facts ----------------------------------------------------------

void TerminalViewerModel::setWindowForeground(bool foreground)
{
    if (foreground != m_isWindowForeground) {
        m_isWindowForeground = foreground;
        Q_EMIT isWindowForegroundChanged();
    }
    // Passed on even when the value has not changed; only the signal is held back.
    m_parts->autoFit.setWindowForeground(foreground);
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
    // Judged by m_started and not by a change of the flag: a model built as visible emits nothing
    // on its first visible call, yet that call starts it.
    if (visible && !m_started)
        start();
    else if (!visible)
        stop();
}

void TerminalViewerModel::setSelectedSurface(const QString &surfaceId)
{
    m_parts->autoFit.setSurfaceActive(surfaceId == terminalViewerSurface);
}

void TerminalViewerModel::tmuxSourceChanged()
{
    m_parts->content.forceRefresh();
}

void TerminalViewerModel::accountDidSignIn()
{
    // The test sits inside the queued call, so it sees the feed as it stands on that later turn,
    // not at the announcement.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A feed that ended on the account is tried again, the inconsistent
            // local account included: signing in is what mends it.
            const PaneRosterFeed &feed = m_parts->feed;
            // A stopped model needs nothing here, since start() restarts the feed itself.
            if (m_started && (feed.isRemoteSignedOut() || feed.localAccountMismatch() || feed.localAccountCorrupt()))
                restartRosterFeed();
        },
        Qt::QueuedConnection);
}

// --- Machine and roster feed -------------------------------------------------

void TerminalViewerModel::restartRosterFeed()
{
    m_parts->feed.restart(isRemote());
}

void TerminalViewerModel::applyMachineTarget(const MachineTarget &target)
{
    // When apply() returns false the switch ends here, with intervals, roster and selection
    // untouched.
    if (!m_parts->machine.apply(target))
        return;
    // Another machine is polled less often: 1.0 against 0.35 for a running pane, 3.0 against 2.0
    // for an idle one.
    m_parts->content.setRunningInterval(target.isLocal() ? 0.35 : 1.0);
    m_parts->content.setIdleInterval(target.isLocal() ? 2.0 : 3.0);
    m_parts->feed.forgetRoster();
    QPointer<TerminalViewerModel> self(this);
    Q_EMIT remoteTargetChanged();
    if (!self || !m_started)
        return;
    // The selection names a pane of the previous machine. Once cleared, it lets
    // reconcileSelection() choose from the new roster; a kept one would block that choice.
    select(std::nullopt, false);
    restartRosterFeed();
    m_parts->content.forceRefresh();
}

void TerminalViewerModel::rosterApplied()
{
    // Goes first because it may give the viewer a pane, and the activity, state and remembered row
    // below are those of the selected pane.
    reconcileSelection();
    refreshActivity();
    recomputeState();
    const QStringList ids = m_parts->paneList.orderedPaneIds();
    // Panes the roster reports without recent output need no new capture.
    QSet<QString> quiet;
    // For a pane a with load "idle" and a pane b with another load, ids holds both and quiet only
    // a.
    for (const PaneEntry &pane : m_parts->paneList.panes()) {
        if (pane.load == QLatin1String("idle"))
            quiet.insert(pane.paneId);
    }
    m_parts->paneAwaiting.setPaneIds(ids, quiet);
    m_parts->composer.pruneSentMessageHistory(ids);
    // Kept for the header and the card of a pane that ends while shown.
    rememberListedRow();
    QPointer<TerminalViewerModel> self(this);
    // Sent for every roster, since the label or agent kind may differ even when the selected id
    // does not.
    Q_EMIT selectedPaneChanged();
    if (self)
        m_parts->composer.rosterApplied();
}

void TerminalViewerModel::daemonRestarted()
{
    // The old daemon's roster is stale; the next snapshot refills it.
    m_parts->paneList.apply({});
    m_parts->content.resync();
    // m_connection changes only through the queued setConnection(), so the recompute below still
    // works with the previous connection and the emptied list.
    m_parts->client->setConnectionState(ConnectionState::reconnecting(1));
    recomputeState();
}

void TerminalViewerModel::remoteSignedOut()
{
    // Takes the signed-out machine's panes off the awaiting poller.
    m_parts->paneAwaiting.setPaneIds({});
    select(std::nullopt, false);
    recomputeState();
}

// --- Selection ---------------------------------------------------------------

std::optional<PaneRow> TerminalViewerModel::listedRow() const
{
    if (!m_parts->selection.paneId())
        return std::nullopt;
    for (const PaneGroup &group : m_parts->paneList.groups()) {
        for (const PaneRow &row : group.rows) {
            if (row.id == *m_parts->selection.paneId())
                return row;
        }
    }
    return std::nullopt;
}

void TerminalViewerModel::rememberListedRow()
{
    // When the pane is not listed the old row is kept, which is what lets an ended pane keep its
    // label.
    if (std::optional<PaneRow> row = listedRow()) {
        // An ended pane runs nothing.
        row->isRunning = false;
        m_lastListedRow = std::move(row);
    }
}

std::optional<PaneRow> TerminalViewerModel::selectedPaneRow() const
{
    if (std::optional<PaneRow> row = listedRow())
        return row;
    const std::optional<QString> &selected = m_parts->selection.paneId();
    // The id must match, as the kept row may belong to an earlier selection: going from a listed
    // pane a to an unlisted pane b leaves a's row here, and the result is none.
    if (selected && m_lastListedRow && m_lastListedRow->id == *selected)
        return m_lastListedRow;
    return std::nullopt;
}

std::optional<QString> TerminalViewerModel::selectedPaneLabel() const
{
    const std::optional<PaneRow> row = selectedPaneRow();
    return row ? std::optional<QString>(row->label) : std::nullopt;
}

PaneAgentKind TerminalViewerModel::selectedPaneAgentKind() const
{
    const std::optional<PaneRow> row = selectedPaneRow();
    return row ? row->agentKind : PaneAgentKind::Unknown;
}

bool TerminalViewerModel::selectedPaneRanAgent() const
{
    // Read off the agent kind: one with a display label counts as an agent, one without does not.
    return PaneAgentKinds::displayLabel(selectedPaneAgentKind()).has_value();
}

void TerminalViewerModel::setSelectedPaneId(const std::optional<QString> &paneId)
{
    // Taken before the selection changes. m_state still describes the old pane when the signals
    // below go out, so callers must recompute the state afterwards.
    const bool couldSend = canSend();
    if (!m_parts->selection.setPaneId(paneId))
        return;
    // Done before the signals, so that slots find the new pane's row already kept.
    rememberListedRow();
    QPointer<TerminalViewerModel> self(this);
    Q_EMIT selectedPaneIdChanged();
    if (self)
        Q_EMIT selectedPaneChanged();
    if (self && couldSend != canSend())
        Q_EMIT canSendChanged();
}

void TerminalViewerModel::refreshActivity()
{
    // The activity is pushed to the content store, so select(), showPane() and rosterApplied()
    // each call this after their change.
    m_parts->content.setActivity(m_parts->paneList.isRunning(m_parts->selection.paneId())
                                     ? PaneContentStore::Activity::Running
                                     : PaneContentStore::Activity::Idle);
}

void TerminalViewerModel::select(const std::optional<QString> &paneId, bool persist)
{
    QPointer<TerminalViewerModel> self(this);
    if (paneId) {
        // Goes out before the selection changes, so a slot still finds the old pane in
        // selectedPaneId(). Clearing the selection announces nothing.
        Q_EMIT paneOpened(*paneId, persist ? QStringLiteral("user_open") : QStringLiteral("surface_created"),
                          openSampleEvery);
        if (!self)
            return;
    }
    // Compared with the content store's pane, not the viewer's selection, and before anything
    // changes. For the same pane the transcript is not switched; the content is merely selected
    // again.
    const bool same = paneId == m_parts->content.selectedPaneId();
    setSelectedPaneId(paneId);
    m_parts->autoFit.recompute();
    // Clearing the selection stores nothing, so the remembered pane outlasts a machine switch or a
    // sign-out.
    if (paneId && persist)
        m_parts->selection.remember(*paneId);
    if (same)
        m_parts->content.select(paneId);
    else
        m_parts->transcript.switchTo(paneId);
    refreshActivity();
    recomputeState();
    m_parts->autoFit.fitSelectionIfEngaged();
}

void TerminalViewerModel::showPane(const std::optional<QString> &paneId)
{
    // Unlike select(), this switches the transcript even for the same pane and leaves fitting the
    // width to the caller.
    setSelectedPaneId(paneId);
    m_parts->autoFit.recompute();
    m_parts->transcript.switchTo(paneId);
    refreshActivity();
    recomputeState();
}

void TerminalViewerModel::selectPane(const QString &paneId, bool persist)
{
    // An empty id from QML stands for no pane and clears the selection.
    select(paneId.isEmpty() ? std::nullopt : std::optional<QString>(paneId), persist);
}

void TerminalViewerModel::reconcileSelection()
{
    // An existing selection stays, even when its pane has left the roster.
    if (m_parts->selection.paneId())
        return;
    const auto resolved
        = PaneSelectionReconciler::resolve(m_parts->paneList.orderedPaneIds(), persistedSelectedPaneId());
    if (!resolved.paneId)
        return;
    // A pane restored from memory is opened through select(), with its paneOpened signal and width
    // fit; persist is false because it is stored already. Any other resolved pane is only shown,
    // so the remembered id stays as it was.
    if (resolved.isRestoredMemory) {
        select(resolved.paneId, false);
        return;
    }
    showPane(resolved.paneId);
}

void TerminalViewerModel::restoreRememberedSelectionOnReturn()
{
    const std::optional<QString> remembered = persistedSelectedPaneId();
    // A remembered pane that the roster does not list never replaces the current selection.
    if (!remembered || remembered == m_parts->selection.paneId()
        || !m_parts->paneList.orderedPaneIds().contains(*remembered))
        return;
    showPane(remembered);
    m_parts->autoFit.fitSelectionIfEngaged();
}

void TerminalViewerModel::selectByIndex(int index)
{
    const QStringList ids = m_parts->paneList.orderedPaneIds();
    // Positions count from 1: index 1 takes ids.at(0), and with three panes 0 or 4 does nothing.
    if (index >= 1 && index <= ids.size())
        selectByPosition(ids.at(index - 1));
}

void TerminalViewerModel::selectRelative(int delta)
{
    const QStringList ids = m_parts->paneList.orderedPaneIds();
    if (ids.isEmpty())
        return;
    const qsizetype at = m_parts->selection.paneId() ? ids.indexOf(*m_parts->selection.paneId()) : -1;
    // Either nothing is selected or the pane has left the roster. There is no place to count from,
    // so the first pane is taken whatever delta is.
    if (at < 0) {
        selectByPosition(ids.first());
        return;
    }
    const qsizetype count = ids.size();
    // The remainder keeps the sign of the dividend in C++, so count is added before the second
    // one. With 3 panes, at 0 and delta -1 give -1, then 2, the last pane; at 2 and delta 1 give
    // 0.
    selectByPosition(ids.at(((at + delta) % count + count) % count));
}

void TerminalViewerModel::selectByPosition(const QString &paneId)
{
    QPointer<TerminalViewerModel> self(this);
    // Persisted, so stepping through the panes also moves the remembered one.
    select(paneId, true);
    if (self)
        Q_EMIT panePickedByPosition(paneId);
}

bool TerminalViewerModel::takeFocusRequest(TerminalFocusBus *bus)
{
    if (!bus || !bus->hasRequest())
        return false;
    // hasRequest() has ruled out an empty id, so this cannot clear the selection. The bus is
    // emptied before select() runs, so a slot called from there does not find the same request
    // again.
    select(bus->takeRequest(), false);
    return true;
}

QStringList TerminalViewerModel::awaitingPaneIdList() const
{
    QStringList ids;
    for (const QString &id : m_parts->paneList.orderedPaneIds()) {
        // The set has no order, so the roster supplies it, and ids it does not list fall out. With
        // roster a, b, c and a set of c, a and x, the result is a, c.
        if (awaitingPaneIds().contains(id))
            ids.append(id);
    }
    return ids;
}

// --- Composer, prompt answers and attachments: their collaborators' ------------

QCoro::Task<bool> TerminalViewerModel::sendComposed(QString text)
{
    // Not a coroutine itself: without co_await it hands back the composer's own task, as the other
    // task methods below do with theirs.
    return m_parts->composer.sendComposed(std::move(text));
}

QCoro::Task<bool> TerminalViewerModel::retryPendingComposed()
{
    return m_parts->composer.retryPendingComposed();
}

QCoro::Task<> TerminalViewerModel::sendNavKey(QString key)
{
    return m_parts->composer.sendNavKey(std::move(key));
}

void TerminalViewerModel::recordSentMessage(const QString &paneId, const QString &text)
{
    m_parts->composer.recordSentMessage(paneId, text);
}

QStringList TerminalViewerModel::sentHistory(const QString &paneId) const
{
    return m_parts->composer.sentHistory(paneId);
}

QCoro::Task<> TerminalViewerModel::answer(ApprovalOption option)
{
    return m_parts->answers.answer(std::move(option));
}

QCoro::Task<> TerminalViewerModel::answerFreeText(QString text)
{
    return m_parts->answers.answerFreeText(std::move(text));
}

void TerminalViewerModel::dismissAwaiting()
{
    m_parts->answers.dismissAwaiting();
}

QUuid TerminalViewerModel::beginAttachmentTransfer(const QString &name)
{
    return m_parts->attachments.beginAttachmentTransfer(name);
}

void TerminalViewerModel::updateLocalUploadProgress(double fraction, const QUuid &generation)
{
    // The generation is not checked here; it is passed along for the collaborator to judge.
    m_parts->attachments.updateLocalUploadProgress(fraction, generation);
}

void TerminalViewerModel::endLocalUpload(const QUuid &id)
{
    m_parts->attachments.endLocalUpload(id);
}

void TerminalViewerModel::failAttachmentTransfer(const QUuid &id, const QString &message)
{
    m_parts->attachments.failAttachmentTransfer(id, message);
}

void TerminalViewerModel::cancelAttachmentTransfer(const QUuid &id)
{
    m_parts->attachments.cancelAttachmentTransfer(id);
}

QCoro::Task<> TerminalViewerModel::deliverAttachmentInOrder(Delivery delivery)
{
    return m_parts->attachments.deliverAttachmentInOrder(std::move(delivery));
}

QCoro::Task<bool> TerminalViewerModel::sendDroppedFile(QUrl fileURL, std::optional<QUuid> progressGeneration)
{
    return m_parts->attachments.sendDroppedFile(std::move(fileURL), progressGeneration);
}

std::optional<TerminalViewerModel::InsertFailure> TerminalViewerModel::insertAttachmentPaths(const QString &text,
                                                                                            const QString &paneId)
{
    return m_parts->attachments.insertAttachmentPaths(text, paneId);
}

void TerminalViewerModel::registerAttachmentInput(const QUuid &id, AttachmentInput input)
{
    m_parts->attachments.registerAttachmentInput(id, std::move(input));
}

void TerminalViewerModel::unregisterAttachmentInput(const QUuid &id)
{
    m_parts->attachments.unregisterAttachmentInput(id);
}

// --- Width ---------------------------------------------------------------------

void TerminalViewerModel::setChatModeActive(bool active)
{
    // Emits nothing itself; chatModeActiveChanged reaches listeners through the forwarding set up
    // in the constructor.
    m_parts->autoFit.setChatModeActive(active);
}

void TerminalViewerModel::canvasWidthChanged(double width)
{
    m_parts->autoFit.canvasWidthChanged(width);
}

void TerminalViewerModel::handBackWidthOnDisappear()
{
    // stop() does not make this call, so handing the width back is a separate step.
    m_parts->autoFit.handBackWidthOnDisappear();
}
