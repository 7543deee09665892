// Awaiting a signal in a coroutine: the orders a busy event loop produces
// (emissions queued before the wait ran, the signal and the bound due in the
// same turn, a sender that goes) each end the wait exactly once, and a late
// emission meets a wait that is over. Under AddressSanitizer a late emission
// reaching freed memory fails the test.

#include "support/TestMain.h"

#include <Platform/SignalWait.h>

#include <QCoroTask>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

class Emitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void value(int number);
};

struct Record {
    int resumes = 0;
    std::optional<int> value;
};

QCoro::Task<> waitOnce(Emitter *emitter, std::chrono::milliseconds bound, std::shared_ptr<Record> record)
{
    const std::optional<int> value = co_await SignalWait(emitter, &Emitter::value, bound);
    ++record->resumes;
    record->value = value;
}

} // namespace

class SignalWaitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endsOnce_data()
    {
        QTest::addColumn<int>("emissions");
        QTest::addColumn<int>("boundMs");
        QTest::addColumn<bool>("senderGoes");
        QTest::addColumn<std::optional<int>>("expected");
        // Emissions queued in one turn: the first wins, the others find the wait over.
        QTest::newRow("one emission") << 1 << -1 << false << std::optional<int>(1);
        QTest::newRow("three emissions in one turn") << 3 << -1 << false << std::optional<int>(1);
        QTest::newRow("three emissions, bounded") << 3 << 60000 << false << std::optional<int>(1);
        // Nothing comes: the bound ends it.
        QTest::newRow("bound passes") << 0 << 20 << false << std::optional<int>();
        // An emission queued by a sender that then goes is not delivered.
        QTest::newRow("sender goes with an emission queued") << 1 << 20 << true << std::optional<int>();
    }
    void endsOnce()
    {
        QFETCH(int, emissions);
        QFETCH(int, boundMs);
        QFETCH(bool, senderGoes);
        QFETCH(std::optional<int>, expected);
        auto emitter = std::make_unique<Emitter>();
        auto record = std::make_shared<Record>();
        QCoro::Task<> waiting = waitOnce(emitter.get(), std::chrono::milliseconds(boundMs), record);
        for (int i = 1; i <= emissions; ++i)
            Q_EMIT emitter->value(i);
        if (senderGoes)
            emitter.reset();
        QTRY_COMPARE(record->resumes, 1);
        QCOMPARE(record->value, expected);
        // The late emissions and the bound run now; none resumes it again.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(record->resumes, 1);
    }

    // The signal and the bound due in the same turn of the loop: whichever
    // runs first ends the wait, the other finds it over; the sender lives on.
    void signalAndBoundInOneTurn()
    {
        Emitter emitter;
        auto record = std::make_shared<Record>();
        QCoro::Task<> waiting = waitOnce(&emitter, 0ms, record);
        Q_EMIT emitter.value(7);
        QTRY_COMPARE(record->resumes, 1);
        QVERIFY(!record->value || *record->value == 7);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(record->resumes, 1);
    }

    // A sender that is gone already: the wait ends at once, with nothing.
    void senderAlreadyGone()
    {
        auto record = std::make_shared<Record>();
        QCoro::Task<> waiting = waitOnce(nullptr, -1ms, record);
        QCOMPARE(record->resumes, 1);
        QCOMPARE(record->value, std::optional<int>());
    }
};

VORLIX_TEST_MAIN_CORE(SignalWaitTest)
#include "SignalWaitTest.moc"
