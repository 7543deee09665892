// Imports the pane model's static QML module, with its string tables.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VorlixPanesPlugin)
