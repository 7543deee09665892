/*
 * Checks that callers who ask while a task is running share that run, with its result or its
 * exception, and that a latch admits one holder at a time. The tasks suspend on a QTimer, so a
 * second caller can join before AsyncWait::wait lets them finish.
 */
#include "support/AsyncWait.h"
#include "support/TestMain.h"

#include <DaemonProvisionCore/RegistrationLatch.h>
#include <DaemonProvisionCore/SingleFlight.h>

#include <QCoroTimer>
#include <QTimer>

#include <stdexcept>

using namespace std::chrono_literals;

class SingleFlightTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sharesOneRun();
    void runsAgainAfterFinish();
    void failureReachesEveryCaller();
    void latchScope();
};

namespace {


// Counts before the first suspension, so runs tells how often the task was started. The int must
// outlive the task.
QCoro::Task<int> slowValue(int *runs, int value)
{
    ++*runs;
    QTimer timer;
    timer.start(50ms);
    co_await timer;
    co_return value;
}

} // namespace

void SingleFlightTest::sharesOneRun()
{
    SingleFlight<int> flight;
    int runs = 0;
    auto first = flight.run([&] { return slowValue(&runs, 7); });
    // The first run is still pending, so this function is not called and its caller gets 7, not 9.
    auto second = flight.run([&] { return slowValue(&runs, 9); });
    QCOMPARE(AsyncWait::wait(std::move(first)), 7);
    QCOMPARE(AsyncWait::wait(std::move(second)), 7);
    QCOMPARE(runs, 1);
    QVERIFY(!flight.isRunning());
}

void SingleFlightTest::runsAgainAfterFinish()
{
    SingleFlight<int> flight;
    int runs = 0;
    QCOMPARE(AsyncWait::wait(flight.run([&] { return slowValue(&runs, 1); })), 1);
    // The finished run leaves no stored result behind: this call starts anew and gives 2.
    QCOMPARE(AsyncWait::wait(flight.run([&] { return slowValue(&runs, 2); })), 2);
    QCOMPARE(runs, 2);
}

void SingleFlightTest::failureReachesEveryCaller()
{
    SingleFlight<int> flight;
    // Captures nothing, because a coroutine lambda's captures live in the lambda object and not in
    // the coroutine.
    auto failing = []() -> QCoro::Task<int> {
        QTimer timer;
        timer.start(20ms);
        co_await timer;
        throw std::runtime_error("boom");
    };
    auto first = flight.run(failing);
    auto second = flight.run(failing);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, AsyncWait::wait(std::move(first)));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, AsyncWait::wait(std::move(second)));
    QVERIFY(!flight.isRunning());
}

void SingleFlightTest::latchScope()
{
    RegistrationLatch latch;
    {
        RegistrationLatch::Scope outer(latch);
        QVERIFY(outer.taken());
        RegistrationLatch::Scope inner(latch);
        QVERIFY(!inner.taken());
        QVERIFY(latch.isInFlight());
    }
    QVERIFY(!latch.isInFlight());
    QVERIFY(latch.begin());
    QVERIFY(!latch.begin());
    // One end() is enough, as the refused begin() was not counted.
    latch.end();
    QVERIFY(latch.begin());
}

VORLIX_TEST_MAIN_CORE(SingleFlightTest)
#include "SingleFlightTest.moc"
