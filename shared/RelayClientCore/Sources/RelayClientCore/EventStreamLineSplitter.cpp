/*
 * Cuts chunks of bytes into lines, holding the unfinished tail in m_buffer from one feed to the
 * next. A line is decoded only once it is whole, so a UTF-8 character split across chunks
 * survives. finish belongs after the last chunk and hands out the tail.
 */
#include "EventStreamLineSplitter.h"

EventStreamLineSplitter::EventStreamLineSplitter(qsizetype maxLineBytes) : m_maxLineBytes(maxLineBytes) {}

QStringList EventStreamLineSplitter::feed(const QByteArray &bytes)
{
    QStringList lines;
    if (m_overflowed || bytes.isEmpty())
        return lines;
    qsizetype start = 0;
    if (m_skipLeadingLf) {
        // The LF of a CR LF pair split across two chunks.
        m_skipLeadingLf = false;
        if (bytes.front() == '\n')
            start = 1;
    }
    qsizetype lineStart = start;
    const qsizetype n = bytes.size();
    for (qsizetype i = start; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        m_buffer.append(bytes.constData() + lineStart, i - lineStart);
        // The line end is not counted, so a line of exactly the limit passes. Lines completed
        // earlier in this chunk are still returned.
        if (m_buffer.size() > m_maxLineBytes) {
            m_overflowed = true;
            m_buffer.clear();
            return lines;
        }
        if (!m_buffer.isEmpty())
            lines.append(QString::fromUtf8(m_buffer));
        m_buffer.clear();
        if (c == '\r') {
            if (i + 1 < n) {
                if (bytes[i + 1] == '\n')
                    ++i;
            } else {
                // "a\r" followed by "\nb" gives "a" and keeps "b".
                m_skipLeadingLf = true;
            }
        }
        lineStart = i + 1;
    }
    m_buffer.append(bytes.constData() + lineStart, n - lineStart);
    // Checking the unfinished tail too bounds the buffer when no line end ever comes.
    if (m_buffer.size() > m_maxLineBytes) {
        m_overflowed = true;
        m_buffer.clear();
    }
    return lines;
}

QStringList EventStreamLineSplitter::finish()
{
    QStringList lines;
    if (!m_overflowed && !m_buffer.isEmpty())
        lines.append(QString::fromUtf8(m_buffer));
    m_buffer.clear();
    m_skipLeadingLf = false;
    return lines;
}
