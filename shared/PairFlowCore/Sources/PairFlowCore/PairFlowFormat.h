#pragma once

#include <QString>

#include <cstdint>

// The two texts of the pairing checklist that carry numbers.
namespace PairFlowFormat {

// "m:ss": whole minutes (no hour field, no cap), seconds with a leading zero.
QString countdown(int64_t seconds);

// Fills a translated template with `done` then `total`. Integer and object
// placeholders are taken by position ("%1$d", "%2$@") or in turn ("%d",
// "%ld", "%@"); "%%" is a percent sign. A placeholder without a value, or one
// this formatter does not know, is left as written: a translation can never
// read past the two values.
QString progress(const QString &templateText, int32_t done, int32_t total);

} // namespace PairFlowFormat
