/*
 * Buffers raw bytes and turns them into trimmed text lines. Chunks go in as they arrive, and the
 * bytes after the last line feed wait in the buffer for the next chunk. Once the stream ends, a
 * final call flushes what is left.
 */
#include "InstallOutputReader.h"

QStringList InstallOutputReader::feed(const QByteArray &chunk)
{
    QStringList lines;
    m_pending.append(chunk);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = m_pending.indexOf('\n', start);
        if (end < 0)
            break;
        append(lines, m_pending.mid(start, end - start));
        start = end + 1;
    }
    m_pending.remove(0, start);
    // Only the unfinished rest is measured; a longer line whose line feed has arrived is handed on
    // whole.
    if (m_pending.size() > maxLineBytes) {
        // The cut never splits a UTF-8 sequence.
        qsizetype cut = m_pending.size();
        // Steps back over continuation bytes, then over their lead byte. With E2 82 at the end
        // both bytes stay buffered, and so does a complete last character.
        while (cut > 0 && (uchar(m_pending.at(cut - 1)) & 0xC0) == 0x80)
            --cut;
        if (cut > 0 && uchar(m_pending.at(cut - 1)) >= 0xC0)
            --cut;
        // Nothing but one sequence or stray continuation bytes: take it all, or the buffer would
        // keep growing.
        if (cut == 0)
            cut = m_pending.size();
        append(lines, m_pending.left(cut));
        m_pending.remove(0, cut);
    }
    return lines;
}

QStringList InstallOutputReader::finish()
{
    QStringList lines;
    append(lines, m_pending);
    m_pending.clear();
    return lines;
}

void InstallOutputReader::append(QStringList &lines, const QByteArray &bytes)
{
    QString line = QString::fromUtf8(bytes);
    qsizetype first = 0;
    qsizetype last = line.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < last && blank(line.at(first)))
        ++first;
    while (last > first && blank(line.at(last - 1)))
        --last;
    if (last > first)
        lines.append(line.mid(first, last - first));
}
