/*
 * Checks the conversion from escape-laden pane text to styled runs, the links laid over them, and
 * the lookup of the icon font. The table tests write ESC as "^" and turn the resulting runs into
 * short strings, so a row shows input and outcome side by side. Conversion and link rows also
 * check that the runs tile the text, because a view slices the text by run offsets. A random test
 * holds the scanner to the published pattern.
 */
#include <AnsiCore/AnsiContrast.h>
#include <AnsiCore/AnsiParser.h>

#include "support/TestMain.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// The two sides differ, so a conversion that swapped or flattened them would not compare equal.
const AnsiThemedColor kDefaultForeground = AnsiThemedColor::themed(AnsiRgb::rgb(0.14, 0.16, 0.20), AnsiRgb::rgb(0.86, 0.87, 0.89));

// A name missing from the table yields a default-constructed colour, black on both sides, rather
// than an error.
AnsiThemedColor namedColour(const QString &name)
{
    const AnsiPalette &p = AnsiPalette::adaptive();
    const QHash<QString, AnsiThemedColor> table{
        {QStringLiteral("default"), kDefaultForeground}, {QStringLiteral("red"), p.red},
        {QStringLiteral("green"), p.green},               {QStringLiteral("blue"), p.blue},
        {QStringLiteral("brightBlue"), p.brightBlue},     {QStringLiteral("dim"), p.dim},
        {QStringLiteral("accent"), AnsiThemedColor::plain(AnsiParser::linkAccent)},
    };
    return table.value(name);
}

// "text|b|colour" per run ("b" for bold, empty otherwise).
QStringList describe(const AnsiStyledText &styled)
{
    QStringList out;
    for (const AnsiRun &run : styled.runs) {
        // Stays "?" for a colour outside the list, so an unexpected colour shows up in the failed
        // comparison.
        QString colour = QStringLiteral("?");
        for (const QString &name : {QStringLiteral("default"), QStringLiteral("red"), QStringLiteral("green"),
                                    QStringLiteral("blue"), QStringLiteral("brightBlue"), QStringLiteral("dim"),
                                    QStringLiteral("accent")}) {
            if (namedColour(name) == run.foreground) {
                colour = name;
                break;
            }
        }
        out << styled.text.mid(run.start, run.length) + (run.bold ? QStringLiteral("|b|") : QStringLiteral("||")) + colour;
    }
    return out;
}

// The runs must tile the text in order.
bool runsTile(const AnsiStyledText &styled)
{
    // Holds the start the next run must have. A gap, an overlap or an empty run breaks the chain,
    // and the final check catches text left uncovered. Empty text with no runs passes.
    qsizetype at = 0;
    for (const AnsiRun &run : styled.runs) {
        if (run.start != at || run.length < 1)
            return false;
        at += run.length;
    }
    return at == styled.text.size();
}

// Every "^" becomes ESC, so a row cannot contain a literal caret. The bytes are read as UTF-8,
// which the wide-character row relies on.
QString esc(const char *text)
{
    return QString::fromUtf8(text).replace(u'^', QChar(0x1B));
}

} // namespace

class AnsiParserTest : public QObject {
    Q_OBJECT

private slots:
    // SGR colours and weight, 256 and true-colour forms, other sequences, and
    // sequences the pattern does not match (they stay in the text).
    void conversion_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("runs");
        // The expected runs go through esc() too, since sequences that are not recognised must
        // reappear in the output with their ESC.
        auto row = [](const char *name, const char *input, const char *text, const QList<const char *> &runs) {
            QStringList expected;
            for (const char *run : runs)
                expected << esc(run);
            QTest::newRow(name) << esc(input) << esc(text) << expected;
        };
        row("plain", "hello", "hello", {"hello||default"});
        row("empty", "", "", {});
        // An empty parameter list reads as 0, hence a full reset.
        row("ESC[m resets", "^[1;31mA^[mB", "AB", {"A|b|red", "B||default"});
        row("ESC[0m resets dim", "^[2mA^[0mB", "AB", {"A||dim", "B||default"});
        row("empty fields dropped", "^[;1mA", "A", {"A|b|default"});
        row("bold red", "^[1;31mA", "A", {"A|b|red"});
        // Dim takes precedence over the colour whatever was set with it, but does not erase it, as
        // the next row shows.
        row("dim over colour", "^[2;31mA", "A", {"A||dim"});
        // 22 ends both bold and dim; the red set earlier then shows again.
        row("22 keeps colour", "^[1;2;31m^[22mA", "A", {"A||red"});
        row("39 keeps bold", "^[1;31m^[39mA", "A", {"A|b|default"});
        // 39 drops the colour alone. Dim is kept separately and still decides what is shown.
        row("39 keeps dim", "^[2;31m^[39mA", "A", {"A||dim"});
        row("bright colour", "^[94mA", "A", {"A||brightBlue"});
        row("bold is not bright", "^[1;34mA", "A", {"A|b|blue"});
        // 38;5;n is taken as one unit, so the 32 is a colour index and must not be read as green.
        // In the next row the index is 1 and the 32 after it does mean green.
        row("256 colour consumes three", "^[38;5;32mA", "A", {"A||default"});
        row("256 colour then more", "^[38;5;1;32mA", "A", {"A||green"});
        row("256 background consumes three", "^[48;5;31mA", "A", {"A||default"});
        // With the index missing, the incomplete form changes nothing and the red before it
        // stands.
        row("256 colour at the end", "^[31;38;5mA", "A", {"A||red"});
        // Background colours are not shown, yet their fields must be skipped: read singly, the 1
        // and 2 would switch on bold and dim.
        row("true background consumes five", "^[48;2;1;2;3mA", "A", {"A||default"});
        // Two components are too few for the five-field form, so the fields after 38 are read as
        // codes of their own: 2 is dim, 1 is bold, 2 is dim again.
        row("short true colour", "^[38;2;1;2mA", "A", {"A|b|dim"});
        row("38 alone", "^[38mA", "A", {"A||default"});
        row("unknown codes", "^[3;4;7;40;49;107mA", "A", {"A||default"});
        // The number does not fit 64 bits. Its field is dropped and the codes after it still
        // apply.
        row("overflowing number dropped", "^[99999999999999999999;31mA", "A", {"A||red"});
        row("style ends with the call", "^[31mA", "A", {"A||red"});
        // A sequence ends the current run even when the style stays the same; neighbouring equal
        // runs are not merged.
        row("one run per stretch", "a^[0mb^[0mc", "abc", {"a||default", "b||default", "c||default"});
        // A removed title also splits the run, but bold carries on across it.
        row("osc title with BEL", "^[1mA^]0;title\aB", "AB", {"A|b|default", "B|b|default"});
        row("osc 8 link with ST", "^]8;;https://example.com^\\label^]8;;^\\ after", "label after",
            {"label||default", " after||default"});
        row("erase line removed", "a^[2Kb", "ab", {"a||default", "b||default"});
        // "?" is neither a digit nor a semicolon, so the sequence falls outside the pattern and
        // stays visible.
        row("private mode stays", "^[?25hA", "^[?25hA", {"^[?25hA||default"});
        row("charset selection stays", "^(BA", "^(BA", {"^(BA||default"});
        row("lone ESC stays", "A^", "A^", {"A^||default"});
        row("unfinished CSI stays", "^[31", "^[31", {"^[31||default"});
        row("unterminated osc stays", "^]0;title", "^]0;title", {"^]0;title||default"});
        // An ESC that does not start the terminator breaks off the title, whose beginning stays as
        // text. The colour sequence inside is still recognised and applied.
        row("osc cut by CSI", "^]0;ti^[31mX", "^]0;tiX", {"^]0;ti||default", "X||red"});
        row("CR LF and lone CR", "a\r\nb\rc", "a\nbc", {"a\nbc||default"});
        // The emoji takes two UTF-16 units and the ideograph one, so run offsets counted in
        // characters would cut the text in the wrong place.
        row("wide characters", "\xF0\x9F\x98\x80^[31m\xE6\x97\xA5x", "\xF0\x9F\x98\x80\xE6\x97\xA5x",
            {"\xF0\x9F\x98\x80||default", "\xE6\x97\xA5x||red"});
    }
    void conversion()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QStringList, runs);
        const AnsiStyledText styled = AnsiParser::attributedText(input, kDefaultForeground, AnsiPalette::adaptive(), false);
        QCOMPARE(styled.text, text);
        QCOMPARE(describe(styled), runs);
        QVERIFY(runsTile(styled));
        QVERIFY(styled.links.isEmpty());
        // applyLinks takes ranges found in the plain text and uses them on the styled text, so the
        // two must agree exactly.
        QCOMPARE(AnsiParser::plainText(input), text);
    }

    void stripKeepsCarriageReturns()
    {
        const QString input = esc("a\r\n^[31mb^]2;t\a\r");
        QCOMPARE(AnsiParser::stripAnsi(input), QStringLiteral("a\r\nb\r"));
        QCOMPARE(AnsiParser::plainText(input), QStringLiteral("a\nb"));
    }

    // The palette decides the colours: the dark palette gives plain dark values.
    void paletteColoursRuns()
    {
        // The palette and the canvas flag are separate arguments: dark palette colours come out
        // unchanged although the canvas flag is false.
        const AnsiStyledText styled =
            AnsiParser::attributedText(esc("^[31mA^[2mB"), kDefaultForeground, AnsiPalette::dark(), false);
        QCOMPARE(styled.runs.size(), 2);
        QCOMPARE(styled.runs[0].foreground, AnsiThemedColor::plain(AnsiRgb::rgb(1.0, 0.5, 0.5)));
        QCOMPARE(styled.runs[1].foreground, AnsiThemedColor::plain(AnsiRgb::grey(0.55)));
    }

    // 24-bit colours go through the contrast rules for the canvas they are for.
    void trueColourFollowsTheCanvas()
    {
        const QString input = esc("^[38;2;10;10;10mA");
        const AnsiStyledText onDark = AnsiParser::attributedText(input, kDefaultForeground, AnsiPalette::adaptive(), true);
        QCOMPARE(onDark.runs[0].foreground, AnsiContrast::darkCanvasTrueColor(10, 10, 10));
        const AnsiStyledText themed = AnsiParser::attributedText(input, kDefaultForeground, AnsiPalette::adaptive(), false);
        QCOMPARE(themed.runs[0].foreground, AnsiContrast::themeAwareTrueColor(10, 10, 10));
        const AnsiStyledText clamped =
            AnsiParser::attributedText(esc("^[38;2;300;0;999mA"), kDefaultForeground, AnsiPalette::adaptive(), false);
        // 300 and 999 are clamped to full intensity. The dark side is compared because the light
        // side may be darkened for contrast.
        QCOMPARE(clamped.runs[0].foreground.dark, AnsiRgb::rgb(1.0, 0.0, 1.0));
    }

    void links_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("runs");
        auto row = [](const char *name, const char *input, QStringList links, QStringList runs) {
            QTest::newRow(name) << esc(input) << links << runs;
        };
        // The closing full stop belongs to the sentence, not to the link.
        row("https link", "see https://example.com/a?b=1.", {"https://example.com/a?b=1"},
            {"see ||default", "https://example.com/a?b=1||accent", ".||default"});
        row("scheme in capitals", "HTTP://EXAMPLE.COM ok", {"HTTP://EXAMPLE.COM"},
            {"HTTP://EXAMPLE.COM||accent", " ok||default"});
        row("bare domain", "visit example.com now", {}, {"visit example.com now||default"});
        row("e-mail address", "mail me@example.com", {}, {"mail me@example.com||default"});
        row("other scheme", "ftp://example.com", {}, {"ftp://example.com||default"});
        row("scheme alone", "https:// and http", {}, {"https:// and http||default"});
        // The bracket opened inside the address keeps its partner; the outer closing one has no
        // partner there and is left out.
        row("balanced brackets", "(https://en.wikipedia.org/wiki/A_(b))", {"https://en.wikipedia.org/wiki/A_(b)"},
            {"(||default", "https://en.wikipedia.org/wiki/A_(b)||accent", ")||default"});
        row("coloured link", "^[34mhttps://a.dev^[0m ok", {"https://a.dev"}, {"https://a.dev||accent", " ok||default"});
        // One link may cover several runs. Each keeps its weight and takes the accent colour, and
        // the bold run is split where the link ends, before " y".
        row("link over two runs", "https://a.^[1mdev/x y", {"https://a.dev/x"},
            {"https://a.||accent", "dev/x|b|accent", " y|b|default"});
        row("two links", "http://a.io, https://b.io", {"http://a.io", "https://b.io"},
            {"http://a.io||accent", ", ||default", "https://b.io||accent"});
        row("osc 8 address is not text", "^]8;;https://x.dev^\\docs^]8;;^\\", {}, {"docs||default"});
        // Link ranges count in the normalised text: the link starts at 2, after "x\n", not at 3 as
        // in the input.
        row("after CR LF", "x\r\nhttps://a.dev", {"https://a.dev"}, {"x\n||default", "https://a.dev||accent"});
    }
    void links()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, links);
        QFETCH(QStringList, runs);
        const AnsiStyledText styled = AnsiParser::attributedString(input, kDefaultForeground, true, false);
        QStringList found;
        for (const AnsiLink &link : styled.links) {
            QVERIFY(link.url.scheme() == QStringLiteral("http") || link.url.scheme() == QStringLiteral("https"));
            found << styled.text.mid(link.start, link.length);
        }
        QCOMPARE(found, links);
        QCOMPARE(describe(styled), runs);
        QVERIFY(runsTile(styled));
        QVERIFY(AnsiParser::attributedString(input, kDefaultForeground, false, false).links.isEmpty());
    }

    // The conversions find exactly what the pattern finds.
    void scannerMatchesThePattern()
    {
        // Characters that open, continue, end or spoil a sequence, so that short random texts
        // often form complete and nearly complete ones.
        const QList<char16_t> alphabet{0x1B, u'[', u']', u'0', u'7', u';', u'm', u'K', u'a', 0x07, u'\\', u'?', u'(', 0x65E5};
        // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
        QRandomGenerator random(27);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            // Lengths run from 0 to 23, so empty text is covered as well.
            const int length = int(random.bounded(24));
            for (int i = 0; i < length; ++i)
                text.append(QChar(alphabet[int(random.bounded(alphabet.size()))]));
            QString viaPattern = text;
            // Matches are removed in a single pass. Pieces that form a sequence only once
            // something between them is gone stay, and stripAnsi must leave them too.
            viaPattern.remove(AnsiParser::escapeRegex());
            // Percent-encoding makes ESC and BEL readable in the failure message.
            QVERIFY2(AnsiParser::stripAnsi(text) == viaPattern, qPrintable(text.toUtf8().toPercentEncoding()));
        }
    }

    void iconFontLookup()
    {
        QTemporaryDir dir;
        const QString exeDir = dir.filePath(QStringLiteral("app/usr/bin"));
        QVERIFY(QDir().mkpath(exeDir));
        // With no font in place yet, the answer is an empty text.
        QCOMPARE(AnsiParser::resolveBundledNerdFontPath(exeDir), QString());
        // Beside a build tree two folders up.
        const QString bundle = dir.filePath(QStringLiteral("app/AnsiCore_AnsiCore.bundle"));
        QVERIFY(QDir().mkpath(bundle));
        // Opening for writing creates an empty file, which is enough: the lookup goes by the file
        // being there, not by its content.
        QFile font(bundle + QStringLiteral("/SymbolsNerdFontMono-Regular.ttf"));
        QVERIFY(font.open(QIODevice::WriteOnly));
        font.close();
        QCOMPARE(AnsiParser::resolveBundledNerdFontPath(exeDir), QFileInfo(font).absoluteFilePath());
        // An installed copy comes first.
        const QString installed = dir.filePath(QStringLiteral("app/usr/share/vorlix-desktop"));
        QVERIFY(QDir().mkpath(installed));
        // The build-tree copy still exists at this point, so the result depends on the order of
        // the candidates.
        QFile shipped(installed + QStringLiteral("/SymbolsNerdFontMono-Regular.ttf"));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.close();
        QCOMPARE(AnsiParser::resolveBundledNerdFontPath(exeDir), QFileInfo(shipped).absoluteFilePath());
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included here, after the class.
VORLIX_TEST_MAIN_CORE(AnsiParserTest)
#include "AnsiParserTest.moc"
