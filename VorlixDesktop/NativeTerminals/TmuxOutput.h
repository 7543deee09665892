#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <optional>

// Readers for the short listings tmux prints for the emulator panels.
namespace TmuxOutput {

// A decimal integer written in full: an optional sign and digits only.
std::optional<long long> decimal(QStringView text);

// The lines of a "-F '<first> <rest>'" listing as (first word, rest) pairs:
// lines split at "\n" (empty ones dropped), each at the first space after its
// first word (leading spaces skipped); a line with nothing after that space
// is left out. The rest keeps its own spaces.
QList<QPair<QString, QString>> firstWordPairs(const QString &listing);

// The integers among the space-separated words of a reply, in order.
QList<long long> integers(const QString &reply);

} // namespace TmuxOutput
