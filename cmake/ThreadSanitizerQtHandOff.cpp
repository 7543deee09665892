// Built into every program of a ThreadSanitizer build (VORLIX_SANITIZE=thread)
// and into the programs the test build makes with ThreadSanitizer.
//
// Qt hands a task to its thread pool, and a task's result back to whoever
// waits for it, under its own futex-based QMutex, which the sanitizer cannot
// see (Qt is not built with it). Without help, everything a thread wrote
// before starting a task would count as a race with the task reading it, and
// the task's result as a race with its reader. This file marks those hand-offs
// where Qt's own exported functions are called from the code Qt's templates
// compile into ours, and then calls Qt's function itself:
//   QThreadPool::start / tryStart      (QtConcurrent::run, a pool start)  release
//   QThreadPool::start / tryStart of a function (the function's first step) acquire;
//                                        its last step                     release
//   QThreadPool::waitForDone           (a pool's work seen ended)         acquire
//   QFutureInterfaceBase::isCanceled   (the first call of a task's run)    acquire
//   QFutureInterfaceBase::reportFinished (a task's last call)              release
//   QFutureInterfaceBase::waitForResult / waitForFinished (reading a result,
//                                        a continuation taking it)         acquire
//   QFutureInterfaceBase::derefT       (dropping a future or a task's own
//                                        reference to its results)         release;
//                                        the last one, which frees them,   acquire
//   QFutureInterfaceBase::setContinuation (a .then() set up)            release;
//                                        reportFinished, which runs it on
//                                        the finishing thread,             acquire
//   QThread::start / QThread::wait     (a thread's end, seen by whoever
//                                        waited for it: released by the
//                                        thread as it finishes)             acquire
// One key per kind of hand-off, as in WireCore/ThreadHandOff.h: what a thread
// did before any start is ordered before every task that begins after it.
// Work a task does after it began stays unordered with other threads, so a
// race between two tasks, or a task and the thread that started it, is still
// reported (tests/sanitized/ThreadSanitizerSuppressionsTest).
#include <QDeadlineTimer>
#include <QFutureInterfaceBase>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

namespace {

char startKey = 0;
char resultKey = 0;
char lastReferenceKey = 0;
char continuationKey = 0;

// Qt's own definition of a function this file stands in for.
template <typename Function>
Function qtDefinition(const char *symbol)
{
    void *found = dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::fprintf(stderr, "ThreadSanitizerQtHandOff: Qt has no %s\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

}  // namespace

void QThreadPool::start(QRunnable *runnable, int priority)
{
    static const auto qt =
        qtDefinition<void (*)(QThreadPool *, QRunnable *, int)>("_ZN11QThreadPool5startEP9QRunnablei");
    __tsan_release(&startKey);
    qt(this, runnable, priority);
}

bool QThreadPool::tryStart(QRunnable *runnable)
{
    static const auto qt = qtDefinition<bool (*)(QThreadPool *, QRunnable *)>("_ZN11QThreadPool8tryStartEP9QRunnable");
    __tsan_release(&startKey);
    return qt(this, runnable);
}

namespace {

// A function started on a pool is wrapped so that it acquires first thing on
// its thread (nothing of Qt's runs it through a call this file marks) and,
// once it and its captures are gone, releases what it did for waitForDone.
std::function<void()> markedPoolFunction(std::function<void()> functionToRun)
{
    return [run = std::move(functionToRun)]() mutable {
        __tsan_acquire(&startKey);
        {
            const std::function<void()> work = std::move(run);
            work();
        }
        __tsan_release(&resultKey);
    };
}

}  // namespace

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    static const auto qt = qtDefinition<void (*)(QThreadPool *, std::function<void()>, int)>(
        "_ZN11QThreadPool5startESt8functionIFvvEEi");
    std::function<void()> task = markedPoolFunction(std::move(functionToRun));
    __tsan_release(&startKey);
    qt(this, std::move(task), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    static const auto qt = qtDefinition<bool (*)(QThreadPool *, std::function<void()>)>(
        "_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    std::function<void()> task = markedPoolFunction(std::move(functionToRun));
    __tsan_release(&startKey);
    return qt(this, std::move(task));
}

// Every task released the result key as it ended (a QtConcurrent task in
// reportFinished, a function in its wrapper): whoever saw the pool's work
// end acquires it.
bool QThreadPool::waitForDone(int msecs)
{
    static const auto qt = qtDefinition<bool (*)(QThreadPool *, int)>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = qt(this, msecs);
    if (done)
        __tsan_acquire(&resultKey);
    return done;
}

bool QFutureInterfaceBase::isCanceled() const
{
    static const auto qt =
        qtDefinition<bool (*)(const QFutureInterfaceBase *)>("_ZNK20QFutureInterfaceBase10isCanceledEv");
    __tsan_acquire(&startKey);
    return qt(this);
}

void QFutureInterfaceBase::reportFinished()
{
    static const auto qt =
        qtDefinition<void (*)(QFutureInterfaceBase *)>("_ZN20QFutureInterfaceBase14reportFinishedEv");
    __tsan_release(&resultKey);
    __tsan_acquire(&continuationKey);
    qt(this);
}

void QFutureInterfaceBase::waitForResult(int resultIndex)
{
    static const auto qt =
        qtDefinition<void (*)(QFutureInterfaceBase *, int)>("_ZN20QFutureInterfaceBase13waitForResultEi");
    qt(this, resultIndex);
    __tsan_acquire(&resultKey);
}

void QFutureInterfaceBase::waitForFinished()
{
    static const auto qt =
        qtDefinition<void (*)(QFutureInterfaceBase *)>("_ZN20QFutureInterfaceBase15waitForFinishedEv");
    qt(this);
    __tsan_acquire(&resultKey);
}

bool QFutureInterfaceBase::derefT() const noexcept
{
    static const auto qt = qtDefinition<bool (*)(const QFutureInterfaceBase *)>("_ZNK20QFutureInterfaceBase6derefTEv");
    __tsan_release(&lastReferenceKey);
    const bool stillShared = qt(this);
    if (!stillShared)
        __tsan_acquire(&lastReferenceKey);
    return stillShared;
}

// The thread releases its own key as it finishes (QThread::finished runs on
// it); whoever saw it end through wait() acquires that key.
void QThread::start(Priority priority)
{
    static const auto qt = qtDefinition<void (*)(QThread *, Priority)>("_ZN7QThread5startENS_8PriorityE");
    QObject::connect(
        this, &QThread::finished, this, [this] { __tsan_release(this); },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    qt(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto qt = qtDefinition<bool (*)(QThread *, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = qt(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

using Continuation = std::function<void(const QFutureInterfaceBase &)>;

void QFutureInterfaceBase::setContinuation(Continuation func)
{
    static const auto qt = qtDefinition<void (*)(QFutureInterfaceBase *, Continuation)>(
        "_ZN20QFutureInterfaceBase15setContinuationESt8functionIFvRKS_EE");
    __tsan_release(&continuationKey);
    qt(this, std::move(func));
}

void QFutureInterfaceBase::setContinuation(Continuation func, QFutureInterfaceBasePrivate *continuationFutureData)
{
    static const auto qt = qtDefinition<void (*)(QFutureInterfaceBase *, Continuation, QFutureInterfaceBasePrivate *)>(
        "_ZN20QFutureInterfaceBase15setContinuationESt8functionIFvRKS_EEP27QFutureInterfaceBasePrivate");
    __tsan_release(&continuationKey);
    qt(this, std::move(func), continuationFutureData);
}
