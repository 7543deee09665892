/*
 * Moves an optional index through the history, saving the draft when browsing starts and handing
 * it back when a step passes the newest entry.
 */
#include "ComposerHistoryRecall.h"

std::optional<QString> ComposerHistoryRecall::step(Direction direction, const QStringList &history,
                                                   const QString &draft)
{
    if (history.isEmpty())
        return std::nullopt;
    if (direction == Direction::Older) {
        // With three messages and no index this is 3, so the first older step shows entry 2, the
        // newest.
        const qsizetype current = m_index.value_or(history.size());
        if (current <= 0)
            return std::nullopt;
        // Later steps must not save, or a recalled message would replace the draft.
        if (!m_index)
            m_draftBeforeHistory = draft;
        m_index = current - 1;
    } else {
        if (!m_index)
            return std::nullopt;
        const qsizetype next = *m_index + 1;
        if (next >= history.size()) {
            m_index.reset();
            return m_draftBeforeHistory;
        }
        m_index = next;
    }
    // The history may have shrunk under an index kept across a send elsewhere.
    if (*m_index >= history.size())
        m_index = history.size() - 1;
    return history.at(*m_index);
}
