// Imports the static QML modules the native terminal views draw with.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VorlixUiKitPlugin)
Q_IMPORT_QML_PLUGIN(VorlixFoundationPlugin)
Q_IMPORT_QML_PLUGIN(VorlixPanesPlugin)
Q_IMPORT_QML_PLUGIN(VorlixTerminalViewerPlugin)
Q_IMPORT_QML_PLUGIN(VorlixNativeTerminalsPlugin)
