// Open-latency sampling: which opens are sampled, what the selection keeps,
// the attach context and the report frame.
#include "support/TestMain.h"

#include <LiveTerminalCore/TerminalOpenSample.h>
#include <LiveTerminalCore/TerminalOpenSelection.h>

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// A source that always draws `value` (as the high word of value * n).
TerminalOpenSelection::RandomSource fixedSource(quint64 value)
{
    // Returns the same number at every call, which makes each draw predictable.
    return [value] { return value; };
}

} // namespace

class TerminalOpenSampleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void samplingRate_data()
    {
        QTest::addColumn<qlonglong>("sampleEvery");
        QTest::addColumn<quint64>("random");
        QTest::addColumn<bool>("sampled");
        // The draw is the high word of random * n; 0 means sampled.
        QTest::newRow("every open when 1") << 1LL << ~quint64(0) << true;
        // Zero and negative rates sample every open, as 1 does. All bits set is the hardest value
        // for that: times 1 it still stays below 2^64, so the high word is 0.
        QTest::newRow("every open when 0") << 0LL << ~quint64(0) << true;
        QTest::newRow("every open when negative") << -5LL << ~quint64(0) << true;
        // 0x1000 times 10 is 40,960, far below 2^64, so the high word is 0.
        QTest::newRow("one in ten, drawn 0") << 10LL << quint64(0x1000) << true;
        // The largest random value times 10 is 10 less than 10 * 2^64, so the high word is 9, the
        // highest draw possible for this rate.
        QTest::newRow("one in ten, drawn 9") << 10LL << ~quint64(0) << false;
        // 5000 is clamped to 1000: a value just under 1/1000 of the range still draws 0.
        QTest::newRow("5000 samples one in 1000") << 5000LL << quint64(~quint64(0) / 1000 - 1) << true;
        // Times 1000 this value passes 2^64 by about a billion, so the draw is 1. Without the
        // clamp the row above would fail: its value times 5000 has a high word of 4.
        QTest::newRow("5000 draws above 0 beyond 1/1000") << 5000LL << quint64(~quint64(0) / 1000 + 1000000) << false;
    }

    void samplingRate()
    {
        QFETCH(qlonglong, sampleEvery);
        QFETCH(quint64, random);
        QFETCH(bool, sampled);
        TerminalOpenSelection selection(QStringLiteral("1.2+34"), fixedSource(random));
        selection.begin(QStringLiteral("%7"), QStringLiteral("user_open"), sampleEvery);
        QCOMPARE(selection.selectedSample().has_value(), sampled);
        // Pane and reason are kept whether or not the open is sampled.
        QCOMPARE(selection.selectedPane(), std::optional<QString>(QStringLiteral("%7")));
        QCOMPARE(selection.selectedReason(), std::optional<QString>(QStringLiteral("user_open")));
    }

    void boundedDrawIsUniform()
    {
        // Every residue of a small range comes up from the system source.
        QSet<quint64> seen;
        TerminalOpenSelection::RandomSource source = [] { return QRandomGenerator::global()->generate64(); };
        // Stops as soon as all seven values have come up. With 2,000 tries the chance of missing
        // one is negligible, so a failure points to the draw and not to bad luck.
        for (int i = 0; i < 2000 && seen.size() < 7; ++i)
            seen.insert(TerminalOpenSelection::boundedDraw(7, source));
        QCOMPARE(seen.size(), 7);
        // Seven different unsigned values below 7 can only be 0 to 6, so this and the count
        // together pin the whole range.
        QVERIFY(*std::max_element(seen.begin(), seen.end()) < 7);
    }

    void contextAndReport()
    {
        TerminalOpenSelection selection(QStringLiteral("1.2+34"), fixedSource(0));
        // A rate of 1 makes this open a sampled one, which the dereference on the next line
        // depends on.
        selection.begin(QStringLiteral("%1"), QStringLiteral("user_open"), 1);
        // This is a copy: a change made to it does not reach the selection, so the reported flag
        // is read back through the selection at the end.
        TerminalOpenSample sample = *selection.selectedSample();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(sample.openId).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                    .match(sample.clientTapAtUtc)
                    .hasMatch());

        const QMap<QString, QString> first = sample.context();
        // QMap returns its keys sorted, so this is alphabetical order and says nothing about the
        // order of sending.
        QCOMPARE(first.keys(), QStringList({QStringLiteral("clientBuild"), QStringLiteral("clientPlatform"),
                                            QStringLiteral("clientTapAtUtc"), QStringLiteral("openId"),
                                            QStringLiteral("openReason"), QStringLiteral("parentOpenId"),
                                            QStringLiteral("tapAtMonotonicMs")}));
        // The sample's own id also serves as the parent id, and it stays the same in the context
        // for a later attach.
        QCOMPARE(first.value(QStringLiteral("parentOpenId")), sample.openId);
        QCOMPARE(first.value(QStringLiteral("openReason")), QStringLiteral("user_open"));
        QCOMPARE(first.value(QStringLiteral("clientBuild")), QStringLiteral("1.2+34"));
        QCOMPARE(first.value(QStringLiteral("clientPlatform")), QStringLiteral("macos"));
        QCOMPARE(first.value(QStringLiteral("tapAtMonotonicMs")).toDouble(), sample.tapAtMonotonicMs);
        QMap<QString, QString> later = sample.context(QStringLiteral("reattach"));
        // take() also removes the reason from the map, so the comparison below covers everything
        // else: a later attach repeats the build, ids and tap times unchanged.
        QCOMPARE(later.take(QStringLiteral("openReason")), QStringLiteral("reattach"));
        QMap<QString, QString> firstWithoutReason = first;
        firstWithoutReason.remove(QStringLiteral("openReason"));
        QCOMPARE(later, firstWithoutReason);

        // Before any output the report has no first-receive time.
        const QByteArray report = sample.completionFrame();
        // The frame is one byte of value 18 followed directly by the JSON text, which is why
        // parsing starts at index 1.
        QCOMPARE(report.at(0), char(18));
        QJsonObject json = QJsonDocument::fromJson(report.mid(1)).object();
        QCOMPARE(json.value(QStringLiteral("openId")).toString(), sample.openId);
        // Both times are on the monotonic clock, so a change of the system time cannot put the
        // readable frame before the tap.
        QVERIFY(json.value(QStringLiteral("clientFirstReadableFrameMonotonicMs")).toDouble() >= sample.tapAtMonotonicMs);
        QVERIFY(json.contains(QStringLiteral("clientFirstReadableAtUtc")));
        QVERIFY(!json.contains(QStringLiteral("clientFirstReceiveAtUtc")));
        sample.firstReceiveAtUtc = QStringLiteral("2026-03-01T09:15:02.481Z");
        json = QJsonDocument::fromJson(sample.completionFrame().mid(1)).object();
        QCOMPARE(json.value(QStringLiteral("clientFirstReceiveAtUtc")).toString(), *sample.firstReceiveAtUtc);

        // An id that is not the selected one changes nothing, so a report finishing late for an
        // earlier open cannot mark the present one as reported.
        selection.markReported(QStringLiteral("another"));
        QVERIFY(!selection.selectedSample()->reported);
        selection.markReported(sample.openId);
        QVERIFY(selection.selectedSample()->reported);
    }

    void shortestDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A whole number keeps its decimal point, where plain number formatting would give "1234".
        QTest::newRow("integral keeps .0") << 1234.0 << QStringLiteral("1234.0");
        // The fewest digits that read back as the same double; 17 digits would give
        // 0.10000000000000001.
        QTest::newRow("shortest round trip") << 0.1 << QStringLiteral("0.1");
        QTest::newRow("fraction") << 812.5 << QStringLiteral("812.5");
        // Twelve significant digits: a format limited to six would round the value and switch to
        // an exponent.
        QTest::newRow("large") << 123456789.125 << QStringLiteral("123456789.125");
    }

    void shortestDecimal()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(TerminalOpenSample::shortestDecimal(value), text);
        QCOMPARE(TerminalOpenSample::shortestDecimal(value).toDouble(), value);
    }
};

VORLIX_TEST_MAIN_CORE(TerminalOpenSampleTest)
#include "TerminalOpenSampleTest.moc"
