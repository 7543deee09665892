#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Small readers shared by everything that parses what the daemon's tool and
// other system tools print.
namespace ToolText {

// Trims spaces and tabs only, so a carriage return stays part of a value.
QString trimBlanks(const QString &s);
// An optional sign and digits, nothing else.
std::optional<int64_t> parseSignedInteger(const QString &value);
// The bytes as UTF-8, or none when they are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray &bytes);

} // namespace ToolText
