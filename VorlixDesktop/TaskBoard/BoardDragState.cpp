/*
 * Follows one drag over the board: startDrag() names the card, setTargeted() keeps the hovered
 * column, highlight() judges that column and handleDrop() accepts or refuses the card and queues
 * the move. The source column is looked up in the store's tasks at each read, not stored, so it
 * follows a task that changes column during the drag.
 */
#include "BoardDragState.h"

#include "MacTaskBoardStore.h"

#include <RelayClientCore/BoardColumn.h>

#include <QCoroTask>

void BoardDragState::setStore(MacTaskBoardStore *store)
{
    if (m_store == store)
        return;
    // Without this the former store's task changes would go on raising sourceColumnChanged.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &MacTaskBoardStore::tasksChanged, this, &BoardDragState::sourceColumnChanged);
    Q_EMIT storeChanged();
    // The source column depends on both the store and the dragged id, so both setters announce it.
    Q_EMIT sourceColumnChanged();
}

void BoardDragState::setDraggedTaskId(const QString &taskId)
{
    if (m_draggedTaskId == taskId)
        return;
    m_draggedTaskId = taskId;
    Q_EMIT draggedTaskIdChanged();
    Q_EMIT sourceColumnChanged();
}

int BoardDragState::sourceColumn() const
{
    if (m_draggedTaskId.isEmpty() || !m_store)
        return -1;
    for (const RelayTaskItem &task : m_store->tasks()) {
        if (task.id == m_draggedTaskId)
            return int(boardColumnFor(task.effectiveStatus()));
    }
    // A dragged task that has left the store's list has no column, and a drop of it is refused.
    return -1;
}

void BoardDragState::startDrag(const QString &taskId)
{
    setDraggedTaskId(taskId);
}

BoardDragState::Highlight BoardDragState::highlight(int column) const
{
    // The sign is tested first: with nothing hovered, highlight(-1) would otherwise match -1 and
    // go on.
    if (m_hoveredColumn < 0 || m_hoveredColumn != column)
        return Highlight::None;
    const int source = sourceColumn();
    if (source < 0)
        return Highlight::None;
    // Neighbours are exactly one apart: from column 1, columns 0 and 2 are Adjacent, while 3 and
    // column 1 itself are NotAdjacent.
    return source - column == 1 || column - source == 1 ? Highlight::Adjacent : Highlight::NotAdjacent;
}

void BoardDragState::setTargeted(int column, bool targeted)
{
    if (targeted) {
        if (m_hoveredColumn != column) {
            m_hoveredColumn = column;
            Q_EMIT hoveredColumnChanged();
        }
        return;
    }
    if (m_hoveredColumn == column) {
        m_hoveredColumn = -1;
        Q_EMIT hoveredColumnChanged();
    }
}

bool BoardDragState::handleDrop(int column)
{
    const auto target = boardColumnFromRaw(column);
    if (m_draggedTaskId.isEmpty() || !target || !m_store)
        return false;
    const int source = sourceColumn();
    if (source < 0 || (source - column != 1 && column - source != 1))
        return false;
    // The move starts once the drop has been delivered: the card it takes
    // away is still handling the release that dropped it.
    QPointer<BoardDragState> self(this);
    // Card and target are copied at the drop, so what happens before the queued call runs cannot
    // redirect the move.
    QMetaObject::invokeMethod(
        this,
        [self, store = QPointer<MacTaskBoardStore>(m_store), taskId = m_draggedTaskId, to = *target] {
            // The values are passed as parameters, not captured: a coroutine keeps its parameters
            // across a suspension, but captures would die with the lambda object.
            [](QPointer<BoardDragState> state, QPointer<MacTaskBoardStore> store, QString taskId,
               BoardColumn to) -> QCoro::Task<> {
                // Store and state can each be gone by now, so each is tested right before use.
                // Without a store nothing moves, but the drag is still cleared.
                if (store)
                    co_await store->handleDrag(taskId, to);
                if (state)
                    state->setDraggedTaskId({});
            }(self, store, taskId, to);
        },
        Qt::QueuedConnection);
    return true;
}
