#include "support/TestMain.h"

#include <WireCore/ThreadHandOff.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <thread>

// Data handed to another thread through Qt (a pool start, a call posted to
// an object of the main thread, a call run on another thread and waited for,
// a QThread waited for) is read there with no
// data race reported (the program is built with ThreadSanitizer, Qt is not).
class ThreadHandOffTest : public QObject {
    Q_OBJECT

    struct Payload {
        int value = 0;
    };

private slots:
    void poolTaskSeesWhatWasWrittenBeforeItsStart()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        // The pool's thread exists before the data is written, so only the
        // start itself can order the two.
        std::atomic<bool> warmed{false};
        pool.start([&warmed] { warmed = true; });
        QTRY_VERIFY(warmed.load());

        auto payload = std::make_shared<Payload>();
        payload->value = 42;
        std::atomic<int> seen{0};
        ThreadHandOff::start(&pool, [payload, &seen] { seen = payload->value; });
        QTRY_COMPARE(seen.load(), 42);
        payload->value = 43;
    }

    void postedCallSeesWhatTheWorkerWrote()
    {
        QObject receiver;
        int seen = 0;
        std::thread worker([&receiver, &seen] {
            auto payload = std::make_shared<Payload>();
            payload->value = 7;
            ThreadHandOff::post(&receiver, [payload, &seen] { seen = payload->value; });
        });
        QTRY_COMPARE(seen, 7);
        worker.join();
    }

    void callRunAndWaitedForSeesBothWays()
    {
        QThread thread;
        QObject context;
        context.moveToThread(&thread);
        thread.start();
        // The thread runs before the data is written, so only the call can
        // order the two; and what the call wrote is read here after it.
        auto payload = std::make_shared<Payload>();
        payload->value = 3;
        int seen = 0;
        ThreadHandOff::runAndWait(&context, [&] {
            seen = payload->value;
            payload->value = 4;
        });
        QCOMPARE(seen, 3);
        QCOMPARE(payload->value, 4);
        thread.quit();
        QVERIFY(thread.wait(60000));
    }

    void waitedThreadsWritesAreSeen()
    {
        auto payload = std::make_shared<Payload>();
        QThread thread;
        QObject::connect(
            &thread, &QThread::started, &thread,
            [payload, &thread] {
                payload->value = 5;
                thread.quit();
            },
            Qt::DirectConnection);
        ThreadHandOff::watchEnd(&thread);
        thread.start();
        QVERIFY(thread.wait(60000));
        ThreadHandOff::joined(&thread);
        QCOMPARE(payload->value, 5);
    }
};

VORLIX_TEST_MAIN_CORE(ThreadHandOffTest)
#include "ThreadHandOffTest.moc"
