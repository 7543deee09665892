/*
 * Decodes the bytes in one stateless pass and drops the text on a decoding error.
 */
#include "StrictUtf8.h"

#include <QStringDecoder>

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
