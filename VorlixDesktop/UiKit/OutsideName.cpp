#include "OutsideName.h"

namespace {

bool reordersText(char16_t c)
{
    return c == 0x061C                       // Arabic letter mark
        || c == 0x200E || c == 0x200F        // left-to-right and right-to-left marks
        || (c >= 0x202A && c <= 0x202E)      // embeddings, pop, overrides
        || (c >= 0x2066 && c <= 0x2069);     // isolates and their pop
}

// The visible stand-in for a control character, or 0 when `c` is none.
char16_t visibleControl(char16_t c)
{
    if (c < 0x20)
        return char16_t(0x2400 + c);         // the control pictures: ␀ … ␟
    if (c == 0x7F)
        return 0x2421;                       // ␡
    if (c >= 0x80 && c <= 0x9F)
        return 0xFFFD;                       // the C1 controls have no pictures
    if (c == 0x2028 || c == 0x2029)
        return 0x2424;                       // ␤ for the line and paragraph separators
    return 0;
}

} // namespace

namespace {

QString cleaned(const QString &text, bool keepsLines)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar each : text) {
        const char16_t c = each.unicode();
        if (reordersText(c))
            continue;
        const bool kept = keepsLines && (c == u'\n' || c == u'\t');
        const char16_t visible = kept ? 0 : visibleControl(c);
        shown.append(QChar(visible ? visible : c));
    }
    return shown;
}

} // namespace

QString OutsideName::display(const QString &name)
{
    return cleaned(name, false);
}

QString OutsideName::displayText(const QString &text)
{
    return cleaned(text, true);
}
