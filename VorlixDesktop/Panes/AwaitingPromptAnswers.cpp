/*
 * Follows the content store's awaiting prompt and sends the user's answer to it. answer picks an
 * option through the daemon client, then lets promptLeft watch the pane to learn whether the
 * prompt went away; answerFreeText sends a reply through the remote source if there is one, else
 * through the client. Both raise the answering flag, which turns away a second answer until it is
 * lowered, and both save the pane id before their first wait. After a wait they test a QPointer
 * before using members.
 */
#include "AwaitingPromptAnswers.h"

#include "PaneContentStore.h"
#include "PaneMachineTarget.h"
#include "PaneSelection.h"
#include "PaneTypedLines.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <TerminalViewerCore/AwaitingDetector.h>
#include <TerminalViewerCore/RelayPaneSource.h>
#include <TerminalViewerCore/TextRules.h>

#include <QPointer>
#include <QUuid>


AwaitingPromptAnswers::AwaitingPromptAnswers(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_client(std::move(collaborators.client)), m_content(collaborators.content),
      m_selection(collaborators.selection), m_machine(collaborators.machine), m_language(collaborators.language),
      m_typed(collaborators.typed)
{
    connect(&m_content, &PaneContentStore::awaitingPromptChanged, this,
            [this] { setAwaitingPrompt(m_content.awaitingPrompt()); });
}

std::optional<AwaitingPrompt> AwaitingPromptAnswers::visibleAwaiting() const
{
    // Dismissal goes by id and outlasts the prompt: if the same id goes away and comes back, it
    // stays hidden.
    if (m_awaitingPrompt && m_dismissedAwaitingId == m_awaitingPrompt->id)
        return std::nullopt;
    return m_awaitingPrompt;
}

void AwaitingPromptAnswers::setAwaitingPrompt(const std::optional<AwaitingPrompt> &prompt)
{
    if (prompt == m_awaitingPrompt)
        return;
    m_awaitingPrompt = prompt;
    if (prompt && m_selection.paneId())
        m_typed.promptShown(*m_selection.paneId(), prompt->id);
    // A slot run by one of the signals below may destroy this object, so it is tested between
    // them.
    QPointer<AwaitingPromptAnswers> self(this);
    // The "not taken" error belongs to one prompt and goes when that prompt ends or is replaced.
    // For other errors the id is empty, and they stay.
    if (m_notTakenPromptId && (!prompt || prompt->id != *m_notTakenPromptId)) {
        m_notTakenPromptId.reset();
        setAnswerError(std::nullopt);
        if (!self)
            return;
    }
    Q_EMIT awaitingPromptChanged();
    if (self)
        Q_EMIT visibleAwaitingChanged();
}

void AwaitingPromptAnswers::setAnswerError(const std::optional<QString> &error)
{
    if (error == m_answerError)
        return;
    m_answerError = error;
    // A changed error drops its tie to a prompt, so callers set m_notTakenPromptId after calling
    // this, not before.
    m_notTakenPromptId.reset();
    Q_EMIT answerErrorChanged();
}

void AwaitingPromptAnswers::setAnswering(bool answering)
{
    if (answering == m_isAnswering)
        return;
    m_isAnswering = answering;
    Q_EMIT isAnsweringChanged();
}

QString AwaitingPromptAnswers::localized(const char *key) const
{
    return m_language.L(QString::fromLatin1(key));
}

QCoro::Task<> AwaitingPromptAnswers::answer(ApprovalOption option)
{
    QPointer<AwaitingPromptAnswers> self(this);
    if (!m_selection.paneId() || m_isAnswering)
        co_return;
    const QString paneId = *m_selection.paneId();
    // Saved now because m_awaitingPrompt may change during the waits. When empty, both the
    // typed-line test and the check that the prompt left are skipped.
    const std::optional<QString> promptId = m_awaitingPrompt ? std::optional(m_awaitingPrompt->id) : std::nullopt;
    setAnswering(true);
    setAnswerError(std::nullopt);
    if (m_machine.isRemote()) {
        // Options are chosen for panes of this machine only.
        setAnswering(false);
        setAnswerError(localized("viewer.answer.remote"));
        co_return;
    }
    // A line the user began in the pane while this prompt showed takes the
    // option's key as one more character: nothing is sent.
    if (promptId && m_typed.lineBegun(paneId, *promptId)) {
        setAnswering(false);
        setAnswerError(localized("viewer.answer.not_taken"));
        m_notTakenPromptId = promptId;
        co_return;
    }
    // This copy keeps the client alive through the wait even if this object is destroyed.
    const std::shared_ptr<ControlPlaneClient> client = m_client;
    bool answered = false;
    try {
        // The index goes out lowered by one: an option with index 3 is sent as 2.
        co_await client->answer(paneId, option.index - 1, std::nullopt);
        answered = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!answered) {
        setAnswerError(localized("viewer.answer.failed"));
        setAnswering(false);
        co_return;
    }
    // The daemon typed the option's key; the agent took it once its prompt is gone.
    std::optional<bool> taken = true;
    if (promptId)
        taken = co_await promptLeft(paneId, *promptId);
    if (!self)
        co_return;
    // An empty result means the user picked another pane, so neither the prompt nor the error is
    // touched and only the answering flag is lowered.
    if (taken == true) {
        m_content.clearAwaiting();
    } else if (taken == false) {
        setAnswerError(localized("viewer.answer.not_taken"));
        m_notTakenPromptId = promptId;
    }
    setAnswering(false);
}

QCoro::Task<std::optional<bool>> AwaitingPromptAnswers::promptLeft(QString paneId, QString promptId)
{
    QPointer<AwaitingPromptAnswers> self(this);
    // The first capture comes at once and each later one after a pause: with 20 attempts, 19 x
    // 0.25 s = 4.75 s of pauses, plus the time the captures take.
    for (int attempt = 0; attempt < takenCheckAttempts; ++attempt) {
        if (attempt > 0) {
            QCoro::Task<void> waiting = ControlPlaneClient::sleep(takenCheckInterval, CancellationToken());
            co_await waiting;
        }
        if (!self || m_selection.paneId() != paneId)
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> capturing = m_content.captureShown(paneId);
        const std::optional<QString> shown = co_await capturing;
        // Tested again because the selection can change during the capture, and the result would
        // then say nothing about the pane in view.
        if (!self || m_selection.paneId() != paneId)
            co_return std::nullopt;
        // No text proves nothing either way, but it uses up an attempt; if no capture gives text,
        // the result is false.
        if (!shown)
            continue;
        const std::optional<AwaitingPrompt> prompt = AwaitingDetector::detect(*shown);
        // Another prompt in its place counts as well: the answered one is gone.
        if (!prompt || prompt->id != promptId)
            co_return true;
    }
    co_return false;
}

QCoro::Task<> AwaitingPromptAnswers::answerFreeText(QString text)
{
    QPointer<AwaitingPromptAnswers> self(this);
    // Text of white space alone is dropped without an error, and the trimmed form is what gets
    // sent.
    const QString trimmed = TextRules::trimmedWhiteSpaceAndNewlines(text).toString();
    if (!m_selection.paneId() || trimmed.isEmpty() || m_isAnswering)
        co_return;
    const QString paneId = *m_selection.paneId();
    setAnswering(true);
    setAnswerError(std::nullopt);
    std::optional<SendResult> result;
    try {
        if (const std::shared_ptr<RelayPaneSource> source = m_machine.remoteSource()) {
            co_await source->sendText(paneId, trimmed, std::nullopt);
            // Getting here without an exception counts as success, so a matching result is made
            // for the shared check below.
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
        // An empty result means the send threw. The result's own error text is preferred, with the
        // general message as the fallback.
        setAnswerError(result && result->error ? *result->error : localized("viewer.answer.send_failed"));
        setAnswering(false);
        co_return;
    }
    m_selection.remember(paneId);
    m_content.setActivity(PaneContentStore::Activity::Running);
    m_content.kickImmediateCapture();
    // Unlike a picked option, a reply clears the prompt as soon as the send succeeds, without
    // watching the pane.
    m_content.clearAwaiting();
    setAnswering(false);
}

void AwaitingPromptAnswers::dismissAwaiting()
{
    // Without a current prompt this forgets the earlier dismissal.
    m_dismissedAwaitingId = m_awaitingPrompt ? std::optional<QString>(m_awaitingPrompt->id) : std::nullopt;
    Q_EMIT visibleAwaitingChanged();
}
