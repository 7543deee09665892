#pragma once

#include "MutationValue.h"

#include <QByteArray>
#include <QString>

// The JSON text of recorded values, as the uninstall that reads the manifest
// expects it: object keys sorted (by their UTF-8 bytes), "/" not escaped,
// quotes, backslashes and control characters escaped (\b \f \n \r \t, else
// \u00xx), every other character written as it is, and integral numbers
// without a fraction ("1", not "1.0").
namespace MutationJson {

// Compact: no white space at all.
QByteArray compact(const MutationValue &value);
// One member per line, indented by two spaces, `"key" : value`.
QByteArray pretty(const MutationValue &value);
// SHA-256 of the compact text's UTF-8 bytes, as 64 lower-case hex digits.
QString hash(const MutationValue &value);

} // namespace MutationJson
