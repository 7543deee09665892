#pragma once

// Marks where work or data passes from one thread to another through Qt:
// a thread-pool start, an event posted to another thread's object, a
// QThread's end seen through QThread::wait. Qt orders these under its own
// locks, which a ThreadSanitizer build cannot see into (Qt itself is not
// instrumented), so each hand-off releases a key before it and acquires it
// after. In every other build the marks compile to nothing.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <memory>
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
// A function that reads where a hand-off's key is, on the receiving side,
// before it acquires: that read is not watched (it would count as a race with
// the handing thread's write, which only the acquire orders).
#define VORLIX_KEY_READER __attribute__((no_sanitize("thread")))
#else
#define VORLIX_KEY_READER
#endif

struct ThreadHandOff {
    // What the calling thread did so far happens before what follows an
    // acquire of the same key on another thread. A key is the address of
    // the object handed over (never read or written), so hand-offs of
    // other objects order nothing.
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
        auto handed = std::make_shared<std::function<void()>>(std::move(work));
        const void *key = handed.get();
        std::function<void()> task = Started{std::move(handed), key};
        release(key);
        pool->start(std::move(task));
    }

    // Calls `call` on `receiver`'s thread through its event loop, unless
    // the receiver is gone by then. The call is handed over in a box of
    // its own; the queued call Qt builds around it is filled before the
    // last release (Handed's constructors release), and Qt may free it on
    // either thread, after the call ran or without running it: whichever
    // frees it acquires first.
    template <typename Call>
    static void post(QObject *receiver, Call &&call)
    {
        using Boxed = std::decay_t<Call>;
        QMetaObject::invokeMethod(receiver,
                                  Handed<std::unique_ptr<Boxed>>(std::make_unique<Boxed>(std::forward<Call>(call))),
                                  Qt::QueuedConnection);
    }

    // Calls `call` on `receiver`'s thread and waits until it has run: what
    // the caller did before is seen by the call, and what the call did is
    // seen by the caller after. Never from the receiver's own thread.
    template <typename Call>
    static void runAndWait(QObject *receiver, Call &&call)
    {
        QMetaObject::invokeMethod(receiver, Handed<std::remove_reference_t<Call> *>(&call),
                                  Qt::BlockingQueuedConnection);
        acquire(&call);
    }

    // A slot for QObject::connect on a sender with peers on other threads
    // (a network reply, whose transfer runs on Qt's own thread): Qt may free
    // the sender's connections on whichever of those threads tidies them
    // next. The slot is boxed as a queued call is: it releases once filled
    // and after each call, and acquires before it goes. In every other build
    // the slot is returned as it is.
    template <typename Slot>
    static auto slot(Slot &&call)
    {
#ifdef VORLIX_THREAD_HAND_OFF
        using Boxed = std::decay_t<Slot>;
        return Handed<std::unique_ptr<Boxed>>(std::make_unique<Boxed>(std::forward<Slot>(call)));
#else
        return std::decay_t<Slot>(std::forward<Slot>(call));
#endif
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
    // A function started on a pool, keyed by the function (which stays where
    // it is while this moves).
    struct Started {
        std::shared_ptr<std::function<void()>> work;
        const void *key;
        VORLIX_KEY_READER void operator()() const
        {
            acquire(key);
            run();
        }
        void run() const { (*work)(); }
    };

    // A call on its way to another thread, keyed by the call itself (which
    // stays where it is while the box moves): every move of the box releases
    // once it is filled, the call acquires before it runs and releases after,
    // and the box that still holds the call acquires before it goes.
    template <typename Pointer>
    class Handed {
    public:
        explicit Handed(Pointer call) : m_call(std::move(call)), m_key(address(m_call)) { release(m_key); }
        Handed(Handed &&other) noexcept
            : m_call(std::exchange(other.m_call, nullptr)), m_key(std::exchange(other.m_key, nullptr))
        {
            if (m_key)
                release(m_key);
        }
        Handed(const Handed &) = delete;
        Handed &operator=(const Handed &) = delete;
        Handed &operator=(Handed &&) = delete;
        ~Handed()
        {
            if (const void *held = key())
                acquire(held);
        }
        void operator()()
        {
            acquire(key());
            (*m_call)();
            release(m_key);
        }
        // A slot's call with the signal's arguments.
        template <typename First, typename... Rest,
                  typename = std::enable_if_t<std::is_invocable_v<
                      std::remove_reference_t<decltype(*std::declval<Pointer &>())> &, First, Rest...>>>
        void operator()(First &&first, Rest &&...rest)
        {
            acquire(key());
            (*m_call)(std::forward<First>(first), std::forward<Rest>(rest)...);
            release(m_key);
        }

    private:
        static const void *address(const Pointer &call)
        {
            if constexpr (std::is_pointer_v<Pointer>)
                return call;
            else
                return call.get();
        }
        VORLIX_KEY_READER const void *key() const { return m_key; }

        Pointer m_call;
        const void *m_key;
    };
};
