#pragma once

#include <QString>

// The service name of this home's daemon: "com.vorlix.daemon" for the
// account's own home (~/.vorlix or inside it), otherwise
// "com.vorlix.daemon.test." and 12 hex digits derived from the home folder
// and $HOME, as the app derives the label of an isolated instance.
namespace ServiceLabel {

QString current();
QString forHomes(const QString &vorlixHome, const QString &processHome, const QString &accountHome);
QString lexicallyNormalized(const QString &path);

// $XDG_CONFIG_HOME/systemd/user/<label>.service
QString unitPath(const QString &label);

} // namespace ServiceLabel
