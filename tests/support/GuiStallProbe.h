#pragma once

// How late the GUI thread serves its events, and how much memory this
// process holds meanwhile: a thread of the probe's own posts an event every
// 10 ms to an object on the GUI thread, which notes how long it waited, and
// samples the resident memory. Made and read on the GUI thread; it measures
// from its creation until finish().

#include "TestTime.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class GuiStallProbe {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds interval{10};

    GuiStallProbe() : m_state(std::make_shared<State>())
    {
        m_state->startRss.store(residentBytes());
        m_state->peakRss.store(m_state->startRss.load());
        m_thread = std::thread([state = m_state, receiver = &m_receiver] {
            while (!state->done.load()) {
                const Clock::time_point sent = Clock::now();
                state->posted.fetch_add(1);
                QMetaObject::invokeMethod(
                    receiver,
                    [state, sent] {
                        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
                        state->worst.store(std::max(state->worst.load(), qint64(waited.count())));
                        state->served.fetch_add(1);
                    },
                    Qt::QueuedConnection);
                const qint64 rss = residentBytes();
                state->peakRss.store(std::max(state->peakRss.load(), rss));
                std::this_thread::sleep_for(interval);
            }
        });
    }
    ~GuiStallProbe() { finish(); }
    GuiStallProbe(const GuiStallProbe &) = delete;
    GuiStallProbe &operator=(const GuiStallProbe &) = delete;

    // Stops posting and serves what was posted, so a stall still under way is counted.
    void finish()
    {
        if (!m_thread.joinable())
            return;
        m_state->done.store(true);
        m_thread.join();
        while (m_state->served.load() < m_state->posted.load())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // The longest an event waited for the GUI thread.
    qint64 worstDelayMs() const { return m_state->worst.load(); }
    // Whether resident memory grew by `bytes` or more. AddressSanitizer's allocator keeps what is
    // freed (its quarantine), so there resident memory says nothing of what the code holds and the
    // bound is left to the other builds.
    bool grewPast(qint64 bytes) const
    {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return false;
#else
        return rssGrowthBytes() >= bytes;
#endif
#else
        return rssGrowthBytes() >= bytes;
#endif
    }
    // Whether the GUI thread ever waited `boundMs` or longer; the bound grows with a sanitizer's
    // slowdown, as every test bound does.
    bool stalledPast(qint64 boundMs) const { return worstDelayMs() >= TestTime::ms(int(boundMs)); }
    // How far the resident memory rose above its level at the start.
    qint64 rssGrowthBytes() const { return std::max<qint64>(0, m_state->peakRss.load() - m_state->startRss); }

    // This process's resident memory now.
    static qint64 residentBytes()
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = statm.readAll().split(' ');
        return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
    }

private:
    struct State {
        std::atomic_bool done{false};
        std::atomic<qint64> worst{0};
        std::atomic<qint64> startRss{0};
        std::atomic<qint64> peakRss{0};
        std::atomic<qint64> posted{0};
        std::atomic<qint64> served{0};
    };
    std::shared_ptr<State> m_state;
    QObject m_receiver;
    std::thread m_thread;
};
