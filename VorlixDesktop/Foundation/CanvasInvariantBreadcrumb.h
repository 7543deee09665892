#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The terminal canvas's log of broken text-storage invariants,
// <home>/logs/canvas-invariant.log, size-limited at the first write of a run.
namespace CanvasInvariantBreadcrumb {

using Fields = QList<QPair<QString, QString>>;

// The log's path, fixed at first use (its folder is created then).
QString logURL();
// "<local time> <event> k=v k=v\n"; returns at once.
void log(const QString &event, const Fields &fields = {});
// Returns once every line submitted before it is written.
void waitUntilWritten();

// A log larger than this is moved aside to canvas-invariant.1.log at the first
// write of a run.
inline constexpr qint64 rotationLimit = 2 * 1024 * 1024;

} // namespace CanvasInvariantBreadcrumb
