#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Bytes from outside as text, only when they are valid UTF-8 throughout.
std::optional<QString> strictUtf8(const QByteArray &bytes);
