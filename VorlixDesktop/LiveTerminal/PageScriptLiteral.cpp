/*
 * Turns C++ values into text that can stand in a script as a literal. Each function returns
 * finished text for one value, and json() builds on the others, calling itself for the contents of
 * arrays and objects. Nothing is kept between calls, so the functions can be used in any order.
 */
#include "PageScriptLiteral.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <charconv>
#include <cmath>

namespace PageScriptLiteral {

// Scans once and copies unescaped stretches in bulk: `run` marks where the pending stretch begins,
// and each escape first writes out what came before it. For a"b the quote at index 1 writes "a",
// then the escape, and moves `run` to 2; the code after the loop adds "b".
QString string(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out += QLatin1Char('"');
    const qsizetype size = text.size();
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype run = 0;  // start of the characters that go in as they are
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = chars[i];
        bool escape = u < 0x20 || u == u'"' || u == u'\\' || u == 0x2028 || u == 0x2029;
        // A surrogate is kept only beside its other half, so a valid pair goes in as it is. These
        // branches may overwrite `escape` because no surrogate is among the characters tested
        // above.
        if (QChar::isHighSurrogate(u))
            escape = i + 1 >= size || !QChar::isLowSurrogate(chars[i + 1]);
        else if (QChar::isLowSurrogate(u))
            escape = i == 0 || !QChar::isHighSurrogate(chars[i - 1]);
        if (!escape)
            continue;
        out += QStringView(chars + run, i - run);
        run = i + 1;
        switch (u) {
        case u'"': out += QLatin1String("\\\""); continue;
        case u'\\': out += QLatin1String("\\\\"); continue;
        case u'\n': out += QLatin1String("\\n"); continue;
        case u'\r': out += QLatin1String("\\r"); continue;
        case u'\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        // Other control characters, line and paragraph separators and lone
        // surrogates as \uXXXX.
        const char escaped[] = {'\\', 'u', hex[(u >> 12) & 0xf], hex[(u >> 8) & 0xf], hex[(u >> 4) & 0xf], hex[u & 0xf]};
        out += QLatin1String(escaped, 6);
    }
    out += QStringView(chars + run, size - run);
    out += QLatin1Char('"');
    return out;
}

QString base64(const QByteArray &bytes)
{
    // Needs no escaping: the base64 alphabet has neither quotes nor backslashes.
    return QLatin1Char('"') + QLatin1String(bytes.toBase64()) + QLatin1Char('"');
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
    // An exponent already marks the text as a floating-point number: 812 becomes 812.0, while
    // 1e+30 stays as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

QString json(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return boolean(value.toBool());
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Below 2^53 every whole double converts to qint64 exactly, so 3.0 is written as 3. Larger
        // or fractional numbers go through decimal(), which also keeps the cast within the range
        // of qint64.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9007199254740992.0)
            return integer(qint64(number));
        return decimal(number);
    }
    case QJsonValue::String: return string(value.toString());
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items << json(item);
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList members;
        for (auto it = object.begin(); it != object.end(); ++it)
            members << string(it.key()) + QLatin1Char(':') + json(it.value());
        return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("null");
}

} // namespace PageScriptLiteral
