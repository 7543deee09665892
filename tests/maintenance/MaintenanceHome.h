#pragma once

#include <QByteArray>
#include <QString>

// The daemon's tool home of a test, as the app's maintenance finds it: the
// reference tool installed as <home>/bin/vorlix, and files written there.
namespace MaintenanceHome {

QString path();
// Copies the built reference tool to <home>/bin/vorlix; false on failure.
bool installTool();
// Writes `bytes` to <home>/<name>, making folders; false on failure.
bool write(const QString &name, const QByteArray &bytes);
QString file(const QString &name);

} // namespace MaintenanceHome
