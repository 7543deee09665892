/*
 * Checks both entry points of PlaceholderFormatter: filling a text from a list of QVariants, and
 * listing the placeholders a text holds. Two slots are table-driven: a _data slot declares columns
 * and rows, and its partner runs once per row, fetching the columns by the same names. The locale
 * slot has no table, since it passes a third argument that the table-driven calls leave at its
 * default.
 */
#include "support/TestMain.h"

#include <Foundation/PlaceholderFormatter.h>

#include <QDateTime>
#include <limits>

using PlaceholderKind = PlaceholderFormatter::Kind;
using Placeholder = PlaceholderFormatter::Placeholder;
// The expected column of findsPlaceholders has this type, and test data passes through Qt's
// meta-type system, so the declaration stands ahead of the addColumn and QFETCH that use it.
Q_DECLARE_METATYPE(QList<PlaceholderFormatter::Placeholder>)

class PlaceholderFormatterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fills_data();
    void fills();
    void followsLocale();
    void findsPlaceholders_data();
    void findsPlaceholders();
};

void PlaceholderFormatterTest::fills_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected");

    QTest::newRow("positional text") << "Created %1$@" << QVariantList{"today"} << "Created today";
    QTest::newRow("positional integer") << "%1$d of %2$d ready" << QVariantList{3, 5} << "3 of 5 ready";
    QTest::newRow("reordered") << "%2$d 件中 %1$d 件準備完了" << QVariantList{3, 5} << "5 件中 3 件準備完了";
    // A position may be used more than once: looking up a value does not consume it.
    QTest::newRow("repeated position") << "%1$@ and %1$@" << QVariantList{"x"} << "x and x";
    QTest::newRow("sequential") << "%d agents, %@" << QVariantList{4, "busy"} << "4 agents, busy";
    QTest::newRow("literal percent") << "100%% done, %1$d%%" << QVariantList{7} << "100% done, 7%";
    QTest::newRow("no grouping for integers") << "%1$d" << QVariantList{1234567} << "1234567";
    QTest::newRow("negative integer") << "%1$d pt" << QVariantList{-3} << "-3 pt";
    // The cast makes the shift 64 bits wide; shifting a plain int by 40 would be undefined. The
    // result, 2^40, is beyond the 32-bit range.
    QTest::newRow("64-bit integer") << "%1$lld" << QVariantList{qlonglong(1) << 40} << "1099511627776";
    // Truncated, not rounded: 24.9 gives 24, where rounding would give 25.
    QTest::newRow("double for integer truncates") << "%1$d pt" << QVariantList{24.9} << "24 pt";
    QTest::newRow("numeric text for integer") << "%1$d" << QVariantList{" 42 "} << "42";
    QTest::newRow("precision") << "%.1f s" << QVariantList{2.26} << "2.3 s";
    QTest::newRow("integer as text") << "mgr %1$@" << QVariantList{7} << "mgr 7";
    // Inserted values are not scanned again. The first value is itself "%2$@" and must come out
    // verbatim; a second pass would turn the result into "b / b".
    QTest::newRow("no recursion into values") << "%1$@ / %2$@" << QVariantList{"%2$@", "b"} << "%2$@ / b";

    // Mismatches between a text and its values never crash or misread.
    QTest::newRow("missing value stays as written") << "%1$d of %2$d ready" << QVariantList{3} << "3 of %2$d ready";
    QTest::newRow("no values at all") << "Up to %1$@" << QVariantList{} << "Up to %1$@";
    // The first %@ takes the only value; the later two find none left and stay as written.
    QTest::newRow("sequential past the end") << "%@ %@ %@" << QVariantList{"a"} << "a %@ %@";
    QTest::newRow("text where integer expected") << "Weight %1$d" << QVariantList{"heavy"} << "Weight heavy";
    QTest::newRow("text where real expected") << "%1$f" << QVariantList{"n/a"} << "n/a";
    // A null QVariant counts as a missing value, so the placeholder stays instead of becoming
    // empty text.
    QTest::newRow("null value") << "x %1$@" << QVariantList{QVariant()} << "x %1$@";
    // Infinity has no integer form, so it falls back to its text, as "heavy" does above.
    QTest::newRow("infinite for integer") << "%1$d" << QVariantList{std::numeric_limits<double>::infinity()} << "inf";
    QTest::newRow("huge position") << "%999$@ %100$@" << QVariantList{"a"} << "%999$@ %100$@";
    // Positions count from 1, so 0 names no value even though the list has one.
    QTest::newRow("zero position") << "%0$@" << QVariantList{"a"} << "%0$@";
    // %n, which writes to memory in C's printf, is plain text here, like the unknown %k and the
    // lone percent at the end.
    QTest::newRow("unknown conversion") << "%1$n %k %" << QVariantList{"a"} << "%1$n %k %";
    QTest::newRow("trailing percent") << "50%" << QVariantList{} << "50%";
    QTest::newRow("extra values ignored") << "%1$@" << QVariantList{"a", "b", 3} << "a";
}

void PlaceholderFormatterTest::fills()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    QCOMPARE(PlaceholderFormatter::format(text, values), expected);
}

void PlaceholderFormatterTest::followsLocale()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(PlaceholderFormatter::format(QStringLiteral("%.2f"), {1.5}, german), QStringLiteral("1,50"));
    // Integers stay ungrouped even in a locale that would write 12.345; only the decimal mark of
    // the real number above follows German.
    QCOMPARE(PlaceholderFormatter::format(QStringLiteral("%1$d"), {12345}, german), QStringLiteral("12345"));
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6));
    // The expected text comes from the same QLocale call rather than a literal, because short date
    // formats depend on the locale data Qt uses.
    QCOMPARE(PlaceholderFormatter::format(QStringLiteral("%1$@"), {moment}, german),
             german.toString(moment, QLocale::ShortFormat));
}

void PlaceholderFormatterTest::findsPlaceholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Placeholder>>("expected");
    QTest::addColumn<bool>("malformed");
    QTest::newRow("none") << "Plain text" << QList<Placeholder>{} << false;
    QTest::newRow("percent literal") << "100%%" << QList<Placeholder>{} << false;
    // Entries come in the order they appear in the text, so position 2 is listed before position
    // 1.
    QTest::newRow("positional") << "%2$d of %1$@"
                                << QList<Placeholder>{{2, PlaceholderKind::Integer}, {1, PlaceholderKind::Text}} << false;
    // Placeholders without a position are numbered from 1 as they are met.
    QTest::newRow("sequential") << "%d and %@ and %.1f"
                                << QList<Placeholder>{{1, PlaceholderKind::Integer}, {2, PlaceholderKind::Text}, {3, PlaceholderKind::Real}} << false;
    // The percent before " off" sets the malformed flag, yet scanning goes on and the later
    // placeholder is still reported.
    QTest::newRow("stray percent") << "50% off %1$@" << QList<Placeholder>{{1, PlaceholderKind::Text}} << true;
}

void PlaceholderFormatterTest::findsPlaceholders()
{
    QFETCH(QString, text);
    QFETCH(QList<Placeholder>, expected);
    QFETCH(bool, malformed);
    bool found = false;
    // List equality also compares order and length, and relies on Placeholder having an equality
    // operator.
    QVERIFY(PlaceholderFormatter::placeholders(text, &found) == expected);
    QCOMPARE(found, malformed);
}

VORLIX_TEST_MAIN_CORE(PlaceholderFormatterTest)
#include "PlaceholderFormatterTest.moc"
