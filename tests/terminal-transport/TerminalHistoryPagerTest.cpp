// A terminal view's history on its way to the page: a stream joined aside
// while de-hard-wrapping is on, the frames behind it waiting for it, a new
// attach generation dropping what the last one had in flight, and an older
// page answered even when nothing can serve one.
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <LiveTerminal/TerminalHistoryPager.h>

#include <QTest>
#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace {

const QByteArray wrappedHistory =
    QStringLiteral("\u23fa ").toUtf8() + QByteArray("abcd ").repeated(16).left(78) + "\r\n  tail";
const QByteArray joinedHistory = QStringLiteral("\u23fa ").toUtf8() + QByteArray("abcd ").repeated(16).left(78) + " tail";

} // namespace

class TerminalHistoryPagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UserDefaults> m_defaults;
    TerminalAttachEnvironment m_env;

    // The page calls of a pager, in order.
    static void watch(TerminalHistoryPager &pager, QStringList &calls)
    {
        QObject::connect(&pager, &TerminalHistoryPager::historyChunk, [&calls](const QByteArray &bytes, qint64 g) {
            calls << QStringLiteral("history %1 %2").arg(g).arg(bytes == joinedHistory ? "joined" : "as sent");
        });
        QObject::connect(&pager, &TerminalHistoryPager::historyEnded,
                         [&calls](qint64 g) { calls << QStringLiteral("end %1").arg(g); });
        QObject::connect(&pager, &TerminalHistoryPager::olderHistoryEnded, [&calls](bool atTop, qint64 lines) {
            calls << QStringLiteral("older end %1 %2").arg(atTop).arg(lines);
        });
    }

private Q_SLOTS:
    void init()
    {
        m_defaults = std::make_unique<UserDefaults>(
            TempHome::current()->path(QStringLiteral("history-%1.ini").arg(QTest::currentTestFunction())));
        m_env = TerminalAttachEnvironment();
        m_env.defaults = m_defaults.get();
    }

    void framesWaitForTheJoin_data()
    {
        QTest::addColumn<bool>("join");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("as sent") << false << QString()
                                 << QStringList{"history 1 as sent", "end 1", "frame", "frame after"};
        QTest::newRow("joined, the frame behind it waits")
            << true << QString() << QStringList{"end 1 pending", "history 1 joined", "end 1", "frame", "frame after"};
        QTest::newRow("a new attach drops the join and the frame")
            << true << QStringLiteral("new attach") << QStringList{"end 1 pending", "frame after"};
    }

    void framesWaitForTheJoin()
    {
        QFETCH(bool, join);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, calls);
        m_defaults->setValue(QString::fromLatin1(TerminalHistoryPager::deHardWrapKey), join);
        TerminalHistoryPager pager(m_env);
        pager.startGeneration(1);
        QStringList heard;
        watch(pager, heard);

        // The pool's threads are held until the frame has been handed over,
        // so the join is still running then however fast it is.
        QThreadPool *pool = QThreadPool::globalInstance();
        const auto gate = std::make_shared<QSemaphore>();
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([gate] { gate->acquire(); });
        pager.addHistory(wrappedHistory.left(40));
        pager.addHistory(wrappedHistory.mid(40));
        pager.endHistory();
        if (join)
            heard << QStringLiteral("end 1 pending");
        pager.deliverInOrder([&heard] { heard << QStringLiteral("frame"); });
        if (meanwhile == QLatin1String("new attach"))
            pager.startGeneration(2);
        gate->release(pool->maxThreadCount());
        if (meanwhile == QLatin1String("new attach")) {
            // The join ends; what it brings is dropped.
            pool->waitForDone();
            TestWait::run(100);
        } else {
            QVERIFY(TestWait::until([&] { return heard.contains(QStringLiteral("frame")); }, 5000));
        }
        pager.deliverInOrder([&heard] { heard << QStringLiteral("frame after"); });

        if (!join) {
            // Unjoined, each chunk went on as it came.
            QCOMPARE(heard.count(QStringLiteral("history 1 as sent")), 2);
            heard.removeOne(QStringLiteral("history 1 as sent"));
        }
        QCOMPARE(heard, calls);
    }

    void olderPageIsAlwaysAnswered_data()
    {
        QTest::addColumn<bool>("rewrap");
        QTest::newRow("from the transport") << false;
        QTest::newRow("from the conversation, without a relay") << true;
    }

    // Nothing can serve an older page (no transport, no relay): the page is
    // told it is at the top, so it stops asking.
    void olderPageIsAlwaysAnswered()
    {
        QFETCH(bool, rewrap);
        m_defaults->setValue(QString::fromLatin1(TerminalHistoryPager::rewrapKey), rewrap);
        TerminalHistoryPager pager(m_env);
        pager.startGeneration(1);
        QStringList heard;
        watch(pager, heard);
        pager.requestOlder({QStringLiteral("%1"), std::nullopt, std::nullopt});
        QVERIFY(TestWait::until([&] { return !heard.isEmpty(); }, 5000));
        QCOMPARE(heard, QStringList{QStringLiteral("older end 1 0")});
    }
};

VORLIX_TEST_MAIN_CORE(TerminalHistoryPagerTest)
#include "TerminalHistoryPagerTest.moc"
