#include "TerminalGridMemory.h"

#include <algorithm>

namespace {

bool sameMeasure(const QSizeF &viewport, double fontSize, bool scrollback, const QSizeF &otherViewport,
                 double otherFontSize, bool otherScrollback)
{
    return viewport == otherViewport && fontSize == otherFontSize && scrollback == otherScrollback;
}

} // namespace

std::optional<TerminalGridMemory::Grid> TerminalGridMemory::grid(const QSizeF &viewport, double fontSize,
                                                                 bool scrollback) const
{
    for (const Entry &entry : m_entries) {
        if (sameMeasure(viewport, fontSize, scrollback, entry.viewport, entry.fontSize, entry.scrollback))
            return entry.grid;
    }
    return std::nullopt;
}

void TerminalGridMemory::remember(const QSizeF &viewport, double fontSize, bool scrollback, Grid grid)
{
    std::erase_if(m_entries, [&](const Entry &entry) {
        return sameMeasure(viewport, fontSize, scrollback, entry.viewport, entry.fontSize, entry.scrollback);
    });
    m_entries.push_back({viewport, fontSize, scrollback, grid});
    if (m_entries.size() > capacity)
        m_entries.erase(m_entries.begin());
}
