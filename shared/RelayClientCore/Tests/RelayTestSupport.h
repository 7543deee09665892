#pragma once

// Helpers shared by the relay client tests: running a coroutine to its end
// with a bound, keeping its value or its exception, and making tokens.

#include "support/AsyncWait.h"

#include <RelayClientCore/RelayError.h>
#include <WireCore/JsonReader.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

template <typename T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;

    template <typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

template <>
struct TaskOutcome<void> {
    bool value = false;
    std::exception_ptr error;
    bool finished = false;

    template <typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

template <typename T>
QCoro::Task<> captureTask(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value = true;
        } else {
            out->value.emplace(co_await task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
}

// Starts the task; the outcome fills in when it ends.
template <typename T>
std::shared_ptr<TaskOutcome<T>> startTask(QCoro::Task<T> task)
{
    auto out = std::make_shared<TaskOutcome<T>>();
    captureTask(std::move(task), out);
    return out;
}

template <typename T>
bool waitForTask(const std::shared_ptr<TaskOutcome<T>> &out, int timeoutMs = 10000)
{
    return RelayPeer::waitUntil([&] { return out->finished; }, timeoutMs);
}

// Runs the task to its end (at most `timeoutMs`).
template <typename T>
TaskOutcome<T> runTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto out = startTask(std::move(task));
    waitForTask(out, timeoutMs);
    return *out;
}

// An unsigned token with these claims.
inline QString makeToken(const nlohmann::json &claims)
{
    const auto encode = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return encode(R"({"alg":"none"})") + QLatin1Char('.') + encode(QByteArray::fromStdString(claims.dump()))
           + QStringLiteral(".sig");
}

// The relay error a call ends with; -99 for another exception, -100 for none.
template <typename T>
RelayError relayErrorOf(QCoro::Task<T> task)
{
    try {
        AsyncWait::wait(std::move(task));
    } catch (const RelayError &error) {
        return error;
    } catch (const std::exception &other) {
        return RelayError(-99, QString::fromUtf8(other.what()));
    }
    return RelayError(-100, QStringLiteral("no error"));
}

// JSON text a test knows to be well formed.
inline nlohmann::json parseJson(const QByteArray &text)
{
    auto value = JsonReader::parse(text);
    Q_ASSERT(value);
    return *value;
}
