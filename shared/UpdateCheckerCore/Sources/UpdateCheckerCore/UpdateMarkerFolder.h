#pragma once

#include <QString>

// Where the daemon's tool leaves its update markers: the home folder it runs
// in (the one the app finds the tool through). An empty VORLIX_HOME counts as
// unset, so a marker path never lands at the file-system root.
namespace UpdateMarkerFolder {

// Re-resolved on every call, so the markers follow the tool's home.
QString path();
// path() + "/" + name
QString file(const QString &name);
// The daemon's tool in that home ("bin/vorlix"): the one that writes the markers.
QString toolPath();

} // namespace UpdateMarkerFolder
