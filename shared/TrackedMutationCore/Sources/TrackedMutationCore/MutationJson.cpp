/*
 * Turns a MutationValue tree into JSON text by one recursive writer that serves both the compact
 * and the indented form. The hash is taken over the compact form, so two values that differ just
 * in key order or layout hash alike. Hashes stored in existing manifests depend on this text: a
 * change to escaping, number format or key order would make unchanged files look edited.
 */
#include "MutationJson.h"

#include "MutationFileError.h"

#include <QCryptographicHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Works byte by byte on the UTF-8 text. Bytes of multi-byte characters are 0x80 or above, match no
// case and pass through unchanged.
void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, those high bytes would be negative and fall under the 0x20 test
        // below; the cast prevents that.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (byte < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// 5.0 becomes "5" and 0.1 becomes "0.1", the shortest text that reads back as the same double.
// Infinity and NaN throw, which leaves the caller without any text.
void appendNumber(QByteArray &out, double value)
{
    if (!std::isfinite(value))
        throw MutationFileError(QStringLiteral("A number that is not finite has no JSON form."));
    // Integral values that a double holds exactly are written as integers.
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0) {
        out += QByteArray::number(static_cast<qint64>(value));
        return;
    }
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// QMap orders keys by UTF-16 units, which differs from UTF-8 order once surrogate pairs appear:
// U+1F600 sorts before U+FF5E in UTF-16 but after it in UTF-8.
QList<QString> sortedKeys(const QMap<QString, MutationValue> &members)
{
    QList<QString> keys = members.keys();
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return keys;
}

// The indent is the level of the line the value starts on; members go one level deeper and the
// closing bracket returns to it. Empty arrays and objects return early and stay on one line as []
// and {}.
void write(QByteArray &out, const MutationValue &value, int indent, bool pretty)
{
    const auto newline = [&](int level) {
        if (!pretty)
            return;
        out += '\n';
        out += QByteArray(level * 2, ' ');
    };
    switch (value.kind()) {
    case MutationValue::Kind::Null: out += "null"; return;
    case MutationValue::Kind::Bool: out += value.boolValue() ? "true" : "false"; return;
    case MutationValue::Kind::Number: appendNumber(out, value.numberValue()); return;
    case MutationValue::Kind::String: appendString(out, value.stringValue()); return;
    case MutationValue::Kind::Array: {
        const QList<MutationValue> values = value.arrayValue();
        if (values.isEmpty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                out += ',';
            newline(indent + 1);
            write(out, values[i], indent + 1, pretty);
        }
        newline(indent);
        out += ']';
        return;
    }
    case MutationValue::Kind::Object: {
        const QMap<QString, MutationValue> members = value.objectValue();
        if (members.isEmpty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const QString &key : sortedKeys(members)) {
            if (!first)
                out += ',';
            first = false;
            newline(indent + 1);
            appendString(out, key);
            out += pretty ? " : " : ":";
            write(out, members.value(key), indent + 1, pretty);
        }
        newline(indent);
        out += '}';
        return;
    }
    }
}

} // namespace

namespace MutationJson {

QByteArray compact(const MutationValue &value)
{
    QByteArray out;
    write(out, value, 0, false);
    return out;
}

QByteArray pretty(const MutationValue &value)
{
    QByteArray out;
    write(out, value, 0, true);
    return out;
}

// Throws like compact when a number inside is not finite.
QString hash(const MutationValue &value)
{
    return QString::fromLatin1(QCryptographicHash::hash(compact(value), QCryptographicHash::Sha256).toHex());
}

} // namespace MutationJson
