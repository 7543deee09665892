#pragma once

#include "TmuxSourceCandidate.h"

#include <QList>
#include <QString>

#include <optional>

// The rules of the terminal source section: which rows it lists, which one
// it recommends, and how a source is named.
namespace TmuxSourcePicker {

// The candidates in the daemon's order, the current source added last (with
// no sessions) when none of them is it; never empty.
QList<TmuxSourceCandidate> pickerOptions(const QList<TmuxSourceCandidate> &candidates, const QString &currentSource);
// The candidate with the most sessions (the earliest among equals) when it has
// any; else "vorlix" when listed, else that first candidate; none when empty.
std::optional<QString> recommendedSource(const QList<TmuxSourceCandidate> &among);
// "Vorlix", "My own tmux", the socket name of "named:…", else the value.
QString label(const QString &source);

} // namespace TmuxSourcePicker
