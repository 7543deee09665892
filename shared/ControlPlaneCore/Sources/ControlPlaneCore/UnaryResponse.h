#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// What one received line means to a unary request: nothing (not its reply),
// the reply's data member, or the failure it reports.
struct UnaryResponse {
    nlohmann::json data;
    std::exception_ptr error;

    // A line that is not JSON, has no readable head, or carries another id
    // gives nothing. ok true without "data" is a protocol error; ok false or
    // absent is a request failure with the line's "error" or "unknown error".
    static std::optional<UnaryResponse> parse(const QByteArray &line, const QString &requestId);
    static std::optional<UnaryResponse> parse(nlohmann::json &&line, const QString &requestId);
};
