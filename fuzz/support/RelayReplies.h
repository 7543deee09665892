#pragma once

// Relay reply bodies read as the relay client reads them: a JSON object read
// strictly by a record reader (RelayClient::decode), or a bare array of such
// objects (RelayClient::decodeList). A body that does not read is a decoding
// error, never a crash.

#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayDecodingError.h>

#include <QByteArray>
#include <QList>

#include <optional>

namespace RelayReplies {

template <typename T>
std::optional<T> object(const QByteArray &body, std::optional<T> (*read)(JsonReader &))
{
    try {
        return RelayClient::decode<T>(body, read);
    } catch (const RelayDecodingError &) {
        return std::nullopt;
    }
}

template <typename T>
std::optional<QList<T>> list(const QByteArray &body, std::optional<T> (*read)(JsonReader &))
{
    try {
        return RelayClient::decodeList<T>(body, read);
    } catch (const RelayDecodingError &) {
        return std::nullopt;
    }
}

// The body as an object holding a list under `key`, as the relay wraps lists.
template <typename T>
std::optional<QList<T>> listIn(const QByteArray &body, const char *key, std::optional<T> (*read)(JsonReader &))
{
    try {
        return RelayClient::decode<QList<T>>(body, [key, read](JsonReader &reader) -> std::optional<QList<T>> {
            auto list = reader.requiredList<T>(key, read);
            if (!reader.ok())
                return std::nullopt;
            return QList<T>(list.begin(), list.end());
        });
    } catch (const RelayDecodingError &) {
        return std::nullopt;
    }
}

}  // namespace RelayReplies
