/*
 * Compares each non-empty session id with the last one kept; the first id only sets the baseline.
 */
#include "DaemonGenerationTracker.h"

bool DaemonGenerationTracker::observe(const std::optional<QString> &sessionId)
{
    if (!sessionId || sessionId->isEmpty())
        return false;
    if (!m_sessionId) {
        m_sessionId = sessionId;
        return false;
    }
    const bool changed = *m_sessionId != *sessionId;
    m_sessionId = sessionId;
    return changed;
}
