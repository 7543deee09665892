/*
 * Checks what blocks a drop before looking at what the target column asks for.
 */
#include "BoardDragOutcome.h"

BoardDragOutcome BoardDragOutcome::decide(BoardColumn from, BoardColumn to, bool hasChildren)
{
    // A drop on the card's own column stops here too, and a parent dropped two columns away
    // reports this reason, not its children.
    if (!boardColumnsAdjacent(from, to))
        return blockedNotAdjacent();
    if (hasChildren)
        return blockedHasChildren();
    switch (to) {
    case BoardColumn::ToDo:
        return advance(RelayTaskStatus::New);
    case BoardColumn::InProgress:
        return advance(RelayTaskStatus::InProgress);
    case BoardColumn::NeedsReview:
        return advance(RelayTaskStatus::WorkerDone);
    case BoardColumn::Done:
        return verify();
    }
    return blockedNotAdjacent();
}
