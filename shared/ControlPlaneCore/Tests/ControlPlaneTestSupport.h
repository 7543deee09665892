/*
 * Turns the outcome of a control-plane call into text a test can compare, and lets a test stall
 * the thread pool that parses replies. failureOf drives a task through AsyncWait and passes what
 * it throws to describe, which rethrows it to learn its type; success gives the same "no error"
 * text as a null exception pointer. HeldReplyParsers fills the pool with one blocking job per
 * thread, and two semaphores carry the handshake with those jobs.
 */
#pragma once

// Helpers shared by the control-plane tests (header only; not a test itself).

#include "support/AsyncWait.h"
#include "support/ScriptedControlPeer.h"
#include "support/TempHome.h"

#include <ControlPlaneCore/ControlPlaneError.h>
#include <ControlPlaneCore/ControlSocketError.h>
#include <ControlPlaneCore/DaemonUnavailable.h>
#include <ControlPlaneCore/JSONValue.h>
#include <ControlPlaneCore/OperationCancelled.h>

#include <QCoro/QCoroTask>

#include <ControlPlaneCore/UnaryExchange.h>

#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <exception>
#include <utility>

namespace ControlPlaneTest {

// Holds every reply parser busy from construction until release() (or the
// end of its scope), so work sent to them waits.
class HeldReplyParsers {
public:
    HeldReplyParsers()
    {
        for (int i = 0; i < m_threads; ++i)
            m_parsers.start([this] {
                m_holding.release();
                m_releasing.acquire();
            });
        // start() may return before a job runs, so this waits for one token from each job; after
        // it, no pool thread is free.
        m_holding.acquire(m_threads);
    }
    ~HeldReplyParsers()
    {
        release();
        // The jobs use this object's semaphores, so they must be over before the members are
        // destroyed.
        m_parsers.waitForDone();
    }
    HeldReplyParsers(const HeldReplyParsers &) = delete;
    HeldReplyParsers &operator=(const HeldReplyParsers &) = delete;

    void release()
    {
        // The exchange makes a second call do nothing, so the destructor adds no tokens after an
        // explicit release().
        if (std::exchange(m_held, false))
            m_releasing.release(m_threads);
    }

private:
    // Declared before m_threads, whose initializer reads it.
    QThreadPool &m_parsers = UnaryExchange::replyParsers();
    const int m_threads = m_parsers.maxThreadCount();
    QSemaphore m_holding;
    QSemaphore m_releasing;
    bool m_held = true;
};

// "DaemonUnavailable: <reason>", "ControlPlaneError: <description>", ...
inline QString describe(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("no error");
    try {
        // The first matching handler wins, so std::exception stands last.
        std::rethrow_exception(error);
    } catch (const DaemonUnavailable &e) {
        return QStringLiteral("DaemonUnavailable: ") + e.reason();
    } catch (const ControlPlaneError &e) {
        return QStringLiteral("ControlPlaneError: ") + e.description();
    } catch (const ControlSocketError &e) {
        return QStringLiteral("ControlSocketError: ") + e.description();
    } catch (const OperationCancelled &) {
        return QStringLiteral("cancelled");
    } catch (const JSONEncodingError &e) {
        return QStringLiteral("JSONEncodingError: ") + QString::fromUtf8(e.what());
    } catch (const AsyncWait::TimedOut &) {
        return QStringLiteral("test wait timed out");
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
}

// Runs the task to its end; returns the description of its failure.
template <typename T>
QString failureOf(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    try {
        AsyncWait::wait(std::move(task), timeout);
    } catch (...) {
        return describe(std::current_exception());
    }
    return QStringLiteral("no error");
}

inline QString socketPath(const QString &name = QStringLiteral("c.sock"))
{
    return TempHome::current()->path(name);
}

}  // namespace ControlPlaneTest
