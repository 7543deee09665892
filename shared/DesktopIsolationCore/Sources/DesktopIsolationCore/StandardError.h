#pragma once

#include <QByteArray>

// Writes the bytes straight to the standard-error file handle (no log, no
// buffering); a failed write is ignored.
void writeToStandardError(const QByteArray &bytes);
