/*
 * Maps raw numbers and task statuses to board columns and tells whether two columns touch. The
 * range check and the adjacency test rely on the enum values running from 0 to 3 without gaps.
 */
#include "BoardColumn.h"

std::optional<BoardColumn> boardColumnFromRaw(int raw)
{
    if (raw < int(BoardColumn::ToDo) || raw > int(BoardColumn::Done))
        return std::nullopt;
    return BoardColumn(raw);
}

QList<BoardColumn> allBoardColumns()
{
    return {BoardColumn::ToDo, BoardColumn::InProgress, BoardColumn::NeedsReview, BoardColumn::Done};
}

BoardColumn boardColumnFor(RelayTaskStatus status)
{
    switch (status) {
    case RelayTaskStatus::New:
    case RelayTaskStatus::NeedsFix:
        return BoardColumn::ToDo;
    case RelayTaskStatus::InProgress:
        return BoardColumn::InProgress;
    case RelayTaskStatus::WorkerDone:
        return BoardColumn::NeedsReview;
    case RelayTaskStatus::Verified:
        return BoardColumn::Done;
    }
    // Reached only when status holds none of the values listed above.
    return BoardColumn::ToDo;
}

bool boardColumnsAdjacent(BoardColumn a, BoardColumn b)
{
    const int gap = int(a) - int(b);
    return gap == 1 || gap == -1;
}
