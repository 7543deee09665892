#pragma once

#include <QCoroTask>

#include <exception>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Runs one asynchronous operation at a time: callers that arrive while it runs
// await the same result instead of starting another. Used from one thread.
template <typename T>
class SingleFlight {
public:
    using Operation = std::function<QCoro::Task<T>()>;

    QCoro::Task<T> run(Operation operation)
    {
        if (m_inFlight) {
            std::shared_ptr<Flight> flight = m_inFlight;
            co_return co_await Waiter{flight};
        }
        auto flight = std::make_shared<Flight>();
        m_inFlight = flight;
        try {
            flight->result = co_await operation();
        } catch (...) {
            // Waiters must not hang on an operation that failed: they see the same error.
            flight->error = std::current_exception();
        }
        if (m_inFlight == flight)
            m_inFlight.reset();
        auto waiters = std::move(flight->waiters);
        for (auto handle : waiters)
            handle.resume();
        if (flight->error)
            std::rethrow_exception(flight->error);
        co_return *flight->result;
    }

    bool isRunning() const { return m_inFlight != nullptr; }

private:
    struct Flight {
        std::optional<T> result;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Waiter {
        std::shared_ptr<Flight> flight;
        bool await_ready() const noexcept { return flight->result.has_value() || flight->error; }
        void await_suspend(std::coroutine_handle<> handle) { flight->waiters.push_back(handle); }
        T await_resume()
        {
            if (flight->error)
                std::rethrow_exception(flight->error);
            return *flight->result;
        }
    };

    std::shared_ptr<Flight> m_inFlight;
};
