// Every symbol the kit draws, and every pictograph in the app's string
// tables, comes out as a glyph of a font the app installs, never as the
// empty box of a missing one (the paper clip and the picture of the attach
// buttons were boxes).

#include "support/TestMain.h"

#include <UiKit/SymbolGlyphs.h>

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QSet>
#include <QTextLayout>

#include <algorithm>

namespace {

// Whether every character of `text` finds a glyph in `font` or in a font the
// system falls back to (a character none has is glyph 0, the box).
bool drawsGlyphs(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun &run : runs) {
        for (const quint32 index : run.glyphIndexes()) {
            if (index == 0)
                return false;
        }
    }
    return true;
}

QFont symbolFont(bool bold)
{
    QFont font;
    font.setPixelSize(13);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return font;
}

} // namespace

class SymbolCoverageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everySymbolHasAGlyph_data()
    {
        QTest::addColumn<QString>("glyph");
        for (const QString &name : SymbolGlyphs::symbolNames())
            QTest::newRow(qPrintable(name)) << SymbolGlyphs::glyphFor(name);
    }

    void everySymbolHasAGlyph()
    {
        QFETCH(QString, glyph);
        QVERIFY(drawsGlyphs(glyph, symbolFont(false)));
        QVERIFY(drawsGlyphs(glyph, symbolFont(true)));
        // A block element fills its whole box: drawn as a symbol it reads as a smudge.
        const QList<uint> code = glyph.toUcs4();
        QVERIFY(std::none_of(code.cbegin(), code.cend(), [](uint c) { return c >= 0x2580 && c <= 0x259F; }));
    }

    void pictographsInTheStringTablesHaveGlyphs()
    {
        QSet<char32_t> seen;
        QDirIterator files(QStringLiteral(VORLIX_APP_SOURCE_DIR), {QStringLiteral("*.json"), QStringLiteral("*.qml")},
                           QDir::Files, QDirIterator::Subdirectories);
        int tables = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            tables += file.fileName().contains(QLatin1String("/strings/"));
            for (const char32_t c : QString::fromUtf8(file.readAll()).toUcs4()) {
                if (QChar::category(c) != QChar::Symbol_Other || seen.contains(c))
                    continue;
                seen.insert(c);
                const QString text = QString::fromUcs4(&c, 1);
                QVERIFY2(drawsGlyphs(text, symbolFont(false)),
                         qPrintable(QStringLiteral("U+%1 %2 in %3").arg(uint(c), 4, 16, QLatin1Char('0')).arg(text, file.fileName())));
            }
        }
        QVERIFY(tables > 0);
        QVERIFY(!seen.isEmpty());
    }
};

VORLIX_TEST_MAIN_GUI(SymbolCoverageTest)
#include "SymbolCoverageTest.moc"
