// The duplicate-press filter and the held-key repeat throttle over timelines
// of key events.
#include "support/TestMain.h"

#include <TerminalInputCore/DuplicateKeyPressFilter.h>
#include <TerminalInputCore/HeldKeyRepeatThrottle.h>

namespace {

// One key event of a timeline: bytes, time, whether the OS repeated it,
// whether it is expected to go out, and whether a key was released before it.
struct Step {
    QByteArray bytes;
    double atMs;
    bool repeat;
    bool sent;
    bool releasedBefore = false;
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class KeyPressFiltersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thresholds()
    {
        // Half the system repeat interval, kept within 8..20 ms.
        QCOMPARE(DuplicateKeyPressFilter::thresholdFor(30), 15.0);
        QCOMPARE(DuplicateKeyPressFilter::thresholdFor(10), 8.0);
        QCOMPARE(DuplicateKeyPressFilter::thresholdFor(100), 20.0);
        // The stored repeat interval: 80 when missing or negative, none for
        // "Raw" (0), kept within 1..500.
        QCOMPARE(HeldKeyRepeatThrottle::minIntervalFor(std::nullopt), 80.0);
        QCOMPARE(HeldKeyRepeatThrottle::minIntervalFor(0), std::nullopt);
        QCOMPARE(HeldKeyRepeatThrottle::minIntervalFor(-5), 80.0);
        QCOMPARE(HeldKeyRepeatThrottle::minIntervalFor(0.5), 1.0);
        QCOMPARE(HeldKeyRepeatThrottle::minIntervalFor(1000), 500.0);
        QCOMPARE(HeldKeyRepeatThrottle::minIntervalFor(120), 120.0);
    }

    // Both filters in the order the key path applies them (system interval
    // 30 ms: threshold 15 ms; repeat interval 80 ms).
    void timelines_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        const QByteArray a("a"), b("b");
        QTest::newRow("double press within the threshold")
            << QList<Step>{{a, 100, false, true}, {a, 110, false, false}};
        QTest::newRow("presses 20 ms apart") << QList<Step>{{a, 100, false, true}, {a, 120, false, true}};
        QTest::newRow("two different keys") << QList<Step>{{a, 100, false, true}, {b, 105, false, true}};
        QTest::newRow("a suppressed press does not move the window")
            << QList<Step>{{a, 100, false, true}, {a, 110, false, false}, {a, 116, false, true}};
        QTest::newRow("negative gap is never a duplicate")
            << QList<Step>{{a, 100, false, true}, {a, 90, false, true}};
        QTest::newRow("auto-repeat within the threshold is not a duplicate")
            << QList<Step>{{a, 100, false, true}, {a, 110, true, true}};
        QTest::newRow("held key repeating every 30 ms: every third repeat")
            << QList<Step>{{a, 0, false, true},   {a, 300, true, true}, {a, 330, true, false},
                           {a, 360, true, false}, {a, 390, true, true}, {a, 420, true, false},
                           {a, 450, true, false}, {a, 480, true, true}};
        QTest::newRow("a fresh press clears the repeat memory")
            << QList<Step>{{a, 0, false, true}, {a, 300, true, true}, {b, 320, false, true}, {b, 340, true, true}};
        QTest::newRow("repeat before the last let through (negative gap)")
            << QList<Step>{{a, 0, false, true}, {a, 300, true, true}, {a, 250, true, true}};
        // A typing tool at full speed: every press follows its key's release,
        // in the same millisecond or a few later.
        QTest::newRow("the same key typed again after its release, 0 and 5 ms later")
            << QList<Step>{{a, 100, false, true}, {a, 100, false, true, true}, {a, 105, false, true, true}};
        QTest::newRow("a release of another key also separates presses")
            << QList<Step>{{a, 100, false, true}, {b, 101, false, true, true}, {a, 102, false, true, true}};
        // X11 reports a release and re-press in one millisecond as an auto-repeat.
        QTest::newRow("re-presses reported as repeats are typed keys, not a held one")
            << QList<Step>{{a, 0, false, true},       {a, 3, true, true, true},  {a, 6, true, true, true},
                           {a, 9, true, true, true},  {a, 12, true, true, true}, {a, 40, true, true, true},
                           {a, 60, true, true, true}, {a, 75, true, true, true}};
        QTest::newRow("a key held after fast re-presses is throttled from its own press")
            << QList<Step>{{a, 0, false, true}, {a, 3, true, true, true}, {a, 400, true, true}, {a, 430, true, false},
                           {a, 490, true, true}};
    }

    void timelines()
    {
        QFETCH(QList<Step>, steps);
        DuplicateKeyPressFilter duplicates(30);
        HeldKeyRepeatThrottle throttle(80);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const Step &s = steps.at(i);
            if (s.releasedBefore)
                duplicates.noteRelease();
            bool sent = !duplicates.admit(s.bytes, s.atMs, QStringLiteral("rawEncoder"), s.repeat).has_value();
            if (sent)
                sent = !throttle.admit(s.repeat, s.atMs).has_value();
            QVERIFY2(sent == s.sent, qPrintable(QStringLiteral("step %1").arg(i)));
        }
    }

    // "Raw": a held key's repeats all go out, at the system's speed.
    void rawLetsEveryRepeatThrough()
    {
        HeldKeyRepeatThrottle throttle(0.0);
        QVERIFY(!throttle.admit(false, 0));
        for (double at = 500; at < 1000; at += 30)
            QVERIFY2(!throttle.admit(true, at), qPrintable(QString::number(at)));
    }

    void commitsShareTheFilter()
    {
        DuplicateKeyPressFilter filter(30);
        QVERIFY(!filter.admit("a", 100, QStringLiteral("rawEncoder"), false));
        // A commit equal to the key just sent, 5 ms later, is the same press.
        const auto gap = filter.admit("a", 105, QStringLiteral("domComposition"), false);
        QVERIFY(gap);
        QCOMPARE(*gap, 5.0);
        QCOMPARE(filter.last()->sender, QStringLiteral("rawEncoder"));
        QVERIFY(!filter.admit("\xe3\x81\x82", 106, QStringLiteral("domComposition"), false));
        QCOMPARE(filter.last()->sender, QStringLiteral("domComposition"));
    }
};

VORLIX_TEST_MAIN_CORE(KeyPressFiltersTest)
#include "KeyPressFiltersTest.moc"
