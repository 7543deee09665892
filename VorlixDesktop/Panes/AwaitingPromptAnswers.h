#pragma once

#include "ApprovalOptionItem.h"
#include "AwaitingPromptItem.h"

#include <TerminalViewerCore/ApprovalOption.h>
#include <TerminalViewerCore/AwaitingPrompt.h>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ControlPlaneClient;
class LanguageManager;
class PaneContentStore;
class PaneMachineTarget;
class PaneSelection;
class PaneTypedLines;

// The prompt the selected pane awaits, as the awaiting-you card shows it, and
// the card's answers: an option picked through the daemon's "answer" (panes
// of this machine only), a reply typed into the pane on either machine, or
// the prompt hidden until one with another id arrives. One answer at a time;
// a success clears the prompt at once (a reply also remembers the pane), a
// failure shows as answerError. A picked option counts as answered only once
// the prompt has left what the pane shows: keys typed into the pane before
// can hold the agent's menu back, and then the card says so and stays. When
// one of the app's terminals typed the user's keys into the pane while its
// prompt showed and that line is not finished or cleared (the app's one
// record of typed lines says so), the option is not sent at all (its key
// would only join that line), and the card says why. Main thread.
class AwaitingPromptAnswers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a terminal viewer model")
    Q_PROPERTY(AwaitingPromptItem awaitingPrompt READ awaitingPromptItem NOTIFY awaitingPromptChanged)
    // The prompt the awaiting card shows: the prompt unless the user dismissed it.
    Q_PROPERTY(AwaitingPromptItem visibleAwaiting READ visibleAwaitingItem NOTIFY visibleAwaitingChanged)
    Q_PROPERTY(bool isAnswering READ isAnswering NOTIFY isAnsweringChanged)
    Q_PROPERTY(QString answerError READ answerErrorText NOTIFY answerErrorChanged)
public:
    struct Collaborators {
        // The daemon client of the viewer.
        std::shared_ptr<ControlPlaneClient> client;
        // Whose prompt is answered; told of the activity an answer starts.
        PaneContentStore &content;
        PaneSelection &selection;
        const PaneMachineTarget &machine;
        LanguageManager &language;
        // What the app's terminals typed into each pane; told of each prompt shown.
        PaneTypedLines &typed;
    };

    // How long a picked option has to leave the pane: captures this far apart, this many times.
    static constexpr double takenCheckInterval = 0.25;
    static constexpr int takenCheckAttempts = 20;

    explicit AwaitingPromptAnswers(Collaborators collaborators, QObject *parent = nullptr);

    const std::optional<AwaitingPrompt> &awaitingPrompt() const { return m_awaitingPrompt; }
    AwaitingPromptItem awaitingPromptItem() const { return AwaitingPromptItem(m_awaitingPrompt); }
    std::optional<AwaitingPrompt> visibleAwaiting() const;
    AwaitingPromptItem visibleAwaitingItem() const { return AwaitingPromptItem(visibleAwaiting()); }
    const std::optional<QString> &dismissedAwaitingId() const { return m_dismissedAwaitingId; }
    bool isAnswering() const { return m_isAnswering; }
    const std::optional<QString> &answerError() const { return m_answerError; }
    QString answerErrorText() const { return m_answerError.value_or(QString()); }

    // Picks an option of the selected pane's prompt (this machine only).
    QCoro::Task<> answer(ApprovalOption option);
    // Types a reply into the selected pane.
    QCoro::Task<> answerFreeText(QString text);
    // Hides the current prompt until one with another id arrives.
    Q_INVOKABLE void dismissAwaiting();
    // For views, which cannot wait for a task.
    Q_INVOKABLE void answerOption(const ApprovalOptionItem &option) { answer(option.option()); }
    Q_INVOKABLE void answerWithText(const QString &text) { answerFreeText(text); }

Q_SIGNALS:
    void awaitingPromptChanged();
    void visibleAwaitingChanged();
    void isAnsweringChanged();
    void answerErrorChanged();

private:
    void setAwaitingPrompt(const std::optional<AwaitingPrompt> &prompt);
    void setAnswerError(const std::optional<QString> &error);
    void setAnswering(bool answering);
    QString localized(const char *key) const;
    // Whether the prompt `promptId` left what pane `paneId` shows within the
    // bound; none when the user picked another pane meanwhile.
    QCoro::Task<std::optional<bool>> promptLeft(QString paneId, QString promptId);

    std::shared_ptr<ControlPlaneClient> m_client;
    PaneContentStore &m_content;
    PaneSelection &m_selection;
    const PaneMachineTarget &m_machine;
    LanguageManager &m_language;
    PaneTypedLines &m_typed;
    std::optional<AwaitingPrompt> m_awaitingPrompt;
    std::optional<QString> m_dismissedAwaitingId;
    bool m_isAnswering = false;
    std::optional<QString> m_answerError;
    // The prompt the agent did not take an option of; its error goes with it.
    std::optional<QString> m_notTakenPromptId;
};
