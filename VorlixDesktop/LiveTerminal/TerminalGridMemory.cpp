/*
 * Finds and records measured grids in a short list keyed by view size, font size and scrollback.
 * Remembering a known key removes its entry and appends the new one, so the front is the least
 * recently remembered.
 */
#include "TerminalGridMemory.h"

#include <algorithm>

std::optional<TerminalGridMemory::Grid> TerminalGridMemory::grid(const QSizeF &viewport, double fontSize,
                                                                 bool scrollback) const
{
    for (const Entry &entry : m_entries) {
        if (entry.measures(viewport, fontSize, scrollback))
            return entry.grid;
    }
    return std::nullopt;
}

void TerminalGridMemory::remember(const QSizeF &viewport, double fontSize, bool scrollback, Grid grid)
{
    std::erase_if(m_entries, [&](const Entry &entry) { return entry.measures(viewport, fontSize, scrollback); });
    m_entries.push_back({viewport, fontSize, scrollback, grid});
    // One entry is added per call, so dropping one is enough: a ninth key pushes out the front.
    if (m_entries.size() > capacity)
        m_entries.erase(m_entries.begin());
}
