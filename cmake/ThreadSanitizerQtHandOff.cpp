// Built into every program of a ThreadSanitizer build (VORLIX_SANITIZE=thread)
// and into the programs the test build makes with ThreadSanitizer.
//
// Qt hands a task to its thread pool, and a task's result back to whoever
// waits for it, under its own futex-based QMutex, which the sanitizer cannot
// see (Qt is not built with it). Without help, everything a thread wrote
// before starting a task would count as a race with the task reading it, and
// the task's result as a race with its reader. This file marks those hand-offs
// where Qt's own exported functions are called from the code Qt's templates
// compile into ours, and then calls Qt's function itself. Each hand-off is
// keyed by the object handed over: a task and its future by their shared
// state (one key per kind of hand-off inside it), a function started on a
// pool by a key of its own, a pool's end of work by the pool, a thread's end
// by the thread. So what a thread did before one start is ordered before that
// task alone, never before a task of another pool or another start:
//   QFutureInterfaceBase::setRunnable  (a task about to start)              release
//   QFutureInterfaceBase::isCanceled   (the first call of a task's run)     acquire
//   QThreadPool::start / tryStart of a function: before the start           release;
//                                        the function's first step          acquire;
//                                        its last step, for waitForDone     release
//   QFutureInterfaceBase::reportResultsReady / reportFinished (a result
//                                        stored, a task's last call)         release
//                                        (reportFinished: also for its pool's
//                                        waitForDone)
//   QFutureInterfaceBase::waitForResult / waitForFinished (reading a result,
//                                        a continuation taking it)          acquire
//   QThreadPool::waitForDone           (a pool's work seen ended)           acquire
//   QFutureInterfaceBase::derefT       (dropping a future or a task's own
//                                        reference to its results)          release;
//                                        the last one, which frees them,    acquire
//   QFutureInterfaceBase::setContinuation (a .then() set up)             release;
//                                        reportFinished, which runs it on
//                                        the finishing thread,              acquire
//   QThread::start / QThread::wait     (a thread's end, seen by whoever
//                                        waited for it: released by the
//                                        thread as it finishes)              acquire
// Work a task does after it began stays unordered with other threads, so a
// race between two tasks, or a task and the thread that started it, is still
// reported (tests/sanitized/ThreadSanitizerSuppressionsTest).
#include <QDeadlineTimer>
#include <QFutureInterfaceBase>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

// A function that reads where a hand-off's key is before it acquires (a
// future's shared state, a pool function's key): that read is not watched,
// as it would count as a race with the handing thread's write, which only the
// acquire orders.
#define KEY_READER __attribute__((no_sanitize("thread")))

namespace {

// The kinds of hand-off of one future's shared state, each its own key:
// an address inside that state (never read or written).
enum class FutureHandOff { start = 0, result = 1, lastReference = 2, continuation = 3 };

void *keyOf(QFutureInterfaceBasePrivate *state, FutureHandOff kind)
{
    return reinterpret_cast<char *>(state) + int(kind);
}

void releaseFuture(QFutureInterfaceBasePrivate *state, FutureHandOff kind)
{
    if (state)
        __tsan_release(keyOf(state, kind));
}

void acquireFuture(QFutureInterfaceBasePrivate *state, FutureHandOff kind)
{
    if (state)
        __tsan_acquire(keyOf(state, kind));
}

// Qt's own definition of a function this file stands in for, looked up once
// and kept in `known`. Not in a function's static variable: the guard of its
// first initialisation would order every later caller after the first one,
// on any thread, and hide races. Threads that look it up at once find the
// same function.
template <typename Function>
Function qtDefinition(std::atomic<Function> &known, const char *symbol)
{
    if (const Function found = known.load(std::memory_order_relaxed))
        return found;
    void *found = dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::fprintf(stderr, "ThreadSanitizerQtHandOff: Qt has no %s\n", symbol);
        std::abort();
    }
    known.store(reinterpret_cast<Function>(found), std::memory_order_relaxed);
    return reinterpret_cast<Function>(found);
}

// A function started on a pool, wrapped so that it acquires its own key
// first thing on its thread (nothing of Qt's runs it through a call this file
// marks) and, once it and its captures are gone, releases what it did to its
// pool, for waitForDone.
struct MarkedPoolFunction {
    QThreadPool *pool;
    std::shared_ptr<const char> owner;
    const char *key;
    std::function<void()> run;

    KEY_READER void operator()()
    {
        __tsan_acquire(const_cast<char *>(key));
        runAndRelease();
    }
    void runAndRelease()
    {
        {
            const std::function<void()> work = std::move(run);
            work();
        }
        __tsan_release(pool);
    }
};

// The function to give Qt, and its key, released once it is built.
std::function<void()> markedPoolFunction(QThreadPool *pool, std::function<void()> functionToRun)
{
    auto owner = std::make_shared<const char>(0);
    const char *key = owner.get();
    std::function<void()> marked = MarkedPoolFunction{pool, std::move(owner), key, std::move(functionToRun)};
    __tsan_release(const_cast<char *>(key));
    return marked;
}

}  // namespace

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    static std::atomic<void (*)(QThreadPool *, std::function<void()>, int)> known;
    const auto qt = qtDefinition(known, "_ZN11QThreadPool5startESt8functionIFvvEEi");
    qt(this, markedPoolFunction(this, std::move(functionToRun)), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    static std::atomic<bool (*)(QThreadPool *, std::function<void()>)> known;
    const auto qt = qtDefinition(known, "_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    return qt(this, markedPoolFunction(this, std::move(functionToRun)));
}

// Every task released its pool as it ended (a QtConcurrent task in
// reportFinished, a function in its wrapper): whoever saw the pool's work
// end acquires it.
bool QThreadPool::waitForDone(int msecs)
{
    static std::atomic<bool (*)(QThreadPool *, int)> known;
    const auto qt = qtDefinition(known, "_ZN11QThreadPool11waitForDoneEi");
    const bool done = qt(this, msecs);
    if (done)
        __tsan_acquire(this);
    return done;
}

// RunFunctionTaskBase::start names its runnable just before it gives it to
// the pool: everything the starting thread wrote, the task's captures
// included, is released to the task's first step.
KEY_READER void QFutureInterfaceBase::setRunnable(QRunnable *runnable)
{
    static std::atomic<void (*)(QFutureInterfaceBase *, QRunnable *)> known;
    const auto qt = qtDefinition(known, "_ZN20QFutureInterfaceBase11setRunnableEP9QRunnable");
    qt(this, runnable);
    releaseFuture(d, FutureHandOff::start);
}

KEY_READER bool QFutureInterfaceBase::isCanceled() const
{
    static std::atomic<bool (*)(const QFutureInterfaceBase *)> known;
    const auto qt = qtDefinition(known, "_ZNK20QFutureInterfaceBase10isCanceledEv");
    acquireFuture(d, FutureHandOff::start);
    return qt(this);
}

KEY_READER void QFutureInterfaceBase::reportResultsReady(int beginIndex, int endIndex)
{
    static std::atomic<void (*)(QFutureInterfaceBase *, int, int)> known;
    const auto qt = qtDefinition(known, "_ZN20QFutureInterfaceBase18reportResultsReadyEii");
    releaseFuture(d, FutureHandOff::result);
    qt(this, beginIndex, endIndex);
}

KEY_READER void QFutureInterfaceBase::reportFinished()
{
    static std::atomic<void (*)(QFutureInterfaceBase *)> known;
    const auto qt = qtDefinition(known, "_ZN20QFutureInterfaceBase14reportFinishedEv");
    releaseFuture(d, FutureHandOff::result);
    if (QThreadPool *pool = threadPool())
        __tsan_release(pool);
    acquireFuture(d, FutureHandOff::continuation);
    qt(this);
}

KEY_READER void QFutureInterfaceBase::waitForResult(int resultIndex)
{
    static std::atomic<void (*)(QFutureInterfaceBase *, int)> known;
    const auto qt = qtDefinition(known, "_ZN20QFutureInterfaceBase13waitForResultEi");
    qt(this, resultIndex);
    acquireFuture(d, FutureHandOff::result);
}

KEY_READER void QFutureInterfaceBase::waitForFinished()
{
    static std::atomic<void (*)(QFutureInterfaceBase *)> known;
    const auto qt = qtDefinition(known, "_ZN20QFutureInterfaceBase15waitForFinishedEv");
    qt(this);
    acquireFuture(d, FutureHandOff::result);
}

KEY_READER bool QFutureInterfaceBase::derefT() const noexcept
{
    static std::atomic<bool (*)(const QFutureInterfaceBase *)> known;
    const auto qt = qtDefinition(known, "_ZNK20QFutureInterfaceBase6derefTEv");
    releaseFuture(d, FutureHandOff::lastReference);
    const bool stillShared = qt(this);
    if (!stillShared)
        acquireFuture(d, FutureHandOff::lastReference);
    return stillShared;
}

// The thread releases its own key as it finishes (QThread::finished runs on
// it); whoever saw it end through wait() acquires that key.
void QThread::start(Priority priority)
{
    static std::atomic<void (*)(QThread *, Priority)> known;
    const auto qt = qtDefinition(known, "_ZN7QThread5startENS_8PriorityE");
    QObject::connect(
        this, &QThread::finished, this, [this] { __tsan_release(this); },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    qt(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static std::atomic<bool (*)(QThread *, QDeadlineTimer)> known;
    const auto qt = qtDefinition(known, "_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = qt(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

using Continuation = std::function<void(const QFutureInterfaceBase &)>;

KEY_READER void QFutureInterfaceBase::setContinuation(Continuation func)
{
    static std::atomic<void (*)(QFutureInterfaceBase *, Continuation)> known;
    const auto qt = qtDefinition(known, "_ZN20QFutureInterfaceBase15setContinuationESt8functionIFvRKS_EE");
    releaseFuture(d, FutureHandOff::continuation);
    qt(this, std::move(func));
}

KEY_READER void QFutureInterfaceBase::setContinuation(Continuation func, QFutureInterfaceBasePrivate *continuationFutureData)
{
    static std::atomic<void (*)(QFutureInterfaceBase *, Continuation, QFutureInterfaceBasePrivate *)> known;
    const auto qt = qtDefinition(known, "_ZN20QFutureInterfaceBase15setContinuationESt8functionIFvRKS_EEP27QFutureInterfaceBasePrivate");
    releaseFuture(d, FutureHandOff::continuation);
    qt(this, std::move(func), continuationFutureData);
}
