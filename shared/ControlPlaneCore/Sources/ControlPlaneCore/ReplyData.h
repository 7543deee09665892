#pragma once

#include "ControlPlaneError.h"
#include "JSONValue.h"
#include "RecordJson.h"

#include <WireCore/JsonNestingError.h>

#include <nlohmann/json.hpp>

// Reads a unary reply's "data" member into the caller's record type; a
// failure is a protocol error naming the key and the reason.
template <typename T>
struct ReplyData {
    static T decode(const nlohmann::json &data)
    {
        QString error;
        std::optional<T> record = RecordJson::readValue<T>(data, &error, QStringLiteral("data"));
        if (!record)
            throw ControlPlaneError::protocolError(error);
        return std::move(*record);
    }
};

// Any JSON value, null included.
template <>
struct ReplyData<JSONValue> {
    static JSONValue decode(const nlohmann::json &data)
    {
        try {
            return JSONValue::fromJson(data);
        } catch (const JsonNestingError &error) {
            throw ControlPlaneError::protocolError(QStringLiteral("data: ") + QString::fromUtf8(error.what()));
        }
    }
};

template <>
struct ReplyData<nlohmann::json> {
    static nlohmann::json decode(const nlohmann::json &data) { return data; }
};
