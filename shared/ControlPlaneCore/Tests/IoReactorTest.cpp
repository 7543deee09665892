// The thread's reactor: readiness reports once per arming, deadlines in time
// order, and unary requests that leave nothing behind in it.

#include "ControlPlaneTestSupport.h"
#include "support/TestMain.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/IoReactor.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QThread>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ControlPlaneTest;
using namespace std::chrono_literals;

namespace {

struct CountingWatcher : IoReactor::Watcher {
    int reports = 0;
    // The event mask is ignored; the tests care how often a report comes, not what it says.
    void ioReady(uint32_t) override { ++reports; }
};

struct RecordingDeadline : IoReactor::DeadlineClient {
    RecordingDeadline(QString n, QStringList *l) : name(std::move(n)), log(l) {}
    QString name;
    QStringList *log;
    // Runs inside the callback, after the name is logged, so a test can change the reactor's
    // deadlines while it is passing one.
    std::function<void()> then;
    void deadlinePassed() override
    {
        log->append(name);
        if (then)
            then();
    }
};

// Pings once on the calling thread, in an event loop of its own.
QCoro::Task<void> pingOnce(ControlPlaneClient &client, QString &outcome, QEventLoop &loop)
{
    try {
        const PingResult ping = co_await client.ping();
        outcome = ping.alive ? QStringLiteral("alive") : QStringLiteral("not alive");
    } catch (...) {
        outcome = describe(std::current_exception());
    }
    // Reached after success and failure alike, and after outcome is set, so the caller's loop ends
    // with a result to read.
    loop.quit();
}

}  // namespace

// The slots run on the main thread and so share one reactor. Each must leave its counts at zero,
// since later slots check them.
class IoReactorTest : public QObject {
    Q_OBJECT

private slots:
    void readinessIsReportedOncePerArming()
    {
        int fds[2];
        // Two connected ends: a byte written to fds[1] makes fds[0] readable.
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        IoReactor *reactor = IoReactor::forCurrentThread();
        QCOMPARE(IoReactor::forCurrentThread(), reactor);
        CountingWatcher watcher;
        const quint64 id = reactor->watch(fds[0], EPOLLIN, &watcher);
        // Zero is the answer for a declined descriptor, so a real watch must have another id.
        QVERIFY(id != 0);
        QTest::qWait(20);
        QCOMPARE(watcher.reports, 0);

        // The byte is not read anywhere in this test, so fds[0] stays readable and the number of
        // reports depends on arming alone.
        QCOMPARE(::write(fds[1], "x", 1), ssize_t(1));
        QVERIFY(QTest::qWaitFor([&] { return watcher.reports == 1; }, 2000));
        // Still readable, but disarmed until rearmed.
        QTest::qWait(30);
        QCOMPARE(watcher.reports, 1);
        // No new byte is written here: the second report comes from the old one, seen again
        // because the watch is armed again.
        QVERIFY(reactor->rearm(id, fds[0], EPOLLIN));
        QVERIFY(QTest::qWaitFor([&] { return watcher.reports == 2; }, 2000));

        // An armed watch that ends reports nothing more.
        QVERIFY(reactor->rearm(id, fds[0], EPOLLIN));
        // The event loop gets no turn between the rearm and this call, so a report is due at the
        // moment the watch ends.
        reactor->unwatch(id, fds[0]);
        QTest::qWait(30);
        QCOMPARE(watcher.reports, 2);
        QCOMPARE(reactor->watchCount(), 0);
        ::close(fds[0]);
        ::close(fds[1]);

        // A descriptor that cannot be watched is declined.
        QCOMPARE(reactor->watch(-1, EPOLLIN, &watcher), quint64(0));
    }

    void deadlinesPassInTimeOrder()
    {
        IoReactor *reactor = IoReactor::forCurrentThread();
        // One common base for the first three deadlines makes their order exact: 40, 60 and 150
        // ms.
        const auto now = IoReactor::Clock::now();
        QStringList log;
        RecordingDeadline late{QStringLiteral("late"), &log};
        RecordingDeadline removed{QStringLiteral("removed"), &log};
        RecordingDeadline early{QStringLiteral("early"), &log};
        RecordingDeadline added{QStringLiteral("added by early"), &log};
        // Adds a deadline from within a passing one. Early passes at about 40 ms, so the new one
        // falls near 60 ms, still ahead of late at 150 ms.
        early.then = [&] { reactor->addDeadline(IoReactor::Clock::now() + 20ms, &added); };

        QElapsedTimer clock;
        clock.start();
        reactor->addDeadline(now + 150ms, &late);
        const quint64 removedId = reactor->addDeadline(now + 60ms, &removed);
        // Earlier than the one the timer waits for: the timer moves.
        reactor->addDeadline(now + 40ms, &early);
        // Removed before the event loop first runs, so its name must not show up in the log.
        reactor->removeDeadline(removedId);
        reactor->removeDeadline(removedId);  // twice is harmless

        QVERIFY(QTest::qWaitFor([&] { return log.size() == 2; }, 2000));
        QCOMPARE(log, (QStringList{QStringLiteral("early"), QStringLiteral("added by early")}));
        // The second entry is due no sooner than 40 + 20 = 60 ms after now; 5 ms are allowed for
        // the clock starting a little later and for rounding.
        QVERIFY(clock.elapsed() >= 55);
        QVERIFY(QTest::qWaitFor([&] { return log.size() == 3; }, 2000));
        QCOMPARE(log.last(), QStringLiteral("late"));
        QVERIFY(clock.elapsed() >= 145);
        // Counts passed deadlines as well as the removed one: neither kind may stay registered.
        QCOMPARE(reactor->deadlineCount(), 0);
    }

    void requestsOnOneThreadKeepTheirOwnLimitsAndLeaveNothingBehind()
    {
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        peer.setResponder([](ScriptedControlPeer::Session &session, const QByteArray &line) {
            const QJsonObject args = ScriptedControlPeer::parse(line).value("args").toObject();
            // Requests without "answer" get no reply at all, so slow and quick below can end by
            // their time limits alone.
            if (args.value("answer").toBool())
                session.writeLine(ScriptedControlPeer::okData(line, QJsonObject{{"alive", true}, {"ts", 1}}));
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        // Each request ends before the next begins. A watch or deadline left behind by one of the
        // twenty would show in the counts at the end.
        for (int i = 0; i < 20; ++i)
            QVERIFY(AsyncWait::wait(client.request<PingResult>(QStringLiteral("ping"), {{"answer", true}})).alive);

        // A long limit taken first does not hold back a shorter one after it.
        QElapsedTimer clock;
        clock.start();
        auto task = [&]() -> QCoro::Task<QString> {
            // A QCoro task starts when it is called, so both requests are already under way before
            // the first co_await.
            auto slow = client.requestData(QStringLiteral("slow"), {}, 0.6);
            auto quick = client.requestData(QStringLiteral("quick"), {}, 0.1);
            QStringList order;
            // Quick is awaited first although it was sent second. The 400 ms mark lies between the
            // limits of 100 and 600 ms, so a quick request held back by the slow one would read
            // "later".
            for (auto *t : {&quick, &slow}) {
                try {
                    co_await std::move(*t);
                } catch (...) {
                    order.append(describe(std::current_exception()) + QStringLiteral(" at ") +
                                 (clock.elapsed() < 400 ? QStringLiteral("once") : QStringLiteral("later")));
                }
            }
            co_return order.join(QLatin1Char('|'));
        };
        QCOMPARE(AsyncWait::wait(task()),
                 QStringLiteral("ControlPlaneError: request timed out: quick at once|"
                                "ControlPlaneError: request timed out: slow at later"));
        // The slow limit is 600 ms; 10 ms are allowed for timer rounding.
        QVERIFY(clock.elapsed() >= 590);

        IoReactor *reactor = IoReactor::forCurrentThread();
        // Requests that were answered and requests that timed out must both have removed their
        // watch and their deadline.
        QCOMPARE(reactor->watchCount(), 0);
        QCOMPARE(reactor->deadlineCount(), 0);
    }

    void workerThreadHasItsOwnReactor()
    {
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        peer.setResponder([](ScriptedControlPeer::Session &session, const QByteArray &line) {
            session.writeLine(ScriptedControlPeer::okData(line, QJsonObject{{"alive", true}, {"ts", 1}}));
        });
        IoReactor *mainReactor = IoReactor::forCurrentThread();
        QString outcome;
        IoReactor *workerReactor = nullptr;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            // Kept for comparing addresses. The reactor ends with its thread, so the pointer must
            // not be followed afterwards.
            workerReactor = IoReactor::forCurrentThread();
            ControlPlaneClient client(socketPath(), std::nullopt, 5.0);
            QEventLoop loop;
            pingOnce(client, outcome, loop);
            // pingOnce runs up to its first suspension before returning. Had it finished already,
            // its quit() would have come before exec() and been lost, and the loop would run on;
            // an outcome that is still empty shows that the quit is yet to come.
            if (outcome.isEmpty())
                loop.exec();
        }));
        thread->start();
        // The peer answers on this thread; the worker's reactor ends with it.
        QVERIFY(QTest::qWaitFor([&] { return thread->isFinished(); }, 10000));
        QCOMPARE(outcome, QStringLiteral("alive"));
        QVERIFY(workerReactor != mainReactor);
        // The end of the worker's reactor leaves this thread's one in place.
        QCOMPARE(IoReactor::forCurrentThread(), mainReactor);
    }
};

VORLIX_TEST_MAIN_CORE(IoReactorTest)
#include "IoReactorTest.moc"
