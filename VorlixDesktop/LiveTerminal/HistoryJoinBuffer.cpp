/*
 * Holds one history stream back until it ends, so that finish() can hand it over whole, and lets
 * it through unjoined once it would outgrow the capacity.
 */
#include "HistoryJoinBuffer.h"

#include "RealTerminalLog.h"

#include <utility>

void HistoryJoinBuffer::collect()
{
    if (m_mode == Mode::closed)
        m_mode = Mode::collecting;
}

std::optional<QByteArray> HistoryJoinBuffer::add(const QByteArray &chunk)
{
    if (m_mode != Mode::collecting)
        return chunk;
    // A total equal to the capacity still fits: with room for 10 bytes, 6 held plus 4 are kept,
    // while 6 plus 5 release all 11 at once.
    if (m_collected.size() + chunk.size() <= m_capacity) {
        m_collected.append(chunk);
        return std::nullopt;
    }
    qCWarning(lcRealTerminal) << "history stream over" << m_capacity << "bytes; passed on without joining";
    m_mode = Mode::passing;
    QByteArray now = std::exchange(m_collected, QByteArray());
    now.append(chunk);
    return now;
}

std::optional<QByteArray> HistoryJoinBuffer::finish()
{
    const Mode mode = std::exchange(m_mode, Mode::closed);
    QByteArray collected = std::exchange(m_collected, QByteArray());
    if (mode != Mode::collecting)
        return std::nullopt;
    return collected;
}

void HistoryJoinBuffer::reset()
{
    m_mode = Mode::closed;
    m_collected = QByteArray();
}
