#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The untyped half of KeyedListModel: the row count QML binds to.
class KeyedListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();
};

// A list model over rows of one type, each row known by a key. A store hands
// it the whole new list; the model works out which rows came, went, moved or
// changed and tells views only that, so a view keeps its delegates, its
// current item and its scroll position while the same rows come back. A list
// with a key twice cannot be matched row to row and resets the model.
//
// A model names its roles (`roleNames`), says what a row shows under each
// (`rowData`) and what its key is (`keyOf`).
template <typename Row>
class KeyedListModel : public KeyedListModelBase {
public:
    using KeyedListModelBase::KeyedListModelBase;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
            return {};
        return rowData(m_rows.at(index.row()), role);
    }

    const QList<Row> &rows() const { return m_rows; }

    // The row of a key, or -1.
    int indexOfKey(const QString &key) const
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (keyOf(m_rows.at(i)) == key)
                return int(i);
        }
        return -1;
    }

    void setRows(const QList<Row> &next)
    {
        if (next == m_rows)
            return;
        const qsizetype before = m_rows.size();
        if (!uniqueKeys(next) || !uniqueKeys(m_rows)) {
            beginResetModel();
            m_rows = next;
            endResetModel();
        } else {
            removeGone(next);
            placeInOrder(next);
            updateChanged(next);
        }
        if (m_rows.size() != before)
            Q_EMIT countChanged();
    }

    // Every row's data again, for what it shows beside its own fields (the
    // language, the time).
    void refreshAll()
    {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
    }

protected:
    virtual QString keyOf(const Row &row) const = 0;
    virtual QVariant rowData(const Row &row, int role) const = 0;

private:
    bool uniqueKeys(const QList<Row> &rows) const
    {
        QSet<QString> seen;
        seen.reserve(rows.size());
        for (const Row &row : rows) {
            const QString key = keyOf(row);
            if (seen.contains(key))
                return false;
            seen.insert(key);
        }
        return true;
    }

    // Removes the rows whose keys the new list lacks, a run at a time.
    void removeGone(const QList<Row> &next)
    {
        QSet<QString> kept;
        kept.reserve(next.size());
        for (const Row &row : next)
            kept.insert(keyOf(row));
        qsizetype end = m_rows.size();
        while (end > 0) {
            if (kept.contains(keyOf(m_rows.at(end - 1)))) {
                --end;
                continue;
            }
            qsizetype first = end - 1;
            while (first > 0 && !kept.contains(keyOf(m_rows.at(first - 1))))
                --first;
            beginRemoveRows(QModelIndex(), int(first), int(end - 1));
            m_rows.remove(first, end - first);
            endRemoveRows();
            end = first;
        }
    }

    // Moves the remaining rows into the new order and inserts the new ones,
    // position by position.
    void placeInOrder(const QList<Row> &next)
    {
        QHash<QString, qsizetype> present;
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            present.insert(keyOf(m_rows.at(i)), i);
        qsizetype at = 0;
        while (at < next.size()) {
            const QString key = keyOf(next.at(at));
            if (at < m_rows.size() && keyOf(m_rows.at(at)) == key) {
                ++at;
                continue;
            }
            if (present.contains(key)) {
                qsizetype from = at + 1;
                while (keyOf(m_rows.at(from)) != key)
                    ++from;
                beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(at));
                m_rows.move(from, at);
                endMoveRows();
                ++at;
                continue;
            }
            qsizetype end = at + 1;
            while (end < next.size() && !present.contains(keyOf(next.at(end))))
                ++end;
            beginInsertRows(QModelIndex(), int(at), int(end - 1));
            for (qsizetype i = at; i < end; ++i)
                m_rows.insert(i, next.at(i));
            endInsertRows();
            at = end;
        }
    }

    // Takes the new rows' data, telling views of each run of changed rows.
    void updateChanged(const QList<Row> &next)
    {
        qsizetype i = 0;
        while (i < next.size()) {
            if (m_rows.at(i) == next.at(i)) {
                ++i;
                continue;
            }
            const qsizetype first = i;
            while (i < next.size() && !(m_rows.at(i) == next.at(i))) {
                m_rows[i] = next.at(i);
                ++i;
            }
            Q_EMIT dataChanged(index(int(first)), index(int(i - 1)));
        }
    }

    QList<Row> m_rows;
};
