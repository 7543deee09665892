/*
 * Keeps rows in place and stamps each with a rising counter when it is shown, so age is read from
 * the stamps and not from the row order. A switch trims to one row above capacity at once, and a
 * single-shot timer trims the rest later.
 */
#include "KeptTerminalKeys.h"

#include <algorithm>

KeptTerminalKeys::KeptTerminalKeys(QObject *parent) : KeyedListModel(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleDelay);
    connect(&m_settle, &QTimer::timeout, this, [this]() { setRows(evicted(rows(), m_capacity)); });
}

void KeptTerminalKeys::setCurrent(const QString &key)
{
    if (m_current == key)
        return;
    // Set before evicted() runs, since that spares the row whose key is current.
    m_current = key;
    QList<KeptTerminal> kept = rows();
    if (!key.isEmpty()) {
        const auto found = std::find_if(kept.begin(), kept.end(), [&](const KeptTerminal &k) { return k.key == key; });
        if (found != kept.end())
            found->lastShown = ++m_clock;
        else
            kept.append({key, ++m_clock});
    }
    // With capacity 3 and A, B, C kept, showing D leaves four rows until the timer drops A.
    // Showing E before that drops A at once and restarts the timer.
    setRows(evicted(kept, m_capacity + 1));
    if (rows().size() > m_capacity)
        m_settle.start();
    Q_EMIT currentChanged();
}

void KeptTerminalKeys::setCapacity(int capacity)
{
    capacity = std::max(1, capacity);
    if (m_capacity == capacity)
        return;
    m_capacity = capacity;
    Q_EMIT capacityChanged();
    // The trim below already goes down to the new capacity, so a waiting one has nothing left to
    // do.
    m_settle.stop();
    setRows(evicted(rows(), m_capacity));
}

QList<KeptTerminal> KeptTerminalKeys::evicted(QList<KeptTerminal> kept, int limit) const
{
    while (kept.size() > limit) {
        auto oldest = kept.end();
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->key != m_current && (oldest == kept.end() || it->lastShown < oldest->lastShown))
                oldest = it;
        }
        // Nothing but the current row is left to choose, and erasing end() would be undefined.
        if (oldest == kept.end())
            break;
        kept.erase(oldest);
    }
    return kept;
}

QVariant KeptTerminalKeys::rowData(const KeptTerminal &kept, int role) const
{
    return role == TerminalKeyRole ? QVariant(kept.key) : QVariant();
}

QHash<int, QByteArray> KeptTerminalKeys::roleNames() const
{
    return {{TerminalKeyRole, "terminalKey"}};
}
