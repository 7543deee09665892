// Data races planted on purpose, the way threaded code of ours could get one
// wrong: one counter written by two threads that nothing orders. Built with
// ThreadSanitizer; ThreadSanitizerSuppressionsTest runs it under the
// project's suppressions, which must let each race be reported.
//   planted_race concurrent-run   two QtConcurrent::run tasks
//   planted_race pool-start       two tasks given to QThreadPool::start
//   planted_race thread           a QThread::create thread and the main thread
//   planted_race ordered          two QtConcurrent::run tasks on threads that
//                                 already ran one, ordered by a mutex, their
//                                 captures and results handed over by Qt: no race
//   planted_race last-reference   a task's result read, then freed by the task
//                                 as it drops the last reference: no race
//   planted_race joined           a QThread::create thread's write read after
//                                 QThread::wait: no race
//   planted_race function-start   a function given to QThreadPool::start, on a
//                                 thread that already ran one, reads what the
//                                 starting thread wrote before: no race
//   planted_race waited-pool      what a pool's function and a QtConcurrent
//                                 task wrote, read after QThreadPool::waitForDone
//                                 on the pool: no race
//   planted_race unrelated-start  the main thread writes, then starts a task
//                                 on one pool; a thread of its own then starts
//                                 a task on another pool that writes too
//   planted_race unrelated-result a task on one pool writes and ends; the main
//                                 thread, having seen it end through nothing
//                                 that orders, waits for a task of another
//                                 pool and writes
#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

int plantedCounter = 0;

__attribute__((noinline)) void plantedBumpFromTask()
{
    ++plantedCounter;
}

__attribute__((noinline)) void plantedBumpFromPoolTask()
{
    ++plantedCounter;
}

__attribute__((noinline)) void plantedBumpFromThread()
{
    ++plantedCounter;
}

__attribute__((noinline)) void plantedBumpFromMain()
{
    ++plantedCounter;
}

int plantedHandedValue = 0;

// Two tasks on two threads of a pool: each waits until both run, so they
// overlap, then writes the counter.
void runTwoTasks()
{
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    std::latch bothRunning(2);
    const auto task = [&bothRunning] {
        bothRunning.arrive_and_wait();
        plantedBumpFromTask();
    };
    QFuture<void> first = QtConcurrent::run(&pool, task);
    QFuture<void> second = QtConcurrent::run(&pool, task);
    first.waitForFinished();
    second.waitForFinished();
}

void startTwoTasks()
{
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    std::latch bothRunning(2);
    const auto task = [&bothRunning] {
        bothRunning.arrive_and_wait();
        plantedBumpFromPoolTask();
    };
    pool.start(task);
    pool.start(task);
    pool.waitForDone();
}

// As runTwoTasks, on threads that wait for work (as a long-lived pool's do),
// with the writes ordered by a mutex; each task reads what it captured and
// returns a text the main thread reads.
void runTwoOrderedTasks()
{
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    pool.setExpiryTimeout(-1);
    {
        std::latch warm(2);
        const auto arrive = [&warm] { warm.arrive_and_wait(); };
        QFuture<void> first = QtConcurrent::run(&pool, arrive);
        QFuture<void> second = QtConcurrent::run(&pool, arrive);
        first.waitForFinished();
        second.waitForFinished();
    }
    std::mutex lock;
    std::latch bothRunning(2);
    const std::string captured(64, 'c');
    const auto task = [&bothRunning, &lock, captured] {
        bothRunning.arrive_and_wait();
        {
            const std::lock_guard<std::mutex> held(lock);
            plantedBumpFromTask();
        }
        return QString::fromStdString(captured);
    };
    QFuture<QString> first = QtConcurrent::run(&pool, task);
    QFuture<QString> second = QtConcurrent::run(&pool, task);
    if (first.result().size() + second.result().size() != 128)
        std::abort();
}

// A thread writes the counter while the main thread does.
void runThreadAndMain()
{
    std::unique_ptr<QThread> thread(QThread::create(plantedBumpFromThread));
    thread->start();
    plantedBumpFromMain();
    thread->wait();
}

// The task adds its result, then waits until the main thread has read it
// and dropped its future, so the task's own reference is the last and the
// pool thread frees the result as the task is destroyed. The flag is
// relaxed, so it orders nothing itself.
void readResultThenDropFirst()
{
    QThreadPool pool;
    std::atomic<bool> dropped = false;
    std::string copy;
    {
        QFuture<std::string> future = QtConcurrent::run(&pool, [&dropped](QPromise<std::string> &promise) {
            promise.addResult(std::string(64, 'r'));
            while (!dropped.load(std::memory_order_relaxed))
                std::this_thread::yield();
        });
        copy = future.resultAt(0);
    }
    dropped.store(true, std::memory_order_relaxed);
    pool.waitForDone();
    if (copy.size() != 64)
        std::abort();
}

void startFunctionAfterWrite()
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
    QtConcurrent::run(&pool, [] {}).waitForFinished();
    std::atomic<bool> checked = false;
    plantedHandedValue = 42;
    pool.start([&checked] {
        if (plantedHandedValue != 42)
            std::abort();
        checked.store(true);
    });
    while (!checked.load())
        std::this_thread::yield();
}

void readAfterPoolDone()
{
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    pool.setExpiryTimeout(-1);
    std::latch warm(2);
    const auto arrive = [&warm] { warm.arrive_and_wait(); };
    QFuture<void> first = QtConcurrent::run(&pool, arrive);
    QFuture<void> second = QtConcurrent::run(&pool, arrive);
    pool.waitForDone();
    std::string written;
    pool.start([&written] { written = std::string(64, 'w'); });
    QFuture<void> bump = QtConcurrent::run(&pool, plantedBumpFromPoolTask);
    pool.waitForDone();
    plantedBumpFromMain();
    if (written.size() != 64)
        std::abort();
}

// The main thread's write is handed to a task of one pool; a thread the
// main thread never hands anything to starts a task of another pool once
// it sees (through a flag that orders nothing) that the first start is done.
void startOnUnrelatedPools()
{
    std::atomic<bool> firstStarted = false;
    std::thread other([&firstStarted] {
        while (!firstStarted.load(std::memory_order_relaxed))
            std::this_thread::yield();
        QThreadPool pool;
        QtConcurrent::run(&pool, plantedBumpFromPoolTask).waitForFinished();
    });
    QThreadPool pool;
    plantedBumpFromMain();
    QFuture<void> handed = QtConcurrent::run(&pool, [] {});
    firstStarted.store(true, std::memory_order_relaxed);
    handed.waitForFinished();
    other.join();
}

// A task of one pool writes and ends; the main thread sees it end through
// nothing that orders (Qt's own state), then waits for a task of another
// pool and writes.
void resultOfUnrelatedPool()
{
    QThreadPool writers;
    QFuture<void> written = QtConcurrent::run(&writers, plantedBumpFromTask);
    while (!written.isFinished())
        std::this_thread::yield();
    QThreadPool other;
    QtConcurrent::run(&other, [] {}).waitForFinished();
    plantedBumpFromMain();
    writers.waitForDone();
}

void readAfterJoin()
{
    std::unique_ptr<QThread> thread(QThread::create(plantedBumpFromThread));
    thread->start();
    thread->wait();
    plantedBumpFromMain();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *which = argc > 1 ? argv[1] : "";
    if (std::strcmp(which, "concurrent-run") == 0) {
        runTwoTasks();
    } else if (std::strcmp(which, "pool-start") == 0) {
        startTwoTasks();
    } else if (std::strcmp(which, "thread") == 0) {
        runThreadAndMain();
    } else if (std::strcmp(which, "ordered") == 0) {
        runTwoOrderedTasks();
    } else if (std::strcmp(which, "last-reference") == 0) {
        readResultThenDropFirst();
    } else if (std::strcmp(which, "joined") == 0) {
        readAfterJoin();
    } else if (std::strcmp(which, "function-start") == 0) {
        startFunctionAfterWrite();
    } else if (std::strcmp(which, "waited-pool") == 0) {
        readAfterPoolDone();
    } else if (std::strcmp(which, "unrelated-start") == 0) {
        startOnUnrelatedPools();
    } else if (std::strcmp(which, "unrelated-result") == 0) {
        resultOfUnrelatedPool();
    } else {
        std::fprintf(stderr, "usage: planted_race concurrent-run|pool-start|thread|ordered|last-reference|joined|"
                             "function-start|waited-pool|unrelated-start|unrelated-result\n");
        return 2;
    }
    return 0;
}
