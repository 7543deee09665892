#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The list models of the Inbox views: rows keyed by a text, replaced as a
// whole by the store. A new list that keeps the old rows in order, with rows
// added in front and behind (an older page, a new message), inserts those and
// updates the rest in place, so views keep their items and scroll position;
// any other change resets the model.
template <typename Row>
class InboxRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    const QList<Row> &rows() const { return m_rows; }

    void setRows(const QList<Row> &next)
    {
        const qsizetype oldCount = m_rows.size();
        qsizetype front = -1;
        if (oldCount > 0 && next.size() >= oldCount) {
            for (qsizetype start = 0; start + oldCount <= next.size(); ++start) {
                if (keyOf(next.at(start)) != keyOf(m_rows.constFirst()))
                    continue;
                bool same = true;
                for (qsizetype i = 0; i < oldCount && same; ++i)
                    same = keyOf(next.at(start + i)) == keyOf(m_rows.at(i));
                if (same) {
                    front = start;
                    break;
                }
            }
        }
        if (front < 0) {
            beginResetModel();
            m_rows = next;
            endResetModel();
            return;
        }
        if (front > 0) {
            beginInsertRows(QModelIndex(), 0, int(front - 1));
            m_rows = next.mid(0, front) + m_rows;
            endInsertRows();
        }
        qsizetype firstChanged = -1;
        qsizetype lastChanged = -1;
        for (qsizetype i = 0; i < oldCount; ++i) {
            if (!(m_rows.at(front + i) == next.at(front + i))) {
                m_rows[front + i] = next.at(front + i);
                if (firstChanged < 0)
                    firstChanged = front + i;
                lastChanged = front + i;
            }
        }
        if (firstChanged >= 0)
            Q_EMIT dataChanged(index(int(firstChanged)), index(int(lastChanged)));
        const qsizetype back = next.size() - front - oldCount;
        if (back > 0) {
            beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + back - 1));
            m_rows += next.mid(front + oldCount);
            endInsertRows();
        }
    }

protected:
    virtual QString keyOf(const Row &row) const = 0;

private:
    QList<Row> m_rows;
};
