#pragma once

#include "ViewerEmptyStateContent.h"

#include <TerminalViewerCore/ViewerState.h>

#include <QString>
#include <QStringView>

#include <optional>

class AwaitingPromptItem;

// The terminal column's decisions, over plain values: what it shows for a
// viewer state, whether the live terminal shows, where a drop would go, which
// error the pill shows, whether the awaiting card shows, and the tint of an
// answer option.
namespace TerminalColumnRules {

enum class Content { EmptyState, CanvasStack, PaneEndedStack };

Content content(const ViewerState &state);
// The live terminal shows the selected pane in raw mode while it lives. A
// pane that ended has nothing left to attach to: its stack shows the output
// the viewer kept, on the transcript canvas.
bool usesLiveTerminal(bool rawMode, const QString &selectedPaneId, const ViewerState &state);
// None for the states that show the terminal. `daemonRunning`: the
// supervisor saw the daemon running (then "Start Vorlix" is not offered).
std::optional<ViewerEmptyStateContent> emptyState(const ViewerState &state, bool daemonRunning);
// The message of the unreachable state for an attempt number.
QString unreachableMessage(int attempt);

// The image error first, else the composer's; none when both are empty.
std::optional<QString> errorPillText(const QString &imageError, const QString &composerError);
// A prompt shows a card unless it is a team signal or a bare attention mark.
bool showsAwaitingCard(const AwaitingPromptItem &prompt);
// An answer that declines, stops or cancels takes the warning tint: its
// lower-cased label contains one of the refusal words (as substrings).
bool isCautionOption(QStringView label);

} // namespace TerminalColumnRules
