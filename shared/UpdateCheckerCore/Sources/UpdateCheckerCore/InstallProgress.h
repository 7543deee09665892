#pragma once

#include <QString>

#include <optional>

// The progress an output line of the daemon's tool reports: the number
// between its last "(" and its last "%" ("Downloading (45%)" is 0.45),
// capped to 0…1; none when the line has no such group.
namespace InstallProgress {

std::optional<double> parsePercent(const QString &line);

} // namespace InstallProgress
