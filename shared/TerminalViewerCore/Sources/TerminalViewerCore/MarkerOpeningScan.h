#pragma once

#include <QStringView>

// Finds the next "<<<" in a capture, the opening of every awaiting-you
// marker. The vector forms look at many characters a step, so text full of
// single "<" (code, markup) costs little more than text without any; each
// gives the same answer as the plain loop.
namespace MarkerOpeningScan {

// The first "<<<" at or after `from`, or -1, with the fastest form this processor runs.
qsizetype find(QStringView text, qsizetype from);

// The forms themselves, for tests. The vector ones exist on x86-64 only;
// avx2() must only be called where hasAvx2() holds.
qsizetype scalar(QStringView text, qsizetype from);
bool hasSse2();
qsizetype sse2(QStringView text, qsizetype from);
bool hasAvx2();
qsizetype avx2(QStringView text, qsizetype from);

} // namespace MarkerOpeningScan
