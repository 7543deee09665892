#pragma once

#include <QSizeF>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The grids terminal pages measured, by the view's size and font: a page
// fits the same grid into the same size at the same font, so an attach of a
// view of that size uses that grid instead of waiting for its page to measure
// it (a page that still loads could not yet). Shared by the views of one
// app (main thread only); the newest few sizes are kept.
class TerminalGridMemory {
public:
    using Grid = std::pair<int64_t, int64_t>;  // cols, rows

    static constexpr std::size_t capacity = 8;

    // The grid a page measured for this size and font; none when no page did.
    std::optional<Grid> grid(const QSizeF &viewport, double fontSize, bool scrollback) const;
    void remember(const QSizeF &viewport, double fontSize, bool scrollback, Grid grid);

private:
    struct Entry {
        QSizeF viewport;
        double fontSize = 0;
        bool scrollback = true;
        Grid grid;
        bool measures(const QSizeF &otherViewport, double otherFontSize, bool otherScrollback) const
        {
            return viewport == otherViewport && fontSize == otherFontSize && scrollback == otherScrollback;
        }
    };
    std::vector<Entry> m_entries;  // newest last
};
