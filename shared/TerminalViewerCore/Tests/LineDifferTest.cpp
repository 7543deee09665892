// The transcript line differ: append, replace and none, the cap, and the
// same results as the plain longest-overlap search on any sequence of
// captures, repetitive and very long ones included.

#include "support/TestMain.h"

#include <TerminalViewerCore/LineDiffer.h>

#include <QRandomGenerator>
#include <QTest>

namespace {

using Change = LineDiffer::Change;

// The differ as first written: every overlap length tried from the longest,
// the previous capture kept whole.
class ReferenceDiffer {
public:
    explicit ReferenceDiffer(qsizetype maxLines) : m_max(maxLines) {}

    Change apply(QString capture)
    {
        capture.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        capture.remove(QLatin1Char('\r'));
        const QStringList fresh = capture.split(QLatin1Char('\n'));
        if (fresh == m_previous)
            return Change::none();
        const QStringList old = std::exchange(m_previous, fresh);
        if (old.isEmpty()) {
            const bool had = !m_lines.isEmpty();
            m_lines = fresh.mid(std::max<qsizetype>(0, fresh.size() - m_max));
            return had ? Change::replace(m_lines) : Change::append(m_lines, 0);
        }
        qsizetype k = std::min(fresh.size(), old.size());
        for (; k > 0; --k) {
            if (old.mid(old.size() - k) == fresh.mid(0, k))
                break;
        }
        if (k == 0) {
            m_lines = fresh.mid(std::max<qsizetype>(0, fresh.size() - m_max));
            return Change::replace(m_lines);
        }
        const QStringList appended = fresh.mid(k);
        if (appended.isEmpty())
            return Change::none();
        m_lines += appended;
        const qsizetype dropped = std::max<qsizetype>(0, m_lines.size() - m_max);
        m_lines.remove(0, dropped);
        return Change::append(appended, dropped);
    }

private:
    qsizetype m_max;
    QStringList m_lines;
    QStringList m_previous;
};

QString lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n'));
}

} // namespace

class LineDifferTest : public QObject {
    Q_OBJECT

private slots:
    void capOfThree()
    {
        LineDiffer differ(3);
        QCOMPARE(differ.apply("a\nb"), Change::append({"a", "b"}, 0));
        QCOMPARE(differ.apply("a\nb\nc\nd"), Change::append({"c", "d"}, 1));
        QCOMPARE(differ.lines(), (QStringList{"b", "c", "d"}));
        QCOMPARE(differ.text(), QStringLiteral("b\nc\nd"));
        QCOMPARE(differ.apply("a\nb\nc\nd"), Change::none());
        // No overlap: the last three new lines replace the transcript.
        QCOMPARE(differ.apply("w\nx\ny\nz"), Change::replace({"x", "y", "z"}));
        // Only lines already seen: nothing new, but it becomes the previous capture.
        QCOMPARE(differ.apply("y\nz"), Change::none());
        QCOMPARE(differ.apply("z\nq"), Change::append({"q"}, 1));
        differ.reset();
        QVERIFY(differ.lines().isEmpty());
        QCOMPARE(differ.apply("\r\nm\r"), Change::append({"", "m"}, 0));
    }

    void emptyTextIsOneEmptyLine()
    {
        LineDiffer differ(5);
        QCOMPARE(differ.apply(QString()), Change::append({""}, 0));
        QCOMPARE(differ.apply(QString()), Change::none());
    }

    // Random captures over a small alphabet (so overlaps, repeated and blank
    // lines are common), mostly scrolled or grown from the previous one.
    void sameResultsAsTheLongestOverlapSearch()
    {
        QRandomGenerator random(20240611);
        for (int round = 0; round < 200; ++round) {
            const qsizetype cap = 1 + random.bounded(12);
            LineDiffer differ(cap);
            ReferenceDiffer reference(cap);
            QStringList screen;
            for (int step = 0; step < 40; ++step) {
                switch (random.bounded(4)) {
                case 0:
                    screen.clear();
                    [[fallthrough]];
                case 1:
                    for (int i = random.bounded(6); i >= 0; --i)
                        screen << QString(QChar(u'a' + random.bounded(3)));
                    break;
                case 2:
                    screen = screen.mid(random.bounded(int(screen.size()) + 1));
                    screen << QStringLiteral("") << QStringLiteral("b");
                    break;
                default:
                    break;
                }
                const QString capture = lines(screen);
                QCOMPARE(differ.apply(capture), reference.apply(capture));
                QCOMPARE(differ.lines().size(), std::min<qsizetype>(differ.lines().size(), cap));
            }
        }
    }

    // A screen of identical lines scrolled by one makes every anchor verify
    // far before it fails; the result is still the longest overlap.
    void repetitiveScreens()
    {
        QStringList screen(3000, QStringLiteral("="));
        LineDiffer differ(500);
        ReferenceDiffer reference(500);
        QCOMPARE(differ.apply(lines(screen)), reference.apply(lines(screen)));
        screen.last() = QStringLiteral("x");
        QCOMPARE(differ.apply(lines(screen)), reference.apply(lines(screen)));
        screen.removeFirst();
        screen << QStringLiteral("=") << QStringLiteral("y");
        QCOMPARE(differ.apply(lines(screen)), reference.apply(lines(screen)));
    }

    // Longer than the kept part of the previous capture: growth at the end is
    // still an append; the same capture again is still none.
    void capturesLongerThanWhatIsKept()
    {
        const qsizetype total = LineDiffer::previousCaptureLimit + 500;
        QStringList history;
        for (qsizetype i = 0; i < total; ++i)
            history << QStringLiteral("line %1").arg(i);
        LineDiffer differ(500);
        QCOMPARE(differ.apply(lines(history)).kind, Change::Kind::Append);
        QCOMPARE(differ.apply(lines(history)), Change::none());
        history << QStringLiteral("next") << QStringLiteral("after");
        QCOMPARE(differ.apply(lines(history)), Change::append({"next", "after"}, 2));
        // A change above the kept part is seen too.
        history[3] = QStringLiteral("edited");
        QCOMPARE(differ.apply(lines(history)).kind, Change::Kind::Replace);
        // Scrolled, still longer than what is kept: the overlap lies above the
        // kept lines, so this one capture is replaced, not appended.
        QStringList scrolled = history.mid(100);
        scrolled << QStringLiteral("tail");
        QCOMPARE(differ.apply(lines(scrolled)).kind, Change::Kind::Replace);
        // Scrolled within what is kept: appended.
        QStringList shorter = scrolled.mid(scrolled.size() - 1000);
        shorter << QStringLiteral("more");
        QCOMPARE(differ.apply(lines(shorter)), Change::append({"more"}, 1));
    }
};

VORLIX_TEST_MAIN_CORE(LineDifferTest)
#include "LineDifferTest.moc"
