/*
 * Keeps one constant table of the strip's keys, which is read whole, by enum value or by raw text.
 */
#include "ComposerNavKey.h"

namespace ComposerNavKeys {

const std::array<Info, 8> &all()
{
    // The rows must follow the enum's order, because info uses the enum value as the index: Enter
    // is 4 and has the fifth row. A new key needs its row at the same place and a larger array
    // size.
    static const std::array<Info, 8> rows{{
        {ComposerNavKey::Up, "up", "Up", "chevron.up", "Up arrow",
         "Up arrow \u2014 or press \u2191 when the message box is empty"},
        {ComposerNavKey::Down, "down", "Down", "chevron.down", "Down arrow",
         "Down arrow \u2014 or press \u2193 when the message box is empty"},
        {ComposerNavKey::Left, "left", "Left", "chevron.left", "Left arrow",
         "Left arrow \u2014 or press \u2190 when the message box is empty"},
        {ComposerNavKey::Right, "right", "Right", "chevron.right", "Right arrow",
         "Right arrow \u2014 or press \u2192 when the message box is empty"},
        {ComposerNavKey::Enter, "enter", "Enter", "return", "Enter", "Enter"},
        {ComposerNavKey::Escape, "escape", "Escape", "escape", "Escape", "Escape"},
        {ComposerNavKey::Tab, "tab", "Tab", "arrow.right.to.line", "Tab", "Tab"},
        {ComposerNavKey::ClearLine, "clearLine", "C-u", "delete.left", "Clear line",
         "Clear the current line in the remote pane (Ctrl+U)"},
    }};
    return rows;
}

const Info &info(ComposerNavKey key)
{
    return all()[static_cast<size_t>(key)];
}

std::optional<ComposerNavKey> fromRaw(QStringView raw)
{
    for (const Info &row : all()) {
        // The match is case-sensitive: "clearLine" is found, while "clearline" and the tmux name
        // "C-u" give none.
        if (raw == QLatin1String(row.rawValue))
            return row.key;
    }
    return std::nullopt;
}

} // namespace ComposerNavKeys
