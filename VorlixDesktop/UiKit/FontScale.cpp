/*
 * Builds a font token from the system's fixed-width font or the application's own font.
 */
#include "FontScale.h"

#include <QFontDatabase>
#include <QGuiApplication>

QFont FontScale::make(int size, QFont::Weight weight, bool monospaced)
{
    // Without an application object there is no application font to ask for, so a default QFont
    // serves.
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                            : (qGuiApp ? QGuiApplication::font() : QFont());
    font.setPixelSize(size);
    if (!monospaced)
        font.setWeight(weight);
    return font;
}
