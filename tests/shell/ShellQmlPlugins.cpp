// Imports the static QML modules the shell's views use.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VorlixUiKitPlugin)
Q_IMPORT_QML_PLUGIN(VorlixFoundationPlugin)
Q_IMPORT_QML_PLUGIN(VorlixAccountPlugin)
Q_IMPORT_QML_PLUGIN(VorlixSupervisionPlugin)
Q_IMPORT_QML_PLUGIN(VorlixMaintenancePlugin)
Q_IMPORT_QML_PLUGIN(VorlixSetupPlugin)
Q_IMPORT_QML_PLUGIN(VorlixRoutingPlugin)
Q_IMPORT_QML_PLUGIN(VorlixTaskBoardPlugin)
Q_IMPORT_QML_PLUGIN(VorlixShellPlugin)
