#pragma once

#include <QtGlobal>

// How many transcript lines a viewer keeps.
namespace TerminalCanvasScrollbackCap {
inline constexpr qsizetype maxLines = 500;
}
