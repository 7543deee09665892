#pragma once

#include <QString>

#include <cstdint>

// The up-to-date line: a localised template with one "%@" placeholder that
// takes the build number as plain decimal digits.
namespace UpdateLabel {

QString upToDate(int64_t build, const QString &localizedTemplate);

} // namespace UpdateLabel
