// The ordering fence over sequences of page composition events, raw keys,
// commits and timers, on a manual clock; and once on real timers.
#include "support/TestMain.h"

#include <TerminalInputCore/CompositionOrderingFence.h>

#include <map>

namespace {

// Timers that fire only when the test advances the clock.
class ManualClock {
public:
    // The returned scheduler keeps a pointer to this clock, so the clock has to outlive it.
    // Cancelling erases by id, which does nothing for a timer that has already fired.
    CompositionOrderingFence::ScheduleAfter scheduler()
    {
        return [this](int delayMs, std::function<void()> action) {
            const int id = ++m_nextId;
            m_timers[id] = {m_now + delayMs, std::move(action)};
            return std::function<void()>([this, id] { m_timers.erase(id); });
        };
    }
    // Fires due timers one at a time, earliest first; equal times run in the order they were
    // scheduled, because ids rise and the comparison is strict.
    void advance(int ms)
    {
        const int until = m_now + ms;
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->second.first <= until && (next == m_timers.end() || it->second.first < next->second.first))
                    next = it;
            }
            if (next == m_timers.end())
                break;
            // Time moves to the timer's due moment before its action runs, so a timer scheduled by
            // the action counts from there and can still fire within this same advance.
            m_now = next->second.first;
            // The action is moved out and its entry erased before the call, since the action may
            // itself add or cancel timers and change the map.
            auto action = std::move(next->second.second);
            m_timers.erase(next);
            action();
        }
        m_now = until;
    }
    int pending() const { return int(m_timers.size()); }

private:
    int m_now = 0;
    int m_nextId = 0;
    std::map<int, std::pair<int, std::function<void()>>> m_timers;
};

// Joins a fence to the manual clock and records what it sends. The order of members matters: the
// fence is built from the clock and its callbacks use the lists, so it stands last and is
// destroyed first.
struct Rig {
    ManualClock clock;
    QList<QByteArray> sent;
    QList<qint64> traced;
    CompositionOrderingFence fence{[this](const QByteArray &b) { sent << b; },
                                   [this](const QByteArray &, const CompositionOrderingFence::Token &t) {
                                       // -1 marks an entry held without a token.
                                       traced << (t ? t->sequence : -1);
                                   },
                                   clock.scheduler()};

    // A script of page events and keys: "start", "end", "commit:<text>",
    // "key:<text>", "wait:<ms>", "teardown".
    void run(const QStringList &script)
    {
        for (const QString &step : script) {
            // Everything after the first colon, so the text of a step may itself contain colons.
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (step == QLatin1String("start")) {
                fence.begin();
            } else if (step == QLatin1String("end")) {
                fence.compositionEndObserved();
            } else if (step.startsWith(QLatin1String("commit:"))) {
                // The committed text is sent before resolve() lets the held keys go, giving the
                // order commit, then keys.
                fence.sendNow(arg.toUtf8(), std::nullopt);
                fence.resolve();
            } else if (step.startsWith(QLatin1String("key:"))) {
                fence.hold(arg.toUtf8(), std::nullopt);
            } else if (step.startsWith(QLatin1String("wait:"))) {
                clock.advance(arg.toInt());
            } else if (step == QLatin1String("teardown")) {
                fence.discardOnTeardown();
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
    }
    QString sentText() const
    {
        QStringList parts;
        for (const QByteArray &b : sent)
            parts << QString::fromUtf8(b);
        // One part per send, so "a|b" also shows two separate sends.
        return parts.join(QLatin1Char('|'));
    }
};

} // namespace

class CompositionOrderingFenceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty expected text means the keys are still held when the script ends. Waits come in
    // pairs around each limit: 49 and 50 ms for the grace after an end, 1999 and 2000 ms for the
    // bound.
    void sequences_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no composition: keys go at once") << QStringList{"key:a", "key:b"} << "a|b";
        QTest::newRow("keys typed during a composition follow its commit")
            << QStringList{"start", "key:L", "key:R", "end", "commit:\u3042"} << "\u3042|L|R";
        QTest::newRow("cancelled composition: released 50 ms after its end")
            << QStringList{"start", "key:L", "end", "wait:49", "key:x"} << "";
        QTest::newRow("cancelled composition, grace passed")
            << QStringList{"start", "key:L", "end", "wait:50", "key:x"} << "L|x";
        QTest::newRow("end never reported: released by the 2 s bound")
            << QStringList{"start", "key:L", "wait:1999"} << "";
        QTest::newRow("end never reported, bound passed") << QStringList{"start", "key:L", "wait:2000"} << "L";
        QTest::newRow("a second start keeps the held keys, in order")
            << QStringList{"start", "key:1", "start", "key:2", "end", "commit:\u3044"} << "\u3044|1|2";
        // 3000 ms have passed since the first start but only 1500 since the second, so the key has
        // to stay held.
        QTest::newRow("a second start restarts the bound")
            << QStringList{"start", "key:1", "wait:1500", "start", "wait:1500"} << "";
        QTest::newRow("restarted bound releases")
            << QStringList{"start", "key:1", "wait:1500", "start", "wait:2000"} << "1";
        // The first end's 50 ms run out during the wait, yet K belongs to the second composition
        // and has to stay.
        QTest::newRow("a stale grace timer does not open a newer composition")
            << QStringList{"start", "end", "start", "key:K", "wait:100"} << "";
        QTest::newRow("stale grace, then the newer commit keeps the order")
            << QStringList{"start", "end", "start", "key:K", "wait:100", "end", "commit:\u3046"} << "\u3046|K";
        // The waits reach 60 ms after the end, past its 50 ms grace, but the second start at 20 ms
        // has to keep both keys back.
        QTest::newRow("end then start before the grace: keys wait for the commit")
            << QStringList{"start", "key:1", "end", "wait:20", "start", "key:2", "wait:40", "commit:c"} << "c|1|2";
        // Key 2 is expected to go straight out, so the teardown has to end the composition as well
        // as drop key 1.
        QTest::newRow("teardown drops held keys, no timer fires later")
            << QStringList{"teardown", "start", "key:1", "end", "teardown", "wait:3000", "key:2"} << "2";
        QTest::newRow("end without a composition changes nothing") << QStringList{"end", "wait:60", "key:a"} << "a";
    }

    void sequences()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, expected);
        Rig rig;
        rig.run(script);
        QCOMPARE(rig.sentText(), expected);
    }

    void releasedEntriesKeepTheirTraceTokens()
    {
        Rig rig;
        rig.fence.begin();
        rig.fence.hold("a", MacTerminalTraceRecorder::InputToken{7, QStringLiteral("rawEncoder")});
        rig.fence.hold("b", std::nullopt);
        QCOMPARE(rig.fence.heldCount(), 2);
        QVERIFY(rig.fence.isInFlight());
        rig.fence.resolve();
        QCOMPARE(rig.traced, (QList<qint64>{7, -1}));
        QVERIFY(!rig.fence.isInFlight());
        // Resolving has to cancel the bound's timer as well as release the keys.
        QCOMPARE(rig.clock.pending(), 0);
    }

    void realTimersRelease()
    {
        // Declared before both fences because their callbacks append to it by reference.
        QList<QByteArray> sent;
        CompositionOrderingFence fence([&sent](const QByteArray &b) { sent << b; }, {});
        fence.begin();
        fence.hold("k", std::nullopt);
        fence.compositionEndObserved();
        QTRY_COMPARE_WITH_TIMEOUT(sent, QList<QByteArray>{"k"}, 2000);
        // A fence destroyed with a timer armed is not called back.
        {
            CompositionOrderingFence gone([&sent](const QByteArray &b) { sent << b; }, {});
            gone.begin();
            gone.hold("lost", std::nullopt);
        }
        QTest::qWait(100);
        QCOMPARE(sent, QList<QByteArray>{"k"});
    }
};

VORLIX_TEST_MAIN_CORE(CompositionOrderingFenceTest)
#include "CompositionOrderingFenceTest.moc"
