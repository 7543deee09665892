#include "SymbolGlyphs.h"

#include <QHash>

QString SymbolGlyphs::glyphFor(const QString &symbolName)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("checkmark"), QStringLiteral("\u2713")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("\u2714")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("\u2714")},
        {QStringLiteral("info.circle"), QStringLiteral("\u2139")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("\u2139")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("\u26A0")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("\u26A0")},
        {QStringLiteral("exclamationmark.octagon"), QStringLiteral("\u26A0")},
        {QStringLiteral("xmark"), QStringLiteral("\u2715")},
        {QStringLiteral("xmark.circle"), QStringLiteral("\u2716")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("\u2716")},
        {QStringLiteral("arrow.right"), QStringLiteral("\u2192")},
        {QStringLiteral("arrow.right.circle.fill"), QStringLiteral("\u279C")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("\u21BB")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("\u27F3")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("\u2197")},
        {QStringLiteral("gearshape"), QStringLiteral("\u2699")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("\u2699")},
        {QStringLiteral("envelope"), QStringLiteral("\u2709")},
        {QStringLiteral("tray"), QStringLiteral("\u2709")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("\u2315")},
        {QStringLiteral("star"), QStringLiteral("\u2606")},
        {QStringLiteral("star.fill"), QStringLiteral("\u2605")},
        {QStringLiteral("bolt"), QStringLiteral("\u26A1")},
        {QStringLiteral("bolt.fill"), QStringLiteral("\u26A1")},
        {QStringLiteral("cloud"), QStringLiteral("\u2601")},
        {QStringLiteral("plus"), QStringLiteral("+")},
        {QStringLiteral("minus"), QStringLiteral("\u2212")},
        {QStringLiteral("ellipsis"), QStringLiteral("\u2026")},
        {QStringLiteral("line.3.horizontal"), QStringLiteral("\u2630")},
        {QStringLiteral("circle"), QStringLiteral("\u25CB")},
        {QStringLiteral("circle.fill"), QStringLiteral("\u25CF")},
        {QStringLiteral("record.circle"), QStringLiteral("\u25C9")},
        {QStringLiteral("square"), QStringLiteral("\u2610")},
        {QStringLiteral("checkmark.square"), QStringLiteral("\u2611")},
        {QStringLiteral("play.fill"), QStringLiteral("\u25B6")},
        {QStringLiteral("command"), QStringLiteral("\u2318")},
        {QStringLiteral("delete.left"), QStringLiteral("\u232B")},
        {QStringLiteral("person.2.slash"), QStringLiteral("\u2298")},
        {QStringLiteral("server.rack"), QStringLiteral("\u2261")},
    };
    return table.value(symbolName, QStringLiteral("\u2022"));
}
