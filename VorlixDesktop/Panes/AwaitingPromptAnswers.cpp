#include "AwaitingPromptAnswers.h"

#include "PaneContentStore.h"
#include "PaneMachineTarget.h"
#include "PaneSelection.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <TerminalViewerCore/RelayPaneSource.h>
#include <TerminalViewerCore/TextRules.h>

#include <QPointer>
#include <QUuid>

AwaitingPromptAnswers::AwaitingPromptAnswers(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_client(std::move(collaborators.client)), m_content(collaborators.content),
      m_selection(collaborators.selection), m_machine(collaborators.machine), m_language(collaborators.language)
{
    connect(&m_content, &PaneContentStore::awaitingPromptChanged, this,
            [this] { setAwaitingPrompt(m_content.awaitingPrompt()); });
}

std::optional<AwaitingPrompt> AwaitingPromptAnswers::visibleAwaiting() const
{
    if (m_awaitingPrompt && m_dismissedAwaitingId == m_awaitingPrompt->id)
        return std::nullopt;
    return m_awaitingPrompt;
}

void AwaitingPromptAnswers::setAwaitingPrompt(const std::optional<AwaitingPrompt> &prompt)
{
    if (prompt == m_awaitingPrompt)
        return;
    m_awaitingPrompt = prompt;
    QPointer<AwaitingPromptAnswers> self(this);
    Q_EMIT awaitingPromptChanged();
    if (self)
        Q_EMIT visibleAwaitingChanged();
}

void AwaitingPromptAnswers::setAnswerError(const std::optional<QString> &error)
{
    if (error == m_answerError)
        return;
    m_answerError = error;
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
    setAnswering(true);
    setAnswerError(std::nullopt);
    if (m_machine.isRemote()) {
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
        m_content.clearAwaiting();
    else
        setAnswerError(localized("viewer.answer.failed"));
    setAnswering(false);
}

QCoro::Task<> AwaitingPromptAnswers::answerFreeText(QString text)
{
    QPointer<AwaitingPromptAnswers> self(this);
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
    m_selection.remember(paneId);
    m_content.setActivity(PaneContentStore::Activity::Running);
    m_content.kickImmediateCapture();
    m_content.clearAwaiting();
    setAnswering(false);
}

void AwaitingPromptAnswers::dismissAwaiting()
{
    m_dismissedAwaitingId = m_awaitingPrompt ? std::optional<QString>(m_awaitingPrompt->id) : std::nullopt;
    Q_EMIT visibleAwaitingChanged();
}
