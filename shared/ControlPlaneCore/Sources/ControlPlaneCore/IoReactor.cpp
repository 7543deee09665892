#include "IoReactor.h"

#include <QSocketNotifier>
#include <QThreadStorage>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/epoll.h>
#include <unistd.h>

IoReactor *IoReactor::forCurrentThread()
{
    static QThreadStorage<IoReactor *> reactors;
    if (!reactors.hasLocalData())
        reactors.setLocalData(new IoReactor);
    return reactors.localData();
}

IoReactor::IoReactor()
{
    setObjectName(QStringLiteral("com.quindarvel.vorlix-status.control-plane"));
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &IoReactor::dispatchDeadlines);

    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epollFd < 0)
        return;  // watch() then declines and connections wait with notifiers of their own
    m_notifier = new QSocketNotifier(m_epollFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &IoReactor::dispatchReady);
}

IoReactor::~IoReactor()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_epollFd >= 0)
        ::close(m_epollFd);
}

quint64 IoReactor::watch(int fd, uint32_t events, Watcher *watcher)
{
    if (m_epollFd < 0 || fd < 0 || !watcher)
        return 0;
    const quint64 id = m_nextId++;
    epoll_event event {};
    event.events = events | EPOLLONESHOT;
    event.data.u64 = id;
    if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &event) != 0)
        return 0;
    m_watches.push_back({id, watcher, true});
    return id;
}

bool IoReactor::rearm(quint64 id, int fd, uint32_t events)
{
    for (Watch &w : m_watches) {
        if (w.id != id)
            continue;
        epoll_event event {};
        event.events = events | EPOLLONESHOT;
        event.data.u64 = id;
        if (::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &event) != 0)
            return false;
        w.armed = true;
        return true;
    }
    return false;
}

void IoReactor::unwatch(quint64 id, int fd)
{
    for (auto it = m_watches.begin(); it != m_watches.end(); ++it) {
        if (it->id != id)
            continue;
        // A disarmed watch never reports again, and closing the descriptor
        // ends it; an armed one is removed now, because a forked child may
        // still hold the socket open after this process closes it.
        if (it->armed) {
            epoll_event event {};
            ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, &event);
        }
        *it = m_watches.back();
        m_watches.pop_back();
        return;
    }
}

void IoReactor::dispatchReady()
{
    // One report per wake-up: a client that runs a nested event loop still
    // gets the reports after its own, and the rest wait in epoll, not here.
    epoll_event event {};
    int n;
    do {
        n = ::epoll_wait(m_epollFd, &event, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n != 1)
        return;
    for (Watch &w : m_watches) {
        if (w.id == event.data.u64) {
            w.armed = false;
            w.watcher->ioReady(event.events);
            return;
        }
    }
}

quint64 IoReactor::addDeadline(Clock::time_point when, DeadlineClient *client)
{
    const quint64 id = m_nextId++;
    m_deadlines.push_back({id, when, client});
    if (!m_timer->isActive() || when < m_timerDue)
        armTimerFor(when);
    return id;
}

void IoReactor::removeDeadline(quint64 id)
{
    // The timer is left as it is: it fires at most once with nothing due,
    // where stopping it would cost each request a timer registration.
    for (auto it = m_deadlines.begin(); it != m_deadlines.end(); ++it) {
        if (it->id == id) {
            *it = m_deadlines.back();
            m_deadlines.pop_back();
            return;
        }
    }
}

void IoReactor::armTimerFor(Clock::time_point when)
{
    const Clock::time_point now = Clock::now();
    long long ms = 0;
    if (when > now)
        ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    ms = std::min<long long>(ms, std::numeric_limits<int>::max());
    m_timerDue = when;  // the timer fires at that time or later
    m_timer->start(int(ms));
}

void IoReactor::dispatchDeadlines()
{
    // One client at a time, earliest first: a client may add or remove
    // deadlines, its own and others'.
    for (;;) {
        const Clock::time_point now = Clock::now();
        auto due = m_deadlines.end();
        for (auto it = m_deadlines.begin(); it != m_deadlines.end(); ++it) {
            if (it->when <= now && (due == m_deadlines.end() || it->when < due->when))
                due = it;
        }
        if (due == m_deadlines.end())
            break;
        DeadlineClient *client = due->client;
        *due = m_deadlines.back();
        m_deadlines.pop_back();
        client->deadlinePassed();
    }
    if (m_deadlines.empty())
        return;
    auto earliest = std::min_element(m_deadlines.begin(), m_deadlines.end(),
                                     [](const Deadline &a, const Deadline &b) { return a.when < b.when; });
    if (!m_timer->isActive() || earliest->when < m_timerDue)
        armTimerFor(earliest->when);
}
