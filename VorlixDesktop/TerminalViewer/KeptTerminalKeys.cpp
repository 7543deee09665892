#include "KeptTerminalKeys.h"

#include <algorithm>

KeptTerminalKeys::KeptTerminalKeys(QObject *parent) : QAbstractListModel(parent) {}

void KeptTerminalKeys::setCurrent(const QString &key)
{
    if (m_current == key)
        return;
    m_current = key;
    if (!key.isEmpty()) {
        const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.key == key; });
        if (found != m_entries.end()) {
            found->lastShown = ++m_clock;
        } else {
            const int row = int(m_entries.size());
            beginInsertRows({}, row, row);
            m_entries.push_back({key, ++m_clock});
            endInsertRows();
        }
    }
    Q_EMIT currentChanged();
    evict();
}

void KeptTerminalKeys::setCapacity(int capacity)
{
    capacity = std::max(1, capacity);
    if (m_capacity == capacity)
        return;
    m_capacity = capacity;
    Q_EMIT capacityChanged();
    evict();
}

void KeptTerminalKeys::evict()
{
    while (int(m_entries.size()) > m_capacity) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->key != m_current && (oldest == m_entries.end() || it->lastShown < oldest->lastShown))
                oldest = it;
        }
        if (oldest == m_entries.end())
            return;
        const int row = int(oldest - m_entries.begin());
        beginRemoveRows({}, row, row);
        m_entries.erase(oldest);
        endRemoveRows();
    }
}

int KeptTerminalKeys::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant KeptTerminalKeys::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != TerminalKeyRole)
        return {};
    return m_entries[size_t(index.row())].key;
}

QHash<int, QByteArray> KeptTerminalKeys::roleNames() const
{
    return {{TerminalKeyRole, "terminalKey"}};
}
