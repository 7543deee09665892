#include "support/TestMain.h"

#include <SerialWorkQueue.h>

#include <atomic>
#include <thread>

// Asking whether the current thread is the queue's, from other threads, while
// the first submission starts that thread: no data race (the program is built
// with ThreadSanitizer), and the answer is right on both sides.
class SerialWorkQueueRaceTest : public QObject {
    Q_OBJECT

private slots:
    void isCurrentThreadWhileTheThreadStarts()
    {
        for (int round = 0; round < 20; ++round) {
            SerialWorkQueue queue(QStringLiteral("com.quindarvel.vorlix-status.race-check"));
            std::atomic<bool> go{false};
            std::atomic<bool> askedElsewhere{false};
            std::thread asker([&] {
                while (!go.load()) {
                }
                for (int i = 0; i < 2000; ++i)
                    askedElsewhere = askedElsewhere || queue.isCurrentThread();
            });
            go = true;
            bool onQueue = false;
            queue.postAndWait([] {});
            queue.postAndWait([&] { onQueue = queue.isCurrentThread(); });
            asker.join();
            QVERIFY(onQueue);
            QVERIFY(!askedElsewhere);
            QVERIFY(!queue.isCurrentThread());
        }
    }
};

VORLIX_TEST_MAIN_CORE(SerialWorkQueueRaceTest)
#include "SerialWorkQueueRaceTest.moc"
