/*
 * Keeps a paused transcript as three parts: an optional replacement, a trim count for the head of
 * whatever comes first, and a backlog that follows it.
 */
#include "TranscriptPauseBuffer.h"

#include "TranscriptCanvasRules.h"

#include <algorithm>

void TranscriptPauseBuffer::append(const QStringList &newLines, qsizetype trimmedFromHead, qsizetype displayedCount)
{
    m_newLineCount += newLines.size();
    // The model's head trim first takes lines of what the backlog will be
    // appended to (the replacement when one is pending), then lines of the
    // backlog itself.
    const qsizetype base = m_replacement ? m_replacement->size() : displayedCount;
    // The trim total stops at the base size. With 100 lines shown, 98 already trimmed and 5 more
    // dropped, 2 come from the base and the remaining 3 from the backlog.
    const qsizetype fromBase = std::clamp<qsizetype>(trimmedFromHead, 0, std::max<qsizetype>(base - m_trimTotal, 0));
    m_trimTotal += fromBase;
    QStringList backlog = m_backlog + newLines;
    const qsizetype fromBacklog = std::min(std::max<qsizetype>(trimmedFromHead - fromBase, 0), backlog.size());
    backlog.remove(0, fromBacklog);
    m_backlog = TranscriptCanvasRules::cappedBacklog({}, backlog);
}

void TranscriptPauseBuffer::replace(const QStringList &lines)
{
    // Earlier appends and trims referred to the lines now replaced, so keeping them would
    // duplicate or cut the wrong ones.
    m_backlog.clear();
    m_trimTotal = 0;
    m_replacement = lines;
    m_newLineCount += lines.size();
}

TranscriptPauseBuffer::Resume TranscriptPauseBuffer::takeForResume()
{
    Resume resume;
    if (m_replacement) {
        QStringList lines = *m_replacement;
        lines.remove(0, std::min(m_trimTotal, lines.size()));
        lines += m_backlog;
        resume = {Resume::Kind::Replace, lines, 0};
    } else if (!m_backlog.isEmpty() || m_trimTotal > 0) {
        resume = {Resume::Kind::Append, m_backlog, m_trimTotal};
    }
    clear();
    return resume;
}

void TranscriptPauseBuffer::clear()
{
    // The new-line count is left as it is here; resetNewLineCount() clears it separately.
    m_backlog.clear();
    m_trimTotal = 0;
    m_replacement.reset();
}
