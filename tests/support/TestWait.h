#pragma once

// Waits that run the event loop. QTest::qWait and qWaitFor process what is
// pending and then sleep 10 ms before they look again; work that needs many
// short turns of the main thread — a web page's load takes hundreds — then
// crawls (a terminal page: 5.5 s instead of 1.3 s). These block in the event
// loop, so every event is handled as it comes. The QTRY_* macros go through
// `TestWait::run` too, and QVERIFY2 works out its description only for a
// check that failed (both redefined below, after Qt Test's own definitions).

#include <QtTest/qtestcase.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace TestWait {

// Runs the event loop for `ms` milliseconds (0: what is pending now).
inline void run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(qMax(0, ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until `predicate` holds, at most `ms` milliseconds;
// the predicate's last answer. Nothing runs when it holds already.
template <typename Predicate>
[[nodiscard]] bool until(Predicate predicate, int ms = 5000)
{
    if (predicate())
        return true;
    const QDeadlineTimer deadline(qMax(0, ms), Qt::PreciseTimer);
    bool held = false;
    // A turn of at most 5 ms between looks, as a bound; events still run as
    // they come within it.
    while (!held && !deadline.hasExpired()) {
        run(int(qMin<qint64>(5, qMax<qint64>(0, deadline.remainingTime()))));
        held = predicate();
    }
    return held;
}

} // namespace TestWait

#undef QTRY_LOOP_IMPL
// Qt Test's loop, with its waits on the event loop. Not wrapped in do/while:
// qt_test_i is read after it, as in Qt Test.
#define QTRY_LOOP_IMPL(expr, timeoutValue, step) \
    if (!(expr)) { \
        TestWait::run(0); \
    } \
    int qt_test_i = 0; \
    for (; qt_test_i < timeoutValue && !(QTest::runningTest() && QTest::currentTestFailed()) \
             && !(expr); qt_test_i += step) { \
        TestWait::run(step); \
    }

#undef QVERIFY2
// Qt Test's QVERIFY2 works out its description when the check holds too; the
// suite's descriptions can cost (an end-to-end test's walks the app's whole
// accessibility tree over the bus and writes it to a file), so here it is
// worked out only for a check that failed, and the file keeps that failure's tree.
#define QVERIFY2(statement, description) \
    do { \
        if (statement) { \
            if (!QTest::qVerify(true, #statement, nullptr, __FILE__, __LINE__)) \
                return; \
        } else { \
            if (!QTest::qVerify(false, #statement, static_cast<const char *>(description), __FILE__, __LINE__)) \
                return; \
        } \
    } while (false)
