// Imports the static QML modules the attachment views use.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VorlixUiKitPlugin)
Q_IMPORT_QML_PLUGIN(VorlixFoundationPlugin)
Q_IMPORT_QML_PLUGIN(VorlixPanesPlugin)
Q_IMPORT_QML_PLUGIN(VorlixTerminalViewerPlugin)
