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
//   QFutureInterfaceBase::isCanceled   (the first call of a task's run)    acquire
//   QFutureInterfaceBase::reportFinished (a task's last call)              release
//   QFutureInterfaceBase::waitForResult / waitForFinished (reading a result,
//                                        a continuation taking it)         acquire
// One key per kind of hand-off, as in WireCore/ThreadHandOff.h: what a thread
// did before any start is ordered before every task that begins after it.
// Work a task does after it began stays unordered with other threads, so a
// race between two tasks, or a task and the thread that started it, is still
// reported (tests/sanitized/ThreadSanitizerSuppressionsTest).
#include <QFutureInterfaceBase>
#include <QThreadPool>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

namespace {

char startKey = 0;
char resultKey = 0;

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
