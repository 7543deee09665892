#pragma once

#include <QString>

#include <optional>

// The elapsed-time field of ps ("[[dd-]hh:]mm:ss").
namespace PidEtime {

std::optional<double> parseSeconds(const QString &text);

} // namespace PidEtime
