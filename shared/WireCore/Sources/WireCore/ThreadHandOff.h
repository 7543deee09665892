#pragma once

// Marks where work or data passes from one thread to another through Qt:
// a thread-pool start, an event posted to another thread's object, a
// QThread's end seen through QThread::wait. Qt orders these under its own
// locks, which a ThreadSanitizer build cannot see into (Qt itself is not
// instrumented), so each hand-off releases a key before it and acquires it
// after. In every other build these compile to nothing.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <type_traits>
#include <utility>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORLIX_THREAD_HAND_OFF 1
#endif
#endif
#if !defined(VORLIX_THREAD_HAND_OFF) && defined(__SANITIZE_THREAD__)
#define VORLIX_THREAD_HAND_OFF 1
#endif

#ifdef VORLIX_THREAD_HAND_OFF
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

struct ThreadHandOff {
    // What the calling thread did so far happens before what follows an
    // acquire of the same key on another thread.
    static void release(const void *key)
    {
#ifdef VORLIX_THREAD_HAND_OFF
        __tsan_release(const_cast<void *>(key));
#else
        Q_UNUSED(key);
#endif
    }

    static void acquire(const void *key)
    {
#ifdef VORLIX_THREAD_HAND_OFF
        __tsan_acquire(const_cast<void *>(key));
#else
        Q_UNUSED(key);
#endif
    }

    // Runs `work` on `pool`. The task acquires before it reads anything
    // the starting thread wrote, its own captures included.
    static void start(QThreadPool *pool, std::function<void()> work)
    {
        std::function<void()> task = [work = std::move(work)] {
            acquire(&startKey);
            work();
        };
        release(&startKey);
        pool->start(std::move(task));
    }

    // Calls `call` on `receiver`'s thread through its event loop, unless
    // the receiver is gone by then. Qt may free the queued call on either
    // thread, after the call ran or without running it; whichever frees it
    // acquires first. (The queued call's own box is written inside Qt's
    // invokeMethod; that part is Qt's and is suppressed.)
    template <typename Call>
    static void post(QObject *receiver, Call &&call)
    {
        release(&postKey);
        QMetaObject::invokeMethod(
            receiver,
            [posted = Posted<std::decay_t<Call>>(std::forward<Call>(call))]() mutable {
                acquire(&postKey);
                posted.call();
                release(&postKey);
            },
            Qt::QueuedConnection);
    }

    // Calls `call` on `receiver`'s thread and waits until it has run: what
    // the caller did before is seen by the call, and what the call did is
    // seen by the caller after. Never from the receiver's own thread.
    template <typename Call>
    static void runAndWait(QObject *receiver, Call &&call)
    {
        release(&waitKey);
        QMetaObject::invokeMethod(
            receiver,
            [&call] {
                acquire(&waitKey);
                call();
                release(&waitKey);
            },
            Qt::BlockingQueuedConnection);
        acquire(&waitKey);
    }

    // A thread's end, for whoever waits for it: connect before the thread
    // starts; call joined() once QThread::wait has returned true.
    static void watchEnd(QThread *thread)
    {
#ifdef VORLIX_THREAD_HAND_OFF
        QObject::connect(
            thread, &QThread::finished, thread, [thread] { release(thread); }, Qt::DirectConnection);
#else
        Q_UNUSED(thread);
#endif
    }

    static void joined(const QThread *thread) { acquire(thread); }

private:
    template <typename Call>
    struct Posted {
        explicit Posted(Call &&c) : call(std::move(c)) {}
        explicit Posted(const Call &c) : call(c) {}
        Posted(Posted &&) = default;
        Posted(const Posted &) = default;
        ~Posted() { acquire(&postKey); }
        Call call;
    };

    // One key per kind of hand-off: a key is a place, never read or written.
    static inline char startKey = 0;
    static inline char postKey = 0;
    static inline char waitKey = 0;
};
