#pragma once

#include <WireCore/ThreadHandOff.h>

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
    static char startKey = 0;
    static char doneKey = 0;
    ThreadHandOff::release(&startKey);
    QFuture<Outcome> running =
        QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), [work = std::move(work)]() mutable {
            ThreadHandOff::acquire(&startKey);
            Outcome outcome;
            try {
                outcome.value.emplace(work());
            } catch (...) {
                outcome.error = std::current_exception();
            }
            ThreadHandOff::release(&doneKey);
            return outcome;
        });
    Outcome outcome = co_await running;
    ThreadHandOff::acquire(&doneKey);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}
