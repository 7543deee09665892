/*
 * Fills a translated format with a text's shown and full lengths.
 */
#include "TextBounds.h"

#include <Foundation/LanguageManager.h>

QString TextBounds::cutNote(const QString &format, const BoundedText &text) const
{
    return LanguageManager::shared().fill(format, {text.shownLength(), text.length()});
}
