// Imports the static QML modules the Live Terminal surface, its attachment views and the pane header draw with.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VorlixUiKitPlugin)
Q_IMPORT_QML_PLUGIN(VorlixFoundationPlugin)
Q_IMPORT_QML_PLUGIN(VorlixAccountPlugin)
Q_IMPORT_QML_PLUGIN(VorlixPanesPlugin)
Q_IMPORT_QML_PLUGIN(VorlixLiveTerminalPlugin)
Q_IMPORT_QML_PLUGIN(VorlixNativeTerminalsPlugin)
Q_IMPORT_QML_PLUGIN(VorlixTerminalViewerPlugin)
// The sidebar rows draw the agents' avatars.
Q_IMPORT_QML_PLUGIN(VorlixRoutingPlugin)
