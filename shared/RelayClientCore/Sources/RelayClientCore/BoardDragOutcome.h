#pragma once

#include <RelayClientCore/BoardColumn.h>
#include <RelayClientCore/RelayTaskStatus.h>

// What dropping a card on a column does: set the task to a status, verify
// it, or nothing (the column is not next to the card's, or the card is a
// parent whose column follows its children).
struct BoardDragOutcome {
    enum class Kind { Advance, Verify, BlockedNotAdjacent, BlockedHasChildren };
    Kind kind = Kind::BlockedNotAdjacent;
    RelayTaskStatus status = RelayTaskStatus::New;  // Advance only

    static BoardDragOutcome advance(RelayTaskStatus status) { return {Kind::Advance, status}; }
    static BoardDragOutcome verify() { return {Kind::Verify, RelayTaskStatus::New}; }
    static BoardDragOutcome blockedNotAdjacent() { return {Kind::BlockedNotAdjacent, RelayTaskStatus::New}; }
    static BoardDragOutcome blockedHasChildren() { return {Kind::BlockedHasChildren, RelayTaskStatus::New}; }

    // Adjacency first, then children; the target alone decides the rest:
    // back to To Do is always "new", Done only ever verifies.
    static BoardDragOutcome decide(BoardColumn from, BoardColumn to, bool hasChildren);

    // Two advances are equal when their statuses are.
    bool operator==(const BoardDragOutcome &other) const
    {
        return kind == other.kind && (kind != Kind::Advance || status == other.status);
    }
};
