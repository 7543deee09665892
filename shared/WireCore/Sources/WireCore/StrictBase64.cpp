/*
 * Checks length, padding and letters itself before Qt decodes the text, so a stray character is
 * refused early.
 */
#include "StrictBase64.h"

namespace {

bool isBase64Letter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
}

} // namespace

std::optional<QByteArray> strictBase64(QStringView text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    // Counts two "=" at most; in "A===" the third one is then refused as a letter.
    while (padding < 2 && padding < size && text.at(size - 1 - padding) == u'=')
        ++padding;
    for (qsizetype i = 0; i < size - padding; ++i) {
        if (!isBase64Letter(text.at(i).unicode()))
            return std::nullopt;
    }
    // Empty text is valid and gives empty bytes, not absence.
    if (size == 0)
        return QByteArray();
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}
