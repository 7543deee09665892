#pragma once

// Blocking waits on coroutine tasks for tests. Unlike QCoro::waitFor, a task
// that throws ends the wait and the exception reaches the caller, and every
// wait is bounded. A wait that gives up leaves the task running: what it
// writes when it ends lives in shared state, never in the waiter's frame.

#include "TestTime.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace AsyncWait {

struct TimedOut : std::runtime_error {
    TimedOut() : std::runtime_error("task did not finish in time") {}
};

namespace detail {
template <typename T>
struct Outcome {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;  // while a waiter runs its loop

    void finish()
    {
        done = true;
        if (loop)
            loop->quit();
    }
};
struct Nothing {};

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        outcome->result = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finish();
}

inline QCoro::Task<> driveVoid(QCoro::Task<> task, std::shared_ptr<Outcome<Nothing>> outcome)
{
    try {
        co_await std::move(task);
        outcome->result = Nothing{};
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finish();
}

template <typename T>
void await(const std::shared_ptr<Outcome<T>> &outcome, std::chrono::milliseconds timeout)
{
    if (!outcome->done) {
        QEventLoop loop;
        outcome->loop = &loop;
        // A sanitized build runs several times slower.
        QTimer::singleShot(TestTime::limit(timeout), &loop, &QEventLoop::quit);
        loop.exec();
        outcome->loop = nullptr;
    }
    if (!outcome->done)
        throw TimedOut();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
}
} // namespace detail

template <typename T>
T wait(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    auto driver = detail::drive<T>(std::move(task), outcome);
    detail::await(outcome, timeout);
    return std::move(*outcome->result);
}

inline void wait(QCoro::Task<> task, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    auto outcome = std::make_shared<detail::Outcome<detail::Nothing>>();
    auto driver = detail::driveVoid(std::move(task), outcome);
    detail::await(outcome, timeout);
}

} // namespace AsyncWait
