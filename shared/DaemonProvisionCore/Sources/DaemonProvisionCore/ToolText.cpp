/*
 * Strict text helpers that return none for malformed input instead of a best guess.
 */
#include "ToolText.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace ToolText {

QString trimBlanks(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(s.at(begin)))
        ++begin;
    while (end > begin && blank(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

std::optional<int64_t> parseSignedInteger(const QString &value)
{
    // \z matches only at the very end, where $ would also accept a trailing newline.
    static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!integer.match(value).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    // Well-formed digits can still exceed 64 bits, which ends here.
    if (!ok)
        return std::nullopt;
    return int64_t(n);
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // Decoding happens in the conversion to QString, so the flag is read afterwards.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace ToolText
