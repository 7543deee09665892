#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <vector>

class QSocketNotifier;
class QTimer;

// The waiting point of a thread's short control-socket exchanges: one epoll
// descriptor behind one socket notifier, and one timer for every deadline.
//
// With the GLib event dispatcher, adding or removing a socket notifier makes
// the dispatcher wake itself (an eventfd write, then an extra loop turn to
// read it), and a timer per request is registered and unregistered each
// time. A descriptor watched here costs one epoll_ctl; a deadline costs an
// entry in a list, and the timer moves only when an earlier deadline comes.
//
// Everything runs on the reactor's thread: watch, rearm, unwatch and the
// deadline calls must be made there, and the clients are called there.
class IoReactor : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    class Watcher {
    public:
        // The descriptor is readable, or at its end or in error (epoll's
        // event bits). The watch is disarmed until rearm().
        virtual void ioReady(uint32_t events) = 0;

    protected:
        ~Watcher() = default;
    };

    class DeadlineClient {
    public:
        // The deadline has passed; it is already removed.
        virtual void deadlinePassed() = 0;

    protected:
        ~DeadlineClient() = default;
    };

    // This thread's reactor, made on first use and deleted when the thread
    // ends. The thread needs an event dispatcher.
    static IoReactor *forCurrentThread();
    ~IoReactor() override;

    // Watches `fd` for one readiness report (EPOLLIN and the like). Returns
    // the watch id, or 0 when the descriptor cannot be watched here.
    quint64 watch(int fd, uint32_t events, Watcher *watcher);
    // Arms a disarmed watch again; false when it could not be.
    bool rearm(quint64 id, int fd, uint32_t events);
    // Ends a watch; call it while `fd` is still open.
    void unwatch(quint64 id, int fd);

    // Calls the client once the time has come. Returns the deadline's id (never 0).
    quint64 addDeadline(Clock::time_point when, DeadlineClient *client);
    // A removed or passed deadline is left alone.
    void removeDeadline(quint64 id);

    // For tests: watches and deadlines not yet ended.
    int watchCount() const { return int(m_watches.size()); }
    int deadlineCount() const { return int(m_deadlines.size()); }

private:
    IoReactor();
    void dispatchReady();
    void dispatchDeadlines();
    void armTimerFor(Clock::time_point when);

    struct Watch {
        quint64 id;
        Watcher *watcher;
        bool armed;
    };
    struct Deadline {
        quint64 id;
        Clock::time_point when;
        DeadlineClient *client;
    };

    int m_epollFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
    Clock::time_point m_timerDue {};  // the deadline the armed timer serves
    std::vector<Watch> m_watches;
    std::vector<Deadline> m_deadlines;
    quint64 m_nextId = 1;
};
