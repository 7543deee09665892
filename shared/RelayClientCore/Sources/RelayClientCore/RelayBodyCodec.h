#pragma once

#include <Platform/WorkAside.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

// The relay's bodies in and out, shared by every relay call: compact JSON to
// send, and replies read strictly (a large one on a worker thread) or worded
// for the user. Reached as RelayClient's (RelayClient::decode, ...).
class RelayBodyCodec {
public:
    // The shared reply decoder: the body as a JSON object read strictly by
    // `read`; throws RelayDecodingError when it does not read.
    template <typename T>
    static T decode(const QByteArray &body, const std::function<std::optional<T>(JsonReader &)> &read);
    static nlohmann::json decodeObject(const QByteArray &body); // throws RelayDecodingError

    // A bare JSON array of objects, each read strictly by `read`; throws
    // RelayDecodingError when it does not read.
    template <typename T>
    static QList<T> decodeList(const QByteArray &body, const std::function<std::optional<T>(JsonReader &)> &read);

    // Reads a reply body with `read` (a decode above, say): a body larger
    // than `readInlineBytes` on a worker thread, so the thread that awaits
    // the reply (the GUI thread) never stalls on a large one. What `read`
    // throws is thrown here.
    static constexpr qsizetype readInlineBytes = 256 * 1024;
    template <typename Read>
    static auto readAside(QByteArray body, Read read) -> QCoro::Task<std::invoke_result_t<Read, const QByteArray &>>;

    // A reply body as a message for the user: its UTF-8 text as it is (views
    // show it as plain text), cut to a readable length, or "HTTP <status>" when
    // it is not valid UTF-8.
    static QString bodyMessage(const QByteArray &body, int status);
    static constexpr int maxBodyMessageLength = 300;

    // Compact JSON bytes of a body.
    static QByteArray jsonBody(const nlohmann::json &value);

protected:
    RelayBodyCodec() = default;

private:
    // The bodies of decode() and decodeList(): `read` gets the reader of the
    // body's object (returns false when it gave no value), or the parsed
    // array (returns false with the error when the list did not read).
    static void decodeWith(const QByteArray &body, const std::function<bool(JsonReader &)> &read);
    static void decodeListWith(const QByteArray &body,
                               const std::function<bool(const nlohmann::json &array, QString *error)> &read);
};

template <typename T>
T RelayBodyCodec::decode(const QByteArray &body, const std::function<std::optional<T>(JsonReader &)> &read)
{
    std::optional<T> value;
    decodeWith(body, [&](JsonReader &reader) {
        value = read(reader);
        return value.has_value();
    });
    return std::move(*value);
}

template <typename Read>
auto RelayBodyCodec::readAside(QByteArray body, Read read)
    -> QCoro::Task<std::invoke_result_t<Read, const QByteArray &>>
{
    if (body.size() <= readInlineBytes)
        co_return read(body);
    auto reading = runAside([body = std::move(body), read = std::move(read)] { return read(body); });
    co_return co_await reading;
}

template <typename T>
QList<T> RelayBodyCodec::decodeList(const QByteArray &body, const std::function<std::optional<T>(JsonReader &)> &read)
{
    std::optional<std::vector<T>> list;
    decodeListWith(body, [&](const nlohmann::json &array, QString *error) {
        list = JsonReader::readArray<T>(array, read, error);
        return list.has_value();
    });
    return QList<T>(std::make_move_iterator(list->begin()), std::make_move_iterator(list->end()));
}
