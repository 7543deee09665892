#pragma once

#include <QByteArray>
#include <QString>

class QJsonValue;

#include <optional>

// Values written into script evaluated in the terminal page. Every text goes
// in as a JSON string literal (quotes, backslashes, control characters, line
// and paragraph separators and lone surrogates escaped), so nothing from
// outside can end a literal and become script; numbers that are not finite go
// in as null.
namespace PageScriptLiteral {

QString string(const QString &text);
QString base64(const QByteArray &bytes);  // standard alphabet, padded, as a string literal
QString boolean(bool value);
QString integer(qint64 value);
QString integerOrNull(std::optional<qint64> value);
// The shortest text that reads back as the same double, with ".0" added to
// whole numbers (1.5, 2.0, 812.0).
QString decimal(double value);
// A JSON value as a literal of the same value: every key and text through
// string(), numbers through decimal() or integer().
QString json(const QJsonValue &value);

} // namespace PageScriptLiteral
