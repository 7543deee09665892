#include "PageScriptLiteral.h"

#include <charconv>
#include <cmath>

namespace PageScriptLiteral {

QString string(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += QLatin1String("\\\""); continue;
        case u'\\': out += QLatin1String("\\\\"); continue;
        case u'\n': out += QLatin1String("\\n"); continue;
        case u'\r': out += QLatin1String("\\r"); continue;
        case u'\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        if (u >= 0x20 && u < 0x7f) {
            out += c;
            continue;
        }
        // Control characters, everything beyond ASCII (line and paragraph
        // separators included) and lone surrogates as \uXXXX.
        out += QLatin1String("\\u");
        out += QLatin1Char(hex[(u >> 12) & 0xf]);
        out += QLatin1Char(hex[(u >> 8) & 0xf]);
        out += QLatin1Char(hex[(u >> 4) & 0xf]);
        out += QLatin1Char(hex[u & 0xf]);
    }
    out += QLatin1Char('"');
    return out;
}

QString base64(const QByteArray &bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QString out;
    out.reserve(encoded.size() + 2);
    out += QLatin1Char('"');
    out += QLatin1String(encoded);
    out += QLatin1Char('"');
    return out;
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString integer(qint64 value)
{
    return QString::number(value);
}

QString integerOrNull(std::optional<qint64> value)
{
    return value ? integer(*value) : QStringLiteral("null");
}

QString decimal(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

} // namespace PageScriptLiteral
