/*
 * Holds the column's decisions as functions of their arguments, without state of their own; only
 * the texts depend on the current language. One switch picks the kind of stack for a viewer state
 * and a second one builds the empty state's symbol, texts and action. The two have to agree: a
 * state that gets no stack needs an empty state. The other functions pick the error text, the live
 * terminal, the awaiting card and the tint of an answer.
 */
#include "TerminalColumnRules.h"

#include <Foundation/LanguageManager.h>
#include <Panes/AwaitingPromptItem.h>
#include <TerminalViewerCore/ApprovalSelectionStyle.h>

#include <array>

namespace TerminalColumnRules {

namespace {

using Action = ViewerEmptyStateContent::Action;

// Takes the message already translated, because some messages have parameters, but the title and
// action as keys. The action title and the action are set together or not at all, so no button
// appears without something to do.
ViewerEmptyStateContent make(const char *symbol, const char *titleKey, QString message,
                             const char *actionKey = nullptr, Action action = Action::None, bool progress = false)
{
    ViewerEmptyStateContent content;
    content.systemImage = QString::fromLatin1(symbol);
    content.title = LanguageManager::text(titleKey);
    content.message = std::move(message);
    if (actionKey && action != Action::None) {
        content.actionTitle = LanguageManager::text(actionKey);
        content.action = action;
    }
    content.showsProgress = progress;
    return content;
}

} // namespace

Content content(const ViewerState &state)
{
    switch (state.kind()) {
    case ViewerState::Kind::Reconnecting:
    case ViewerState::Kind::StreamingRunning:
    case ViewerState::Kind::StreamingIdle:
        return Content::CanvasStack;
    case ViewerState::Kind::PaneEnded:
        return Content::PaneEndedStack;
    default:
        return Content::EmptyState;
    }
}

bool usesLiveTerminal(bool rawMode, const QString &selectedPaneId, const ViewerState &state)
{
    // An empty pane id means that nothing is selected to attach to.
    return rawMode && !selectedPaneId.isEmpty() && state.kind() != ViewerState::Kind::PaneEnded;
}

QString unreachableMessage(int attempt)
{
    // Attempts 0 and 1 give the first message, 3 gives the one that names attempt 3, and 6 the
    // busy one with its number.
    if (attempt <= 1)
        return LanguageManager::text("terminal_column.unreachable.first");
    if (attempt <= 5)
        return LanguageManager::text("terminal_column.unreachable.attempt", {attempt});
    return LanguageManager::text("terminal_column.unreachable.busy", {attempt});
}

std::optional<ViewerEmptyStateContent> emptyState(const ViewerState &state, bool daemonRunning)
{
    switch (state.kind()) {
    case ViewerState::Kind::LocalAccountUnreachable:
        return make("dot.radiowaves.left.and.right", "terminal_column.unreachable.title",
                    unreachableMessage(state.attempt()), nullptr, Action::None, true);
    case ViewerState::Kind::Connecting:
        return make("dot.radiowaves.left.and.right", "terminal_column.connecting.title",
                    LanguageManager::text("terminal_column.connecting.message"), nullptr, Action::None, true);
    case ViewerState::Kind::DaemonNotRunning:
        // The action key is passed in both cases; with a running daemon the action is None, and
        // make() then leaves the title out too.
        return make("bolt.horizontal.circle", "terminal_column.not_running.title",
                    LanguageManager::text("terminal_column.not_running.message"), "terminal_column.not_running.action",
                    daemonRunning ? Action::None : Action::StartDaemon);
    case ViewerState::Kind::NoPanes:
        return make("rectangle.on.rectangle.slash", "terminal_column.no_panes.title",
                    LanguageManager::text("terminal_column.no_panes.message"), "terminal_column.no_panes.action", Action::CreateTeam);
    case ViewerState::Kind::SignedOut:
        return make("person.crop.circle.badge.exclamationmark", "terminal_column.signed_out.title",
                    LanguageManager::text("terminal_column.signed_out.message"), "terminal_column.signed_out.action", Action::SignIn);
    case ViewerState::Kind::LocalAccountMismatch:
        return make("exclamationmark.triangle", "terminal_column.mismatch.title",
                    LanguageManager::text("terminal_column.mismatch.message"), "terminal_column.mismatch.action",
                    Action::RetryRosterFeed);
    // The same four states get a stack from content(); a state moved from one group to the other
    // has to move in both switches.
    case ViewerState::Kind::Reconnecting:
    case ViewerState::Kind::StreamingRunning:
    case ViewerState::Kind::StreamingIdle:
    case ViewerState::Kind::PaneEnded:
        break;
    }
    return std::nullopt;
}

std::optional<QString> errorPillText(const QString &imageError, const QString &composerError)
{
    if (!imageError.isEmpty())
        return imageError;
    if (!composerError.isEmpty())
        return composerError;
    return std::nullopt;
}

bool showsAwaitingCard(const AwaitingPromptItem &prompt)
{
    // Checked first, because the prompt is dereferenced below.
    if (!prompt.isValid())
        return false;
    const auto style = prompt.prompt()->selectionStyle;
    return style != ApprovalSelectionStyle::CrewSignal && style != ApprovalSelectionStyle::Attention;
}

bool isCautionOption(QStringView label)
{
    static constexpr std::array<QStringView, 7> words{u"no", u"deny", u"reject", u"don't", u"dont", u"cancel", u"stop"};
    const QString lower = label.toString().toLower();
    // "Don't ask again" becomes "don't ask again" and matches "don't". The test is on substrings,
    // so a word that merely contains "no" matches as well.
    for (QStringView word : words) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

} // namespace TerminalColumnRules
