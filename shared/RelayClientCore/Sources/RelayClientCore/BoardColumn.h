#pragma once

#include <RelayClientCore/RelayTaskStatus.h>

#include <QList>

#include <optional>

// The four columns of the agent teams' task board, left to right. A task's
// column follows its effective status (its roll-up's, when it has one).
enum class BoardColumn {
    ToDo = 0,
    InProgress = 1,
    NeedsReview = 2,
    Done = 3,
};

// The column for 0...3; none for any other number.
std::optional<BoardColumn> boardColumnFromRaw(int raw);
QList<BoardColumn> allBoardColumns();
// New and sent-back tasks share To Do.
BoardColumn boardColumnFor(RelayTaskStatus status);
// Neighbours: raw values one apart (a column is not its own neighbour).
bool boardColumnsAdjacent(BoardColumn a, BoardColumn b);
