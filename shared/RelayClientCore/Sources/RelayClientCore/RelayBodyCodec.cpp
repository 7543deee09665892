/*
 * Turns reply bytes into JSON values or a short message for the user, and JSON values into request
 * bytes. decodeWith() and decodeListWith() carry the untyped part of the decode() and decodeList()
 * templates, and report a bad reply by throwing RelayDecodingError.
 */
#include "RelayBodyCodec.h"

#include "RelayDecodingError.h"

#include <WireCore/StrictUtf8.h>
#include <nlohmann/json.hpp>

QString RelayBodyCodec::bodyMessage(const QByteArray &body, int status)
{
    const auto text = strictUtf8(body);
    if (!text)
        return QStringLiteral("HTTP ") + QString::number(status);
    // The body as it is (views show it as plain text), only cut when long.
    QString message = *text;
    if (message.size() > maxBodyMessageLength) {
        qsizetype cut = maxBodyMessageLength;
        // Cutting between the halves of a surrogate pair would leave a broken character: if
        // position 299 holds a high surrogate, 299 units are kept instead of 300.
        if (message.at(cut - 1).isHighSurrogate())
            --cut;
        message = message.left(cut) + QChar(0x2026);
    }
    return message;
}

nlohmann::json RelayBodyCodec::decodeObject(const QByteArray &body)
{
    QString error;
    auto object = JsonReader::parseObject(body, &error);
    if (!object)
        throw RelayDecodingError(error.isEmpty() ? QStringLiteral("the reply is not a JSON object") : error);
    return std::move(*object);
}

void RelayBodyCodec::decodeWith(const QByteArray &body, const std::function<bool(JsonReader &)> &read)
{
    const nlohmann::json object = decodeObject(body);
    JsonReader reader(object);
    const bool hasValue = read(reader);
    // Checked before hasValue because the reader's error names the cause. decode() dereferences
    // its optional unchecked, so a missing value must throw here.
    if (!reader.ok())
        throw RelayDecodingError(reader.error());
    if (!hasValue)
        throw RelayDecodingError(QStringLiteral("the reply could not be read"));
}

void RelayBodyCodec::decodeListWith(const QByteArray &body,
                                    const std::function<bool(const nlohmann::json &array, QString *error)> &read)
{
    QString error;
    const auto value = JsonReader::parse(body, &error);
    if (!value)
        throw RelayDecodingError(error);
    if (!read(*value, &error))
        throw RelayDecodingError(error);
}

QByteArray RelayBodyCodec::jsonBody(const nlohmann::json &value)
{
    // Indent -1 gives one line; strict makes dump() throw on invalid UTF-8.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
}
