#pragma once

#include <QColor>
#include <QIcon>

// The tray item's label: the app's icon with a small status dot at its
// bottom-right corner.
namespace MenuBarLabel {

// Green while the daemon runs and serves, a softer green while it only runs,
// orange when it is stopped but paired, red otherwise.
QColor dotColor(bool isRunning, bool isActivelyServing, bool isPaired);

// The icon with the dot drawn over it.
QIcon compose(const QIcon &base, const QColor &dot);

// The tray item's icon: the app's icon with the status dot.
QIcon label(bool isRunning, bool isActivelyServing, bool isPaired);

} // namespace MenuBarLabel
