#pragma once

#include <QFont>

// The monospaced font of the terminal surfaces, with the icon-glyph font
// (when the app ships one) as the fallback for symbols the system's
// monospaced font lacks. The icon font is located and loaded once per run.
namespace AnsiCanvasFont {

QFont canvasFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// The loaded icon font's family, or an empty text.
QString iconFallbackFamily();

} // namespace AnsiCanvasFont
