#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MacTaskBoardStore.h"

// The board page's drag state, shared by its columns and cards: the card
// whose drag started last and the column a drag hovers. A column may take a
// card only from its neighbour; whether the drop then moves, verifies or
// does nothing is the store's decision. Columns are BoardColumn raw values
// (0 To Do ... 3 Done), -1 for none.
class BoardDragState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MacTaskBoardStore *store READ store WRITE setStore NOTIFY storeChanged)
    // "" when no card is dragged; stays set after a refused or cancelled
    // drag until the next drag starts.
    Q_PROPERTY(QString draggedTaskId READ draggedTaskId NOTIFY draggedTaskIdChanged)
    Q_PROPERTY(int hoveredColumn READ hoveredColumn NOTIFY hoveredColumnChanged)
    // The dragged card's column (its effective status'), -1 when none.
    Q_PROPERTY(int sourceColumn READ sourceColumn NOTIFY sourceColumnChanged)
public:
    enum class Highlight { None, Adjacent, NotAdjacent };
    Q_ENUM(Highlight)

    explicit BoardDragState(QObject *parent = nullptr) : QObject(parent) {}

    MacTaskBoardStore *store() const { return m_store; }
    void setStore(MacTaskBoardStore *store);
    QString draggedTaskId() const { return m_draggedTaskId; }
    int hoveredColumn() const { return m_hoveredColumn; }
    int sourceColumn() const;

    Q_INVOKABLE void startDrag(const QString &taskId);
    Q_INVOKABLE Highlight highlight(int column) const;
    // A column's hover flag: true takes the hover; false gives it up only
    // while this column still holds it (a late leave never clears the next).
    Q_INVOKABLE void setTargeted(int column, bool targeted);
    // Whether the column takes the dragged card: true at once for a card from
    // the neighbouring column, the store's action following; the drag is
    // cleared once that has ended.
    Q_INVOKABLE bool handleDrop(int column);

Q_SIGNALS:
    void storeChanged();
    void draggedTaskIdChanged();
    void hoveredColumnChanged();
    void sourceColumnChanged();

private:
    void setDraggedTaskId(const QString &taskId);

    QPointer<MacTaskBoardStore> m_store;
    QString m_draggedTaskId;
    int m_hoveredColumn = -1;
};
