/*
 * Turns dotted symbol names into short strings that a text element can show as icons. One constant
 * table holds the pairs: glyphFor() looks a single name up in it and symbolNames() lists its keys
 * in sorted order, so a new entry shows up in both without further work. The table is built on
 * first use and does not change afterwards, which leaves the two methods without any required call
 * order. A name absent from the table is not an error but comes out as a bullet.
 */
#include "SymbolGlyphs.h"

#include <QHash>

namespace {

// Each glyph is drawn by a font the app installs (scripts/install-deps):
// DejaVu, and Symbola for the pictographs DejaVu lacks (paper clip, picture,
// key).
const QHash<QString, QString> &symbolTable()
{
    // A local static is initialised on the first call, even when several threads arrive together,
    // and later calls share it. Keys must be unique: the hash inserts the pairs in order, so a
    // repeated key would silently replace the earlier glyph. Values may repeat, and a filled
    // variant often shares the glyph of its outline, as "gearshape" and "gearshape.fill" do, while
    // "star" and "star.fill" differ; a glyph therefore cannot be mapped back to one name. Variants
    // need entries of their own, because nothing strips a suffix: "folder" is found, "folder.fill"
    // is not.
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
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("\u21BA")},
        {QStringLiteral("lock.fill"), QStringLiteral("\u26BF")},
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
        {QStringLiteral("text.alignleft"), QStringLiteral("\u2630")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("\u261D")},
        {QStringLiteral("bolt.horizontal.circle"), QStringLiteral("\u26A1")},
        {QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("\u25C9")},
        {QStringLiteral("person.crop.circle.badge.exclamationmark"), QStringLiteral("\u263B")},
        {QStringLiteral("rectangle.on.rectangle.slash"), QStringLiteral("\u25EB")},
        {QStringLiteral("circle.fill"), QStringLiteral("\u25CF")},
        {QStringLiteral("record.circle"), QStringLiteral("\u25C9")},
        {QStringLiteral("square"), QStringLiteral("\u2610")},
        {QStringLiteral("checkmark.square"), QStringLiteral("\u2611")},
        {QStringLiteral("play.fill"), QStringLiteral("\u25B6")},
        {QStringLiteral("command"), QStringLiteral("\u2318")},
        {QStringLiteral("delete.left"), QStringLiteral("\u232B")},
        {QStringLiteral("person.2.slash"), QStringLiteral("\u2298")},
        {QStringLiteral("server.rack"), QStringLiteral("\u2261")},
        {QStringLiteral("terminal"), QStringLiteral("\u2328")},
        {QStringLiteral("person.3"), QStringLiteral("\u263A")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("\u229E")},
        {QStringLiteral("chart.bar.xaxis"), QStringLiteral("\u2587")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("\u2714")},
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("\u2692")},
        {QStringLiteral("checklist"), QStringLiteral("\u2630")},
        {QStringLiteral("chevron.left"), QStringLiteral("\u2039")},
        {QStringLiteral("globe"), QStringLiteral("\u25CE")},
        {QStringLiteral("eject"), QStringLiteral("\u23CF")},
        {QStringLiteral("macwindow"), QStringLiteral("\u25A3")},
        {QStringLiteral("macwindow.badge.plus"), QStringLiteral("\u25A2")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("\u21E5")},
        {QStringLiteral("power"), QStringLiteral("\u2299")},
        {QStringLiteral("arrow.clockwise.circle"), QStringLiteral("\u21BB")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("\u2193")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("\u2193")},
        {QStringLiteral("doc.text"), QStringLiteral("\u25A4")},
        {QStringLiteral("exclamationmark.arrow.triangle.2.circlepath"), QStringLiteral("\u27F3")},
        {QStringLiteral("exclamationmark.octagon.fill"), QStringLiteral("\u26A0")},
        {QStringLiteral("folder"), QStringLiteral("\u25AD")},
        {QStringLiteral("iphone"), QStringLiteral("\u25AF")},
        {QStringLiteral("key.horizontal"), QStringLiteral("\u22B8")},
        {QStringLiteral("network"), QStringLiteral("\u21C4")},
        {QStringLiteral("person.badge.key.fill"), QStringLiteral("\u263A")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("\u263A")},
        {QStringLiteral("pin.fill"), QStringLiteral("\u26B2")},
        {QStringLiteral("play.circle"), QStringLiteral("\u25B6")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("?")},
        {QStringLiteral("stop.circle"), QStringLiteral("\u25A0")},
        {QStringLiteral("chart.bar"), QStringLiteral("\u2587")},
        {QStringLiteral("bolt.shield"), QStringLiteral("\u26A1")},
        {QStringLiteral("cloud.fill"), QStringLiteral("\u2601")},
        {QStringLiteral("qrcode.viewfinder"), QStringLiteral("\u25A6")},
        {QStringLiteral("chevron.up"), QStringLiteral("\u2303")},
        {QStringLiteral("chevron.down"), QStringLiteral("\u2304")},
        {QStringLiteral("chevron.right"), QStringLiteral("\u203A")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("\u21C5")},
        {QStringLiteral("crown.fill"), QStringLiteral("\u265B")},
        {QStringLiteral("person.3.fill"), QStringLiteral("\U0001F465")},
        {QStringLiteral("person.3.sequence.fill"), QStringLiteral("\U0001F465")},
        {QStringLiteral("square.grid.2x2.fill"), QStringLiteral("\u25A6")},
        {QStringLiteral("trash"), QStringLiteral("\U0001F5D1")},
        {QStringLiteral("arrow.turn.down.right"), QStringLiteral("\u21B3")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("\u2295")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("\U0001F5A5")},
        {QStringLiteral("lock.shield"), QStringLiteral("\U0001F512")},
        {QStringLiteral("xmark.shield"), QStringLiteral("\u26D4")},
        {QStringLiteral("person.fill"), QStringLiteral("\u263B")},
        {QStringLiteral("square.on.square"), QStringLiteral("\u2750")},
        {QStringLiteral("return"), QStringLiteral("\u21B5")},
        {QStringLiteral("escape"), QStringLiteral("\u238B")},
        {QStringLiteral("arrow.right.to.line"), QStringLiteral("\u21E5")},
        {QStringLiteral("paperclip"), QStringLiteral("\U0001F4CE")},
        {QStringLiteral("photo"), QStringLiteral("\U0001F5BC")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("\u2016")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("\u2B06")},
        {QStringLiteral("terminal.fill"), QStringLiteral("\u2328")},
    };
    // Handing out a reference is sound because the static lives until the program exits; callers
    // get it const, so the pairs stay as built.
    return table;
}

} // namespace

// Matches the whole name exactly, including case and dots. The result is text, not a single
// character: the entries written with \U, such as "trash" or "paperclip", lie beyond U+FFFF and
// take two QChars, so code that keeps only the first one would cut the glyph in half.
QString SymbolGlyphs::glyphFor(const QString &symbolName)
{
    // The second argument is what value() returns for a missing key; the table itself is not
    // extended by the look-up. No entry uses U+2022 as its glyph, so a bullet on screen tells that
    // the name has no entry, whereas an empty default would leave nothing to see.
    return symbolTable().value(symbolName, QStringLiteral("\u2022"));
}

// Gives the names without their glyphs; passing each one to glyphFor() yields its table entry and
// not the bullet.
QStringList SymbolGlyphs::symbolNames()
{
    // keys() builds a new list, so the sort below leaves the table untouched; the copy and the
    // sort are repeated on each call.
    QStringList names = symbolTable().keys();
    // A QHash has no dependable order, and it can change from one run to the next, so sorting is
    // what makes the list stable. The comparison is case-sensitive by character code: a dot comes
    // before digits and digits before letters, which puts "checkmark" ahead of "checkmark.circle",
    // and "person.2.slash" ahead of "person.3" and "person.badge.key.fill".
    names.sort();
    return names;
}
