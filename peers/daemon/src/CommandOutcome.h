#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// The answer to one unary request: the reply's "data", or the reply's "error".
struct CommandOutcome {
    bool ok = false;
    nlohmann::json data;
    QString error;

    static CommandOutcome success(nlohmann::json data) { return {true, std::move(data), {}}; }
    static CommandOutcome failure(QString error) { return {false, nullptr, std::move(error)}; }
    static CommandOutcome invalidArguments(const QString &why)
    {
        return failure(QStringLiteral("invalid arguments: %1").arg(why));
    }
};
