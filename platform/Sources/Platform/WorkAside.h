#pragma once

#include <QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>

// Runs `work` on a pool thread (the global pool unless one is given) and
// resumes the awaiting coroutine on its own thread with the result; an
// exception `work` throws is thrown there. For work too long for the GUI
// thread: parsing a large reply, waiting for a child process.
template <typename Work>
auto runAside(Work work, QThreadPool *pool = nullptr) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    // The task's start and its result are Qt's hand-offs, which a
    // ThreadSanitizer build marks itself (cmake/ThreadSanitizerQtHandOff.cpp).
    QFuture<Outcome> running =
        QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), [work = std::move(work)]() mutable {
            Outcome outcome;
            try {
                outcome.value.emplace(work());
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        });
    Outcome outcome = co_await running;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}
