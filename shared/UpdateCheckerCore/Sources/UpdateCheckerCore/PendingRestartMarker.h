#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// "update-needs-restart": written by the daemon's tool once an installed
// update waits for the app to restart; it holds the build the update brings.
namespace PendingRestartMarker {

inline constexpr char fileName[] = "update-needs-restart";

QString path();
// Anything at the path counts, a folder too.
bool exists();
// The target build; none when the file is missing, not UTF-8 or holds anything else.
std::optional<int64_t> targetBuild();
// Trimmed text holding an optional sign and decimal digits that fit 64 bits.
std::optional<int64_t> parseTargetBuild(const QString &text);
// Removes the marker; a failure is ignored.
void clear();

} // namespace PendingRestartMarker
