/*
 * Builds the canvas font from the system's fixed-pitch font and adds the bundled icon family, if
 * one loaded, behind it.
 */
#include "AnsiCanvasFont.h"

#include <AnsiCore/AnsiParser.h>

#include <QCoreApplication>
#include <QFontDatabase>

namespace AnsiCanvasFont {

QString iconFallbackFamily()
{
    // The static is filled on the first call, so a failed lookup is remembered as an empty name
    // and not tried again.
    static const QString family = [] {
        const QString path = AnsiParser::resolveBundledNerdFontPath(QCoreApplication::applicationDirPath());
        if (path.isEmpty())
            return QString();
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

QFont canvasFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // A size of 0.4 rounds to 0 and is raised to 1, because Qt refuses pixel sizes of zero or
    // less.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    const QString icons = iconFallbackFamily();
    if (!icons.isEmpty())
        font.setFamilies({font.family(), icons});
    return font;
}

} // namespace AnsiCanvasFont
