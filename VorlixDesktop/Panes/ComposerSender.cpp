/*
 * Delivers composed text and single keys to the selected pane, through the machine target's relay
 * source when it has one and through the local control plane client otherwise. Submitting and
 * resending both end in sendComposed(), which stores the message as pending before the network
 * call and clears it only after the pane accepted it. An automatic resend starts in
 * retryPendingComposerIfNeeded(), which either sends at once or arms a flag that the next
 * rosterApplied() settles. The coroutines can outlive the object, so they test a QPointer after
 * network calls before touching members again.
 */
#include "ComposerSender.h"

#include "PaneContentStore.h"
#include "PaneListStore.h"
#include "PaneMachineTarget.h"
#include "PaneRosterFeed.h"
#include "PaneSelection.h"
#include "PaneTypedLines.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/RelayFailure.h>
#include <TerminalViewerCore/RelayPaneSource.h>
#include <TerminalViewerCore/TextRules.h>

#include <QPointer>
#include <QUuid>
#include <QVariantList>

namespace {

QString trimmedText(const QString &text)
{
    return TextRules::trimmedWhiteSpaceAndNewlines(text).toString();
}

} // namespace

ComposerSender::ComposerSender(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_client(std::move(collaborators.client)), m_selection(collaborators.selection),
      m_machine(collaborators.machine), m_feed(collaborators.feed), m_paneList(collaborators.paneList),
      m_content(collaborators.content), m_language(collaborators.language), m_storage(std::move(collaborators.storage)),
      m_typed(collaborators.typed)
{
    m_pending = m_storage.loadMessage();
    // The origin is read only along with a message. A message without one is refused by both
    // resend paths, since nothing proves where it belonged.
    if (m_pending)
        m_pendingOrigin = m_storage.loadOrigin();
}

void ComposerSender::setComposerError(const std::optional<QString> &error)
{
    if (error == m_composerError)
        return;
    m_composerError = error;
    Q_EMIT composerErrorChanged();
}

void ComposerSender::setSending(bool sending)
{
    if (sending == m_isSending)
        return;
    m_isSending = sending;
    Q_EMIT isSendingChanged();
}

void ComposerSender::setPending(const std::optional<PendingComposerMessage> &message)
{
    // A resend of the same text to the same pane builds an equal value, so it passes here without
    // a change signal.
    if (message == m_pending)
        return;
    m_pending = message;
    Q_EMIT pendingComposerMessageChanged();
}

// Returns null when the roster does not list the pane. The result points at a list element, so
// callers use it at once and do not keep it across a suspension, during which the roster may
// change.
const PaneEntry *ComposerSender::rosterEntry(const QString &paneId) const
{
    for (const PaneEntry &pane : m_paneList.panes()) {
        if (pane.paneId == paneId)
            return &pane;
    }
    return nullptr;
}

QString ComposerSender::localized(const char *key) const
{
    return m_language.L(QString::fromLatin1(key));
}

QString ComposerSender::localizedFormat(const char *key, const QStringList &values) const
{
    QVariantList list;
    for (const QString &value : values)
        list.append(value);
    return m_language.format(QString::fromLatin1(key), list);
}

QCoro::Task<bool> ComposerSender::sendComposed(QString text)
{
    QPointer<ComposerSender> self(this);
    const QString trimmed = trimmedText(text);
    // Text of white space alone counts as empty. This exit leaves the pending message, the error
    // line and the sending flag untouched.
    if (!m_selection.paneId() || trimmed.isEmpty())
        co_return false;
    // Copied because the selection may move while the send is suspended; the rest of the send must
    // keep to the pane it started with.
    const QString paneId = *m_selection.paneId();
    // The pending id goes with the same message only: a receiver that drops
    // repeated ids must never drop a different text.
    const QUuid id = m_pending && m_pending->paneId == paneId && m_pending->text == trimmed ? m_pending->id
                                                                                              : QUuid::createUuid();
    // A pane missing from the current roster still gets an agent kind, the last one the feed knew,
    // so that a later resend has something to compare with.
    const PaneEntry *entry = rosterEntry(paneId);
    const PendingComposerOrigin origin{m_machine.remoteDaemonId(),
                                       entry ? entry->agentKind : m_feed.lastKnownAgentKind(paneId)};
    // The change signal runs listeners synchronously and one of them may destroy this object,
    // hence the check that follows.
    setPending(PendingComposerMessage{id, paneId, trimmed});
    if (!self)
        co_return false;
    m_pendingOrigin = origin;
    // Saved before the first suspension, so that quitting during the network call leaves the
    // message and its origin in storage for the next start.
    m_storage.save(*m_pending, origin);
    setSending(true);
    setComposerError(std::nullopt);

    std::optional<QString> failure;
    std::optional<SendResult> result;
    if (const std::shared_ptr<RelayPaneSource> source = m_machine.remoteSource()) {
        try {
            co_await source->sendText(paneId, trimmed, id);
            // The relay call hands back no result here: finishing without an exception is taken as
            // acceptance.
            result = SendResult{true, std::nullopt, std::nullopt};
        } catch (...) {
            failure = RelayFailure::from(std::current_exception()).text();
        }
    } else {
        if (m_feed.localAccountMismatch()) {
            // Nothing goes out in this case, but the message is already pending and stored, so it
            // can still be resent or discarded.
            setComposerError(localized("viewer.composer.account_mismatch"));
            setSending(false);
            co_return false;
        }
        // The local copy keeps the client alive for the whole call, even if this object and its
        // own reference go away meanwhile.
        const std::shared_ptr<ControlPlaneClient> client = m_client;
        try {
            result = co_await client->send(paneId, trimmed, std::nullopt, id);
        } catch (...) {
            failure = RelayFailure::from(std::current_exception()).text();
        }
    }
    if (!self)
        co_return false;
    if (failure) {
        // The message stays pending after a failure. Sending the same text to the same pane again
        // then reuses its id, so a request that did arrive can be recognised as a repeat.
        setComposerError(localizedFormat("viewer.composer.send_failed", {*failure}));
        setSending(false);
        co_return false;
    }
    // Without a failure one of the two branches has filled the result, so the dereference holds. A
    // refusal with no error text is shown as a busy pane.
    if (!result->ok) {
        setComposerError(result->error ? *result->error : localized("viewer.composer.pane_busy"));
        setSending(false);
        co_return false;
    }
    // The message went with its Return: the pane's input line is finished.
    m_typed.noteTyped(paneId, trimmed.toUtf8() + '\r');
    m_selection.remember(paneId);
    // Only this message is done: a newer one composed meanwhile stays pending.
    if (m_pending && m_pending->id == id) {
        // Storage and origin are cleared before setPending(), because that call emits and its
        // listeners should find no remains of the finished message.
        m_storage.remove();
        m_pendingOrigin.reset();
        setPending(std::nullopt);
    }
    m_content.setActivity(PaneContentStore::Activity::Running);
    m_content.kickImmediateCapture();
    setSending(false);
    co_return true;
}

QCoro::Task<bool> ComposerSender::retryPendingComposed()
{
    QPointer<ComposerSender> self(this);
    if (!m_pending)
        co_return false;
    // A copy, since listeners of the signal below may replace or clear the pending message.
    const PendingComposerMessage message = *m_pending;
    // Never typed into another pane: the pane must still be listed on the
    // same machine and run the same kind of agent.
    if (!m_pendingOrigin || !m_pendingOrigin->allowsResend(m_machine.remoteDaemonId(), rosterEntry(message.paneId))) {
        setComposerError(localized("viewer.composer.pending_not_resent"));
        co_return false;
    }
    if (m_selection.paneId() != message.paneId) {
        // sendComposed() reads the selection anew, so the receiver has to move it to this pane
        // before the emit returns.
        Q_EMIT showPaneRequested(message.paneId);
        if (!self)
            co_return false;
    }
    co_return co_await sendComposed(message.text);
}

void ComposerSender::retryPendingComposerIfNeeded()
{
    if (!m_pending || m_retryingPendingComposer)
        return;
    // Sent at once while the roster lists the pane as it was; otherwise the
    // connection's next roster decides. A roster already shown (the
    // connection's first one may come before its state) says why at once.
    if (m_pendingOrigin
        && m_pendingOrigin->allowsAutomaticResend(m_machine.remoteDaemonId(), rosterEntry(m_pending->paneId))) {
        // Disarmed before sending, so that a roster arriving later does not start a second resend.
        m_pendingRetryArmed = false;
        automaticRetry();
        return;
    }
    m_pendingRetryArmed = true;
    if (!m_paneList.panes().empty())
        setComposerError(localized("viewer.composer.pending_not_resent"));
}

void ComposerSender::rosterApplied()
{
    // A resend waiting for the connection's first roster decides now.
    if (!m_pendingRetryArmed || !m_pending || m_retryingPendingComposer)
        return;
    // One roster settles the request whichever way it goes: a refused message is not tried again
    // by itself until the connection asks anew.
    m_pendingRetryArmed = false;
    if (m_pendingOrigin
        && m_pendingOrigin->allowsAutomaticResend(m_machine.remoteDaemonId(), rosterEntry(m_pending->paneId)))
        automaticRetry();
    else
        setComposerError(localized("viewer.composer.pending_not_resent"));
}

QCoro::Task<> ComposerSender::automaticRetry()
{
    QPointer<ComposerSender> self(this);
    // The coroutine runs up to its first suspension inside the caller, so the flag already blocks
    // further automatic resends when the call returns.
    m_retryingPendingComposer = true;
    co_await retryPendingComposed();
    if (self)
        m_retryingPendingComposer = false;
}

void ComposerSender::discardPendingComposed()
{
    // A send already in flight is not stopped. When it ends it finds no pending message with its
    // id and leaves the storage alone.
    m_pendingRetryArmed = false;
    m_storage.remove();
    m_pendingOrigin.reset();
    setPending(std::nullopt);
    setComposerError(std::nullopt);
}

// Keys are not kept as pending: a failed one only sets the error line and is not repeated. Without
// a selected pane the call does nothing.
QCoro::Task<> ComposerSender::sendNavKey(QString key)
{
    QPointer<ComposerSender> self(this);
    if (!m_selection.paneId())
        co_return;
    const QString paneId = *m_selection.paneId();
    setComposerError(std::nullopt);
    // Noted as it goes, so that an option answered meanwhile is held back too.
    m_typed.noteKey(paneId, key);
    std::optional<QString> failure;
    try {
        if (const std::shared_ptr<RelayPaneSource> source = m_machine.remoteSource()) {
            co_await source->sendKey(paneId, key);
        } else {
            const std::shared_ptr<ControlPlaneClient> client = m_client;
            co_await client->sendKey(paneId, key);
        }
    } catch (...) {
        failure = RelayFailure::from(std::current_exception()).text();
    }
    if (!self)
        co_return;
    if (failure) {
        setComposerError(localizedFormat("viewer.composer.key_failed", {key, *failure}));
        co_return;
    }
    m_content.setActivity(PaneContentStore::Activity::Running);
    m_content.kickImmediateCapture();
}

void ComposerSender::submitComposed(const QString &text)
{
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine frame while captures would die with the temporary lambda at the
    // first suspension. The pane id is read before sending, so the signal names the pane selected
    // at submission.
    [](QPointer<ComposerSender> self, QString text) -> QCoro::Task<> {
        const QString paneId = self->m_selection.paneIdText();
        const bool accepted = co_await self->sendComposed(text);
        if (self)
            Q_EMIT self->composedSendFinished(accepted, paneId, trimmedText(text));
    }(this, text);
}
